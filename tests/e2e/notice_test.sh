#!/usr/bin/env bash
# Started from a menu or a file manager, the installer's stderr goes nowhere a user looks: its
# refusals then also appear in a message box, which waits to be closed; the run ends once it is.
# Headless, or with the box turned off, the refusal is on stderr alone and the run ends at once.
#   notice_test.sh INSTALLER
set -uo pipefail
bin=$1
if [[ -z ${DISPLAY:-} || ${WINDOW_TEST_INNER:-} != 1 ]]; then
  exec env WINDOW_TEST_INNER=1 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' "$0" "$@"
fi
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
unset MORVANTE_NO_MESSAGE_BOX SDL_VIDEODRIVER
work=$(mktemp -d)
pid=""
trap '[[ -n $pid ]] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }
head -c 100000 /dev/zero >"$work/junk.iso"

# SDL's X11 box sets no name xdotool's search reads: found by the tree's listing.
box() { box=$(xwininfo -root -tree 2>/dev/null | awk '/"Morvante Install": /{print $1; exit}'); [[ -n $box ]]; }

# 1. stderr a file, a display there: the box shows and holds the run until it is closed.
"$bin" --medium "$work/junk.iso" --drive "C=$work" >"$work/out" 2>"$work/err" &
pid=$!
for _ in $(seq 1 400); do box && break; kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
if ! box; then
  fail "no message box for a refused medium ($(cat "$work/err"))"
else
  kill -0 "$pid" 2>/dev/null || fail "the run ended before the box was closed"
  xdotool key --window "$box" Return 2>/dev/null
  for _ in $(seq 1 200); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$pid" 2>/dev/null && { fail "closing the box did not end the run"; kill "$pid"; }
fi
wait "$pid"
status=$?
pid=""
[[ $status -eq 2 ]] || fail "refused: status $status, wanted 2"
grep -q "junk.iso .*no ISO 9660" "$work/err" || fail "stderr says '$(cat "$work/err")'"

# 2. Headless, and with the box turned off: stderr alone, no box, the run ends by itself.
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
