#!/usr/bin/env bash
# The installer in a real window, on a virtual X display: the window opens titled with the
# product's title line, at 4:3; SIGTERM ends the run through the ordered shutdown with status
# 128 + 15.
#   window_test.sh INSTALLER
set -uo pipefail
bin=$1
if [[ -z ${DISPLAY:-} || ${WINDOW_TEST_INNER:-} != 1 ]]; then
  exec env WINDOW_TEST_INNER=1 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' "$0" "$@"
fi
# The X and D-Bus libraries that SDL loads and unloads keep allocations LeakSanitizer cannot
# even name; the program's own memory is checked by the headless runs, which load none of them.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$(dirname "$0")/tsan.supp"
work=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/medium"
touch "$work/medium/SETUP.EXE"  # enough to be taken for the medium
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

"$bin" --medium "$work/medium" --drive "C=$work/c" --scale 2 --no-hand-off >"$work/out" 2>"$work/err" &
pid=$!
# Wait for the window (a condition, not a guess), for at most 20 s.
window=""
for _ in $(seq 1 400); do
  window=$(xdotool search --name '^Morvante Install Utility$' 2>/dev/null | head -1)
  [[ -n $window ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.05
done
if [[ -z $window ]]; then
  fail "no window titled 'Morvante Install Utility' appeared"
else
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  [[ $geometry == 640x480 ]] || fail "window is $geometry, wanted 640x480 (scale 2 at 4:3)"
fi
kill -TERM "$pid"
wait "$pid"
status=$?
[[ $status -eq 143 ]] || fail "exit status $status, wanted 143"
[[ ! -s $work/err ]] || fail "stderr: $(cat "$work/err")"
echo "$((3 - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]
