#!/usr/bin/env bash
# Runs one fuzz target from its seed corpus, with the inputs it finds kept in a scratch
# corpus and any crash written beside it, then says how many inputs it ran and how fast
# (also into SCRATCH-FOLDER/summary). With RUNS it tries that many inputs from the seed
# ZPX_FUZZ_SEED (default 1): the same inputs on every machine, so a submission's fuzz
# run fails only where the submitter's does (ZPX_FUZZ_SEED=0 lets libFuzzer pick a new
# seed, to explore further); ZPX_FUZZ_SECONDS (default 60) bounds the time, four times
# over with RUNS. A crash fails the run; its input is to be added to the seed corpus
# as a regression case once the fault is fixed.
# Usage: run_fuzz.sh FUZZ-EXECUTABLE SEED-CORPUS SCRATCH-FOLDER [RUNS]
set -euo pipefail
target="$1" seeds="$2" scratch="$3" runs="${4:-}"
seconds="${ZPX_FUZZ_SECONDS:-60}"
extent=(-max_total_time="$seconds")
if [ -n "$runs" ]; then
  extent=(-seed="${ZPX_FUZZ_SEED:-1}" -runs="$runs" -max_total_time=$((seconds * 4)))
fi
# A scratch corpus left by an earlier run would change what a seeded run tries.
rm -rf "$scratch/corpus"
mkdir -p "$scratch/corpus" "$scratch/crashes"
log="$scratch/fuzz.log"
status=0
start=$SECONDS
"$target" "${extent[@]}" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$scratch/crashes/" "$scratch/corpus" "$seeds" >"$log" 2>&1 || status=$?
ran=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
echo "$(basename "$target"): ${ran:-?} inputs in $((SECONDS - start)) s, ${speed:-?} a second," \
  "corpus $(find "$scratch/corpus" -type f | wc -l) new inputs" | tee "$scratch/summary"
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  ls "$scratch/crashes"
fi
exit "$status"
