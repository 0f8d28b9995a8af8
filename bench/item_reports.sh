#!/usr/bin/env bash
# The item reports on a year of a 200-store chain (about 10 million ordersum rows),
# on SQLite and on PostgreSQL: the item query for a common search text over every
# store and the item statistics over every category, each against the sales ranking
# of the same stores and range in the same run, with the cost of each kind of
# statement; then the item query once more with its 200 store columns laid out and
# written as PDF.
#
#   bench/item_reports.sh [sqlite|postgres|both]   (after scripts/build)
# Environment: ZPX_BUILD_DIR (default build/), ZPX_BENCH_DIR (data, kept between runs,
# default /tmp/zpx-bench-items), ZPX_BENCH_STORES/DAYS/ITEMS (200/365/140),
# ZPX_BENCH_SEARCH (default 茶), RUNS (3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-both}"
search="${ZPX_BENCH_SEARCH:-茶}"
default_dir=/tmp/zpx-bench-items
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"

begin_text=$(date -d "${end//\//-} - $((days - 1)) days" +%Y/%m/%d)


run_kind() { # $1 name, $2 connection string
  local name=$1 cnt=$2
  local ids
  ids=$("$bin/ZPX0417" list stores --connect "$cnt" | cut -f2 | paste -sd, -)
  local request=(--connect "$cnt" --from "$begin_text" --to "$end" --stores "$ids"
                 --all-categories --rank 50 --cust-app "")
  local sales_ms query_ms statistics_ms pdf_ms
  sales_ms=$(best_ms "$bin/ZPX0417" report sales-ranking "${request[@]}" --csv "$dir/$name-sales.csv")
  query_ms=$(best_ms "$bin/ZPX0417" report item-query "${request[@]}" --search "$search" \
    --csv "$dir/$name-query.csv")
  statistics_ms=$(best_ms "$bin/ZPX0417" report item-statistics "${request[@]}" \
    --csv "$dir/$name-statistics.csv")
  pdf_ms=$(best_ms "$bin/ZPX0417" report item-query "${request[@]}" --search "$search" \
    --pdf "$dir/$name-query.pdf")
  printf '%-10s sales-ranking=%sms item-query=%sms (x%s) item-statistics=%sms (x%s)\n' \
    "$name" "$sales_ms" "$query_ms" "$(ratio "$query_ms" "$sales_ms")" \
    "$statistics_ms" "$(ratio "$statistics_ms" "$sales_ms")"
  printf '%-10s item-query with %s store columns as PDF=%sms (layout and PDF: %sms)\n' \
    "$name" "$(tr ',' '\n' <<<"$ids" | wc -l)" "$pdf_ms" "$((pdf_ms - query_ms))"
  for report in sales-ranking item-query item-statistics; do
    echo "  $report, statements:"
    # Only the item query takes a search text; the others refuse the option.
    local asked=()
    [ "$report" = item-query ] && asked=(--search "$search")
    statement_costs "$bin/ZPX0417" report "$report" "${request[@]}" "${asked[@]}"
  done
}

run_on_databases
