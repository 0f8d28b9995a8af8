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
bin="${ZPX_BUILD_DIR:-$root/build}/bin"
dir="${ZPX_BENCH_DIR:-/tmp/zpx-bench-items}"
what="${1:-both}"
stores="${ZPX_BENCH_STORES:-200}"
days="${ZPX_BENCH_DAYS:-365}"
items="${ZPX_BENCH_ITEMS:-140}"
search="${ZPX_BENCH_SEARCH:-茶}"
export RUNS="${RUNS:-3}"
end=2025/12/31
mkdir -p "$dir"
chmod 755 "$dir" # the PostgreSQL server runs as its own user
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"

begin_text=$(date -d "${end//\//-} - $((days - 1)) days" +%Y/%m/%d)

# The statements of one report run, summed by their start: count and total time.
statement_costs() { # report arguments…
  local log
  log="$(mktemp)"
  if ! ZPX_SQL_TIMES=1 "$@" >/dev/null 2>"$log"; then
    echo "benchmark command failed: $*" >&2; tail -5 "$log" >&2; exit 1
  fi
  grep '^SQL ' "$log" | sed -E 's/^SQL ([0-9.]+) ms: (.{0,40}).*/\1\t\2/' |
    awk -F'\t' '{ n[$2]++; t[$2] += $1 }
                END { for (k in n) printf "    %8.0f ms  %5d x  %s\n", t[k], n[k], k }' |
    sort -rn
  rm -f "$log"
}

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
    statement_costs "$bin/ZPX0417" report "$report" "${request[@]}" --search "$search"
  done
}

if [ "$what" = sqlite ] || [ "$what" = both ]; then
  sqlite_db="$dir/sqlite/HQ.db"
  if [ ! -f "$dir/sqlite/.done-$stores-$days-$items" ]; then
    rm -rf "$dir/sqlite"; mkdir -p "$dir/sqlite"
    echo "creating SQLite data ($stores stores x $days days x $items items)..." >&2
    "$bin/zpxdemo" --connect "Provider=SQLite;Data Source=$sqlite_db" \
      --stores "$stores" --days "$days" --items "$items" --end "$end" >&2
    sqlite3 "$sqlite_db" "ANALYZE"
    touch "$dir/sqlite/.done-$stores-$days-$items"
  fi
  run_kind SQLite "Provider=SQLite;Data Source=$sqlite_db"
fi

if [ "$what" = postgres ] || [ "$what" = both ]; then
  cluster="$dir/pg"
  "$root/scripts/pg-cluster" stop "$cluster" 2>/dev/null || true
  trap '"$root/scripts/pg-cluster" stop "$cluster"' EXIT
  admin=$("$root/scripts/pg-cluster" start "$cluster")
  port=$(cat "$cluster/port")
  psql -X -q -h 127.0.0.1 -p "$port" -U postgres -d postgres -c "create database zpxbench" >/dev/null
  pg_cnt="${admin/Database=postgres/Database=zpxbench}"
  echo "creating PostgreSQL data..." >&2
  "$bin/zpxdemo" --connect "$pg_cnt" --stores "$stores" --days "$days" --items "$items" \
    --end "$end" >&2
  psql -X -q -h 127.0.0.1 -p "$port" -U postgres -d zpxbench -c "vacuum analyze" >/dev/null
  run_kind PostgreSQL "$pg_cnt"
fi
