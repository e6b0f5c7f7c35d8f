#!/usr/bin/env bash
# The menu entry's Uninstall action on a real (virtual) display: it asks in a message box first;
# No (Escape) removes nothing and ends with status 1, Yes (Enter) removes the install.
#   window_uninstall_test.sh INSTALLER MAKE_MEDIUM
set -uo pipefail
bin=$1
make_medium=$2
if [[ -z ${DISPLAY:-} || ${WINDOW_TEST_INNER:-} != 1 ]]; then
  exec env WINDOW_TEST_INNER=1 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' "$0" "$@"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$(dirname "$0")/tsan.supp"
work=$(mktemp -d)
pid=""
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
export HOME="$work/home" XDG_CONFIG_HOME="" XDG_DATA_HOME=""

"$make_medium" --out "$work/medium" --size 4 >/dev/null || { echo "FAIL no medium"; exit 1; }
mkdir -p "$work/c"
"$bin" --medium "$work/medium" --drive "C=$work/c" --unattended --language en \
  --destination 'C:\MV' >/dev/null || { echo "FAIL the install"; exit 1; }
action=$(sed -n '/^\[Desktop Action uninstall\]/,/^\[/s/^Exec=//p' "$HOME/.local/share/applications/morvante.desktop")
[[ $action == *"--uninstall --ask" ]] || fail "the Uninstall action runs '$action'"

answer() {  # answer KEY: runs the action, presses KEY in its box; status in $status
  "$bin" --uninstall --ask >"$work/out" 2>"$work/err" &
  pid=$!
  local box=""
  for _ in $(seq 1 400); do
    # The box is a window of its own, no child of a window the program had before.
    box=$(xwininfo -root -tree 2>/dev/null | awk '/"Uninstall Morvante"/ {print $1; exit}')
    [[ -n $box ]] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  [[ -n $box ]] || fail "no question was asked: $(cat "$work/out" "$work/err")"
  xdotool windowfocus --sync "$box" 2>/dev/null
  xdotool key --window "$box" "$1"
  wait "$pid"
  status=$?
  pid=""
}

answer Escape
[[ $status -eq 1 ]] || fail "No: status $status"
[[ -f $work/c/MV/SETUP.EXE && -f $HOME/.config/morvante/install.manifest ]] || fail "No: something was removed"
answer Return
[[ $status -eq 0 ]] || fail "Yes: status $status ($(cat "$work/out"))"
[[ -z $(ls -A "$work/c") && ! -e $HOME/.config/morvante/install.manifest ]] ||
  fail "Yes: the install is still there"

echo "$failures failed"
[[ $failures -eq 0 ]]
