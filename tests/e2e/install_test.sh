#!/usr/bin/env bash
# Whole headless installations from a demo medium, checked as a user would: in each language
# the installed tree equals the medium's files for that language byte for byte, "PATH.MV" and
# "LANG.MV" are exact, the status is 0 and --cwd-file names the install directory; a reinstall
# over an existing tree; a drive one KiB too small refused and one of exactly the size needed
# accepted; a full disk and a read-only file end on the error dialog with nothing truncated; a
# signal during the orderly end does not cut it short.
#   install_test.sh INSTALLER MAKE_MEDIUM
set -uo pipefail
bin=$1
make_medium=$2
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
failures=0
checks=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
check() { checks=$((checks + 1)); "$@"; }

"$make_medium" --out "$work/medium" --size 4 >/dev/null || { echo "FAIL no medium"; exit 1; }

# Where each language's flag is on the language screen, and its file suffix and speech folder.
declare -A flag=([english]="106 47" [french]="213 47" [german]="80 117" [spanish]="160 117" [italian]="240 117")
declare -A code=([english]=0 [french]=1 [german]=2 [spanish]=3 [italian]=4)
declare -A suffix=([english]=TXT [french]=FRA [german]=GER [spanish]=SPA [italian]=ITA)
declare -A mission=([english]=ENG [french]=FRA [german]=GER [spanish]=SPA [italian]=ITA)

# The medium's files an install in LANGUAGE copies, relative, sorted.
wanted_files() {
  local language=$1
  (cd "$work/medium" && find . -type f ! -name '.*' | sort | while read -r f; do
     case $f in
       ./README.*) [[ $f == ./README.${suffix[$language]} ]] && echo "$f" ;;
       ./MISSIONS/MORVANTE/*) [[ $f == *.${mission[$language]} ]] && echo "$f" ;;
       ./SPEECH/*) [[ $f == ./SPEECH/${language^^}/* ]] && echo "$f" ;;
       *) echo "$f" ;;
     esac
   done)
}

# A script: pick LANGUAGE, OK on the first drive, Install, then the given tail.
script() {  # script LANGUAGE TAIL...
  local language=$1; shift
  printf 'wait 95\nclick %s\nwait 80\nclick 60 170\nwait 80\nclick 65 170\nwait 150\n' \
    "${flag[$language]}"
  printf '%s\n' "$@"
}

run() {  # run NAME DRIVE-C-OPTION SCRIPT-TEXT: runs the installer, status in $status
  printf '%s\n' "$3" >"$work/$1.script"
  "$bin" --headless --medium "$work/medium" --drive "$2" --cwd-file "$work/$1.cwd" \
    --script "$work/$1.script" --shots "$work" >"$work/$1.out" 2>"$work/$1.err"
  status=$?
}

expect_installed() {  # expect_installed NAME LANGUAGE TARGET
  local name=$1 language=$2 target=$3
  [[ $status -eq 0 ]] || { fail "$name: status $status, wanted 0 ($(cat "$work/$name.err"))"; return; }
  wanted_files "$language" >"$work/wanted"
  (cd "$target" && find . -type f ! -name 'PATH.MV' ! -name 'LANG.MV' | sort) >"$work/got"
  diff -q "$work/wanted" "$work/got" >/dev/null ||
    fail "$name: installed files differ: $(diff "$work/wanted" "$work/got" | head -3 | tr '\n' ' ')"
  while read -r f; do cmp -s "$work/medium/$f" "$target/$f" || fail "$name: $f differs"; done <"$work/wanted"
  printf 'D:\\\0' | cmp -s - "$target/PATH.MV" || fail "$name: PATH.MV is $(od -An -tx1 "$target/PATH.MV")"
  printf "\\x0${code[$language]}\\0\\0\\0" | cmp -s - "$target/LANG.MV" ||
    fail "$name: LANG.MV is $(od -An -tx1 "$target/LANG.MV")"
  [[ $(cat "$work/$name.cwd" 2>/dev/null) == "$(cd "$target" && pwd -P)" ]] ||
    fail "$name: cwd file says '$(cat "$work/$name.cwd" 2>/dev/null)'"
}

# 1. Each language, to a fresh drive.
for language in english french german spanish italian; do
  mkdir -p "$work/c-$language"
  run "$language" "C=$work/c-$language" "$(script "$language" 'click 160 170' 'wait 80')"
  check expect_installed "$language" "$language" "$work/c-$language/MORVANTE"
done

# 2. Reinstall over the English tree, confirming the overwrite; stale files are replaced.
echo stale >"$work/c-english/MORVANTE/MV.EXE"
run reinstall "C=$work/c-english" "$(script english 'click 106 170' 'wait 150' 'click 160 170' 'wait 80')"
check expect_installed reinstall english "$work/c-english/MORVANTE"

# 3. The space needed, to the KiB: one KiB less is refused (OK does nothing, Abort leaves),
#    exactly that much is accepted.
bytes=$(wanted_files english | (cd "$work/medium" && xargs stat -c %s) | awk '{s+=$1} END {print s}')
needed=$(((1048576 + bytes) / 1024 + 1))
mkdir -p "$work/small" "$work/exact"
run small "C=$work/small,freesize=$((needed - 1))" \
  "$(printf 'wait 95\nclick 106 47\nwait 80\nclick 60 170\nwait 30\nclick 260 170\nwait 60')"
check [ "$status" -eq 1 ] || fail "too small: status $status, wanted 1"
check [ -z "$(ls -A "$work/small")" ] || fail "too small: something was installed"
run exact "C=$work/exact,freesize=$needed" "$(script english 'click 160 170' 'wait 80')"
check expect_installed exact english "$work/exact/MORVANTE"

# 4. A full disk during the copy (the host refuses any file past 100 KiB): the error dialog, back
#    to the directory screen, Abort; no file is cut short and no temporary is left.
mkdir -p "$work/full"
(trap '' XFSZ; ulimit -f 100
 run full "C=$work/full" "$(script english 'wait 10' 'click 160 170' 'wait 80' 'click 255 170' 'wait 60')"
 echo "$status" >"$work/full.status")
check [ "$(cat "$work/full.status")" -eq 1 ] || fail "full disk: status $(cat "$work/full.status"), wanted 1"
check [ -z "$(find "$work/full" -name 'MVCOPY.$$$')" ] || fail "full disk: a temporary was left"
while read -r f; do
  [[ -f $work/full/MORVANTE/$f ]] || continue
  cmp -s "$work/medium/$f" "$work/full/MORVANTE/$f" || fail "full disk: $f was left cut short"
done < <(wanted_files english)

# 5. A read-only file in the destination: not replaced, the install fails as above.
mkdir -p "$work/ro/MORVANTE"
echo "keep me" >"$work/ro/MORVANTE/SETUP.EXE"
chmod 0444 "$work/ro/MORVANTE/SETUP.EXE"
run readonly "C=$work/ro" "$(script english 'click 106 170' 'wait 150' 'click 160 170' 'wait 80' 'click 255 170' 'wait 60')"
check [ "$status" -eq 1 ] || fail "read-only: status $status, wanted 1"
check [ "$(cat "$work/ro/MORVANTE/SETUP.EXE")" == "keep me" ] || fail "read-only: the file was replaced"

# 6. A signal while the orderly end runs: the run stops itself as its shutdown begins
#    (MORVANTE_TRACE_STOP), gets SIGTERM and goes on. The end finishes as it would have: after a
#    completed install status 0 and the cwd file written, after Abort status 1 and the message.
#    The hand-off writes its files but starts no emulator on top of the asked-for end.
printf '#!/bin/sh\ntouch "%s"\n' "$work/emulator-started" >"$work/emulator"
chmod +x "$work/emulator"
orderly_end() {  # orderly_end NAME SCRIPT-TEXT: as run, with a SIGTERM as the shutdown begins
  local name=$1 state=""
  printf '%s\n' "$2" >"$work/$name.script"
  HOME="$work/home" XDG_CONFIG_HOME="" XDG_DATA_HOME="" \
    MORVANTE_TRACE="$work/$name.trace" MORVANTE_TRACE_STOP=shutdown \
    "$bin" --headless --medium "$work/medium" --drive "C=$work/$name.c" --cwd-file "$work/$name.cwd" \
    --hand-off --emulator "$work/emulator" \
    --script "$work/$name.script" --shots "$work" >"$work/$name.out" 2>"$work/$name.err" &
  local pid=$!
  until [[ $state == T ]]; do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
    state=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null)
  done
  [[ $state == T ]] || fail "$name: the run did not stop as its shutdown began"
  kill -TERM "$pid"
  kill -CONT "$pid"
  wait "$pid"
  status=$?
}
mkdir -p "$work/signalled.c" "$work/signalled-abort.c"
orderly_end signalled "$(script english 'click 160 170' 'wait 80')"
check expect_installed signalled english "$work/signalled.c/MORVANTE"
check [ ! -e "$work/emulator-started" ] || fail "signalled: the emulator was started"
check [ -n "$(ls -A "$work/home/.config/morvante" 2>/dev/null)" ] ||
  fail "signalled: the hand-off wrote no configuration"
orderly_end signalled-abort "$(printf 'wait 95\nclick 106 47\nwait 80\nclick 260 170\nwait 60')"
check [ "$status" -eq 1 ] || fail "signalled abort: status $status, wanted 1"
check grep -q "Installation Aborted!" "$work/signalled-abort.out" ||
  fail "signalled abort: the message is missing: $(cat "$work/signalled-abort.out")"

echo "$((checks - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]
