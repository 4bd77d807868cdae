#!/usr/bin/env bash
# Runs every test: installs what is missing, builds the release and the sanitizer
# (ASan + UBSan) configurations, and runs the whole test suite on both.
set -euo pipefail
cd "$(dirname "$0")/.."

# What building and the whole suite need (scripts/packages/build.txt and test.txt).
scripts/install_deps.sh build test

jobs=$(nproc)
status=0
for config in release asan; do
  dir=build-test-$config
  flags=(-DCMAKE_BUILD_TYPE=Release)
  [ "$config" = asan ] && flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DSFX_SANITIZE=ON)
  echo "=== $config: configure and build ($dir) at ${SECONDS} s"
  cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "=== $config: tests at ${SECONDS} s"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=1
done

# The Windows stub: cross-built with mingw-w64 and run under Wine, with the native mksfx.
if command -v x86_64-w64-mingw32-g++ >/dev/null && { command -v wine64 >/dev/null || [ -x /usr/lib/wine/wine64 ]; }; then
  echo "=== windows: cross build (build-test-win) and tests under Wine at ${SECONDS} s"
  cmake -S . -B build-test-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake >/dev/null
  cmake --build build-test-win -j "$jobs"
  PATH="$PATH:/usr/lib/wine" tests/win32/wine_e2e.py build-test-win/sfxstub.exe build-test-release/mksfx \
    build-test-win/mksfx.exe || status=1
  # The platform layer's own tests, with GoogleTest, in a build of the posix thread model.
  cmake -S . -B build-test-wintest -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DSFX_MINGW_THREADS=posix -DSFX_GTEST_SOURCE=/usr/src/googletest >/dev/null
  cmake --build build-test-wintest -j "$jobs" --target platform_win32_test
  prefix=$(mktemp -d)
  # A file system of 200 KiB for the gathered writes that a full disk refuses (a tmpfs,
  # where this runs as root; the case is skipped otherwise).
  small=()
  if [ "$(id -u)" = 0 ] && mkdir "$prefix/small" && mount -t tmpfs -o size=200k,mode=0700 tmpfs "$prefix/small"; then
    small=(SFX_SMALL_DISK="Z:${prefix//\//\\}\\small")
  fi
  # Wine makes Unix names of Windows ones in the locale's encoding: UTF-8 whatever the
  # caller's locale, so that the long-name tests can hold characters outside ASCII.
  env "${small[@]}" PATH="$PATH:/usr/lib/wine" WINEPREFIX="$prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 \
    xvfb-run -a wine64 build-test-wintest/tests/platform_win32_test.exe || status=1
  PATH="$PATH:/usr/lib/wine" WINEPREFIX="$prefix" wineserver -k || true
  [ ${#small[@]} -gt 0 ] && umount "$prefix/small"
  rm -rf "$prefix"
  # The dialog units once more at 192 dpi, set as the prefix's LogPixels before anything
  # else runs in it.
  prefix=$(mktemp -d)
  env PATH="$PATH:/usr/lib/wine" WINEPREFIX="$prefix" WINEDEBUG=-all LC_ALL=C.UTF-8 SFX_EXPECT_DPI=192 \
    xvfb-run -a sh -c \
    'wine64 reg add "HKCU\\Control Panel\\Desktop" /v LogPixels /t REG_DWORD /d 192 /f >/dev/null &&
     wineserver -w &&
     wine64 build-test-wintest/tests/platform_win32_test.exe --gtest_filter="DialogUnitsWin32.*"' || status=1
  PATH="$PATH:/usr/lib/wine" WINEPREFIX="$prefix" wineserver -k || true
  rm -rf "$prefix"
fi
echo "=== done at ${SECONDS} s"
exit $status
