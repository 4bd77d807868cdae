#!/bin/sh
# Seeds for fuzz_archive, made afresh by real zip tools: each is one byte of answers
# followed by an archive image (stored, deflated, a folder, a data descriptor, encrypted,
# zip64 records: local zip64 blocks, the zip64 end record and its locator).
set -eu
out=${1:?usage: archive.sh FOLDER}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
printf 'hello\n' > a.txt
mkdir -p sub && seq 1 300 > sub/b.txt
python3 - <<'PY'
import zipfile
with zipfile.ZipFile("plain.zip", "w") as z:
    z.write("a.txt", compress_type=zipfile.ZIP_STORED)
    z.write("sub/", compress_type=zipfile.ZIP_STORED)
    z.write("sub/b.txt", compress_type=zipfile.ZIP_DEFLATED)
with zipfile.ZipFile("zip64.zip", "w", compression=zipfile.ZIP_DEFLATED) as z:
    for name in ("a.txt", "sub/b.txt"):
        with z.open(name, "w", force_zip64=True) as w:
            w.write(open(name, "rb").read())
PY
seeds="plain.zip zip64.zip"
if command -v zip >/dev/null 2>&1; then
  zip -q -P secret locked.zip a.txt sub/b.txt && seeds="$seeds locked.zip"
  printf 'streamed\n' | zip -q - - > streamed.zip && seeds="$seeds streamed.zip"
  zip -q -fz forced64.zip a.txt sub/b.txt && seeds="$seeds forced64.zip"
fi
n=0
for seed in $seeds; do
  for answers in '\000' '\003' '\006'; do
    { printf "$answers"; cat "$seed"; } > "$out/seed-$n"
    n=$((n + 1))
  done
done
