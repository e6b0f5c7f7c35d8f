#!/usr/bin/env bash
# A whole headless installation from a demo medium, checked as a user would: exit status 0,
# the installed tree equal to the medium's files for the language byte for byte, "PATH.MV"
# and "LANG.MV" exact, and --cwd-file naming the install directory.
#   install_test.sh INSTALLER MAKE_MEDIUM
set -uo pipefail
bin=$1
make_medium=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*"; failures=$((failures + 1)); }

"$make_medium" --out "$work/medium" --size 4 >/dev/null || { echo "FAIL no medium"; exit 1; }
mkdir -p "$work/c"
"$bin" --headless --medium "$work/medium" --drive "C=$work/c" --cwd-file "$work/cwd" \
  --script "$here/scripts/install-english.script" --shots "$work" >"$work/out" 2>"$work/err"
status=$?
[[ $status -eq 0 ]] || fail "status $status, wanted 0 ($(cat "$work/err"))"
target=$work/c/MORVANTE
[[ -d $target ]] || fail "no C:\\MORVANTE"

# The medium's files that an English install copies: everything but the other languages'.
(cd "$work/medium" && find . -type f ! -name '.*' ! -name 'README.FRA' ! -name 'README.GER' \
   ! -name 'README.SPA' ! -name 'README.ITA' ! -name '*.FRA' ! -name '*.GER' ! -name '*.SPA' \
   ! -name '*.ITA' ! -path './SPEECH/FRENCH/*' ! -path './SPEECH/GERMAN/*' \
   ! -path './SPEECH/SPANISH/*' ! -path './SPEECH/ITALIAN/*' | sort) >"$work/wanted"
(cd "$target" && find . -type f ! -name 'PATH.MV' ! -name 'LANG.MV' | sort) >"$work/got"
diff -q "$work/wanted" "$work/got" >/dev/null || fail "installed files differ: $(diff "$work/wanted" "$work/got" | head -5 | tr '\n' ' ')"
while read -r file; do
  cmp -s "$work/medium/$file" "$target/$file" || fail "$file differs from the medium"
done <"$work/wanted"
printf 'D:\\\0' | cmp -s - "$target/PATH.MV" || fail "PATH.MV is $(od -An -tx1 "$target/PATH.MV")"
printf '\0\0\0\0' | cmp -s - "$target/LANG.MV" || fail "LANG.MV is $(od -An -tx1 "$target/LANG.MV")"
[[ $(cat "$work/cwd" 2>/dev/null) == "$(cd "$target" && pwd -P)" ]] || fail "cwd file: '$(cat "$work/cwd" 2>/dev/null)'"
[[ ! -s $work/out ]] || fail "printed: $(cat "$work/out")"
echo "$((7 - failures)) passed, $failures failed"
[[ $failures -eq 0 ]]
