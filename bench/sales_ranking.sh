#!/usr/bin/env bash
# Sales ranking on a year of a 200-store chain (about 10 million ordersum rows), on
# SQLite and on PostgreSQL: the batch command's wall time end to end against the
# ranking statement alone through the database's own client.
#
#   bench/sales_ranking.sh [sqlite|postgres|both]   (after scripts/build)
# Environment: ZPX_BUILD_DIR (default build/), ZPX_BENCH_DIR (data, kept between runs,
# default /tmp/zpx-bench-ranking), ZPX_BENCH_STORES/DAYS/ITEMS (200/365/140), RUNS (3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-both}"
default_dir=/tmp/zpx-bench-ranking
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"

begin_text=$(date -d "${end//\//-} - $((days - 1)) days" +%Y/%m/%d)

ranking_sql() { # $1 begin literal, $2 end literal, $3 store list
  echo "Select ItemName , Sum(Qty) as TQty  , sum(Amt) as TAmt  from orderSum  Where OPDate >= $1   And OPDate <= $2   And StoreID in ($3) Group by ItemName  Order by sum(Qty) desc "
}

run_kind() { # $1 name, $2 connection string
  local name=$1 cnt=$2
  # The business date literals as each database's own client is given them.
  local begin_lit end_lit
  case $name in
    SQLite) begin_lit="'${begin_text//\//-}'" end_lit="'${end//\//-}'" ;;
    PostgreSQL) begin_lit="'$begin_text 00:00:00'" end_lit="'$end 00:00:00'" ;;
  esac
  local ids list
  ids=$("$bin/ZPX0417" list stores --connect "$cnt" | cut -f2 | paste -sd, -)
  list="'${ids//,/\',\'}'"
  local rows
  rows=$(client_sql "$name" "select count(*) from ordersum" | tr -d ' ')
  local report=("$bin/ZPX0417" report sales-ranking --connect "$cnt" --from "$begin_text" --to "$end"
                --stores "$ids" --all-categories --rank 50 --pdf "$dir/$name.pdf" --csv "$dir/$name.csv")
  local statement_ms plain_ms waste_ms
  statement_ms=$(best_ms client_sql "$name" "$(ranking_sql "$begin_lit" "$end_lit" "$list")")
  plain_ms=$(best_ms "${report[@]}")
  waste_ms=$(best_ms "${report[@]}" --waste)
  printf '%-10s rows=%s statement=%sms batch=%sms (x%s) batch+waste=%sms (x%s)\n' \
    "$name" "$rows" "$statement_ms" "$plain_ms" "$(ratio "$plain_ms" "$statement_ms")" \
    "$waste_ms" "$(ratio "$waste_ms" "$statement_ms")"
}

run_on_databases
