#!/bin/sh
# Runs every fuzz target built in BUILD_DIR for SECONDS seconds over its seed corpus, with
# leak detection on: a run that leaves memory behind is a failure like a crash.
# Usage: fuzz/run.sh BUILD_DIR [SECONDS]   (a -DSFX_FUZZ=ON build made with clang)
set -eu
build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS]}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
status=0
for target in "$build"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds="$here/corpus/${name#fuzz_}"
  work=$(mktemp -d)
  [ -d "$seeds" ] && cp -R "$seeds"/. "$work"/
  # A target whose seeds are archives has them made by real tools each run.
  [ -x "$seeds.sh" ] && "$seeds.sh" "$work"
  echo "== $name for ${seconds}s"
  if ! ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=1" \
      "$target" -max_total_time="$seconds" -max_len=65536 -timeout=10 -rss_limit_mb=2048 \
      -detect_leaks=1 -artifact_prefix="$build/fuzz/$name-" "$work"; then
    echo "!! $name found a failure (artifact in $build/fuzz/)"
    status=1
  fi
  rm -rf "$work"
done
exit $status
