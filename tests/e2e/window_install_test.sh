#!/usr/bin/env bash
# A whole installation in a real window, driven by real X input: the English flag, OK on the
# drive, a typed path, Install, the progress, OK on the completion screen, with one screenshot
# of the scaled window checked against its golden picture. The installed tree equals the
# medium's files for English, the status is 0 and the run ends in the install directory. The
# hand-off is on by default in a window: the emulator (a recorder here) starts once the window
# is gone, on the hardware setup's configuration. Every wait is on a condition, never a guess.
#   window_install_test.sh INSTALLER MAKE_MEDIUM
set -uo pipefail
bin=$1
make_medium=$2
if [[ ${WINDOW_TEST_INNER:-} != 1 ]]; then
  exec env WINDOW_TEST_INNER=1 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' "$0" "$@"
fi
source "$(dirname "$0")/window_lib.sh"
"$make_medium" --out "$work/medium" --size 4 >/dev/null || { echo "FAIL no medium"; exit 1; }
mkdir -p "$work/c"
cat >"$work/emulator" <<SCRIPT
#!/bin/sh
if xdotool search --name '^Morvante Install Utility\$' >/dev/null 2>&1; then echo open; else echo gone; fi >"$work/emulator.saw"
printf '%s\n' "\$@" >>"$work/emulator.saw"
SCRIPT
chmod +x "$work/emulator"

if start --medium "$work/medium" --drive "C=$work/c" --cwd-file "$work/cwd" --emulator "$work/emulator"; then
  # The window shows what the program drew, scaled by 2 and stretched to 4:3: against the
  # golden picture scaled the same way. The GPU's linear filter and ImageMagick's differ a
  # little at edges (measured: RMSE 0.011); a wrong palette, offset or scale is far off (0.18).
  xdotool mousemove --window "$window" "$(wx 160)" "$(wy 100)"
  until_true 30 settled || fail "the language screen did not settle"
  [[ $(identify -format '%wx%h' "$work/b.png") == 640x480 ]] || fail "the window is not 640x480"
  convert "$(dirname "$0")/golden/language.png" -filter point -resize '640x400!' \
    -filter triangle -resize '640x480!' "$work/expected.png"
  rmse=$(compare -metric RMSE "$work/b.png" "$work/expected.png" null: 2>&1 | sed -n 's/.*(\(.*\))/\1/p')
  awk -v e="$rmse" 'BEGIN { exit !(e != "" && e < 0.03) }' ||
    fail "the window's picture is not the language screen (RMSE ${rmse:-none})"
  click_at 106 47
  until_true 30 traced "screen drive" && until_true 30 settled || fail "no drive screen"
  click_at 60 170
  until_true 30 traced "screen directory" && until_true 30 settled || fail "no directory screen"
  # "C:\MORVANTE" back to "C:\", then "games\mv", the backslash on the key above Enter as on
  # the virtual display's US board (window_keyboard_test.sh types on the other layouts); the
  # field takes one key a poll, so the typing is done when the picture has settled again.
  for _ in 1 2 3 4 5 6 7 8; do key_code 22; done
  for code in 42 38 58 26 39 51 58 55; do key_code "$code"; done
  until_true 30 settled || fail "the typing never settled"
  click_at 65 170
  until_true 60 traced "screen completion" && until_true 30 settled || fail "no completion screen"
  click_at 160 170
  until_true 30 eval '! kill -0 "$pid" 2>/dev/null' || { fail "the run did not end"; kill "$pid"; }
  wait "$pid"; status=$?; pid=""
  [[ $status -eq 0 ]] || fail "status $status, wanted 0"
  target=$work/c/GAMES/MV
  [[ -f $target/PATH.MV && -f $target/LANG.MV ]] || fail "no configuration files in C:\\GAMES\\MV"
  (cd "$work/medium" && find . -type f ! -name '.*' ! -name 'README.[FGSI]*' ! -name '*.FRA' \
     ! -name '*.GER' ! -name '*.SPA' ! -name '*.ITA' ! -path './SPEECH/[FGSI]*' | sort) >"$work/wanted"
  (cd "$target" 2>/dev/null && find . -type f ! -name '*.MV' | sort) >"$work/got"
  diff -q "$work/wanted" "$work/got" >/dev/null || fail "installed files differ from the medium's"
  while read -r f; do cmp -s "$work/medium/$f" "$target/$f" || fail "$f differs"; done <"$work/wanted"
  printf 'D:\\\0' | cmp -s - "$target/PATH.MV" || fail "PATH.MV is $(od -An -tx1 "$target/PATH.MV")"
  printf '\0\0\0\0' | cmp -s - "$target/LANG.MV" || fail "LANG.MV is $(od -An -tx1 "$target/LANG.MV")"
  [[ $(cat "$work/cwd" 2>/dev/null) == "$(cd "$target" 2>/dev/null && pwd -P)" ]] || fail "cwd file"
  [[ $(cat "$work/emulator.saw" 2>/dev/null) == "$(printf 'gone\n-conf\n%s' "${XDG_CONFIG_HOME:-$HOME/.config}/morvante/setup.conf")" ]] ||
    fail "the hand-off: the emulator saw '$(cat "$work/emulator.saw" 2>/dev/null)'"
fi
[[ ! -s $work/err ]] || fail "stderr: $(head -c 600 "$work/err")"
echo "$((11 - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]
