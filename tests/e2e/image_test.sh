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
for image in Morvante.iso Raw.cue Cooked.cue Alone.img; do
  run "$image" "$work/$image"
  if [[ $status -ne 0 ]]; then
    fail "$image: status $status ($(cat "$work/$image.err"))"
  elif ! diff -r "$work/c-directory" "$work/c-$image" >"$work/$image.diff"; then
    fail "$image: the install differs from the directory's: $(head -c 300 "$work/$image.diff")"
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
refuse Lost.cue 'Lost.bin'
refuse Music.cue 'AUDIO: none holds data'
refuse other.iso "holds none of the game's files"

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
