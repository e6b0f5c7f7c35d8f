#!/usr/bin/env bash
# The install without a user, and its removal, checked from outside as a launcher's script would
# use them: an unattended install in English and in German writes exactly what the scripted
# window install of the same answers writes (tree, PATH.MV, LANG.MV, the emulator's configuration,
# the menu entry, the manifest); each refusal ends with its status and writes nothing; an existing
# directory is replaced only with --overwrite; a copy that fails says why; progress into a pipe
# comes as lines ending with 100%. --uninstall removes what the install wrote and nothing else:
# a file the player changed and one added stay; a manifest that reaches outside is refused whole,
# and a directory swapped for a symbolic link is not followed.
#   unattended_test.sh INSTALLER MAKE_MEDIUM SCRIPTS_DIR
set -uo pipefail
bin=$1
make_medium=$2
scripts=$3
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

"$make_medium" --out "$work/medium" --size 4 >/dev/null || { echo "FAIL no medium"; exit 1; }
export HOME="$work/home" XDG_CONFIG_HOME="" XDG_DATA_HOME=""
unset DISPLAY WAYLAND_DISPLAY
config="$HOME/.config/morvante"
data="$HOME/.local/share"

# run NAME OPTIONS...: the installer on drive C: $work/c and the medium, status in $status.
run() {
  local name=$1; shift
  "$bin" --medium "$work/medium" --drive "C=$work/c" "$@" >"$work/$name.out" 2>"$work/$name.err"
  status=$?
}
fresh() { chmod -R u+w "$work/c" "$HOME" 2>/dev/null; rm -rf "$work/c" "$HOME"; mkdir -p "$work/c"; }

# Everything an install leaves, as one listing of names and contents: the drive's tree and what
# the hand-off and the manifest wrote under HOME.
snapshot() {
  (cd "$work" && find c home -type f | sort | while read -r f; do
     echo "== $f"; od -An -c "$f"; done)
}

# 1. Unattended equals the window's install of the same answers, file for file.
for language in english german; do
  fresh
  run "window-$language" --headless --script "$scripts/install-$language.script" --shots "$work"
  [[ $status -eq 0 ]] || fail "window $language: status $status"
  snapshot >"$work/window-$language.files"
  fresh
  run "unattended-$language" --unattended --language "$language" --destination 'C:\MORVANTE'
  [[ $status -eq 0 ]] || fail "unattended $language: status $status ($(cat "$work/unattended-$language.out"))"
  snapshot >"$work/unattended-$language.files"
  [[ -s $config/install.manifest ]] || fail "unattended $language: no manifest"
  [[ $(grep -c '^== ' "$work/unattended-$language.files") -gt 20 ]] ||
    fail "unattended $language: too little was installed"
  diff -q "$work/window-$language.files" "$work/unattended-$language.files" >/dev/null ||
    fail "unattended $language differs from the window's install: $(diff "$work/window-$language.files" "$work/unattended-$language.files" | grep '^[<>] ==' | head -4 | tr '\n' ' ')"
done
grep -q "Installation abgeschlossen" "$work/unattended-german.out" ||
  fail "german: the messages are not German: $(head -c 300 "$work/unattended-german.out")"

# 2. Progress into a pipe: lines of a percentage, rising, at most 10 apart, the last 100%.
grep -E '^[0-9]+%$' "$work/unattended-english.out" | tr -d % >"$work/percent"
awk 'NR == 1 { if ($1 > 10) bad = 1 } NR > 1 && ($1 <= last || $1 - last > 10) { bad = 1 }
     { last = $1 } END { exit bad || last != 100 || NR < 10 }' "$work/percent" ||
  fail "progress on a pipe: $(tr '\n' ' ' <"$work/percent")"
grep -q $'\r' "$work/unattended-english.out" && fail "progress on a pipe redraws with a carriage return"

# 3. Refusals: the status, and nothing made on the drive.
bytes=$(cd "$work/medium" && find . -type f ! -name 'README.*' ! -path './SPEECH/*' ! -path './MISSIONS/MORVANTE/*' -print0 |
        xargs -0 stat -c %s | awk '{s+=$1} END {print s}')
english=$(cd "$work/medium" && find README.TXT MISSIONS/MORVANTE -type f \( -name 'README.TXT' -o -name '*.ENG' \) -print0 |
          xargs -0 stat -c %s | awk '{s+=$1} END {print s}')
speech=$(cd "$work/medium" && find SPEECH/ENGLISH -type f -print0 | xargs -0 stat -c %s | awk '{s+=$1} END {print s}')
needed=$(((1048576 + bytes + english + speech) / 1024 + 1))
while IFS='|' read -r wanted destination extra why; do
  fresh
  # shellcheck disable=SC2086
  run refused --unattended --language "${language_of:-en}" --destination "$destination" $extra
  [[ $status -eq $wanted ]] || fail "$why: status $status, wanted $wanted ($(cat "$work/refused.out" "$work/refused.err" | head -3))"
  [[ -z $(ls -A "$work/c") ]] || fail "$why: something was made on the drive: $(cd "$work/c" && find . | head -3)"
  [[ ! -e $config/install.manifest ]] || fail "$why: a manifest was written"
done <<CASES
2|C:\\GAMES\\MORVANTE1|--language=klingon|an unknown language
2|C:\\GAMES\\TOOLONGNAME||a name of 9 characters
2|C:\\MY GAMES||a space
2|C:\\GAMES.V1||a dot
2|C:\\GAMES\\\\MV||two backslashes in a row
2|C:\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDE||35 characters
2|C:GAMES||no backslash after the drive
2|E:\\MORVANTE||a drive letter not mapped
2|D:\\MORVANTE||the medium's drive, not a fixed one
2|C:\\MORVANTE|--script /dev/null|--script with --unattended
2|C:\\MORVANTE|--overwrite --uninstall|--uninstall with install options
CASES
# The last one the field takes: 34 characters.
fresh
run longest --unattended --language en --destination 'C:\ABCDEFGH\ABCDEFGH\ABCDEFGH\ABCD'
[[ $status -eq 0 && -f $work/c/ABCDEFGH/ABCDEFGH/ABCDEFGH/ABCD/SETUP.EXE ]] ||
  fail "a path of 34 characters: status $status"

# Too little space: status 1, both figures said, nothing made; exactly enough is taken.
fresh
"$bin" --medium "$work/medium" --drive "C=$work/c,freesize=$((needed - 1))" --unattended \
  --language en --destination 'C:\MORVANTE' >"$work/small.out" 2>&1
status=$?
[[ $status -eq 1 ]] || fail "too little space: status $status"
grep -q "Required: ${needed}K" "$work/small.out" || fail "too little space: no ${needed}K in: $(cat "$work/small.out")"
grep -q "C: $((needed - 1))K" "$work/small.out" || fail "too little space: no $((needed - 1))K in: $(cat "$work/small.out")"
[[ -z $(ls -A "$work/c") ]] || fail "too little space: something was made"
"$bin" --medium "$work/medium" --drive "C=$work/c,freesize=$needed" --unattended \
  --language en --destination 'C:\MORVANTE' >"$work/exact.out" 2>&1 || fail "exactly the space needed: refused"

# 4. An existing directory: refused without --overwrite (untouched), replaced with it.
fresh
mkdir -p "$work/c/MORVANTE"
echo stale >"$work/c/MORVANTE/MV.EXE"
run existing --unattended --language en --destination 'C:\MORVANTE'
[[ $status -eq 1 ]] || fail "existing directory: status $status"
[[ $(cat "$work/c/MORVANTE/MV.EXE") == stale && $(ls "$work/c/MORVANTE") == MV.EXE ]] ||
  fail "existing directory: it was changed without --overwrite"
run overwrite --unattended --language en --destination 'C:\MORVANTE' --overwrite
[[ $status -eq 0 ]] || fail "--overwrite: status $status"
cmp -s "$work/medium/MV.EXE" "$work/c/MORVANTE/MV.EXE" || fail "--overwrite: MV.EXE was not replaced"

# 5. A copy that fails (no file past 100 KiB): status 1 and the host's reason.
fresh
(trap '' XFSZ; ulimit -f 100
 run full --unattended --language en --destination 'C:\MORVANTE'; echo "$status" >"$work/full.status")
[[ $(cat "$work/full.status") -eq 1 ]] || fail "failed copy: status $(cat "$work/full.status")"
grep -q "Unable to create/write" "$work/full.out" && grep -qi "too large" "$work/full.err" ||
  fail "failed copy: the failure or its cause is not said: $(cat "$work/full.out" "$work/full.err" | tail -4)"
[[ ! -e $config/install.manifest ]] || fail "failed copy: a manifest was written"

# 6. Removal: the player's save and changed file stay, with the directories holding them; the
#    rest of the tree, the configuration, the entry, the icons and the manifest go.
fresh
run install --unattended --language en --destination 'C:\GAMES\MV'
[[ $status -eq 0 ]] || fail "install to remove: status $status"
echo "saved game" >"$work/c/GAMES/MV/SAVE01.SAV"
echo "edited" >>"$work/c/GAMES/MV/README.TXT"
"$bin" --uninstall >"$work/uninstall.out" 2>&1
status=$?
[[ $status -eq 0 ]] || fail "--uninstall: status $status"
left=$(cd "$work/c" && find . -type f | sort | tr '\n' ' ')
[[ $left == "./GAMES/MV/README.TXT ./GAMES/MV/SAVE01.SAV " ]] || fail "--uninstall left: $left"
[[ $(cd "$work/c" && find . -type d | wc -l) -eq 3 ]] || fail "--uninstall left directories: $(cd "$work/c" && find . -type d | tr '\n' ' ')"
grep -q "GAMES/MV/README.TXT" "$work/uninstall.out" && grep -q "GAMES/MV/SAVE01.SAV" "$work/uninstall.out" ||
  fail "--uninstall does not list what it kept: $(cat "$work/uninstall.out")"
leftover=$(find "$HOME" -type f | tr '\n' ' ')
[[ -z $leftover ]] || fail "--uninstall left configuration, entry, icons or manifest: $leftover"
"$bin" --uninstall >"$work/again.out" 2>&1
status=$?
[[ $status -eq 1 ]] || fail "--uninstall twice: status $status"
grep -qi "nothing to remove" "$work/again.out" || fail "--uninstall twice says: $(cat "$work/again.out")"

# A reinstall in another language over the first: the removal takes the whole of both, the
# directories the first made and its English files included.
fresh
run first --unattended --language en --destination 'C:\GAMES\MV'
run second --unattended --language de --destination 'C:\GAMES\MV' --overwrite
[[ $status -eq 0 && -f $work/c/GAMES/MV/README.TXT && -f $work/c/GAMES/MV/README.GER ]] ||
  fail "reinstall in German: status $status"
"$bin" --uninstall >"$work/both.out" 2>&1 || fail "removing a reinstall: status $?"
[[ -z $(ls -A "$work/c") ]] || fail "removing a reinstall left: $(cd "$work/c" && find . | head -5 | tr '\n' ' ')"

# 7. A manifest that names something outside the install is refused whole; a directory swapped
#    for a link is not followed, so the file behind it stays.
fresh
run install2 --unattended --language en --destination 'C:\MV'
mkdir -p "$work/outside"
echo precious >"$work/outside/keep"
cp "$config/install.manifest" "$work/manifest.good"
hash=$(sha256sum "$work/outside/keep" | cut -d' ' -f1)
printf 'file\tC:\\MV\\KEEP\t9\t%s\t%s/c/MV/../../outside/keep\n' "$hash" "$work" >>"$config/install.manifest"
"$bin" --uninstall >"$work/escape.out" 2>&1
status=$?
[[ $status -eq 1 ]] || fail "escaping manifest: status $status"
[[ -f $work/outside/keep && -f $work/c/MV/SETUP.EXE ]] || fail "escaping manifest: something was removed"
cp "$work/manifest.good" "$config/install.manifest"
mv "$work/c/MV/WEAPONS" "$work/outside/WEAPONS"
ln -s "$work/outside/WEAPONS" "$work/c/MV/WEAPONS"
"$bin" --uninstall >"$work/link.out" 2>&1 || fail "behind a link: status $?"
[[ -n $(ls "$work/outside/WEAPONS") ]] || fail "behind a link: the files behind the link were removed"
[[ ! -e $work/c/MV/SETUP.EXE ]] || fail "behind a link: the rest was not removed"

# 8. The menu's action asks first; with no display to ask on, nothing is removed.
fresh
run install3 --unattended --language en --destination 'C:\MV'
grep -q "uninstall --ask" "$data/applications/morvante.desktop" ||
  fail "the menu entry has no uninstall action: $(cat "$data/applications/morvante.desktop")"
SDL_VIDEODRIVER=none "$bin" --uninstall --ask >"$work/ask.out" 2>&1
status=$?
[[ $status -eq 1 && -f $work/c/MV/SETUP.EXE && -f $config/install.manifest ]] ||
  fail "--ask without a display: status $status, or something was removed"

echo "$failures failed"
[[ $failures -eq 0 ]]
