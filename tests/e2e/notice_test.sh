#!/usr/bin/env bash
# Started from a menu or a file manager, the installer's stderr goes nowhere a user looks: its
# refusals, and its notes after the window has closed (no emulator found), then also appear in a
# message box, which waits to be closed; the run ends once it is. Headless, or with the box
# turned off, the refusal is on stderr alone and the run ends at once.
#   notice_test.sh INSTALLER MAKE_MEDIUM
set -uo pipefail
bin=$1
make_medium=$2
if [[ -z ${DISPLAY:-} || ${WINDOW_TEST_INNER:-} != 1 ]]; then
  exec env WINDOW_TEST_INNER=1 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' "$0" "$@"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
# The GL driver SDL loads runs threads of its own; tsan.supp says what is not ours.
export TSAN_OPTIONS="${TSAN_OPTIONS:+$TSAN_OPTIONS:}suppressions=$(cd "$(dirname "$0")" && pwd)/tsan.supp"
unset MORVANTE_NO_MESSAGE_BOX SDL_VIDEODRIVER
work=$(mktemp -d)
pid=""
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
head -c 100000 /dev/zero >"$work/junk.iso"

# SDL's X11 box sets no name xdotool's search reads: found by the tree's listing.
box() { box=$(xwininfo -root -tree 2>/dev/null | awk '/"Morvante Install": /{print $1; exit}'); [[ -n $box ]]; }

# Runs the installer with ARGS, stderr to a file; waits for its box, closes it, and then for the
# run's end: status in $status.
through_box() {  # through_box WHAT SECONDS ARGS...
  local what=$1 seconds=$2; shift 2
  "$bin" "$@" >"$work/out" 2>"$work/err" &
  pid=$!
  for _ in $(seq 1 $((seconds * 20))); do box && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  if ! box; then
    fail "$what: no message box ($(cat "$work/err"))"
  else
    kill -0 "$pid" 2>/dev/null || fail "$what: the run ended before the box was closed"
    xdotool key --window "$box" Return 2>/dev/null
    for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
    kill -0 "$pid" 2>/dev/null && { fail "$what: closing the box did not end the run"; kill "$pid"; }
  fi
  wait "$pid"
  status=$?
  pid=""
}

# 1. stderr a file, a display there: the box shows and holds the run until it is closed.
through_box refused 20 --medium "$work/junk.iso" --drive "C=$work"
[[ $status -eq 2 ]] || fail "refused: status $status, wanted 2"
grep -q "junk.iso .*no ISO 9660" "$work/err" || fail "refused: stderr says '$(cat "$work/err")'"

# 2. After a completed install in the window, the note that no emulator was found.
"$make_medium" --out "$work/medium" --size 4 >/dev/null || fail "no medium"
mkdir -p "$work/c" "$work/home"
printf 'wait 95\nclick 106 47\nwait 80\nclick 60 170\nwait 80\nclick 65 170\nwait 150\nclick 160 170\nwait 80\n' \
  >"$work/install.script"
XDG_CONFIG_HOME=$work/home XDG_DATA_HOME=$work/home through_box "no emulator" 120 \
  --medium "$work/medium" --drive "C=$work/c" --script "$work/install.script" --hand-off \
  --emulator morv-no-such-emulator
[[ $status -eq 0 ]] || fail "no emulator: status $status, wanted 0"
grep -q "morv-no-such-emulator is not found" "$work/err" || fail "no emulator: stderr says '$(cat "$work/err")'"

# 3. Headless, and with the box turned off: stderr alone, no box, the run ends by itself.
for how in --headless MORVANTE_NO_MESSAGE_BOX=1; do
  if [[ $how == --headless ]]; then
    timeout 60 "$bin" --headless --script /dev/null --medium "$work/junk.iso" --drive "C=$work" 2>"$work/err"
  else
    env "$how" timeout 60 "$bin" --medium "$work/junk.iso" --drive "C=$work" 2>"$work/err"
  fi
  status=$?
  [[ $status -eq 2 ]] || fail "$how: status $status, wanted 2"
  grep -q "no ISO 9660" "$work/err" || fail "$how: stderr says '$(cat "$work/err")'"
done

if [[ $failures -eq 0 ]]; then echo "notice: all passed"; else echo "notice: $failures failed"; fi
[[ $failures -eq 0 ]]
