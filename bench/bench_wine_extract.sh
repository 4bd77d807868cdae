#!/usr/bin/env bash
# Windows stubs side by side under Wine: each setup.exe given unzips into a fresh folder
# with /AUTO, the programs taking turns, RUNS rounds; prints each run's wall time and each
# program's best. The programs are packed by the caller from the same archive with each
# stub (mksfx -o A.exe --stub STUB archive.zip), so only the stub differs.
#   bench/bench_wine_extract.sh [-n RUNS] SCRATCH_FOLDER A.exe B.exe ...
set -euo pipefail
runs=3
if [ "${1:-}" = -n ]; then runs=$2; shift 2; fi
scratch=$(realpath "$1"); shift
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all
mkdir -p "$WINEPREFIX"
"$wine" wineboot -i >/dev/null 2>&1 || true
declare -A best
for ((round = 1; round <= runs; round++)); do
  for exe in "$@"; do
    out="$scratch/out"
    rm -rf "$out"
    mkdir -p "$out"
    start=$(date +%s.%N)
    "$wine" "$exe" /AUTO "Z:${out//\//\\}" >/dev/null 2>&1 || echo "$(basename "$exe"): exit $?"
    end=$(date +%s.%N)
    t=$(echo "$end - $start" | bc)
    printf '%-28s run %d  %8.2f s\n' "$(basename "$exe")" "$round" "$t"
    if [ -z "${best[$exe]:-}" ] || [ "$(echo "$t < ${best[$exe]}" | bc)" = 1 ]; then best[$exe]=$t; fi
  done
done
rm -rf "$scratch/out"
for exe in "$@"; do printf '%-28s best %8.2f s\n' "$(basename "$exe")" "${best[$exe]}"; done
