#!/usr/bin/env bash
# The cost of one full present and of one fade tick against a plain 64,000-byte memcpy measured in
# the same run (bench/present_bench.cpp), in a window under Xvfb: once with the renderer SDL picks
# (OpenGL, which under Xvfb is Mesa's software rasteriser), once with SDL's software renderer.
#   bench/present_bench.sh [RUNS (7)]
# Needs xvfb-run (scripts/deps.sh installs it). Builds into $MORV_BENCH_BUILD (default
# build/release).
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-7}
build=${MORV_BENCH_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" >/dev/null
for driver in "" software; do
  echo "== ${driver:+SDL_RENDER_DRIVER=}${driver:-the renderer SDL picks}"
  env -u SDL_RENDER_DRIVER ${driver:+SDL_RENDER_DRIVER=$driver} \
    xvfb-run -a -s '-screen 0 1024x768x24 -noreset' "$build/bench/morv_present_bench" "$runs"
done
