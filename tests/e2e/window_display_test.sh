#!/usr/bin/env bash
# What a real window shows, on a display wider than 4:3 (1280x720). A change of a few rows is
# presented as those rows alone, and the window then shows what a whole present shows. Alt+Enter,
# on a bare X server and under a window manager (openbox): full screen covers the display with
# the whole picture, 960x720 between black bars, and a second Alt+Enter gives the 640x480 window
# back, whole; --fullscreen starts that way. After each Alt+Enter, the program's pointer stands
# under the host cursor at once, though the cursor did not move. Every wait is on a condition (the window's size, a
# settled picture), never a guess.
#   window_display_test.sh INSTALLER
set -uo pipefail
bin=$1
if [[ ${WINDOW_TEST_INNER:-} != 1 ]]; then
  exec env WINDOW_TEST_INNER=1 xvfb-run -a -s '-screen 0 1280x720x24 -noreset' "$0" "$@"
fi
source "$(dirname "$0")/window_lib.sh"
manager=""
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; [[ -n $manager ]] && kill "$manager" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/c" "$work/medium"
touch "$work/medium/SETUP.EXE"

# The language screen as the window shows it at WxH: the golden picture scaled the same way (see
# window_install_test.sh: RMSE 0.011 for the filters' difference, a crop or a wrong scale is far
# off).
expected() {  # expected W H: into $work/expected-WxH.png
  convert "$(dirname "$0")/golden/language.png" -filter point -resize "$1x$(($2 * 5 / 6))!" \
    -filter triangle -resize "$1x$2!" "$work/expected-$1x$2.png"
}
expected 640 480
expected 960 720
rmse() { compare -metric RMSE "$1" "$2" null: 2>&1 | sed -n 's/.*(\(.*\))/\1/p'; }
close_to() { awk -v e="$1" 'BEGIN { exit !(e != "" && e < 0.03) }'; }
sized() { [[ $(xdotool getwindowgeometry "$window" 2>/dev/null | sed -n 's/.*Geometry: //p') == "$1" ]]; }
# The whole display, once two grabs in a row agree.
display_settled() {
  import -window root "$work/r1.png" 2>/dev/null && import -window root "$work/r2.png" 2>/dev/null &&
    [[ $(convert "$work/r1.png" rgb:- | md5sum) == $(convert "$work/r2.png" rgb:- | md5sum) ]]
}
mean_of() { convert "$1" -crop "$2" +repage -format '%[fx:mean]' info:; }

# The display covered, letterboxed, with the whole picture; then the window back, whole. A resize
# shows the old picture until the program has drawn the new one: the right picture is waited for,
# and what the last look found is reported when it never comes.
full_shown() {
  sized 1280x720 && display_settled || return 1
  left=$(mean_of "$work/r2.png" 160x720+0+0)
  right=$(mean_of "$work/r2.png" 160x720+1120+0)
  convert "$work/r2.png" -crop 960x720+160+0 +repage "$work/full.png"
  e=$(rmse "$work/full.png" "$work/expected-960x720.png")
  awk -v l="$left" -v r="$right" 'BEGIN { exit !(l < 0.01 && r < 0.01) }' && close_to "$e"
}
window_shown() {
  sized 640x480 && settled || return 1
  e=$(rmse "$work/b.png" "$work/expected-640x480.png")
  close_to "$e"
}
expect_full() {  # expect_full CASE
  left="" right="" e=""
  until_true 30 full_shown ||
    fail "$1: full screen is not the whole picture letterboxed on the display (bars' mean" \
      "${left:-none}, ${right:-none}; picture's RMSE ${e:-none})"
}
expect_window() {  # expect_window CASE
  e=""
  until_true 30 window_shown ||
    fail "$1: no 640x480 window with the whole picture (RMSE ${e:-none})"
}
# Alt+Enter by X keycode (left Alt 64, Enter 36), so the host layout cannot change what is sent.
alt_enter() { xdotool key --window "$window" 64+36; }
stop_run() { kill -TERM "$pid"; wait "$pid"; pid=""; }

# The Abort label turning red under the pointer is a present of its rows. Unmapping and mapping
# the window again exposes it, which presents the whole picture: the two must agree.
if start --medium "$work/medium" --drive "C=$work/c"; then
  cp "$work/b.png" "$work/plain.png"
  xdotool mousemove --window "$window" "$(wx 160)" "$(wy 170)"
  until_true 30 eval 'settled && ! cmp -s <(convert "$work/b.png" rgb:-) <(convert "$work/plain.png" rgb:-)' ||
    fail "the label did not change under the pointer"
  cp "$work/b.png" "$work/rows.png"
  xdotool windowunmap --sync "$window"
  xdotool windowmap --sync "$window"
  until_true 30 settled || fail "the window did not come back"
  e=$(rmse "$work/rows.png" "$work/b.png")
  awk -v e="$e" 'BEGIN { exit !(e != "" && e < 0.002) }' ||
    fail "a present of some rows left the window otherwise than a whole present (RMSE ${e:-none})"
  stop_run
fi

# The program's pointer after Alt+Enter, both ways, with the host cursor held still over the
# picture: the window changes size and place under it, so another point of the picture lies under
# the cursor. The picture once settled must be the one the program shows after the mouse has moved
# away and back to that same point, the program's pointer drawn there; one left where it was
# before Alt+Enter differs from it.
follows_still_cursor() {  # follows_still_cursor CASE SIZE
  size=$2
  until_true 30 eval 'sized "$size" && settled' || { fail "$1: the window never settled at $2"; return; }
  cp "$work/b.png" "$work/still.png"
  xdotool mousemove_relative 40 40
  xdotool mousemove_relative -- -40 -40
  until_true 30 eval 'settled && cmp -s <(convert "$work/b.png" rgb:-) <(convert "$work/still.png" rgb:-)' ||
    fail "$1: the program's pointer is not where the host cursor stands"
}
pointer_follows() {  # pointer_follows CASE, from the 640x480 window
  local X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$window")"
  # A point of the picture away from its middle, where the window's and the display's mappings
  # put different picture points.
  xdotool mousemove $((X + 400)) $((Y + 300))
  until_true 30 settled || fail "$1: the picture did not settle under the cursor"
  alt_enter
  follows_still_cursor "$1, Alt+Enter" 1280x720
  alt_enter
  follows_still_cursor "$1, Alt+Enter again" 640x480
}

# Alt+Enter twice, without and with a window manager.
for wm in none openbox; do
  if [[ $wm == openbox ]]; then
    openbox >/dev/null 2>&1 &
    manager=$!
    until_true 30 eval 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' ||
      { fail "openbox did not start"; continue; }
  fi
  start --medium "$work/medium" --drive "C=$work/c" || continue
  # The host cursor off the picture: the program's pointer stays out of the comparisons' way.
  xdotool mousemove 0 0
  alt_enter
  expect_full "$wm, Alt+Enter"
  alt_enter
  expect_window "$wm, Alt+Enter again"
  pointer_follows "$wm"
  stop_run
done
kill "$manager"
wait "$manager" 2>/dev/null
manager=""

# --fullscreen on a bare server: the same full screen from the start, and Alt+Enter leaves it.
start --medium "$work/medium" --drive "C=$work/c" --fullscreen && {
  xdotool mousemove 0 0
  expect_full "--fullscreen"
  alt_enter
  expect_window "--fullscreen, Alt+Enter"
  stop_run
}
echo "$failures failed"
[[ $failures -eq 0 ]]
