#!/usr/bin/env bash
# The store sales and orders summary over every store of a 200-store chain, for one
# month (and, when asked, one year), on SQLite files and on PostgreSQL databases: the
# stores read one at a time (--jobs 1) and side by side (the default, one a core, at
# most 8; or ZPX_BENCH_JOBS), medians of $RUNS in one run, the ratio between them,
# a check that both wrote the same lines, and for one at a time the kinds of
# statement with their counts and times (the rest is connecting and the program's
# own work). Uses the data of bench/ranking_family.sh (the same folder and sizes;
# made here the same way when missing).
#
#   bench/store_summary.sh [sqlite|postgres|both]   (after scripts/build; default both)
# Environment: ZPX_BUILD_DIR (default build/), ZPX_BENCH_DIR (data, kept between runs,
# default /tmp/zpx-bench-family), ZPX_BENCH_STORES/DAYS/ITEMS (200/365/140), RUNS (3),
# ZPX_BENCH_RANGES ("month", or "month year"), ZPX_BENCH_JOBS (side by side: --jobs).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-both}"
ranges="${ZPX_BENCH_RANGES:-month}"
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"

side_by_side=()
if [ -n "${ZPX_BENCH_JOBS:-}" ]; then side_by_side=(--jobs "$ZPX_BENCH_JOBS"); fi

run_kind() { # $1 name (SQLite, PostgreSQL), $2 connection string
  local name=$1 cnt=$2
  local ids store_count
  ids=$("$bin/ZPX0417" list stores --connect "$cnt" | cut -f2 | paste -sd, -)
  store_count=$(tr ',' '\n' <<<"$ids" | wc -l)
  local label from to
  for label in $ranges; do
    case $label in
      month) from=2025/12/01 ;;
      year) from=2025/01/01 ;;
      *) echo "unknown range: $label (month or year)" >&2; exit 1 ;;
    esac
    to=$end
    local request=(report store-summary --connect "$cnt" --from "$from" --to "$to"
                   --stores "$ids" --all-categories)
    local one side
    one=$(median_ms "$bin/ZPX0417" "${request[@]}" --jobs 1 --csv "$dir/summary-$name-$label-1.csv")
    side=$(median_ms "$bin/ZPX0417" "${request[@]}" "${side_by_side[@]}" \
      --csv "$dir/summary-$name-$label-n.csv")
    if ! cmp -s "$dir/summary-$name-$label-1.csv" "$dir/summary-$name-$label-n.csv"; then
      echo "$name $label: the lines differ between one at a time and side by side" >&2
      exit 1
    fi
    printf '%-10s %-5s %s stores: --jobs 1 %s ms, %s %s ms (x%s), same lines\n' \
      "$name" "$label" "$store_count" "$one" "${side_by_side[*]:-default}" "$side" \
      "$(ratio "$side" "$one")"
    local log wall sql
    log="$(mktemp)"
    wall=$(run_with_statement_times "$log" "$bin/ZPX0417" "${request[@]}" --jobs 1 \
      --csv "$dir/summary-$name-$label-1.csv")
    sql=$(statement_total_ms "$log")
    printf '    one at a time: %s ms, statements %s ms, the rest %s ms\n' "$wall" "$sql" \
      "$((wall - sql))"
    statement_summary "$log"
    rm -f "$log"
  done
}

run_on_databases
