#!/usr/bin/env bash
# Configures and builds one flavour: release (default), asan (ASan + UBSan) or tsan; with
# TARGETs, only those and what they need. MORV_BUILD_TESTS=OFF in the environment configures
# without the tests, for a machine that lacks GoogleTest (set up with `scripts/deps.sh run`).
#   scripts/build.sh [release|asan|tsan] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
case "$flavour" in
  release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) args=(-DCMAKE_BUILD_TYPE=Debug -DMORV_SANITIZE=address) ;;
  tsan) args=(-DCMAKE_BUILD_TYPE=Debug -DMORV_SANITIZE=thread) ;;
  *) echo "usage: $0 [release|asan|tsan] [TARGET...]" >&2; exit 2 ;;
esac
shift $(($# > 0 ? 1 : 0))
targets=()
[[ $# -gt 0 ]] && targets=(--target "$@")
cmake -S . -B "build/$flavour" -G Ninja "${args[@]}" -DMORV_BUILD_TESTS="${MORV_BUILD_TESTS:-ON}" >/dev/null
cmake --build "build/$flavour" "${targets[@]}"
