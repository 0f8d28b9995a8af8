#!/usr/bin/env bash
# Stores whose databases another session holds locked, read side by side: the store
# summary over a chain of ZPX_BENCH_STORES (8) SQLite stores, every store database
# locked for the whole run, with --store-timeout ZPX_BENCH_STORE_TIMEOUT (2 s) and
# --jobs 1, 2 and one job a store. Each locked store costs its time-out, so one at a
# time the run takes about one time-out a store, two at a time half of that, and with
# a job for every store about one time-out in all. Prints each run's wall time and how
# many store time-outs that is; a cap on the workers shows as a figure that stays near
# stores / cap instead of falling to one.
#
#   bench/locked_stores.sh   (after scripts/build)
# Environment: ZPX_BUILD_DIR (default build/), ZPX_BENCH_DIR (data, kept between runs,
# default /tmp/zpx-bench-locked), ZPX_BENCH_STORES (8, at most 8: the most jobs the
# command takes), ZPX_BENCH_STORE_TIMEOUT (seconds, 2).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
default_dir=/tmp/zpx-bench-locked
default_stores=8
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"
timeout_s="${ZPX_BENCH_STORE_TIMEOUT:-2}"

hq="$dir/HQ.db"
cnt="Provider=SQLite;Data Source=$hq"
if [ ! -f "$hq" ]; then
  run_or_fail "$dir/demo.log" "$bin/zpxdemo" --connect "$cnt" --stores "$stores" --days 2 \
    --items 10 --end "$end"
fi
ids=$("$bin/ZPX0417" list stores --connect "$cnt" | cut -f2 | paste -sd, -)
mapfile -t store_files < <(find "$dir" -maxdepth 1 -name '*.db' ! -name HQ.db ! -name IDMENU.db | sort)

# Every store database held by a session of its own until the benchmark ends.
holders=()
release() {
  for fd in "${holders[@]}"; do exec {fd}>&-; done
  wait
}
trap release EXIT
for file in "${store_files[@]}"; do
  fifo="$(mktemp -u "$dir/lock.XXXXXX")"
  mkfifo "$fifo"
  sqlite3 "$file" <"$fifo" >/dev/null 2>&1 &
  exec {fd}>"$fifo"
  rm -f "$fifo"
  holders+=("$fd")
  echo "BEGIN EXCLUSIVE;" >&"$fd"
  until ! sqlite3 "$file" "select 1 from orderi limit 1" >/dev/null 2>&1; do sleep 0.05; done
done

echo "${#store_files[@]} locked store databases, --store-timeout $timeout_s s"
for jobs in 1 2 "${#store_files[@]}"; do
  t0=$(now_ms)
  # The run itself succeeds and names each store it could not read.
  run_or_fail "$dir/run.log" "$bin/ZPX0417" report store-summary --connect "$cnt" \
    --from "${end%/*}/01" --to "$end" --stores "$ids" --all-categories \
    --store-timeout "$timeout_s" --jobs "$jobs" --csv "$dir/summary-$jobs.csv"
  t1=$(now_ms)
  printf -- '--jobs %-2s %6s ms  = %s store time-outs\n' "$jobs" "$((t1 - t0))" \
    "$(ratio "$((t1 - t0))" "$((timeout_s * 1000))")"
done
