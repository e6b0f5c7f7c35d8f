#!/usr/bin/env bash
# The journey after a completed install, with Debian's DOSBox run headless: a DOS program of
# ours (REPORT.COM) stands in for SETUP.EXE and MV.EXE on a test medium and reports, from the
# install directory, what the game would find there. After --hand-off the report must show the
# CD at the drive PATH.MV names and the chosen language; the desktop entry, run as a desktop
# runs it (gio launch), must start the game the same way. Then the edges: headless starts
# nothing by default, no emulator gives one line saying what to do, hostile paths survive both
# files or are refused whole, the emulator's status does not become ours, a disc image as the
# medium is mounted as one (images people have with every track: a redump set, GOG's pair, a
# sheet with a Windows path, a Nero image), and an emulator that is a Flatpak is run as one, by
# the hand-off and the menu alike. (In a window: window_install_test.sh.)
#   hand_off_test.sh INSTALLER MAKE_MEDIUM REPORT_COM RAW_BIN
set -uo pipefail
bin=$(realpath "$1")
make_medium=$2
report_com=$3
raw_bin=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

export HOME=$work/home SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
unset XDG_CONFIG_HOME XDG_DATA_HOME
mkdir -p "$HOME"
config=$HOME/.config/morvante
entry=$HOME/.local/share/applications/morvante.desktop

"$make_medium" --out "$work/medium" --size 4 >/dev/null || { echo "FAIL no medium"; exit 1; }
cp "$report_com" "$work/medium/SETUP.EXE"
cp "$report_com" "$work/medium/MV.EXE"

# German (language 2), OK on the first drive, Install, OK on the completion screen.
printf 'wait 95\nclick 80 117\nwait 80\nclick 60 170\nwait 80\nclick 65 170\nwait 150\nclick 160 170\nwait 80\n' \
  >"$work/install.script"

# A recorder to stand in for the emulator: writes its arguments, one a line, and fails.
cat >"$work/recorder" <<'SCRIPT'
#!/bin/sh
for a in "$@"; do printf '%s\n' "$a"; done >"$RECORD.tmp" && mv "$RECORD.tmp" "$RECORD"
exit 3
SCRIPT
chmod +x "$work/recorder"

install() {  # install NAME DRIVE-C-DIR OPTIONS...: status in $status, output in $work/NAME.err
  local name=$1 drive=$2; shift 2
  mkdir -p "$drive"
  timeout 120 "$bin" --headless --script "$work/install.script" --medium "${MEDIUM:-$work/medium}" \
    --drive "C=$drive" "$@" >"$work/$name.out" 2>"$work/$name.err"
  status=$?
}

# Waits up to 60 s for FILE to hold a line LINE (the report is written whole, then closed).
wait_for_line() {
  for _ in $(seq 1 600); do
    grep -qxF "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

expect_report() {  # expect_report NAME FILE PROGRAM [TRACKS]
  local want
  want=$(printf 'program=%s\npath=F:\\\nsetup=found\ncdrom=yes\ntracks=%s\nlanguage=2' "$3" "${4:-1-1}")
  [[ $(tr -d '\r' <"$2" 2>/dev/null) == "$want" ]] ||
    fail "$1: the report says '$(tr -d '\r' <"$2" 2>/dev/null)', wanted '$want'"
}

# 1. The hand-off: DOSBox runs the hardware setup from the install directory, on a drive whose
#    host directory has a space in its name, with the medium at F: as a CD-ROM.
drive="$work/drive c"
install hand-off "$drive" --medium-drive F --hand-off --emulator dosbox
[[ $status -eq 0 ]] || fail "hand-off: status $status ($(tail -3 "$work/hand-off.err"))"
expect_report hand-off "$drive/MORVANTE/REPORT.TXT" 'C:\MORVANTE\SETUP.EXE'
grep -qx 'mount C "'"$drive"'"' "$config/setup.conf" || fail "hand-off: setup.conf mounts C: otherwise"

# 2. The menu entry: valid, with its icon, and its Exec line as a desktop runs it starts the game.
desktop-file-validate "$entry" >"$work/validate" 2>&1 || fail "the entry is not valid: $(cat "$work/validate")"
# And the installer's own, which cmake --install puts in place.
installer_entry=$(dirname "$0")/../../launcher/morvante-install.desktop
desktop-file-validate "$installer_entry" >"$work/validate" 2>&1 ||
  fail "the installer's entry is not valid: $(cat "$work/validate")"
# Registered as a desktop registers it, alone in a data directory of its own: offered for disc
# images and CUE sheets, never for folders, which it would then open wherever no file manager
# claims them.
desktop=$work/desktop
mkdir -p "$desktop/applications" "$desktop/bin" "$desktop/system"
cp "$installer_entry" "$desktop/applications/"
ln -s /usr/share/mime "$desktop/system/mime"
printf '#!/bin/sh\n' >"$desktop/bin/morvante-install"  # for TryExec
chmod +x "$desktop/bin/morvante-install"
update-desktop-database "$desktop/applications"
handlers() {
  XDG_DATA_HOME=$desktop XDG_DATA_DIRS=$desktop/system XDG_CONFIG_HOME=$desktop \
    XDG_CONFIG_DIRS=$desktop PATH=$desktop/bin:$PATH gio mime "$1" 2>&1
}
for type in application/x-cd-image application/x-cue; do
  offered=$(handlers "$type")
  grep -qx $'\tmorvante-install.desktop' <<<"$offered" ||
    fail "the installer's entry is not offered for $type: $offered"
done
offered=$(handlers inode/directory)
grep -q morvante-install <<<"$offered" && fail "the installer's entry takes folders: $offered"
for size in 32 64 128; do
  icon=$HOME/.local/share/icons/hicolor/${size}x$size/apps/morvante.png
  [[ $(head -c 8 "$icon" 2>/dev/null | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] ||
    fail "no $size-pixel icon"
done
rm -f "$drive/MORVANTE/REPORT.TXT"
gio launch "$entry" >"$work/launch.out" 2>&1 || fail "gio launch: $(cat "$work/launch.out")"
wait_for_line "$drive/MORVANTE/REPORT.TXT" $'language=2\r' || fail "the game never ran from the menu"
expect_report menu "$drive/MORVANTE/REPORT.TXT" 'C:\MORVANTE\MV.EXE'
# The emulator leaves by itself once the game ends.
for _ in $(seq 1 600); do pgrep -f "$config/game.conf" >/dev/null || break; sleep 0.1; done
pgrep -f "$config/game.conf" >/dev/null && fail "the emulator did not leave after the game"

# 3. Headless, the emulator starts only when asked; the files are written all the same.
rm -rf "$config"
RECORD=$work/quiet.args install quiet "$work/quiet-c" --emulator "$work/recorder"
[[ $status -eq 0 && ! -e $work/quiet.args ]] || fail "headless without --hand-off: status $status, emulator $(cat "$work/quiet.args" 2>/dev/null)"
[[ -f $config/setup.conf && -f $config/game.conf ]] || fail "headless without --hand-off: no configuration"

# 4. The emulator's own status (3) is not the installer's; it gets -conf and the setup's file.
RECORD=$work/status.args install status "$work/status-c" --hand-off --emulator "$work/recorder"
[[ $status -eq 0 ]] || fail "emulator status: ours is $status"
[[ $(cat "$work/status.args" 2>/dev/null) == "$(printf -- '-conf\n%s' "$config/setup.conf")" ]] ||
  fail "emulator arguments: $(cat "$work/status.args" 2>/dev/null)"

# 5. No emulator: one line that names the package and the command that runs the setup later.
install missing "$work/missing-c" --hand-off --emulator morv-no-such-emulator
[[ $status -eq 0 ]] || fail "no emulator: status $status"
grep -v '^$' "$work/missing.err" >"$work/missing.lines"
[[ $(wc -l <"$work/missing.lines") -eq 1 ]] && grep -qF 'apt install dosbox' "$work/missing.lines" &&
  grep -qF "dosbox -conf $config/setup.conf" "$work/missing.lines" ||
  fail "no emulator: stderr says '$(cat "$work/missing.err")'"

# 6. A configuration directory no shell or desktop would take unquoted: the emulator gets its
#    files' paths unchanged, from the hand-off and through the desktop entry.
hostile=$work/'cfg "q" $x `y` %p é\z'
XDG_CONFIG_HOME=$hostile RECORD=$work/hostile.args install hostile "$work/hostile-c" --hand-off \
  --emulator "$work/recorder"
[[ $(sed -n 2p "$work/hostile.args" 2>/dev/null) == "$hostile/morvante/setup.conf" ]] ||
  fail "hostile: the emulator got '$(sed -n 2p "$work/hostile.args" 2>/dev/null)'"
desktop-file-validate "$entry" >"$work/validate" 2>&1 || fail "hostile: entry not valid: $(cat "$work/validate")"
rm -f "$work/hostile.args"
RECORD=$work/hostile.args gio launch "$entry" >"$work/launch.out" 2>&1
wait_for_line "$work/hostile.args" "$hostile/morvante/game.conf" ||
  fail "hostile: the menu gave '$(cat "$work/hostile.args" 2>/dev/null)'"

# 7. A drive path no mount line can carry: refused whole, with the reason; no file of the last
#    installation is left to start the emulator on other drives, and nothing starts.
RECORD=$work/refused.args install refused "$work/say \"hi\"" --hand-off --emulator "$work/recorder"
[[ $status -eq 0 ]] || fail "refused: status $status"
grep -qF 'double quote' "$work/refused.err" || fail "refused: stderr says '$(cat "$work/refused.err")'"
[[ ! -e $config/setup.conf && ! -e $config/game.conf && ! -e $entry && ! -e $work/refused.args ]] ||
  fail "refused: something was written or started"

# 8. The medium as an ISO image with a space in its name: DOSBox mounts the image itself, at the
#    letter PATH.MV names, and the game finds its CD there.
image="$work/Morvante disc.iso"
xorriso -as mkisofs -J -R -V MORVANTE -o "$image" "$work/medium" >/dev/null 2>&1 || fail "xorriso"
MEDIUM=$image install image "$work/image c" --medium-drive F --hand-off --emulator dosbox
[[ $status -eq 0 ]] || fail "image: status $status ($(tail -3 "$work/image.err"))"
grep -qxF "imgmount F \"$image\" -t iso" "$config/setup.conf" ||
  fail "image: setup.conf does not mount the image: $(grep mount "$config/setup.conf")"
expect_report image "$work/image c/MORVANTE/REPORT.TXT" 'C:\MORVANTE\SETUP.EXE'

# 9. Images as people have them, with audio tracks: the installer reads each, and DOSBox, on the
#    configuration written, finds the CD at PATH.MV's letter with every track. DOSBox is given
#    the user's sheet where it reads it as written, and a sheet of ours otherwise.
"$raw_bin" "$work/Morvante disc.iso" "$work/data.bin" >/dev/null || fail "raw BIN"
noise() { head -c $((2352 * $1)) /dev/urandom; }
mkdir -p "$work/redump" "$work/gog" "$work/windows"
mv "$work/data.bin" "$work/redump/Morvante (Europe) (Track 1).bin"
noise 300 >"$work/redump/Morvante (Europe) (Track 2).bin"
noise 300 >"$work/redump/Morvante (Europe) (Track 3).bin"
{
  printf 'FILE "Morvante (Europe) (Track 1).bin" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n'
  for n in 2 3; do
    printf 'FILE "Morvante (Europe) (Track %d).bin" BINARY\r\n  TRACK 0%d AUDIO\r\n' $n $n
    printf '    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n'
  done
} >"$work/redump/Morvante (Europe).cue"
data_sectors=$(($(stat -c %s "$work/redump/Morvante (Europe) (Track 1).bin") / 2352))
msf() { printf '%02d:%02d:%02d' $(($1 / 75 / 60)) $(($1 / 75 % 60)) $(($1 % 75)); }
{ cat "$work/redump/Morvante (Europe) (Track 1).bin"; noise 400; } >"$work/gog/game.gog"
printf 'FILE "GAME.GOG" BINARY\r\nTRACK 01 MODE1/2352\r\nINDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\nPREGAP 00:02:00\r\nINDEX 01 %s\r\nTRACK 03 AUDIO\r\nINDEX 01 %s\r\n' \
  "$(msf "$data_sectors")" "$(msf $((data_sectors + 200)))" >"$work/gog/game.ins"
cp "$work/redump/Morvante (Europe) (Track 1).bin" "$work/windows/Morvante.bin"
printf 'FILE "C:\\GAMES\\MORVANTE\\Morvante.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' \
  >"$work/windows/Morvante.cue"
mkdir -p "$work/nero" "$work/upper"
cp "$work/windows/Morvante.bin" "$work/upper/track01.bin"
printf 'FILE "track01.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' >"$work/upper/GAME.CUE"
"$raw_bin" --nrg "$work/Morvante disc.iso" "$work/nero/Morvante.nrg" 300 || fail "NRG"
for set in "redump/Morvante (Europe).cue:1-3:user" "gog/game.ins:1-3:ours" \
  "windows/Morvante.cue:1-1:ours" "nero/Morvante.nrg:1-2:ours" "upper/GAME.CUE:1-1:user"; do
  IFS=: read -r sheet tracks whose <<<"$set"
  name=${sheet%%/*}
  MEDIUM=$work/$sheet install "$name" "$work/$name c" --medium-drive F --hand-off --emulator dosbox
  [[ $status -eq 0 ]] || { fail "$name: status $status ($(tail -3 "$work/$name.err"))"; continue; }
  mounted=$config/medium.cue
  [[ $whose == user ]] && mounted=$work/$sheet
  grep -qxF "imgmount F \"$mounted\" -t iso" "$config/setup.conf" ||
    fail "$name: setup.conf mounts $(grep mount "$config/setup.conf")"
  expect_report "$name" "$work/$name c/MORVANTE/REPORT.TXT" 'C:\MORVANTE\SETUP.EXE' "$tracks"
done

# 10. No emulator on PATH, DOSBox-X as a Flatpak: a stand-in flatpak, alone on PATH, answers
#     `flatpak info` for that app only and records how it is run. The hand-off, the menu entry and
#     its setup action all run `flatpak run com.dosbox_x.DOSBox-X -conf FILE`. A drive and the
#     medium outside the home folder are named, with the command that lets the Flatpak see them.
flatpak_bin=$work/flatpak-bin
mkdir -p "$flatpak_bin"
for tool in timeout mkdir; do ln -s "$(command -v "$tool")" "$flatpak_bin/$tool"; done
cat >"$flatpak_bin/flatpak" <<'SCRIPT'
#!/bin/sh
echo "$*" >>"$FLATPAK_LOG"
if [ "$1" = info ]; then [ "$2" = com.dosbox_x.DOSBox-X ]; exit; fi
for a in "$@"; do printf '%s\n' "$a"; done >"$RECORD"
SCRIPT
chmod +x "$flatpak_bin/flatpak"
export FLATPAK_LOG=$work/flatpak.log
flatpak_run() {  # the stand-in's record of `flatpak run APP -conf FILE`
  printf 'run\ncom.dosbox_x.DOSBox-X\n-conf\n%s' "$config/$1"
}
PATH=$flatpak_bin RECORD=$work/flatpak.args install flatpak "$work/flatpak-c" --hand-off
[[ $status -eq 0 ]] || fail "flatpak: status $status ($(tail -3 "$work/flatpak.err"))"
[[ $(cat "$work/flatpak.args" 2>/dev/null) == "$(flatpak_run setup.conf)" ]] ||
  fail "flatpak: the hand-off ran '$(cat "$work/flatpak.args" 2>/dev/null)'"
grep -qx 'info io.github.dosbox-staging' "$FLATPAK_LOG" && grep -qx 'info com.dosbox_x.DOSBox-X' "$FLATPAK_LOG" ||
  fail "flatpak: asked '$(cat "$FLATPAK_LOG")'"
grep -qF "sees only your home folder" "$work/flatpak.err" &&
  grep -qF "with: flatpak override --user --filesystem=$work/flatpak-c --filesystem=$work/medium:ro com.dosbox_x.DOSBox-X" "$work/flatpak.err" ||
  fail "flatpak: no advice for the drive and the medium outside home: $(cat "$work/flatpak.err")"
desktop-file-validate "$entry" >"$work/validate" 2>&1 || fail "flatpak: entry not valid: $(cat "$work/validate")"
rm -f "$work/flatpak.args"
RECORD=$work/flatpak.args gio launch "$entry" >"$work/launch.out" 2>&1
wait_for_line "$work/flatpak.args" "$config/game.conf" ||
  fail "flatpak: the menu entry ran '$(cat "$work/flatpak.args" 2>/dev/null)'"
[[ $(cat "$work/flatpak.args" 2>/dev/null) == "$(flatpak_run game.conf)" ]] ||
  fail "flatpak: the menu entry ran '$(cat "$work/flatpak.args" 2>/dev/null)'"
# The setup action, launched as a desktop launches it: its Exec line as an entry of its own.
rm -f "$work/flatpak.args"
{
  printf '[Desktop Entry]\nType=Application\nName=Setup\n'
  sed -n '/^\[Desktop Action setup\]$/,/^\[/{/^Exec=/p}' "$entry"
} >"$work/setup-action.desktop"
RECORD=$work/flatpak.args gio launch "$work/setup-action.desktop" >"$work/launch.out" 2>&1
wait_for_line "$work/flatpak.args" "$config/setup.conf" ||
  fail "flatpak: the setup action ran '$(cat "$work/flatpak.args" 2>/dev/null)' ($(cat "$work/setup-action.desktop"))"
# Drive and medium in the home folder: the Flatpak sees them, nothing to say.
cp -r "$work/medium" "$HOME/medium"
MEDIUM=$HOME/medium PATH=$flatpak_bin RECORD=$work/flatpak.args install flatpak-home "$HOME/dos-c"
[[ $status -eq 0 ]] && ! grep -q 'flatpak override' "$work/flatpak-home.err" ||
  fail "flatpak at home: status $status, $(cat "$work/flatpak-home.err")"

echo "$failures failed"
[[ $failures -eq 0 ]]
