#!/usr/bin/env bash
# The store sales and orders summary over every store of a 200-store chain, for one
# month and for one year, on SQLite files: wall time, time per store, and the kinds of
# statement with their counts and times (the rest is connecting and the program's
# own work). Uses the SQLite data of bench/ranking_family.sh (the same folder and
# sizes; made here the same way when missing).
#
#   bench/store_summary.sh            (after scripts/build)
# Environment: ZPX_BUILD_DIR (default build/), ZPX_BENCH_DIR (data, kept between runs,
# default /tmp/zpx-bench-family), ZPX_BENCH_STORES/DAYS/ITEMS (200/365/140).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${ZPX_BUILD_DIR:-$root/build}/bin"
dir="${ZPX_BENCH_DIR:-/tmp/zpx-bench-family}"
what=sqlite
stores="${ZPX_BENCH_STORES:-200}"
days="${ZPX_BENCH_DAYS:-365}"
items="${ZPX_BENCH_ITEMS:-140}"
end=2025/12/31
mkdir -p "$dir"
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"

run_kind() { # $1 name (SQLite), $2 connection string
  local cnt=$2
  local ids store_count
  ids=$("$bin/ZPX0417" list stores --connect "$cnt" | cut -f2 | paste -sd, -)
  store_count=$(tr ',' '\n' <<<"$ids" | wc -l)
  local range from to label log wall sql
  for range in "2025/12/01 2025/12/31 month" "2025/01/01 2025/12/31 year"; do
    read -r from to label <<<"$range"
    log="$(mktemp)"
    wall=$(run_with_statement_times "$log" "$bin/ZPX0417" report store-summary --connect "$cnt" \
      --from "$from" --to "$to" --stores "$ids" --all-categories --pdf "$dir/summary-$label.pdf")
    sql=$(statement_total_ms "$log")
    printf '%-5s %s stores: %s ms (%s ms a store), statements %s ms, the rest %s ms\n' \
      "$label" "$store_count" "$wall" "$((wall / store_count))" "$sql" "$((wall - sql))"
    statement_summary "$log"
    rm -f "$log"
  done
}

run_on_databases
