# Shared by the real-window tests: the virtual display, conditions to wait on, and where a
# screen pixel is in the window. Sourced, with $bin set, from a script run under xvfb-run.

# The GL driver's threads and the X libraries' allocations are not the installer's: see
# tsan.supp, and the headless runs check the program's own memory.
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/tsan.supp"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

work=$(mktemp -d)
pid=""
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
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
# Window position of screen pixel (x, y) at scale 2, 4:3 (200 rows shown as 240).
wx() { echo $((2 * $1 + 1)); }
wy() { echo $(((2 * $1 + 1) * 12 / 10)); }
click_at() { xdotool mousemove --window "$window" "$(wx "$1")" "$(wy "$2")" click 1; }
# Keys by X keycode (set-1 scan code + 8), so the host layout cannot change what is sent.
key_code() { xdotool key --window "$window" "$1"; }

start() {  # start ARGS...: runs the installer in a window; waits for the language screen
  : >"$work/trace"
  MORVANTE_TRACE=$work/trace "$bin" --scale 2 "$@" >"$work/out" 2>"$work/err" &
  pid=$!
  # The window is looked for once the program draws in it: SDL may replace the first window it
  # opens by another of the same name when it sets up the renderer.
  until_true 60 traced "screen language" || { fail "the language screen never came"; return 1; }
  until_true 60 window_id || { fail "no window"; return 1; }
  until_true 60 settled || { fail "the language screen never settled"; return 1; }
  xdotool windowfocus --sync "$window" 2>/dev/null
}
