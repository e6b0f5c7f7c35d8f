#!/usr/bin/env bash
# Installing from a disc image instead of a directory, as a user without root rights does: the
# demo medium with mixed-case names mastered by xorriso (Joliet and Rock Ridge), as an ISO, as a
# MODE1/2352 BIN with its CUE sheet, as a MODE1/2048 one and as a raw image without a sheet; an
# English install from each equals the install from the directory byte for byte, PATH.MV and
# LANG.MV included. A junk file, a CUE
# sheet whose BIN is missing and an audio track are refused before anything is made; an image
# without the game's files is refused as such a directory is; a truncated image ends on the error
# dialog with no part file left and no completion.
#   image_test.sh INSTALLER MAKE_MEDIUM RAW_BIN
set -uo pipefail
bin=$1
make_medium=$2
raw_bin=$3
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

"$make_medium" --out "$work/medium" --size 4 >/dev/null || { echo "FAIL no medium"; exit 1; }
# The same files spelled as a mastering tool may have found them: lower and mixed case.
cp -r "$work/medium" "$work/mixed"
(cd "$work/mixed" && find . -depth -mindepth 1 | while read -r path; do
   name=${path##*/}
   case $name in
     *.EXE | MISSIONS | README.*) new=${name,,} ;;
     *) rest=${name:1} && new=${name:0:1}${rest,,} ;;
   esac
   [[ $new == "$name" ]] || mv "$path" "${path%/*}/$new"
 done)
master() {  # master DIR ISO
  xorriso -as mkisofs -J -R -V MORVANTE -o "$2" "$1" >/dev/null 2>&1 || fail "xorriso $1"
}
master "$work/mixed" "$work/Morvante.iso"
"$raw_bin" "$work/Morvante.iso" "$work/Raw.bin" || fail "raw BIN"
cp "$work/Morvante.iso" "$work/Cooked.bin"
printf 'FILE "Cooked.bin" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n' >"$work/Cooked.cue"

printf 'wait 95\nclick 106 47\nwait 80\nclick 60 170\nwait 80\nclick 65 170\nwait 150\nclick 160 170\nwait 80\n' \
  >"$work/install.script"

run() {  # run NAME MEDIUM: an English install onto a fresh C:, status in $status
  mkdir -p "$work/c-$1"
  MORVANTE_TRACE=$work/$1.trace "$bin" --headless --medium "$2" --drive "C=$work/c-$1" \
    --script "$work/install.script" >"$work/$1.out" 2>"$work/$1.err"
  status=$?
}

run directory "$work/medium"
[[ $status -eq 0 ]] || fail "directory: status $status ($(cat "$work/directory.err"))"
cp "$work/Raw.bin" "$work/Alone.img"
# Images as they circulate, audio tracks as noise: a redump set (one BIN a track, CRLF), a BIN
# named unlike its sheet, GOG's pair, a sheet in lower case, a FILE line with a Windows path,
# CloneCD's .ccd with its .img, Alcohol's .mds with its .mdf, a Nero image with an audio track.
noise() { head -c $((2352 * $1)) /dev/urandom; }
msf() { printf '%02d:%02d:%02d' $(($1 / 75 / 60)) $(($1 / 75 % 60)) $(($1 % 75)); }
data_sectors=$(($(stat -c %s "$work/Raw.bin") / 2352))
mkdir -p "$work/redump" "$work/single" "$work/gog" "$work/lower" "$work/windows" "$work/clone" \
  "$work/alcohol"
cp "$work/Raw.bin" "$work/redump/Morvante (Europe) (Track 1).bin"
noise 300 >"$work/redump/Morvante (Europe) (Track 2).bin"
noise 300 >"$work/redump/Morvante (Europe) (Track 3).bin"
{
  printf 'REM made at test time\r\nFILE "Morvante (Europe) (Track 1).bin" BINARY\r\n  TRACK 01 MODE1/2352\r\n    INDEX 01 00:00:00\r\n'
  for n in 2 3; do
    printf 'FILE "Morvante (Europe) (Track %d).bin" BINARY\r\n  TRACK 0%d AUDIO\r\n' $n $n
    printf '    INDEX 00 00:00:00\r\n    INDEX 01 00:02:00\r\n'
  done
} >"$work/redump/Morvante (Europe).cue"
cp "$work/Raw.bin" "$work/single/track01.bin"
printf 'FILE "track01.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' >"$work/single/GAME.CUE"
{ cat "$work/Raw.bin"; noise 400; } >"$work/gog/game.gog"
printf 'FILE "game.gog" BINARY\r\nTRACK 01 MODE1/2352\r\nINDEX 01 00:00:00\r\nTRACK 02 AUDIO\r\nPREGAP 00:02:00\r\nINDEX 01 %s\r\nTRACK 03 AUDIO\r\nINDEX 00 %s\r\nINDEX 01 %s\r\n' \
  "$(msf "$data_sectors")" "$(msf $((data_sectors + 200)))" "$(msf $((data_sectors + 202)))" \
  >"$work/gog/game.ins"
{ cat "$work/Raw.bin"; noise 200; } >"$work/lower/morvante.bin"
printf '\xef\xbb\xbfrem lower case\nfile "MORVANTE.BIN" binary\n  track 01 mode1/2352\n    index 01 00:00:00\n  track 02 audio\n    index 01 %s\n' \
  "$(msf $((data_sectors + 2)))" >"$work/lower/morvante.Cue"
cp "$work/Raw.bin" "$work/windows/Morvante.bin"
printf 'FILE "C:\\GAMES\\MORVANTE\\Morvante.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' \
  >"$work/windows/Morvante.cue"
{ cat "$work/Raw.bin"; noise 300; } >"$work/clone/Morvante.img"
printf '[CloneCD]\r\nVersion=3\r\n[Disc]\r\nTocEntries=5\r\nSessions=1\r\n[TRACK 1]\r\nMODE=1\r\nINDEX 1=0\r\n[TRACK 2]\r\nMODE=0\r\nINDEX 0=%d\r\nINDEX 1=%d\r\n' \
  "$data_sectors" $((data_sectors + 150)) >"$work/clone/Morvante.ccd"
cp "$work/Raw.bin" "$work/alcohol/Morvante.mdf"
{ printf 'MEDIA DESCRIPTOR'; head -c 200 /dev/zero; } >"$work/alcohol/Morvante.mds"
"$raw_bin" --nrg "$work/Morvante.iso" "$work/Morvante.nrg" 300 || fail "NRG"
for image in Morvante.iso Raw.cue Cooked.cue Alone.img "redump/Morvante (Europe).cue" \
  single/GAME.CUE gog/game.ins lower/morvante.Cue windows/Morvante.cue clone/Morvante.ccd \
  alcohol/Morvante.mds Morvante.nrg; do
  key=${image//\//_}
  run "$key" "$work/$image"
  if [[ $status -ne 0 ]]; then
    fail "$image: status $status ($(cat "$work/$key.err"))"
  elif ! diff -r "$work/c-directory" "$work/c-$key" >"$work/$key.diff"; then
    fail "$image: the install differs from the directory's: $(head -c 300 "$work/$key.diff")"
  fi
done
[[ $(cat "$work/c-Raw.cue/MORVANTE/PATH.MV" | tr -d '\0') == 'D:\' ]] || fail "PATH.MV"

# Refused before any window or file: status 2, a message naming the file and the reason.
head -c 100000 /dev/urandom >"$work/junk.iso"
printf 'FILE "Lost.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' >"$work/Lost.cue"
cp "$work/Raw.bin" "$work/Music.bin"
printf 'FILE "Music.bin" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n' >"$work/Music.cue"
mkdir -p "$work/other"
echo text >"$work/other/NOTES.TXT"
master "$work/other" "$work/other.iso"
refuse() {  # refuse MEDIUM PATTERN
  "$bin" --headless --medium "$work/$1" --script "$work/install.script" \
    >"$work/refused.out" 2>"$work/refused.err"
  local got=$?
  [[ $got -eq 2 ]] || fail "$1: status $got, wanted 2"
  grep -Eq -- "medium .*$1 .*$2" "$work/refused.err" ||
    fail "$1: the message does not say why: $(cat "$work/refused.err")"
  [[ ! -e $HOME/.local/share/morvante ]] || fail "$1: the default drive was made"
}
refuse junk.iso 'no ISO 9660'
refuse Lost.cue "the sheet names as \"Lost.bin\" is not in $work"
refuse Music.cue 'AUDIO: none holds data'
refuse other.iso "holds none of the game's files"
: >"$work/Empty.cue"
refuse Empty.cue 'holds no track'
# A FIFO where the BIN should be: refused at once, never a wait for a writer (the timeout only
# bounds a hang).
mkfifo "$work/Pipe.bin"
printf 'FILE "Pipe.bin" BINARY\n  TRACK 01 MODE1/2352\n    INDEX 01 00:00:00\n' >"$work/Pipe.cue"
timeout 60 "$bin" --headless --medium "$work/Pipe.cue" --script "$work/install.script" \
  >"$work/refused.out" 2>"$work/refused.err"
got=$?
[[ $got -eq 2 ]] || fail "FIFO: status $got, wanted 2 ($(cat "$work/refused.err"))"
grep -q 'Pipe.bin.*a FIFO, not a file' "$work/refused.err" || fail "FIFO: $(cat "$work/refused.err")"

# A truncated image: the copy meets sectors past its end as a failing disc.
head -c $(($(stat -c %s "$work/Morvante.iso") * 2 / 3)) "$work/Morvante.iso" >"$work/Short.iso"
run short "$work/Short.iso"
[[ $status -eq 1 ]] || fail "truncated: status $status, wanted 1"
grep -qx 'screen error' "$work/short.trace" || fail "truncated: no error dialog"
grep -qx 'screen completion' "$work/short.trace" && fail "truncated: the install completed"
[[ -z $(find "$work/c-short" -name '*$$$') ]] || fail "truncated: a part file was left"
# After the window, the host's cause: which DOS file, which image file and sector, and why.
grep -Eq 'the installation failed reading D:\\.+: Short\.iso, sector [0-9]+: past the image.s end' \
  "$work/short.err" || fail "truncated: stderr does not name the cause: $(cat "$work/short.err")"

if [[ $failures -eq 0 ]]; then echo "image: all passed"; else echo "image: $failures failed"; fi
[[ $failures -eq 0 ]]
