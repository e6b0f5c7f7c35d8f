#!/usr/bin/env bash
# The launcher as a user meets it: help, version, bad options and scripts, and the exit codes
# of runs that end before anything is installed.
set -uo pipefail
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=
failures=0 passes=0

# matches FILE PATTERN: "-" wants the file empty, "" takes anything, else an extended regex.
matches() {
  case "$2" in
    -) [[ ! -s $1 ]] ;;
    "") true ;;
    *) grep -Eq -- "$2" "$1" ;;
  esac
}

check() {  # check NAME STATUS STDOUT-PATTERN STDERR-PATTERN -- COMMAND...
  local name=$1 status=$2 out=$3 err=$4; shift 5
  "$@" >"$work/out" 2>"$work/err" </dev/null
  local got=$?
  if [[ $got -ne $status ]] || ! matches "$work/out" "$out" || ! matches "$work/err" "$err"; then
    echo "FAIL $name: status $got (wanted $status)"
    echo "  stdout: $(head -c 400 "$work/out")"
    echo "  stderr: $(head -c 400 "$work/err")"
    failures=$((failures + 1))
  else
    echo "ok   $name"
    passes=$((passes + 1))
  fi
}

# The least a directory needs to be taken for the medium: one of the game's files, in any case.
mkdir -p "$work/medium" "$work/c" "$work/not-a-medium"
touch "$work/medium/setup.exe" "$work/not-a-medium/SETUP.TXT"
printf 'wait 5\njump 3\n' >"$work/bad.script"
printf 'wait 20\n' >"$work/wait.script"
printf 'wait 20\nshot first\n' >"$work/shot.script"
printf 'wait 95\nclick 160 170\nwait 60\n' >"$work/abort.script"

check help 0 '--drive L=DIR' - -- "$bin" --help
check version 0 '^morvante-install [0-9]' - -- "$bin" --version
check unknown-option 2 - "unknown option '--bogus'" -- "$bin" --bogus
check missing-value 2 - '--script needs a value' -- "$bin" --script
check bad-script 2 - 'bad.script:2: unknown command .jump.' -- \
  "$bin" --headless --medium "$work/medium" --script "$work/bad.script"
check missing-script 2 - 'cannot read the script' -- \
  "$bin" --headless --medium "$work/medium" --script "$work/none.script"
check missing-medium 2 - 'is not a directory' -- \
  "$bin" --headless --medium "$work/none" --script "$work/wait.script"
check not-a-medium 2 - "not-a-medium holds none of the game's files" -- \
  "$bin" --headless --medium "$work/not-a-medium" --drive "C=$work/c" --script "$work/wait.script"
check missing-drive 2 - 'drive C: .* is not a directory' -- \
  "$bin" --headless --medium "$work/medium" --drive "C=$work/none" --script "$work/wait.script"
check medium-on-fixed-letter 2 - 'a fixed drive has that letter' -- \
  "$bin" --headless --drive "C=$work/c" --medium-drive C
check medium-on-default-drive 2 - 'a fixed drive has that letter' -- \
  "$bin" --headless --medium "$work/medium" --script "$work/wait.script" --medium-drive C
# Nothing is made on disk before every option has been judged, whichever one is refused.
for refused in "--medium $work/none" "--medium $work/not-a-medium" "--shots $work/none" \
               "--script $work/bad.script" "--script $work/none.script" \
               "--cwd-file $work/none/cwd"; do
  # shellcheck disable=SC2086  # each case is a few words without spaces
  "$bin" --headless --medium "$work/medium" --script "$work/wait.script" $refused \
    >/dev/null 2>&1 </dev/null
  if [[ -e $HOME/.local/share/morvante ]]; then
    echo "FAIL refused $refused: the default drive was made"
    failures=$((failures + 1))
    rm -rf "$HOME/.local/share/morvante"
  fi
done
check headless-without-script 2 - '--headless needs --script' -- \
  "$bin" --headless --medium "$work/medium"
[[ ! -e $HOME/.local/share/morvante ]] ||
  { echo "FAIL headless without a script: the default drive was made"; failures=$((failures + 1)); }
touch "$work/a-file"
check shots-missing 2 - "pictures cannot be written to .*none: it is not a directory" -- \
  "$bin" --headless --medium "$work/medium" --drive "C=$work/c" --script "$work/wait.script" \
  --shots "$work/none"
check shots-a-file 2 - "pictures cannot be written to .*a-file" -- \
  "$bin" --headless --medium "$work/medium" --drive "C=$work/c" --script "$work/wait.script" \
  --shots "$work/a-file"
check cwd-file-nowhere 2 - "--cwd-file .*none/cwd cannot be written" -- \
  "$bin" --headless --medium "$work/medium" --drive "C=$work/c" --script "$work/wait.script" \
  --cwd-file "$work/none/cwd"
check cwd-file-a-directory 2 - "--cwd-file .*medium cannot be written" -- \
  "$bin" --headless --medium "$work/medium" --drive "C=$work/c" --script "$work/wait.script" \
  --cwd-file "$work/medium"
# The current directory is where pictures go by default: judged when the script takes one.
mkdir -p "$work/read-only"
chmod a-w "$work/read-only"
if [[ $(id -u) -ne 0 ]]; then
  check shots-read-only 2 - "pictures cannot be written to .*read-only" -- \
    "$bin" --headless --medium "$work/medium" --drive "C=$work/c" --script "$work/wait.script" \
    --shots "$work/read-only"
  check shots-default-read-only 2 - "pictures cannot be written to \.:" -- \
    env -C "$work/read-only" "$bin" --headless --medium "$work/medium" --drive "C=$work/c" \
    --script "$work/shot.script"
fi
check read-only-cwd-without-shots 1 '' - -- \
  env -C "$work/read-only" "$bin" --headless --medium "$work/medium" --drive "C=$work/c" \
  --script "$work/wait.script"

# Without a display there is no window to wait for: one line, at once. A driver that shows
# nothing is used only when named.
no_display=(env -u DISPLAY -u WAYLAND_DISPLAY -u XDG_RUNTIME_DIR -u SDL_VIDEODRIVER)
check no-display 2 - 'no display to open a window on.*--headless' -- \
  "${no_display[@]}" timeout 60 "$bin" --medium "$work/medium" --drive "C=$work/c"
[[ $(wc -l <"$work/err") -eq 1 ]] ||
  { echo "FAIL no-display: not one line: $(cat "$work/err")"; failures=$((failures + 1)); }
check no-display-dummy-named 1 '' - -- \
  "${no_display[@]}" SDL_VIDEODRIVER=dummy timeout 60 "$bin" --medium "$work/medium" \
  --drive "C=$work/c" --script "$work/wait.script"

check default-drive-created 1 '' '' -- \
  "$bin" --headless --medium "$work/medium" --script "$work/wait.script"
[[ -d $HOME/.local/share/morvante/drive_c ]] || { echo "FAIL default drive C: not created"; failures=$((failures + 1)); }
check no-pool-memory 1 - - -- \
  "$bin" --headless --medium "$work/medium" --drive "C=$work/c" --dpmi-memory 65535 \
  --script "$work/wait.script"

check no-mouse 1 'ERROR: You must install a mouse driver to run this program!' - -- \
  "$bin" --headless --no-mouse --medium "$work/medium" --drive "C=$work/c" --script "$work/wait.script"
printf 'ERROR: You must install a mouse driver to run this program!\n\n' >"$work/wanted"
cmp -s "$work/out" "$work/wanted" || { echo "FAIL no-mouse: not the message and two line feeds"; failures=$((failures + 1)); }

check abort 1 '^Installation Aborted!$' - -- \
  "$bin" --headless --medium "$work/medium" --drive "C=$work/c" --script "$work/abort.script"

echo "$passes passed, $failures failed"
[[ $failures -eq 0 ]]
