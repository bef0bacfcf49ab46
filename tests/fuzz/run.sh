#!/usr/bin/env bash
# run.sh FOLDER [SECONDS] [TARGET...]
#
# Runs each libFuzzer target FOLDER/<target>_fuzz (built by make fuzz; all of
# them, or those named) for SECONDS (default 60) under nice, one after the
# other. Each starts from its corpus beside it (FOLDER/corpus/<target>), to
# which the seeds of make_seeds.py and the inputs kept in regressions/ are
# added first, and keeps what it finds there. Every input has a time and a
# memory limit, so that a hang or a runaway allocation is a finding like a
# crash; a finding is written to FOLDER/findings/<target>/ and ends that
# target's run. Prints each target's executions and coverage at the end. Not
# part of make test: a fuzzing run finds things over minutes, not in a test
# suite's budget; the regressions it leaves are replayed there (fuzz_replay).
set -uo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
folder=${1:?usage: run.sh FOLDER [SECONDS] [TARGET...]}
seconds=${2:-60}
shift 2 2>/dev/null || shift $#
# A reader that walks an archive of 4 KiB takes microseconds: a second is a
# hang. 2 GiB stays under what the sanitizers need for themselves; a single
# allocation of more than 256 MiB for input of this size is a finding.
timeout=${FUZZ_TIMEOUT:-2}
rss=${FUZZ_RSS_MB:-2048}
malloc=${FUZZ_MALLOC_MB:-256}
# On a loaded machine the sanitizer's periodic return of free memory to the
# system (madvise) once stalled two targets for 14 s at the same moment, in
# the allocator rather than in our code; keeping the memory makes the time
# limit measure our code only.
export ASAN_OPTIONS=${ASAN_OPTIONS:-allocator_release_to_os_interval_ms=-1}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for binary in "$folder"/*_fuzz; do
    [ -x "$binary" ] && targets+=("$(basename "$binary" _fuzz)")
  done
fi
seeds=$(mktemp -d)
trap 'rm -rf "$seeds"' EXIT
python3 "$src/tests/fuzz/make_seeds.py" "$seeds" "$(command -v jlha || true)"

summary=()
for target in "${targets[@]}"; do
  corpus=$folder/corpus/$target
  findings=$folder/findings/$target
  mkdir -p "$corpus" "$findings"
  [ -d "$seeds/$target" ] && cp -n "$seeds/$target"/* "$corpus"/ 2>/dev/null
  [ -d "$src/tests/fuzz/regressions/$target" ] && cp -n "$src/tests/fuzz/regressions/$target"/* "$corpus"/ 2>/dev/null
  log=$folder/$target.log
  echo "== $target: ${seconds}s, -timeout=$timeout -rss_limit_mb=$rss -malloc_limit_mb=$malloc"
  nice -n 19 "$folder/${target}_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout="$timeout" \
    -rss_limit_mb="$rss" -malloc_limit_mb="$malloc" -print_final_stats=1 \
    -artifact_prefix="$findings/" "$corpus" >"$log" 2>&1
  status=$?
  stats=$(grep -E '^#[0-9]+' "$log" | tail -1)
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  summary+=("$target: status $status, ${runs:-?} executions, last: ${stats:-none}")
  ls "$findings" | grep -q . && summary+=("  findings: $(ls "$findings" | tr '\n' ' ')")
done
printf '%s\n' "${summary[@]}"
