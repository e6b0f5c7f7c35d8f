#!/usr/bin/env bash
# Power cuts, as the disk sees them: drive C: is an ext4 file system on a loop device, and the
# device is copied with `dd iflag=direct` (what is on the disk, not in the page cache) at chosen
# moments; each copy is mounted (its journal replayed, as after a power cut) and checked.
#   1. right after a fresh install ends with status 0: every file of the install, PATH.MV and
#      LANG.MV whole and exact, nothing staged;
#   2. during a reinstall from a medium whose every file differs, stopped (never timed) where it
#      is about to put its copies in place (MORVANTE_TRACE_STOP), and in the middle of doing so
#      (strace stops it as it enters a rename): every file of the set is the previous or the new
#      version whole under its name, or the previous one whole in MVOLD.$$$, never empty or short;
#   3. the installer run again on the second copy: status 0, the new medium's files, nothing
#      staged left.
# Root only (a loop device and mounts); skipped with a message elsewhere.
#   power_cut_test.sh INSTALLER MAKE_MEDIUM
set -uo pipefail
bin=$1
make_medium=$2
if [[ $(id -u) -ne 0 ]]; then
  echo "SKIP: needs root (a loop device and mounts)"
  exit 77
fi
for tool in losetup mkfs.ext4 strace; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
work=$(mktemp -d)
device=""
pid=""
cleanup() {
  [[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null
  for m in "$work"/mnt*; do mountpoint -q "$m" 2>/dev/null && umount "$m"; done
  [[ -n $device ]] && losetup -d "$device"
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

"$make_medium" --out "$work/v1" --speech-files 4 >/dev/null || { echo "FAIL no medium"; exit 1; }
# The second medium: the same names, every file's content changed (and its size).
cp -a "$work/v1" "$work/v2"
find "$work/v2" -type f -exec sh -c 'for f; do printf "second edition\n" >>"$f"; done' sh {} +

# The files an English install copies, relative, upper case as on the drive.
(cd "$work/v1" && find . -type f ! -name '.*' | sort | while read -r f; do
   case $f in
     ./README.*) [[ $f == ./README.TXT ]] && echo "$f" ;;
     ./MISSIONS/MORVANTE/*) [[ $f == *.ENG ]] && echo "$f" ;;
     ./SPEECH/*) [[ $f == ./SPEECH/ENGLISH/* ]] && echo "$f" ;;
     *) echo "$f" ;;
   esac
 done) >"$work/wanted"

truncate -s 64M "$work/disk.img"
mkfs.ext4 -q -F "$work/disk.img" || { echo "FAIL mkfs"; exit 1; }
device=$(losetup -f --show "$work/disk.img") || { echo "SKIP: no loop device"; exit 77; }
mkdir "$work/mnt" "$work/mnt-copy"
mount "$device" "$work/mnt" || { echo "FAIL cannot mount $device"; exit 1; }

script() {  # script FILE [yes]: English, OK on C:, Enter on C:\MORVANTE (Yes if asked), OK
  printf '%s\n' 'wait 95' 'click 106 47' 'wait 80' 'click 60 170' 'wait 80' 'key Enter' >"$1"
  [[ ${2:-} == yes ]] && printf '%s\n' 'wait 80' 'click 106 170' >>"$1"
  printf '%s\n' 'wait 150' 'click 160 170' 'wait 100' >>"$1"
}
script "$work/fresh.script"
script "$work/again.script" yes
args() {  # args MEDIUM DRIVE SCRIPT
  echo --headless --keyboard us --no-hand-off --medium "$1" --drive "C=$2" --script "$3" \
    --shots "$work"
}

# The disk as a power cut would leave it, mounted at mnt-copy. 1 when that fails.
cut_power() {  # cut_power NAME
  dd if="$device" of="$work/$1.img" bs=1M iflag=direct status=none || return 1
  mount -o loop "$work/$1.img" "$work/mnt-copy" || { fail "$1: the copy does not mount"; return 1; }
}

# Rule 1: every file of the install exact, and nothing staged.
expect_complete() {  # expect_complete NAME ROOT MEDIUM
  local name=$1 root=$2 medium=$3 f
  while read -r f; do
    cmp -s "$medium/$f" "$root/$f" ||
      fail "$name: $f is not whole ($(stat -c %s "$root/$f" 2>/dev/null || echo missing))"
  done <"$work/wanted"
  printf 'D:\\\0' | cmp -s - "$root/PATH.MV" || fail "$name: PATH.MV is wrong or missing"
  printf '\0\0\0\0' | cmp -s - "$root/LANG.MV" || fail "$name: LANG.MV is wrong or missing"
  [[ -z $(find "$root" -name '*$$$') ]] || fail "$name: staging left: $(find "$root" -name '*$$$')"
}

# Rule 2: each file the previous or the new version whole, under its name or aside.
expect_whole_versions() {  # expect_whole_versions NAME ROOT OLD-MEDIUM NEW-MEDIUM
  local name=$1 root=$2 old=$3 new=$4 f dir base aside counts=""
  local -A seen=()
  while read -r f; do
    dir=$(dirname "$f"); base=$(basename "$f")
    aside=$root/$dir/MVOLD.\$\$\$/$base
    if [[ -e $root/$f ]]; then
      if cmp -s "$new/$f" "$root/$f"; then seen[new]=$((${seen[new]:-0} + 1))
      elif cmp -s "$old/$f" "$root/$f"; then seen[old]=$((${seen[old]:-0} + 1))
      else fail "$name: $f is neither version whole ($(stat -c %s "$root/$f") bytes)"; fi
    elif [[ -e $aside ]] && cmp -s "$old/$f" "$aside"; then
      seen[aside]=$((${seen[aside]:-0} + 1))
    else
      fail "$name: $f is lost (not under its name, not aside whole)"
    fi
  done <"$work/wanted"
  for key in old new aside; do counts+=" $key ${seen[$key]:-0}"; done
  echo "$name:$counts"
}

# 1. A fresh install, and the disk right after its status 0.
"$bin" $(args "$work/v1" "$work/mnt" "$work/fresh.script") >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 0 ]] || fail "fresh: status $status ($(head -c 300 "$work/err"))"
if cut_power after-fresh; then
  expect_complete after-fresh "$work/mnt-copy/MORVANTE" "$work/v1"
  umount "$work/mnt-copy"
fi

# 2a. A reinstall stopped as it is about to put its copies in place.
MORVANTE_TRACE=$work/trace MORVANTE_TRACE_STOP="place copies" \
  "$bin" $(args "$work/v2" "$work/mnt" "$work/again.script") >"$work/out" 2>"$work/err" &
pid=$!
stopped() { local s; s=$(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null); [[ $s == [Tt] ]]; }
deadline=$((SECONDS + 300))
until stopped || ((SECONDS > deadline)) || ! kill -0 "$pid" 2>/dev/null; do sleep 0.05; done
if stopped; then
  if cut_power before-placing; then
    expect_whole_versions before-placing "$work/mnt-copy/MORVANTE" "$work/v1" "$work/v2"
    umount "$work/mnt-copy"
  fi
  kill -CONT "$pid"
else
  fail "before-placing: the reinstall never stopped"
fi
wait "$pid"
status=$?
pid=""
[[ $status -eq 0 ]] || fail "reinstall: status $status ($(head -c 300 "$work/err"))"

# 2b. A reinstall (from the first medium again) stopped in the middle of its renames: strace
# stops it as it enters one, the copy's rename of a file whose previous version has just stepped
# aside. The configuration files' batch makes 4 renames, then each file 2.
files=$(wc -l <"$work/wanted")
when=$((4 + 2 * (files / 2) + 2))
: >"$work/renames"
# LeakSanitizer cannot run under ptrace and would abort a traced sanitizer build at its end.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 \
  strace -f -o "$work/renames" -e trace=rename -e inject="rename:signal=SIGSTOP:when=$when" \
    "$bin" $(args "$work/v1" "$work/mnt" "$work/again.script") >"$work/out" 2>"$work/err" &
tracer=$!
deadline=$((SECONDS + 300))
until grep -q 'stopped by SIGSTOP' "$work/renames" || ((SECONDS > deadline)) ||
      ! kill -0 "$tracer" 2>/dev/null; do
  sleep 0.05
done
pid=$(awk '/stopped by SIGSTOP/ {print $1; exit}' "$work/renames")
aside=""
if [[ -n $pid ]]; then
  if cut_power mid-placing; then
    expect_whole_versions mid-placing "$work/mnt-copy/MORVANTE" "$work/v2" "$work/v1"
    # Whether the renames so far reached the disk is the file system's choice (its journal
    # commits every few seconds); what reached it must be whole, and is settled by the next run.
    aside=$(find "$work/mnt-copy/MORVANTE" -path '*MVOLD.$$$/*' | head -1)
    umount "$work/mnt-copy"
  fi
  kill -CONT "$pid"
else
  fail "mid-placing: the reinstall never stopped"
fi
wait "$tracer"
status=$?
pid=""
[[ $status -eq 0 ]] || fail "second reinstall: status $status ($(head -c 300 "$work/err"))"

# 3. The next run on the disk the power cut left in the middle of the renames.
if [[ -f $work/mid-placing.img ]] && mount -o loop "$work/mid-placing.img" "$work/mnt-copy"; then
  "$bin" $(args "$work/v2" "$work/mnt-copy" "$work/again.script") >"$work/out" 2>"$work/err"
  status=$?
  [[ $status -eq 0 ]] || fail "rerun after the cut: status $status ($(head -c 300 "$work/err"))"
  expect_complete "rerun after the cut" "$work/mnt-copy/MORVANTE" "$work/v2"
  [[ -z $aside ]] || grep -q 'interrupted installation' "$work/err" ||
    fail "rerun after the cut: nothing said of the previous version set aside ($(cat "$work/err"))"
  umount "$work/mnt-copy"
fi

echo "$failures failures"
[[ $failures -eq 0 ]]
