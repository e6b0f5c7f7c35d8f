#!/usr/bin/env bash
# Configures and builds one flavour: release (default), asan (ASan + UBSan) or tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
flavour=${1:-release}
case "$flavour" in
  release) args=(-DCMAKE_BUILD_TYPE=Release) ;;
  asan) args=(-DCMAKE_BUILD_TYPE=Debug -DMORV_SANITIZE=address) ;;
  tsan) args=(-DCMAKE_BUILD_TYPE=Debug -DMORV_SANITIZE=thread) ;;
  *) echo "usage: $0 [release|asan|tsan]" >&2; exit 2 ;;
esac
cmake -S . -B "build/$flavour" -G Ninja "${args[@]}" >/dev/null
cmake --build "build/$flavour"
