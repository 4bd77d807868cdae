#!/bin/sh
# Seeds for fuzz_archive, made afresh by real zip tools: each is one byte of answers
# followed by an archive image (stored, deflated, a folder, a data descriptor, encrypted
# traditionally and with AES, zip64 records: local zip64 blocks, the zip64 end record and
# its locator); and AES entries that the harness encrypts itself.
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
if command -v 7zz >/dev/null 2>&1; then
  7zz a -tzip -bd -bso0 -mem=AES256 -psecret aes.zip a.txt sub/b.txt && seeds="$seeds aes.zip"
fi
n=0
# Plain data for the harness's own AES entries: a stored text, a deflated stream.
printf '\022\000stored by the harness\n' > "$out/seed-aes-stored"
python3 -c "
import sys, zlib
c = zlib.compressobj(9, zlib.DEFLATED, -15)
sys.stdout.buffer.write(b'\\x12\\x0b' + c.compress(open('sub/b.txt','rb').read()) + c.flush())" > "$out/seed-aes-deflated"
for seed in $seeds; do
  for answers in '\000' '\003' '\006'; do
    { printf "$answers"; cat "$seed"; } > "$out/seed-$n"
    n=$((n + 1))
  done
done
