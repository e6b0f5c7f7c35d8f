#!/usr/bin/env bash
# The drive list of disks with more free space than 32 bits of KiB can hold, in every language:
# each picture must equal tests/e2e/golden/huge-drive/NAME.png, where every line stays inside its
# row and every figure is the disk's own. The disks are tmpfs mounts of 5 TiB and 200 TiB (free
# space exact and the same on every machine); mounting needs root, as CI runs, and the test is
# skipped with a message where it is not allowed.
#   huge_drive_test.sh INSTALLER PNG_DIFF MAKE_MEDIUM
# MORV_UPDATE_GOLDENS=1 makes the pictures taken the golden ones instead.
set -uo pipefail
bin=$1
png_diff=$2
make_medium=$3
here=$(cd "$(dirname "$0")" && pwd)
golden=$here/golden/huge-drive
review=${GOLDEN_REVIEW_DIR:-$here/../../build/golden-review}/huge-drive
work=$(mktemp -d)
# shellcheck source=golden_lib.sh
. "$here/golden_lib.sh"
mounted=()
cleanup() {
  for dir in "${mounted[@]}"; do umount "$dir"; done
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/five" "$work/two-hundred" "$work/shots"
for mount in "five 5T" "two-hundred 200T"; do
  read -r dir size <<<"$mount"
  if ! error=$(mount -t tmpfs -o "size=$size" morvante-test "$work/$dir" 2>&1); then
    echo "SKIP: cannot mount a $size tmpfs here (${error:-not allowed}); it needs root"
    exit 77
  fi
  mounted+=("$work/$dir")
done
"$make_medium" --out "$work/medium" --size 4 >/dev/null || exit 1

failed=0
# C: 5 TiB free; D: the same disk capped at the widest figure still shown in KiB; E: more free
# space than a DOS answer can say.
for flag in "english 106 47" "french 213 47" "german 80 117" "spanish 160 117" \
            "italian 240 117"; do
  read -r language x y <<<"$flag"
  printf 'wait 95\nclick %s %s\nwait 80\nshot drive-%s\nclick 260 170\nwait 60\n' \
    "$x" "$y" "$language" >"$work/$language.script"
  "$bin" --headless --medium "$work/medium" --drive "C=$work/five" \
    --drive "D=$work/five,freesize=999999999" --drive "E=$work/two-hundred" \
    --script "$work/$language.script" --shots "$work/shots" >/dev/null 2>"$work/err"
  name=drive-$language.png
  if [[ -s $work/err || ! -f $work/shots/$name ]]; then
    echo "FAIL $language: no picture: $(head -c 300 "$work/err")"
    failed=$((failed + 1))
  elif [[ ${MORV_UPDATE_GOLDENS:-} == 1 ]]; then
    mkdir -p "$golden"
    cp "$work/shots/$name" "$golden/$name"
  elif ! same_as_golden "$golden/$name" "$work/shots/$name" "$review"; then
    failed=$((failed + 1))
  else
    echo "ok   $name"
  fi
done
[[ $failed -eq 0 ]]
