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

# The Windows stub: cross-built with mingw-w64 and run under Wine, with the native mksfx.
if command -v x86_64-w64-mingw32-g++ >/dev/null && { command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ]; }; then
  echo "=== windows: cross build (build-test-win) and tests under Wine"
  cmake -S . -B build-test-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
  cmake --build build-test-win -j "$jobs"
  PATH="$PATH:/usr/lib/wine" tests/win32/wine_e2e.py build-test-win/sfxstub.exe build-test-release/mksfx || status=1
fi
exit $status
