#!/usr/bin/env bash
# Runs one fuzz target for ZPX_FUZZ_SECONDS (default 60) from its seed corpus, with the
# inputs it finds kept in a scratch corpus and any crash written beside it, then says
# how many inputs it ran and how fast (also into SCRATCH-FOLDER/summary). A crash
# fails the run; its input is to be added to the seed corpus as a regression case
# once the fault is fixed.
# Usage: run_fuzz.sh FUZZ-EXECUTABLE SEED-CORPUS SCRATCH-FOLDER
set -euo pipefail
target="$1" seeds="$2" scratch="$3"
seconds="${ZPX_FUZZ_SECONDS:-60}"
mkdir -p "$scratch/corpus" "$scratch/crashes"
log="$scratch/fuzz.log"
status=0
start=$SECONDS
"$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$scratch/crashes/" "$scratch/corpus" "$seeds" >"$log" 2>&1 || status=$?
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
speed=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
echo "$(basename "$target"): ${runs:-?} inputs in $((SECONDS - start)) s, ${speed:-?} a second," \
  "corpus $(find "$scratch/corpus" -type f | wc -l) new inputs" | tee "$scratch/summary"
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  ls "$scratch/crashes"
fi
exit "$status"
