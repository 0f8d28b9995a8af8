#!/usr/bin/env bash
# The store sales and orders summary over every store of a 200-store chain, for one
# month and for one year, on SQLite files: wall time, time per store, and the kinds of
# statement with their counts and times (the rest is connecting and the program's
# own work). Uses the data of bench/ranking_family.sh (made there when missing).
#
#   bench/store_summary.sh            (after scripts/build)
# Environment: ZPX_BUILD_DIR (default build/), ZPX_BENCH_DIR (default
# /tmp/zpx-bench-family).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${ZPX_BUILD_DIR:-$root/build}/bin"
dir="${ZPX_BENCH_DIR:-/tmp/zpx-bench-family}"
db="$dir/sqlite/HQ.db"
[ -f "$db" ] || RUNS=1 "$root/bench/ranking_family.sh" sqlite >/dev/null
cnt="Provider=SQLite;Data Source=$db"
ids=$("$bin/ZPX0417" list stores --connect "$cnt" | cut -f2 | paste -sd, -)
stores=$(echo "$ids" | tr ',' '\n' | wc -l)

for range in "2025/12/01 2025/12/31 month" "2025/01/01 2025/12/31 year"; do
  set -- $range
  log="$(mktemp)"
  t0=$(date +%s%3N)
  if ! ZPX_SQL_TIMES=1 "$bin/ZPX0417" report store-summary --connect "$cnt" --from "$1" --to "$2" \
       --stores "$ids" --all-categories --pdf "$dir/summary-$3.pdf" 2>"$log"; then
    echo "benchmark command failed" >&2; tail -5 "$log" >&2; exit 1
  fi
  t1=$(date +%s%3N)
  wall=$((t1 - t0))
  sql=$(grep '^SQL ' "$log" | awk '{ s += $2 } END { printf "%.0f", s }')
  printf '%-5s %s stores: %s ms (%s ms a store), statements %s ms, the rest %s ms\n' \
    "$3" "$stores" "$wall" "$((wall / stores))" "$sql" "$((wall - sql))"
  grep '^SQL ' "$log" | sed -E 's/^SQL ([0-9.]+) ms: (.{0,40}).*/\1\t\2/' |
    awk -F'\t' '{ n[$2]++; t[$2] += $1 } END { for (k in n) printf "    %8.0f ms %8d x  %s\n", t[k], n[k], k }' |
    sed -E 's/\[connect\] .*/[connect]/' | awk '{ k = substr($0, index($0, "x  ") + 3); t[k] += $1; n[k] += $3 } END { for (k in t) printf "    %8.0f ms %8d x  %s\n", t[k], n[k], k }' | sort -rn
  rm -f "$log"
done
