#!/usr/bin/env bash
# Runs every script of tests/e2e/scripts headless, each on its own fresh drive C: and a small
# demo medium, and collects the pictures they take in OUTDIR. Drive C: reports 100000K free
# whatever the host has, so the pictures are the same on every machine.
#   run_scripts.sh INSTALLER MAKE_MEDIUM OUTDIR
set -euo pipefail
bin=$1
make_medium=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$make_medium" --out "$work/medium" --size 4 >/dev/null
for script in "$here"/scripts/*.script; do
  name=$(basename "$script" .script)
  mkdir -p "$work/$name/c"
  # "# c-drive: dir NAME" and "# c-drive: file NAME" lines prepare drive C: for the script.
  while read -r _ _ kind entry; do
    case $kind in
      dir) mkdir -p "$work/$name/c/$entry" ;;
      file) mkdir -p "$(dirname "$work/$name/c/$entry")"; echo "in the way" >"$work/$name/c/$entry" ;;
    esac
  done < <(grep '^# c-drive: ' "$script" || true)
  set +e
  "$bin" --headless --medium "$work/medium" --drive "C=$work/$name/c,freesize=100000" \
    --script "$script" --shots "$out" >"$work/$name/stdout" 2>"$work/$name/stderr"
  status=$?
  set -e
  if [[ -s $work/$name/stderr ]]; then
    echo "$name: the installer complained (status $status):" >&2
    cat "$work/$name/stderr" >&2
    exit 1
  fi
done
