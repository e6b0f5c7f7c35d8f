#!/usr/bin/env bash
# Installing from a disc image against installing from the same files as a directory: both
# headless, alternating, median of several runs each, in the same invocation.
#   bench/image_bench.sh [SIZE_MIB (500)] [RUNS (5)]
# SIZE_MIB is the demo medium's size; it is mastered into an ISO image with xorriso. Prints, for
# each medium, the whole run (the process from start to end, then sync) and the copy alone (the
# trace lines "screen install" to "copy done", by the monotonic clock), and their ratio image /
# directory. The goal: the image within 1.15 times the directory. With PERF=1 one more install
# from the image runs under `perf record`, and its top functions are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/bench_lib.sh
size=${1:-500}
runs=${2:-5}
scripts/build.sh release >/dev/null
bin=$PWD/build/release/launcher/morvante-install
work=$(mktemp -d "${TMPDIR:-/tmp}/morv-image-bench-XXXXXX")
export XDG_CONFIG_HOME=$work/xdg-config XDG_DATA_HOME=$work/xdg-data
trap 'rm -rf "$work"' EXIT

build/release/tools/morv_make_medium --out "$work/medium" --size "$size" >/dev/null
xorriso -as mkisofs -J -R -V MORVANTE -o "$work/medium.iso" "$work/medium" >/dev/null 2>&1
write_install_script "$work/install.script"

install() {  # install MEDIUM TRACE [PREFIX...]: one install into a fresh drive C:
  local medium=$1 trace=$2; shift 2
  rm -rf "$work/c"; mkdir -p "$work/c"; sync
  : >"$trace"
  MORVANTE_TRACE="$trace" MORVANTE_TRACE_CLOCK=1 "$@" "$bin" --headless --no-hand-off \
    --medium "$medium" --drive "C=$work/c" --script "$work/install.script" >/dev/null
}

# Once each first: both media in the page cache, as they are for every timed run.
install "$work/medium" "$work/warm.trace"
install "$work/medium.iso" "$work/warm.trace"
for kind in directory image; do : >"$work/$kind.whole"; : >"$work/$kind.copy"; done
for ((i = 0; i < runs; i++)); do
  for kind in directory image; do
    medium=$work/medium
    [[ $kind == image ]] && medium=$work/medium.iso
    start=$(now)
    install "$medium" "$work/$kind.trace"
    sync
    echo "$(now) - $start" | bc >>"$work/$kind.whole"
    copy_seconds "$work/$kind.trace" >>"$work/$kind.copy"
  done
done
bytes=$(du -sb "$work/c/MORVANTE" | cut -f1)
echo "medium ${size} MiB, image $(($(stat -c %s "$work/medium.iso") >> 20)) MiB, English install $((bytes >> 20)) MiB, $runs runs each"
for measure in whole copy; do
  d=$(median <"$work/directory.$measure")
  m=$(median <"$work/image.$measure")
  printf '%-6s directory %6.3f s   image %6.3f s   image/directory %.3f\n' "$measure" "$d" "$m" \
    "$(echo "$m / $d" | bc -l)"
done
if [[ ${PERF:-} == 1 ]]; then
  install "$work/medium.iso" "$work/perf.trace" perf record -q -g -o "$work/perf.data"
  perf report -i "$work/perf.data" --no-children --percent-limit 2 --stdio 2>/dev/null |
    grep -E '^ +[0-9.]+%' | head -20
fi
