#!/usr/bin/env bash
# The launcher as a user meets it: help, version, bad options and scripts, and the exit codes
# of runs that end before anything is installed.
set -uo pipefail
bin=$1
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
export HOME=$work/home XDG_DATA_HOME=
failures=0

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
  fi
}

# The least a directory needs to be taken for the medium: one of the game's files, in any case.
mkdir -p "$work/medium" "$work/c" "$work/not-a-medium"
touch "$work/medium/setup.exe" "$work/not-a-medium/SETUP.TXT"
printf 'wait 5\njump 3\n' >"$work/bad.script"
printf 'wait 200\n' >"$work/wait.script"
printf 'wait 95\nclick 160 170\nwait 60\n' >"$work/abort.script"

check help 0 '--drive L=DIR' - -- "$bin" --help
check version 0 '^morvante-install [0-9]' - -- "$bin" --version
check unknown-option 2 - "unknown option '--bogus'" -- "$bin" --bogus
check missing-value 2 - '--script needs a value' -- "$bin" --script
check bad-script 2 - 'bad.script:2: unknown command .jump.' -- \
  "$bin" --headless --medium "$work/medium" --script "$work/bad.script"
check missing-script 2 - 'cannot read the script' -- \
  "$bin" --headless --medium "$work/medium" --script "$work/none.script"
check missing-medium 2 - 'is not a directory' -- "$bin" --headless --medium "$work/none"
check not-a-medium 2 - "not-a-medium holds none of the game's files" -- \
  "$bin" --headless --medium "$work/not-a-medium" --drive "C=$work/c"
check missing-drive 2 - 'drive C: .* is not a directory' -- \
  "$bin" --headless --medium "$work/medium" --drive "C=$work/none"
check medium-on-fixed-letter 2 - 'a fixed drive has that letter' -- \
  "$bin" --headless --drive "C=$work/c" --medium-drive C
check default-drive-created 1 '' '' -- "$bin" --headless --medium "$work/medium"
[[ -d $HOME/.local/share/morvante/drive_c ]] || { echo "FAIL default drive C: not created"; failures=$((failures + 1)); }
check no-pool-memory 1 - - -- \
  "$bin" --headless --medium "$work/medium" --drive "C=$work/c" --dpmi-memory 65535

check no-mouse 1 'ERROR: You must install a mouse driver to run this program!' - -- \
  "$bin" --headless --no-mouse --medium "$work/medium" --drive "C=$work/c" --script "$work/wait.script"
printf 'ERROR: You must install a mouse driver to run this program!\n\n' >"$work/wanted"
cmp -s "$work/out" "$work/wanted" || { echo "FAIL no-mouse: not the message and two line feeds"; failures=$((failures + 1)); }

check abort 1 '^Installation Aborted!$' - -- \
  "$bin" --headless --medium "$work/medium" --drive "C=$work/c" --script "$work/abort.script"

echo "$((16 - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]
