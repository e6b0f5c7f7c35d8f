#!/usr/bin/env bash
# The language screen in a real window, driven by real X input: the program's pointer follows
# the host cursor, the Abort label turns red under it, pressing shows the button sunken, and
# releasing aborts with "Installation Aborted!" and status 1; clicking a flag picks a language.
# Every wait is on a condition (a trace line, a window, a settled picture), never a guess.
#   window_language_test.sh INSTALLER
set -uo pipefail
bin=$1
if [[ ${WINDOW_TEST_INNER:-} != 1 ]]; then
  exec env WINDOW_TEST_INNER=1 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' "$0" "$@"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"  # see window_test.sh
source "$(dirname "$0")/window_lib.sh"
mkdir -p "$work/c" "$work/medium"
touch "$work/medium/SETUP.EXE"  # enough to be taken for the medium

# Red minus green, 0..1, over the screen rectangle x, y, w, h (the Abort label).
redness() {
  convert "$1" -crop "$((2 * $4))x$((12 * $5 / 5))+$((2 * $2))+$((12 * $3 / 5))" \
    -format '%[fx:mean.r-mean.g]' info:
}

# 1. Hover, press and release Abort.
if start --medium "$work/medium" --drive "C=$work/c"; then
  cp "$work/a.png" "$work/plain.png"
  xdotool mousemove --window "$window" "$(wx 160)" "$(wy 170)"
  until_true 10 settled && cp "$work/a.png" "$work/hover.png"
  plain=$(redness "$work/plain.png" 140 166 40 8)
  hover=$(redness "$work/hover.png" 140 166 40 8)
  awk "BEGIN{exit !($hover > $plain + 0.05)}" || fail "Abort label not red under the pointer ($plain -> $hover)"
  [[ $(convert "$work/plain.png" rgb:- | md5sum) != $(convert "$work/hover.png" rgb:- | md5sum) ]] ||
    fail "nothing moved on screen with the host cursor"
  xdotool mousedown 1
  until_true 10 settled && cp "$work/a.png" "$work/held.png"
  [[ $(convert "$work/held.png" rgb:- | md5sum) != $(convert "$work/hover.png" rgb:- | md5sum) ]] ||
    fail "pressing Abort changed nothing"
  xdotool mouseup 1
  until_true 20 eval '! kill -0 "$pid" 2>/dev/null' || { fail "abort did not end the run"; kill "$pid"; }
  wait "$pid"; status=$?; pid=""
  [[ $status -eq 1 ]] || fail "abort: status $status, wanted 1"
  printf 'Installation Aborted!\n\n' | cmp -s - "$work/out" || fail "abort: printed '$(cat "$work/out")'"
fi

# 2. Click the French flag.
if start --medium "$work/medium" --drive "C=$work/c"; then
  xdotool mousemove --window "$window" "$(wx 213)" "$(wy 47)" click 1
  until_true 20 traced "picked french" || fail "clicking the French flag did not pick French"
  kill -TERM "$pid"
  wait "$pid"; pid=""
fi

[[ ! -s $work/err ]] || fail "stderr: $(cat "$work/err")"
echo "$((7 - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]
