#!/usr/bin/env bash
# SIGKILL at the system calls that change the install directory, and the next run. A reinstall
# over a complete installation is traced once to number its calls; then, for each chosen call,
# the same reinstall runs under strace, which kills it as it enters that call
# (-e inject=SYSCALL:signal=SIGKILL:when=N), without any change to the program; then a plain
# rerun must end with status 0, the very tree of a clean install, and nothing named *$$$ left.
# The calls: every file created (openat with O_CREAT), renamed, deleted, every directory made or
# removed, every syncfs. On a slow machine every KILL_EVERY-th of them (3 by default; 1 for all),
# with the first and last of each kind always. Then a fresh install killed in its copy and
# rerun in another language.
#   kill_test.sh INSTALLER MAKE_MEDIUM
set -uo pipefail
bin=$1
make_medium=$2
every=${KILL_EVERY:-3}
command -v strace >/dev/null || { echo "SKIP: strace is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
cases=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

"$make_medium" --out "$work/medium" --speech-files 1 >/dev/null || { echo "FAIL no medium"; exit 1; }

# LANGUAGE's flag, OK on the first drive, Enter on C:\MORVANTE, Yes when it exists, OK at the end.
declare -A flag=([english]="106 47" [german]="80 117")
script() {  # script LANGUAGE
  printf '%s\n' 'wait 95' "click ${flag[$1]}" 'wait 80' 'click 60 170' 'wait 80' 'key Enter' \
    'wait 80' 'click 106 170' 'wait 150' 'click 160 170' 'wait 100'
}
script english >"$work/english.script"
script german >"$work/german.script"

run() {  # run DRIVE LANGUAGE [PREFIX...]: the installer on C: = DRIVE, status in $status
  local drive=$1 language=$2
  shift 2
  # LeakSanitizer cannot run under ptrace and would abort a traced sanitizer build at its end.
  local leaks=()
  [[ $# -gt 0 ]] && leaks=(env "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0")
  "${leaks[@]}" "$@" "$bin" --headless --keyboard us --medium "$work/medium" --drive "C=$drive" \
    --script "$work/$language.script" --shots "$work" >"$work/out" 2>"$work/err"
  status=$?
}

# Every file below DRIVE with its checksum, and every directory, relative and sorted.
tree() {
  (cd "$1" && find . -type d | sort && find . -type f -exec sha1sum {} + | sort -k2)
}
leftovers() { find "$1" -name '*$$$' | head -3 | tr '\n' ' '; }

mkdir "$work/clean"
run "$work/clean" english
[[ $status -eq 0 ]] || { echo "FAIL the clean install ended with $status: $(cat "$work/err")"; exit 1; }
tree "$work/clean" >"$work/clean.tree"

# The reinstall's calls on the drive, numbered by kind as strace counts them for `when`.
rm -rf "$work/c" && cp -a "$work/clean" "$work/c"
calls='openat,rename,unlink,mkdir,rmdir,syncfs'
run "$work/c" english strace -f -qq -o "$work/calls.log" -e trace="$calls"
[[ $status -eq 0 ]] || { echo "FAIL the traced reinstall ended with $status"; exit 1; }
awk -v drive="$work/c/" '
  { name = $2; sub(/\(.*/, "", name); count[name]++
    if (index($0, drive) == 0 && name != "syncfs") next
    if (name == "openat" && $0 !~ /O_CREAT/) next
    print name, count[name] }' "$work/calls.log" >"$work/chosen"
[[ -s $work/chosen ]] || { echo "FAIL no call on the drive was traced"; exit 1; }
# Every KILL_EVERY-th, and each kind's first and last.
awk -v every="$every" '
  { kind[NR] = $1; n[NR] = $2; if (!($1 in first)) first[$1] = NR; last[$1] = NR }
  END { for (i = 1; i <= NR; i++)
          if (i % every == 0 || first[kind[i]] == i || last[kind[i]] == i) print kind[i], n[i] }
' "$work/chosen" >"$work/kills"
echo "$(wc -l <"$work/chosen") calls change the drive; killing at $(wc -l <"$work/kills") of them"

while read -r kind n; do
  cases=$((cases + 1))
  rm -rf "$work/c" && cp -a "$work/clean" "$work/c"
  run "$work/c" english strace -f -qq -o /dev/null -e trace="$kind" \
    -e inject="$kind:signal=SIGKILL:when=$n"
  killed=$status
  run "$work/c" english
  if [[ $status -ne 0 ]]; then
    fail "killed at $kind #$n ($killed), the rerun ended with $status: $(head -c 300 "$work/err")"
    continue
  fi
  tree "$work/c" | cmp -s - "$work/clean.tree" ||
    fail "killed at $kind #$n ($killed), the rerun's tree differs from a clean install's"
  [[ -z $(leftovers "$work/c") ]] || fail "killed at $kind #$n: left $(leftovers "$work/c")"
done <"$work/kills"

# A fresh install killed in the middle of its English speech, rerun in German: nothing staged is
# left in the English directories the German install does not copy to.
rm -rf "$work/c" && mkdir "$work/c"
n=$(awk '$1 == "openat" { n = $2 } END { print int(n * 3 / 4) }' "$work/chosen")
cases=$((cases + 1))
run "$work/c" english strace -f -qq -o /dev/null -e trace=openat \
  -e inject="openat:signal=SIGKILL:when=$n"
[[ $status -ne 0 ]] || fail "fresh: the install was not killed"
run "$work/c" german
[[ $status -eq 0 ]] || fail "fresh, rerun in German: status $status: $(head -c 300 "$work/err")"
[[ -z $(leftovers "$work/c") ]] || fail "fresh, rerun in German: left $(leftovers "$work/c")"
printf 'D:\\\0' | cmp -s - "$work/c/MORVANTE/PATH.MV" || fail "fresh, rerun in German: PATH.MV"
printf '\2\0\0\0' | cmp -s - "$work/c/MORVANTE/LANG.MV" || fail "fresh, rerun in German: LANG.MV"

echo "$cases cases, $failures failures"
[[ $failures -eq 0 ]]
