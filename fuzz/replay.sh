#!/bin/sh
# Runs a fuzz target's replay program (built with replay_main.cpp) once over its seed
# corpus: the files in fuzz/corpus/NAME and those that fuzz/corpus/NAME.sh makes with
# real tools, as fuzz/run.sh gathers them for the fuzzer.
# Usage: fuzz/replay.sh PROGRAM NAME
set -eu
program=${1:?usage: fuzz/replay.sh PROGRAM NAME}
name=${2:?usage: fuzz/replay.sh PROGRAM NAME}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -d "$here/corpus/$name" ]; then cp -R "$here/corpus/$name"/. "$work"/; fi
if [ -x "$here/corpus/$name.sh" ]; then "$here/corpus/$name.sh" "$work"; fi
"$program" "$work"
