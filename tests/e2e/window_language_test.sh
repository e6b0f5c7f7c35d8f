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
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$(dirname "$0")/tsan.supp"
work=$(mktemp -d)
pid=""
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/medium"
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

until_true() {  # until_true SECONDS COMMAND...: polls the command every 50 ms
  local deadline=$((SECONDS + $1)); shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.05
  done
}
traced() { grep -qx "$1" "$work/trace" 2>/dev/null; }
window_id() { window=$(xdotool search --name '^Morvante Install Utility$' 2>/dev/null | head -1); [[ -n $window ]]; }
# The window's picture, once two grabs in a row agree (fades and redraws have settled).
settled() {
  # A window that is gone would make import wait for a click: check the run first.
  kill -0 "$pid" 2>/dev/null || return 1
  timeout 10 import -window "$window" "$work/a.png" 2>/dev/null || return 1
  timeout 10 import -window "$window" "$work/b.png" 2>/dev/null || return 1
  [[ $(convert "$work/a.png" rgb:- | md5sum) == $(convert "$work/b.png" rgb:- | md5sum) ]] &&
    [[ $(convert "$work/a.png" -format '%[fx:mean>0.01]' info:) == 1 ]]
}
# Window position of screen pixel (x, y): scale 2, 4:3 (200 rows shown as 240).
wx() { echo $((2 * $1 + 1)); }
wy() { echo $(((2 * $1 + 1) * 12 / 10)); }
# Red minus green, 0..1, over the screen rectangle x, y, w, h (the Abort label).
redness() {
  convert "$1" -crop "$((2 * $4))x$((12 * $5 / 5))+$((2 * $2))+$((12 * $3 / 5))" \
    -format '%[fx:mean.r-mean.g]' info:
}

start() {
  : >"$work/trace"
  MORVANTE_TRACE=$work/trace "$bin" --medium "$work/medium" --drive "C=$work/c" --scale 2 \
    >"$work/out" 2>"$work/err" &
  pid=$!
  until_true 20 window_id || { fail "no window"; return 1; }
  until_true 20 traced "screen language" || { fail "the language screen never came"; return 1; }
  until_true 20 settled || { fail "the language screen never settled"; return 1; }
  xdotool windowfocus --sync "$window" 2>/dev/null
}

# 1. Hover, press and release Abort.
if start; then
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
if start; then
  xdotool mousemove --window "$window" "$(wx 213)" "$(wy 47)" click 1
  until_true 20 traced "picked french" || fail "clicking the French flag did not pick French"
  kill -TERM "$pid"
  wait "$pid"; pid=""
fi

[[ ! -s $work/err ]] || fail "stderr: $(cat "$work/err")"
echo "$((7 - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]
