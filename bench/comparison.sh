#!/usr/bin/env bash
# What the period comparison and the charts add to the rankings on a 200-store chain:
# the sales, kitchen-type, category and category-by-store rankings over the last half
# of the year, every store and category, rank 50, each timed as it is, with
# --compare previous (the 184 days before, which the data holds) and with --chart,
# medians of $RUNS, on SQLite and PostgreSQL with planner statistics. Uses the data of
# bench/ranking_family.sh (the same folder and sizes; made here the same way when
# missing).
#
#   bench/comparison.sh [sqlite|postgres|both]   (after scripts/build; default both)
# Environment: ZPX_BUILD_DIR (default build/), ZPX_BENCH_DIR (default
# /tmp/zpx-bench-family), ZPX_BENCH_STORES/DAYS/ITEMS (200/365/140), RUNS (3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-both}"
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"

run_kind() { # $1 name, $2 connection string
  local name=$1 cnt=$2
  local ids
  ids=$("$bin/ZPX0417" list stores --connect "$cnt" | cut -f2 | paste -sd, -)
  local request=(--connect "$cnt" --from 2025/07/01 --to "$end" --stores "$ids"
                 --all-categories --rank 50 --cust-app "")
  for report in sales-ranking kitchen-type category category-by-store; do
    local plain compared charted
    plain=$(median_ms "$bin/ZPX0417" report "$report" "${request[@]}" --pdf "$dir/c-$report.pdf")
    compared=$(median_ms "$bin/ZPX0417" report "$report" "${request[@]}" --compare previous \
      --pdf "$dir/c-$report-compared.pdf")
    charted=$(median_ms "$bin/ZPX0417" report "$report" "${request[@]}" --compare previous \
      --chart --pdf "$dir/c-$report-charted.pdf")
    printf '%-11s %-18s plain=%sms  compared=%sms (x%s)  compared+chart=%sms (x%s)\n' \
      "$name" "$report" "$plain" "$compared" "$(ratio "$compared" "$plain")" \
      "$charted" "$(ratio "$charted" "$plain")"
  done
}

run_on_databases
