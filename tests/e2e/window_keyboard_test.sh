#!/usr/bin/env bash
# The install path typed in a real window as a person types it on each host keyboard layout
# the installer knows: the layout set with setxkbmap before the start (the installer reads the
# host's keymap once, as DOS read KEYB), the letters typed with `xdotool type`, the backslash
# pressed on the key that carries it on that layout, Enter to install. The install must land in
# C:\GAMES\MV; a "\" that a layout's tables lose would put it in C:\GAMESMV.
# Every wait is on a condition (a trace line, the window, the process), never a guess.
#   window_keyboard_test.sh INSTALLER MAKE_MEDIUM [LAYOUT...]
set -uo pipefail
bin=$1
make_medium=$2
shift 2
layouts=("$@")
[[ ${#layouts[@]} -gt 0 ]] || layouts=(us gb fr de es it)
if [[ ${WINDOW_TEST_INNER:-} != 1 ]]; then
  exec env WINDOW_TEST_INNER=1 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' \
    "$0" "$bin" "$make_medium" "${layouts[@]}"
fi
source "$(dirname "$0")/window_lib.sh"
"$make_medium" --out "$work/medium" --size 4 >/dev/null || { echo "FAIL no medium"; exit 1; }

# The keys a person presses for "\", by X keycode ("108+" holds AltGr): above Enter on a US
# board, left of Z on a UK one, AltGr+8 French, AltGr+ß German, AltGr+º Spanish, left of 1
# Italian.
declare -A backslash=([us]=51 [gb]=94 [fr]=108+17 [de]=108+20 [es]=108+49 [it]=49)
# A slip onto a key that must type nothing the field takes: on a UK board the key beside Enter
# carries "#", which a table laid out for US boards would turn into a "\" (C:\GA\MES\MV).
declare -A slip=([gb]=51)

abandon() { fail "$1"; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; pid=""; }

passed=0
for layout in "${layouts[@]}"; do
  before=$failures
  setxkbmap -layout "$layout" || { fail "$layout: setxkbmap"; continue; }
  mkdir -p "$work/c-$layout"
  if ! start --medium "$work/medium" --drive "C=$work/c-$layout" --no-hand-off; then
    abandon "$layout: no start"; continue
  fi
  click_at 106 47
  until_true 30 traced "screen drive" || { abandon "$layout: no drive screen"; continue; }
  click_at 60 170
  until_true 30 traced "screen directory" || { abandon "$layout: no directory screen"; continue; }
  # The field takes the keys in order from the keyboard's queue, so typing needs no pauses:
  # "C:\MORVANTE" back to "C:\", then GAMES\MV and Enter.
  for _ in 1 2 3 4 5 6 7 8; do key_code 22; done
  xdotool type --window "$window" GA
  [[ -n ${slip[$layout]:-} ]] && key_code "${slip[$layout]}"
  xdotool type --window "$window" MES
  key_code "${backslash[$layout]}"
  xdotool type --window "$window" MV
  key_code 36
  until_true 60 traced "screen completion" || { abandon "$layout: no completion screen"; continue; }
  click_at 160 170
  if until_true 30 eval '! kill -0 "$pid" 2>/dev/null'; then
    wait "$pid"; status=$?; pid=""
    [[ $status -eq 0 ]] || fail "$layout: status $status, wanted 0"
  else
    abandon "$layout: the run did not end"
  fi
  landed=$(cd "$work/c-$layout" && find . -name PATH.MV -printf '%h\n')
  [[ $landed == ./GAMES/MV && -f $work/c-$layout/GAMES/MV/SETUP.EXE ]] ||
    fail "$layout: installed into '${landed:-nowhere}', wanted ./GAMES/MV"
  [[ ! -s $work/err ]] || fail "$layout: stderr: $(head -c 600 "$work/err")"
  ((failures == before)) && passed=$((passed + 1))
done
echo "$passed of ${#layouts[@]} layouts passed, $failures failures"
[[ $failures -eq 0 ]]
