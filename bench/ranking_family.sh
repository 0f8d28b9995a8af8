#!/usr/bin/env bash
# The ranking family on a year of a 200-store chain (about 10 million ordersum rows),
# on SQLite and on PostgreSQL: the kitchen-type ranking and the category ranking over
# every category, store and day, each against the sales ranking of the same request
# in the same run, with the cost of each kind of statement.
#
#   bench/ranking_family.sh [sqlite|postgres|both]   (after scripts/build)
# Environment: ZPX_BUILD_DIR (default build/), ZPX_BENCH_DIR (data, kept between runs,
# default /tmp/zpx-bench-family), ZPX_BENCH_STORES/DAYS/ITEMS (200/365/140), RUNS (3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${ZPX_BUILD_DIR:-$root/build}/bin"
dir="${ZPX_BENCH_DIR:-/tmp/zpx-bench-family}"
what="${1:-both}"
stores="${ZPX_BENCH_STORES:-200}"
days="${ZPX_BENCH_DAYS:-365}"
items="${ZPX_BENCH_ITEMS:-140}"
export RUNS="${RUNS:-3}"
end=2025/12/31
mkdir -p "$dir"
chmod 755 "$dir" # the PostgreSQL server runs as its own user
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"

begin_text=$(date -d "${end//\//-} - $((days - 1)) days" +%Y/%m/%d)


run_kind() { # $1 name, $2 connection string
  local name=$1 cnt=$2
  local ids
  ids=$("$bin/ZPX0417" list stores --connect "$cnt" | cut -f2 | paste -sd, -)
  local request=(--connect "$cnt" --from "$begin_text" --to "$end" --stores "$ids"
                 --all-categories --rank 50 --cust-app "")
  local sales_ms kitchen_ms category_ms
  sales_ms=$(best_ms "$bin/ZPX0417" report sales-ranking "${request[@]}" --pdf "$dir/$name-sales.pdf")
  kitchen_ms=$(best_ms "$bin/ZPX0417" report kitchen-type "${request[@]}" --pdf "$dir/$name-kitchen.pdf")
  category_ms=$(best_ms "$bin/ZPX0417" report category "${request[@]}" --pdf "$dir/$name-category.pdf")
  printf '%-10s sales-ranking=%sms kitchen-type=%sms (x%s) category=%sms (x%s)\n' \
    "$name" "$sales_ms" "$kitchen_ms" "$(ratio "$kitchen_ms" "$sales_ms")" \
    "$category_ms" "$(ratio "$category_ms" "$sales_ms")"
  for report in sales-ranking kitchen-type category; do
    echo "  $report, statements:"
    statement_costs "$bin/ZPX0417" report "$report" "${request[@]}"
  done
}

run_on_databases
