#!/usr/bin/env bash
# The demo medium tool as scripts/run.sh and the benchmark call it: the size it promises, the
# same bytes from the same command, and the exit codes of what it refuses.
#   make_medium_test.sh MORV_MAKE_MEDIUM
set -uo pipefail
bin=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

status() {  # status WANTED NAME COMMAND...
  local wanted=$1 name=$2; shift 2
  "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [[ $got -ne $wanted ]]; then
    fail "$name: status $got (wanted $wanted): $(head -c 300 "$work/err")"
  else
    echo "ok   $name"
  fi
}

# Bytes of the medium's files, the marker left out.
medium_bytes() { find "$1" -type f ! -name .morvante-demo-medium -printf '%s\n' | awk '{s += $1} END {print s + 0}'; }

status 0 default "$bin" --out "$work/a"
[[ $(medium_bytes "$work/a") -eq $((24 * 1048576)) ]] || fail "default: not 24 MiB"
[[ -f $work/a/SPEECH/ENGLISH/VOX0001.DSF && -f $work/a/MISSIONS/MORVANTE/MSN01.ITA ]] ||
  fail "default: upper-case names missing"

status 0 same-again "$bin" --out "$work/b" --size 24
diff -r "$work/a" "$work/b" >/dev/null || fail "same command, different bytes"

status 0 rewrite-own "$bin" --out "$work/a" --size 6
[[ $(medium_bytes "$work/a") -eq $((6 * 1048576)) ]] || fail "rewrite: not 6 MiB"

status 0 disc-shape "$bin" --out "$work/d" --speech-files 30
[[ $(find "$work/d/SPEECH/GERMAN" -name 'VOX*.DSF' | wc -l) -eq 30 ]] ||
  fail "disc-shape: not 30 speech files a language"

mkdir "$work/user" && echo mine >"$work/user/KEEP.TXT"
status 2 refuses-foreign "$bin" --out "$work/user"
grep -q 'not empty' "$work/err" || fail "refuses-foreign: no reason given"
[[ $(ls "$work/user") == KEEP.TXT ]] || fail "refuses-foreign: the directory was touched"

status 2 no-out "$bin" --size 8
status 2 small "$bin" --out "$work/c" --size 3
status 2 bad-size "$bin" --out "$work/c" --size lots
status 2 unknown "$bin" --out "$work/c" --bogus
status 2 both-shapes "$bin" --out "$work/c" --size 8 --speech-files 30
status 0 help "$bin" --help

((failures == 0)) && echo "all passed"
exit $((failures > 0))
