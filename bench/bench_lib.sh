# Shared by the benchmarks; sourced from the repository's root (bench_in_xvfb needs `build` set).
# bench_in_xvfb ARGS...: builds the release flavour into $build, then runs the calling script
# again, with ARGS, on a virtual X display (once: the second run sees MORV_BENCH_INNER).
bench_in_xvfb() {
  [[ ${MORV_BENCH_INNER:-} == 1 ]] && return 0
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" >/dev/null
  exec env MORV_BENCH_INNER=1 xvfb-run -a -s '-screen 0 1024x768x24 -noreset' "$0" "$@"
}

now() { date +%s.%N; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# write_install_script FILE: the clicks of an English install onto drive C: at \MORVANTE.
write_install_script() {
  printf 'wait 95\nclick 106 47\nwait 80\nclick 60 170\nwait 80\nclick 65 170\nwait 150\nclick 160 170\nwait 80\n' >"$1"
}
# copy_seconds TRACE: seconds between the trace lines "screen install" and "copy done".
copy_seconds() {
  awk '$2 == "screen" && $3 == "install" {s = $1} $2 == "copy" && $3 == "done" {e = $1}
       END {if (s == "" || e == "") exit 1; print e - s}' "$1"
}
