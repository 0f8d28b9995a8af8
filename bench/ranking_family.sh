#!/usr/bin/env bash
# The ranking family on a year of a 200-store chain (about 10 million ordersum rows),
# on SQLite and on PostgreSQL: the kitchen-type, category and category-by-store
# rankings and the item statistics over every category, store and day, each against
# the sales ranking of the same request in the same run, first on the data as zpxdemo
# leaves it (no planner statistics) and then after ANALYZE / VACUUM ANALYZE, with the
# peak memory of each report (times are medians of RUNS) and, with ZPX_BENCH_STATEMENTS=1, the cost of each kind
# of statement.
#
#   bench/ranking_family.sh [sqlite|postgres|both]   (after scripts/build)
# Environment: ZPX_BUILD_DIR (default build/), ZPX_BENCH_DIR (data, kept between runs,
# default /tmp/zpx-bench-family), ZPX_BENCH_STORES/DAYS/ITEMS (200/365/140), RUNS (3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-both}"
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"

begin_text=$(date -d "${end//\//-} - $((days - 1)) days" +%Y/%m/%d)


# Peak resident memory in MB of one run of a command.
peak_mb() {
  local log
  log="$(mktemp)"
  /usr/bin/time -f '%M' -o "$log" "$@" >/dev/null 2>&1
  awk '{ printf "%.0f", $1 / 1024 }' "$log"
  rm -f "$log"
}

run_kind() { # $1 name, $2 connection string
  local name=$1 cnt=$2
  local ids
  ids=$("$bin/ZPX0417" list stores --connect "$cnt" | cut -f2 | paste -sd, -)
  local request=(--connect "$cnt" --from "$begin_text" --to "$end" --stores "$ids"
                 --all-categories --rank 50 --cust-app "")
  local sales_ms
  sales_ms=$(median_ms "$bin/ZPX0417" report sales-ranking "${request[@]}" --pdf "$dir/$name-sales.pdf")
  printf '%-22s sales-ranking=%sms (peak %s MB)\n' "$name" "$sales_ms" \
    "$(peak_mb "$bin/ZPX0417" report sales-ranking "${request[@]}" --pdf "$dir/$name-sales.pdf")"
  for report in kitchen-type category category-by-store item-statistics; do
    local ms
    ms=$(median_ms "$bin/ZPX0417" report "$report" "${request[@]}" --pdf "$dir/$name-$report.pdf")
    printf '%-22s   %s=%sms (x%s of the sales ranking, peak %s MB)\n' "" "$report" "$ms" \
      "$(ratio "$ms" "$sales_ms")" \
      "$(peak_mb "$bin/ZPX0417" report "$report" "${request[@]}" --pdf "$dir/$name-$report.pdf")"
    if [ "${ZPX_BENCH_STATEMENTS:-0}" = 1 ]; then
      statement_costs "$bin/ZPX0417" report "$report" "${request[@]}"
    fi
  done
}

# The same requests before the planner has statistics: SQLite's are dropped (the
# data set is kept between runs and may have them), PostgreSQL's data is fresh.
run_kind_without_statistics() { # $1 name, $2 connection string
  if [ "$1" = SQLite ]; then
    client_sql SQLite "DROP TABLE IF EXISTS sqlite_stat1; DROP TABLE IF EXISTS sqlite_stat4"
    rm -f "$dir/sqlite/.analyzed"
  fi
  run_kind "$1, no statistics" "$2"
}

run_on_databases
