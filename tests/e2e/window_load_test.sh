#!/usr/bin/env bash
# The window's start-up on a loaded machine: a script's first click must land on the first screen
# however long the window and its renderer take to open. Busy loops, one more than the cores, run
# beside RUNS starts of the installer in a real window; each is scripted to pick English, then to
# close on the drive screen. Each must show the drive screen and end by the script's close
# (status 1), with nothing reported by a sanitizer.
#   window_load_test.sh INSTALLER [RUNS (3)]
set -uo pipefail
bin=$1
runs=${2:-3}
if [[ -z ${DISPLAY:-} || ${WINDOW_TEST_INNER:-} != 1 ]]; then
  exec env WINDOW_TEST_INNER=1 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' "$0" "$@"
fi
source "$(dirname "$0")/window_lib.sh"
loaders=()
trap '[[ -n $pid ]] && kill -KILL "$pid" 2>/dev/null; ((${#loaders[@]})) && kill "${loaders[@]}"; rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/medium"
touch "$work/medium/SETUP.EXE"
# The flag comes after the start-up's fades and pause (55 ticks); the close long after the click.
printf '%s\n' 'wait 95' 'click 106 47' 'wait 120' 'close' >"$work/script"

for _ in $(seq 0 "$(nproc)"); do
  (while :; do :; done) &
  loaders+=($!)
done

ended() { ! kill -0 "$pid" 2>/dev/null; }
for run in $(seq 1 "$runs"); do
  : >"$work/trace"
  MORVANTE_TRACE=$work/trace "$bin" --scale 2 --medium "$work/medium" --drive "C=$work/c" \
    --keyboard us --script "$work/script" >"$work/out" 2>"$work/err" &
  pid=$!
  # The run ends by itself; the deadline only stops a broken one.
  until_true 600 ended || { fail "run $run did not end"; kill -KILL "$pid"; }
  wait "$pid"
  status=$?
  pid=""
  traced "screen drive" ||
    fail "run $run: the click on the first screen was lost; traced: $(tr '\n' , <"$work/trace")"
  [[ $status -eq 1 ]] || fail "run $run: status $status, wanted 1 ($(head -c 300 "$work/err"))"
  ! grep -q -e Sanitizer -e 'runtime error' "$work/err" ||
    fail "run $run: $(grep -m1 -e Sanitizer -e 'runtime error' "$work/err")"
done
echo "$runs runs, $failures failed"
[[ $failures -eq 0 ]]
