#!/bin/bash
# Benchmark of the -lh5- compressor: size against jlha, wall time against
# gzip -6, peak memory. Builds nothing.
#
#   bench/bench.sh CORPUS_DIR
#
# LZHPACK names the packing tool (default build/host/unlha32/tools/lzhpack).
# Measure a Release build without sanitizers, e.g.
#   cmake -S . -B /tmp/rel -DSORVANI_SANITIZE=OFF -DCMAKE_BUILD_TYPE=Release
#   cmake --build /tmp/rel --target lzhpack -j2
#   LZHPACK=/tmp/rel/unlha32/tools/lzhpack bench/bench.sh /work/shared/corpus
#
# Every regular file directly in CORPUS_DIR is one member. Our archive is
# tested and extracted with lhasa and compared byte for byte before any figure
# is printed, and it must equal its members packed one by one. gzip runs as
# one process over all files (`gzip -6 -c FILES`), which compresses each file
# separately, like the archive's members.
set -euo pipefail

if [ $# -ne 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 CORPUS_DIR" >&2
    exit 2
fi
corpus=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
lzhpack=${LZHPACK:-$root/build/host/unlha32/tools/lzhpack}
runs=${BENCH_RUNS:-10}

for tool in "$lzhpack" lhasa jlha gzip hyperfine /usr/bin/time python3; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "bench: $tool not found" >&2
        exit 1
    fi
done
if nm -D "$lzhpack" 2>/dev/null | grep -q __asan_init; then
    echo "bench: warning: $lzhpack is built with AddressSanitizer; its times mean little" >&2
fi

work=$(mktemp -d /tmp/lh5bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

mapfile -t files < <(cd "$corpus" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort)
if [ ${#files[@]} -eq 0 ]; then
    echo "bench: no files in $corpus" >&2
    exit 1
fi
bytes_in=$(cd "$corpus" && cat -- "${files[@]}" | wc -c)

# 1. Our archive must round-trip before anything is measured.
(cd "$corpus" && "$lzhpack" "$work/ours.lzh" "${files[@]}" >/dev/null)
if ! lhasa t "$work/ours.lzh" >"$work/lhasa-t.log" 2>&1; then
    cat "$work/lhasa-t.log" >&2
    echo "bench: lhasa t failed on our archive" >&2
    exit 1
fi
mkdir "$work/x"
(cd "$work/x" && lhasa xq "$work/ours.lzh")
for f in "${files[@]}"; do
    if ! cmp -s "$corpus/$f" "$work/x/$f"; then
        echo "bench: $f does not extract to the same bytes" >&2
        exit 1
    fi
done

# Members are compressed two at a time, out of order; the archive must still be
# exactly the members' one-file archives end to end (less their end marks).
for f in "${files[@]}"; do
    (cd "$corpus" && "$lzhpack" "$work/one.lzh" "$f" >/dev/null)
    head -c -1 "$work/one.lzh" >>"$work/joined.lzh"
done
printf '\0' >>"$work/joined.lzh"
if ! cmp -s "$work/ours.lzh" "$work/joined.lzh"; then
    echo "bench: the archive differs from its members packed one at a time" >&2
    exit 1
fi

# 2. Sizes.
(cd "$corpus" && jlha a "$work/jlha.lzh" "${files[@]}" >/dev/null 2>&1)
ours_size=$(stat -c %s "$work/ours.lzh")
jlha_size=$(stat -c %s "$work/jlha.lzh")
gzip_size=$(cd "$corpus" && gzip -6 -c -- "${files[@]}" | wc -c)

# 3. Times (hyperfine, mean of $runs runs after warm-up).
hyperfine --warmup 2 --runs "$runs" --export-json "$work/times.json" \
    -n lzhpack "cd '$corpus' && '$lzhpack' '$work/t.lzh' ${files[*]@Q} >/dev/null" \
    -n jlha --prepare "rm -f '$work/tj.lzh'" "cd '$corpus' && jlha a '$work/tj.lzh' ${files[*]@Q} >/dev/null 2>&1" \
    -n gzip "cd '$corpus' && gzip -6 -c -- ${files[*]@Q} >/dev/null" >"$work/hyperfine.log" 2>&1 ||
    { cat "$work/hyperfine.log" >&2; exit 1; }

# 4. Peak memory of the packing tool.
(cd "$corpus" && /usr/bin/time -v "$lzhpack" "$work/m.lzh" "${files[@]}" >/dev/null 2>"$work/time.log")
rss_kb=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time.log")

python3 - "$work/times.json" "$bytes_in" "$ours_size" "$jlha_size" "$gzip_size" "$rss_kb" "${#files[@]}" <<'PY'
import json, sys
times = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
bytes_in, ours, jlha, gz, rss_kb, count = map(int, sys.argv[2:])
t = {name: times[name]["mean"] for name in ("lzhpack", "jlha", "gzip")}
sd = {name: times[name]["stddev"] or 0.0 for name in t}
print(f"corpus: {count} files, {bytes_in} bytes (round trip with lhasa: ok)")
print(f"size   lzhpack {ours} bytes   jlha a {jlha} bytes   ratio {ours / jlha:.4f} (target <= 0.97)")
print(f"       gzip -6 (per file, for reference) {gz} bytes")
for name in ("lzhpack", "jlha", "gzip"):
    print(f"time   {name:8s} {t[name] * 1000:8.1f} ms +- {sd[name] * 1000:.1f}")
print(f"speed  lzhpack / gzip -6 = {t['lzhpack'] / t['gzip']:.3f} (target <= 1.0)")
print(f"memory lzhpack peak RSS {rss_kb / 1024:.1f} MiB (target < 64)")
PY
