#!/usr/bin/env bash
# The demo: installs what the build needs (only what is missing), builds the stub and
# mksfx, packs examples/payload with a start-up text and a command, and runs the result
# with the best front end available (X11 with a display, else the terminal, else batch).
#
#   ./examples/demo.sh            the dialog waits for you
#   ./examples/demo.sh /AUTO      unattended: unzips at once and closes
#   FERROX_UI=batch ./examples/demo.sh   no user at all (answers every question by default)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-demo"
demo="$build/demo"

# What building needs (scripts/packages/build.txt), nothing of the tests.
"$root/scripts/install_deps.sh" build

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSFX_TESTS=OFF >/dev/null
cmake --build "$build" --target sfxstub mksfx

# A fresh folder each time, so the dialog does not ask about files from the last run.
rm -rf "$demo"
mkdir -p "$demo"
# Packed from inside the payload, so that its files lie at the top of the archive; "."
# as the folder unzips them beside the program.
(cd "$root/examples/payload" && "$build/mksfx" -o "$demo/sample-setup" \
  --folder "." \
  --run "sh welcome.sh" \
  --intro "$(cat "$root/examples/intro.txt")" \
  .)

echo "demo: running $demo/sample-setup $*" >&2
"$demo/sample-setup" "$@"
echo "demo: unpacked into $demo:" >&2
ls -R "$demo" >&2
