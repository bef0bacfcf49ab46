#!/usr/bin/env bash
# Builds the libFuzzer target with clang and runs it for SECONDS (default 60),
# seeded with a few real archives. Not part of make test: a fuzzing run finds
# things over minutes, not in a test suite's budget.
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
out=$src/build/fuzz
seconds=${1:-60}
mkdir -p "$out/corpus"
clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined \
  -I"$src/unlha32/core" -I"$src/unlha32/core/lh5" -I"$src/tests/unit" \
  "$src"/unlha32/core/*.cpp "$src"/unlha32/core/lh5/*.cpp "$src/tests/fuzz/ArchiveInputFuzz.cpp" \
  -o "$out/archive_input_fuzz" -pthread
# Seeds: archives from jlha (levels 0, 1, 2) behind the selector byte 0, and a
# command behind selector 1.
seed=$(mktemp -d)
trap 'rm -rf "$seed"' EXIT
printf 'hello hello hello\n' >"$seed/a.txt"
mkdir -p "$seed/dir" && printf 'x' >"$seed/dir/b.txt"
for level in 0 1 2; do
  (cd "$seed" && jlha "a$level" "l$level.lzh" a.txt dir/b.txt >/dev/null 2>&1) || continue
  { printf '\x00'; cat "$seed/l$level.lzh"; } >"$out/corpus/jlha-level$level"
done
printf '\x01a -rxa1 "C:\\My Out\\arc.lzh"  C:\\Work\\  a.txt "My File.txt" Docs\\*.*' >"$out/corpus/command"
"$out/archive_input_fuzz" -max_total_time="$seconds" -max_len=4096 "$out/corpus"
