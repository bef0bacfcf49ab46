#!/usr/bin/env bash
# Runs the libFuzzer target FUZZER (built by make fuzz) for SECONDS (default
# 60), seeded with a few real archives, commands and -lh5- streams; the corpus
# grows beside the target. Not part of make test: a fuzzing run finds things
# over minutes, not in a test suite's budget.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
fuzzer=${1:?usage: run.sh FUZZER [SECONDS]}
seconds=${2:-60}
out=$(dirname "$fuzzer")
mkdir -p "$out/corpus"
# Seeds: archives from jlha (levels 0, 1, 2; -lh6-, -lh7-) behind the selector
# byte 0, a command behind selector 1, the -lh5-, -lh6- and -lh7- data of
# jlha's members behind selector 2 with the method in the next two bits (with
# their original size and a piece size) and plain text behind 3.
seed=$(mktemp -d)
trap 'rm -rf "$seed"' EXIT
printf 'hello hello hello\n' >"$seed/a.txt"
mkdir -p "$seed/dir" && printf 'x' >"$seed/dir/b.txt"
head -c 3000 "$src/README.md" >"$seed/readme.txt"
for level in 0 1 2; do
  (cd "$seed" && jlha "a$level" "l$level.lzh" a.txt dir/b.txt readme.txt >/dev/null 2>&1) || continue
  { printf '\x00'; cat "$seed/l$level.lzh"; } >"$out/corpus/jlha-level$level"
done
for window in 6 7; do
  (cd "$seed" && jlha "ao$window" "o$window.lzh" a.txt readme.txt >/dev/null 2>&1) || continue
  { printf '\x00'; cat "$seed/o$window.lzh"; } >"$out/corpus/jlha-lh$window"
done
printf '\x01a -rxa1 "C:\\My Out\\arc.lzh"  C:\\Work\\  a.txt "My File.txt" Docs\\*.*' >"$out/corpus/command"
# Level-2 headers: length at 0, method at 2, packed size at 7, original at 11.
python3 - "$out/corpus" "$seed"/l2.lzh "$seed"/o6.lzh "$seed"/o7.lzh <<'PY'
import os, struct, sys
selector = {b'-lh5-': 0x02, b'-lh6-': 0x06, b'-lh7-': 0x0A}
n = 0
for archive in sys.argv[2:]:
    if not os.path.exists(archive):
        continue
    data = open(archive, 'rb').read()
    pos = 0
    while pos + 22 <= len(data) and data[pos] != 0:
        size, = struct.unpack_from('<H', data, pos)
        method = data[pos + 2:pos + 7]
        packed, original = struct.unpack_from('<II', data, pos + 7)
        if method in selector:
            stream = data[pos + size:pos + size + packed]
            seed = bytes([selector[method]]) + struct.pack('<I', original)[:3] + bytes([n * 37 % 256]) + stream
            open('%s/%s-stream%d' % (sys.argv[1], method[1:4].decode(), n), 'wb').write(seed)
            n += 1
        pos += size + packed
PY
{ printf '\x03'; cat "$seed/readme.txt"; } >"$out/corpus/round-trip"
"$fuzzer" -max_total_time="$seconds" -max_len=4096 "$out/corpus"
