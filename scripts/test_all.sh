#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the release and the sanitizer
# (ASan + UBSan) configurations, and runs the whole test suite on both.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_deps.sh

jobs=$(nproc)
status=0
for config in release asan; do
  dir=build-test-$config
  flags=(-DCMAKE_BUILD_TYPE=Release)
  [ "$config" = asan ] && flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSFX_SANITIZE=ON)
  echo "=== $config: configure and build ($dir)"
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "=== $config: tests"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=1
done
exit $status
