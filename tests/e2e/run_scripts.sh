#!/usr/bin/env bash
# Runs every script of tests/e2e/scripts headless, each on its own fresh drives, and collects
# the pictures they take in OUTDIR.
#   run_scripts.sh INSTALLER OUTDIR
set -euo pipefail
bin=$1
out=$2
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for script in "$here"/scripts/*.script; do
  name=$(basename "$script" .script)
  mkdir -p "$work/$name/c" "$work/$name/medium"
  set +e
  "$bin" --headless --medium "$work/$name/medium" --drive "C=$work/$name/c" \
    --script "$script" --shots "$out" >"$work/$name/stdout" 2>"$work/$name/stderr"
  status=$?
  set -e
  if [[ -s $work/$name/stderr ]]; then
    echo "$name: the installer complained (status $status):" >&2
    cat "$work/$name/stderr" >&2
    exit 1
  fi
done
