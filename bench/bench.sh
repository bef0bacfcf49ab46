#!/bin/bash
# Benchmark of the compressor: -lh5- size against jlha's -lh5- and -lh7-
# size against `jlha ao7`'s, wall times against gzip -6, peak memory, on
# four sets of files. Builds nothing but the sets.
#
#   bench/bench.sh CORPUS_DIR [SET...]
#
# Sets (generated under build/bench-data, never committed; SET picks some):
#   corpus-x10  every file of CORPUS_DIR ten times over (130 members, 29 MB)
#   pieces-50k  BENCH_PIECES (2,000) files of 50 KB cut from the corpus's
#               bytes end to end, spread evenly over it (100 MB)
#   mixed       files of this machine the tuning never saw: licences, C and
#               C++ headers, shared libraries, executables, locale data,
#               already-compressed files (.gz, .png, .jpg), seeded random
#               bytes and runs (about 16 MB; its manifest lists them)
#   one-big     one file of 212 MB: the corpus's and the mixed set's files
#               end to end, twelve times over, each time in another (seeded)
#               order; a single member, which the encoder cuts into segments
#
# LZHPACK names the packing tool (default build/host/unlha32/tools/lzhpack).
# Measure a Release build without sanitizers; `make bench` builds one.
#
# Per set: our archive is tested and extracted with lhasa and compared byte for
# byte before any figure is printed, and it must equal its members packed one
# by one (output independent of thread timing). gzip runs as one process over
# all files (`gzip -6 -c FILES`), which compresses each file separately, like
# the archive's members. Times are hyperfine means of BENCH_RUNS runs (default
# 5) after a warm-up; the load average before each set is printed with it,
# since the machine may be shared: on a busy machine lzhpack cannot get the
# cores it would use, and the processor time ratio (printed too) is the steadier
# figure. BENCH_SETS_ONLY=1 builds the sets and stops
# (for profiling on them).
set -euo pipefail

if [ $# -lt 1 ] || [ ! -d "$1" ]; then
    echo "usage: $0 CORPUS_DIR [corpus-x10|pieces-50k|mixed|one-big ...]" >&2
    exit 2
fi
corpus=$(cd "$1" && pwd)
shift
sets=("$@")
[ ${#sets[@]} -ne 0 ] || sets=(corpus-x10 pieces-50k mixed one-big)
root=$(cd "$(dirname "$0")/.." && pwd)
lzhpack=${LZHPACK:-$root/build/host/unlha32/tools/lzhpack}
runs=${BENCH_RUNS:-5}
pieces=${BENCH_PIECES:-2000}
data=${BENCH_DATA:-$root/build/bench-data}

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

# Builds one set's folder once; a set is rebuilt only when its folder is
# missing (remove build/bench-data to start over).
make_set() {
    local name=$1 dir=$data/$1
    [ -d "$dir" ] && return 0
    [ "$name" != one-big ] || make_set mixed
    mkdir -p "$data"
    rm -rf "$dir.tmp"
    python3 - "$name" "$dir.tmp" "$corpus" "$pieces" "$data/mixed" <<'PY'
import hashlib, os, random, shutil, sys

name, out, corpus, pieces, mixed = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
os.makedirs(out)
corpus_files = sorted(f for f in os.listdir(corpus) if os.path.isfile(os.path.join(corpus, f)))

if name == "corpus-x10":
    for copy in range(10):
        for f in corpus_files:
            shutil.copyfile(os.path.join(corpus, f), os.path.join(out, f"{copy}-{f}"))

elif name == "pieces-50k":
    whole = b"".join(open(os.path.join(corpus, f), "rb").read() for f in corpus_files)
    size = 50_000
    for i in range(pieces):
        start = i * (len(whole) - size) // max(1, pieces - 1)
        with open(os.path.join(out, f"p{i:05d}"), "wb") as piece:
            piece.write(whole[start:start + size])

elif name == "mixed":
    # Each kind gets a byte budget, filled with files in an order fixed by a
    # hash of their paths (scattered over the alphabet, the same on every run).
    kinds = [  # kind, folders, which files, byte budget, largest file taken
        ("licence", "/usr/share/common-licenses", lambda p: True, 400_000, 100_000),
        ("header", "/usr/include", lambda p: p.endswith((".h", ".hpp", ".tcc")) or "/c++/" in p, 2_500_000, 200_000),
        ("so", "/usr/lib/x86_64-linux-gnu", lambda p: ".so" in os.path.basename(p), 3_500_000, 1_500_000),
        ("exe", "/usr/bin", lambda p: True, 3_500_000, 1_500_000),
        ("locale", "/usr/share/locale", lambda p: p.endswith(".mo"), 1_200_000, 300_000),
        ("localedef", "/usr/lib/locale", lambda p: "/LC_" in p, 400_000, 400_000),
        ("gz", "/usr/share/doc", lambda p: p.endswith(".gz"), 800_000, 200_000),
        ("image", "/usr/share", lambda p: p.endswith((".png", ".jpg", ".jpeg")), 800_000, 200_000),
    ]
    manifest = []
    for kind, top, accept, budget, largest in kinds:
        found = []
        for base, dirs, files in os.walk(top):
            for f in files:
                p = os.path.join(base, f)
                if not os.path.islink(p) and os.path.isfile(p) and accept(p) and 1_000 <= os.path.getsize(p) <= largest:
                    found.append(p)
        used = 0
        for p in sorted(found, key=lambda p: hashlib.sha1(p.encode()).hexdigest()):
            s = os.path.getsize(p)
            if used + s > budget:
                continue
            used += s
            target = f"{kind}-{len(manifest):03d}-{os.path.basename(p)}"
            shutil.copyfile(p, os.path.join(out, target))
            manifest.append(f"{target}\t{s}\t{p}")
    rng = random.Random(1)
    generated = {
        "random-1m": rng.randbytes(1 << 20),
        "random-20k": rng.randbytes(20_000),
        "run-zero-512k": bytes(512 * 1024),
        "run-pattern-300k": (b"0123456789abcdef\r\n" * 20_000)[:300_000],
    }
    for target, content in generated.items():
        open(os.path.join(out, target), "wb").write(content)
        manifest.append(f"{target}\t{len(content)}\tgenerated")
    open(os.path.join(out, "..", "mixed.manifest"), "w").write("\n".join(manifest) + "\n")

elif name == "one-big":
    # At least 200 MB in one member, of every kind the other sets have; the
    # order changes from round to round so that no stretch repeats exactly.
    paths = [os.path.join(corpus, f) for f in corpus_files]
    paths += [os.path.join(mixed, f) for f in sorted(os.listdir(mixed))]
    written, round_ = 0, 0
    with open(os.path.join(out, "big"), "wb") as big:
        while written < 200_000_000:
            order = paths[:]
            random.Random(round_).shuffle(order)
            for p in order:
                written += big.write(open(p, "rb").read())
            round_ += 1
PY
    mv "$dir.tmp" "$dir"
}

# Checks our archive of one set, then measures it; prints the set's figures.
# Every file of the set comes back byte for byte from ARCHIVE through lhasa
# (uses measure_set's name, dir, work and files).
extracts_exactly() {
    mkdir "$work/x"
    (cd "$work/x" && lhasa xq "$1")
    for f in "${files[@]}"; do
        if ! cmp -s "$dir/$f" "$work/x/$f"; then
            echo "bench: $name: $f does not extract to the same bytes from $(basename "$1")" >&2
            exit 1
        fi
    done
    rm -rf "$work/x"
}

measure_set() {
    local name=$1 dir=$data/$1
    local files bytes_in ours_size jlha_size gzip_size rss_kb load
    mapfile -t files < <(cd "$dir" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort)
    bytes_in=$(cd "$dir" && cat -- "${files[@]}" | wc -c)
    rm -rf "$work"/*

    # 1. Our archive must round-trip before anything is measured.
    (cd "$dir" && "$lzhpack" "$work/ours.lzh" "${files[@]}" >/dev/null)
    if ! lhasa t "$work/ours.lzh" >"$work/lhasa-t.log" 2>&1; then
        tail "$work/lhasa-t.log" >&2
        echo "bench: $name: lhasa t failed on our archive" >&2
        exit 1
    fi
    extracts_exactly "$work/ours.lzh"

    # Members are compressed two at a time, out of order; the archive must
    # still be exactly the members' one-file archives end to end (less their
    # end marks).
    # (A set of one member has nothing to compare.)
    if [ ${#files[@]} -gt 1 ]; then
        for f in "${files[@]}"; do
            (cd "$dir" && "$lzhpack" "$work/one.lzh" "$f" >/dev/null)
            head -c -1 "$work/one.lzh" >>"$work/joined.lzh"
        done
        printf '\0' >>"$work/joined.lzh"
        if ! cmp -s "$work/ours.lzh" "$work/joined.lzh"; then
            echo "bench: $name: the archive differs from its members packed one at a time" >&2
            exit 1
        fi
    fi

    # Our -lh7- archive must round-trip too.
    (cd "$dir" && "$lzhpack" -m lh7 "$work/ours7.lzh" "${files[@]}" >/dev/null)
    extracts_exactly "$work/ours7.lzh"

    # 2. Sizes.
    (cd "$dir" && jlha a "$work/jlha.lzh" "${files[@]}" >/dev/null 2>&1)
    (cd "$dir" && jlha ao7 "$work/jlha7.lzh" "${files[@]}" >/dev/null 2>&1)
    ours_size=$(stat -c %s "$work/ours.lzh")
    jlha_size=$(stat -c %s "$work/jlha.lzh")
    gzip_size=$(cd "$dir" && gzip -6 -c -- "${files[@]}" | wc -c)

    # 3. Times (hyperfine, mean of $runs runs after a warm-up). The file list
    # goes through a file: 2,000 quoted names would not fit a command line
    # twice over.
    printf '%s\0' "${files[@]}" >"$work/list"
    load=$(cut -d' ' -f1-3 /proc/loadavg)
    # --prepare goes with the commands in order, one for each (jlha adds to
    # an archive that exists, so its archives are removed first).
    hyperfine --warmup 1 --runs "$runs" --export-json "$work/times.json" \
        --prepare true --prepare true --prepare "rm -f '$work/tj.lzh'" --prepare "rm -f '$work/tj7.lzh'" --prepare true \
        -n lzhpack "cd '$dir' && xargs -x -0 -a '$work/list' '$lzhpack' '$work/t.lzh' >/dev/null" \
        -n lzhpack7 "cd '$dir' && xargs -x -0 -a '$work/list' '$lzhpack' -m lh7 '$work/t7.lzh' >/dev/null" \
        -n jlha "cd '$dir' && xargs -x -0 -a '$work/list' jlha a '$work/tj.lzh' >/dev/null 2>&1" \
        -n jlha7 "cd '$dir' && xargs -x -0 -a '$work/list' jlha ao7 '$work/tj7.lzh' >/dev/null 2>&1" \
        -n gzip "cd '$dir' && xargs -x -0 -a '$work/list' gzip -6 -c -- >/dev/null" >"$work/hyperfine.log" 2>&1 ||
        { cat "$work/hyperfine.log" >&2; exit 1; }

    # 4. Peak memory of the packing tool.
    (cd "$dir" && /usr/bin/time -v "$lzhpack" "$work/m.lzh" "${files[@]}" >/dev/null 2>"$work/time.log")
    rss_kb=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time.log")
    (cd "$dir" && /usr/bin/time -v "$lzhpack" -m lh7 "$work/m7.lzh" "${files[@]}" >/dev/null 2>"$work/time7.log")
    rss7_kb=$(awk -F: '/Maximum resident set size/ {gsub(/ /, "", $2); print $2}' "$work/time7.log")

    PYTHONPATH="$root/bench" python3 - "$work/times.json" "$name" "$load" "$bytes_in" "$ours_size" "$jlha_size" \
        "$gzip_size" "$rss_kb" "${#files[@]}" "$work/ours.lzh" "$work/jlha.lzh" "$rss7_kb" "$work/ours7.lzh" \
        "$work/jlha7.lzh" <<'PY'
import json, sys
from lzh_members import compressed_data
times = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
name, load = sys.argv[2], sys.argv[3]
bytes_in, ours, jlha, gz, rss_kb, count = map(int, sys.argv[4:10])

ours_data, jlha_data, both_stored = compressed_data(sys.argv[10], sys.argv[11])
rss7_kb = int(sys.argv[12])
ours7_data, jlha7_data, both7_stored = compressed_data(sys.argv[13], sys.argv[14])
t = {n: times[n]["mean"] for n in ("lzhpack", "lzhpack7", "jlha", "jlha7", "gzip")}
sd = {n: times[n]["stddev"] or 0.0 for n in t}
print(f"== {name}: {count} files, {bytes_in} bytes (round trip with lhasa: ok; load average {load})")
print(f"size   lzhpack {ours} bytes   jlha a {jlha} bytes   ratio {ours / jlha:.4f} (target <= 0.975 on corpus-x10)")
print(f"       data of the members that compress (headers and the {both_stored} members both store left out):")
print(f"       lzhpack {ours_data}   jlha {jlha_data}   ratio {ours_data / jlha_data:.4f} (target <= 0.975)")
print(f"       -lh7- (lzhpack -m lh7 against jlha ao7, data as above, {both7_stored} stored by both left out):")
print(f"       lzhpack {ours7_data}   jlha {jlha7_data}   ratio {ours7_data / jlha7_data:.4f} (target <= 0.975)")
print(f"       gzip -6 (per file, for reference) {gz} bytes")
for n in ("lzhpack", "lzhpack7", "jlha", "jlha7", "gzip"):
    print(f"time   {n:8s} {t[n] * 1000:8.1f} ms +- {sd[n] * 1000:.1f}")
cpu = {n: times[n]["user"] + times[n]["system"] for n in t}
print(f"speed  lzhpack / gzip -6 = {t['lzhpack'] / t['gzip']:.3f} (target <= 0.8)")
print(f"       lzhpack -m lh7 / gzip -6 = {t['lzhpack7'] / t['gzip']:.3f} (target <= 1.0)")
print(f"cpu    lzhpack / gzip -6 = {cpu['lzhpack'] / cpu['gzip']:.3f}, -m lh7 {cpu['lzhpack7'] / cpu['gzip']:.3f}"
      " (user + system; lzhpack may use every core)")
print(f"memory lzhpack peak RSS {rss_kb / 1024:.1f} MiB, -m lh7 {rss7_kb / 1024:.1f} MiB (target < 64)")
PY
    if [ "$name" = mixed ]; then
        PYTHONPATH="$root/bench" python3 - "$work/ours.lzh" "$work/jlha.lzh" <<'PY'
# Packed data per kind of file (the name's prefix), headers left out.
import collections, sys
from lzh_members import members

ours, jlha = members(sys.argv[1]), members(sys.argv[2])
kinds = collections.defaultdict(lambda: [0, 0, 0])
for name, (packed, method) in ours.items():
    kind = kinds[name.split("-")[0]]
    kind[0] += packed
    kind[1] += jlha[name][0]
    kind[2] += method == "-lh0-"
print("kinds  " + "  ".join(f"{k} {o / j:.3f}" + (f" ({s} stored)" if s else "") for k, (o, j, s) in sorted(kinds.items())))
PY
    fi
}

for name in "${sets[@]}"; do
    case $name in
        corpus-x10 | pieces-50k | mixed | one-big) ;;
        *) echo "bench: unknown set $name" >&2; exit 2 ;;
    esac
    make_set "$name"
done
[ -z "${BENCH_SETS_ONLY:-}" ] || exit 0
for name in "${sets[@]}"; do
    measure_set "$name"
done
