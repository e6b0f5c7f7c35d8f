# Shared by the window benchmarks; sourced from the repository's root with `build` set.
# bench_in_xvfb ARGS...: builds the release flavour into $build, then runs the calling script
# again, with ARGS, on a virtual X display (once: the second run sees MORV_BENCH_INNER).
bench_in_xvfb() {
  [[ ${MORV_BENCH_INNER:-} == 1 ]] && return 0
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" >/dev/null
  exec env MORV_BENCH_INNER=1 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' "$0" "$@"
}
