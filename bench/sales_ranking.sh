#!/usr/bin/env bash
# Sales ranking on a year of a 200-store chain (about 10 million ordersum rows), on
# SQLite and on PostgreSQL: the batch command's wall time end to end against the
# ranking statement alone through the database's own client.
#
#   bench/sales_ranking.sh            (after scripts/build)
# Environment: ZPX_BUILD_DIR (default build/), ZPX_BENCH_DIR (data, kept between runs,
# default /tmp/zpx-bench-ranking), ZPX_BENCH_STORES/DAYS/ITEMS (200/365/140), RUNS (3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="${ZPX_BUILD_DIR:-$root/build}/bin"
dir="${ZPX_BENCH_DIR:-/tmp/zpx-bench-ranking}"
stores="${ZPX_BENCH_STORES:-200}"
days="${ZPX_BENCH_DAYS:-365}"
items="${ZPX_BENCH_ITEMS:-140}"
runs="${RUNS:-3}"
end=2025/12/31
mkdir -p "$dir"

# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"
export RUNS="$runs"

begin_text=$(date -d "${end//\//-} - $((days - 1)) days" +%Y/%m/%d)
begin_iso=${begin_text//\//-}
end_iso=${end//\//-}

ranking_sql() { # $1 begin literal, $2 end literal, $3 store list
  echo "Select ItemName , Sum(Qty) as TQty  , sum(Amt) as TAmt  from orderSum  Where OPDate >= $1   And OPDate <= $2   And StoreID in ($3) Group by ItemName  Order by sum(Qty) desc "
}

run_kind() { # $1 name, $2 connection string, $3 client command prefix (array name), $4 begin lit, $5 end lit
  local name=$1 cnt=$2 begin_lit=$4 end_lit=$5
  local -n client=$3
  local ids list
  ids=$("$bin/ZPX0417" list stores --connect "$cnt" | cut -f2 | paste -sd, -)
  list="'${ids//,/\',\'}'"
  local rows
  rows=$("${client[@]}" "select count(*) from ordersum" | tr -d ' ')
  local report=("$bin/ZPX0417" report sales-ranking --connect "$cnt" --from "$begin_text" --to "$end"
                --stores "$ids" --all-categories --rank 50 --pdf "$dir/$name.pdf" --csv "$dir/$name.csv")
  local statement_ms plain_ms waste_ms
  statement_ms=$(best_ms "${client[@]}" "$(ranking_sql "$begin_lit" "$end_lit" "$list")")
  plain_ms=$(best_ms "${report[@]}")
  waste_ms=$(best_ms "${report[@]}" --waste)
  printf '%-10s rows=%s statement=%sms batch=%sms (x%s) batch+waste=%sms (x%s)\n' \
    "$name" "$rows" "$statement_ms" "$plain_ms" "$(ratio "$plain_ms" "$statement_ms")" \
    "$waste_ms" "$(ratio "$waste_ms" "$statement_ms")"
}

# --- SQLite -------------------------------------------------------------------------
sqlite_db="$dir/sqlite/HQ.db"
if [ ! -f "$dir/sqlite/.done-$stores-$days-$items" ]; then
  rm -rf "$dir/sqlite"; mkdir -p "$dir/sqlite"
  echo "creating SQLite data ($stores stores x $days days x $items items)..." >&2
  "$bin/zpxdemo" --connect "Provider=SQLite;Data Source=$sqlite_db" \
    --stores "$stores" --days "$days" --items "$items" --end "$end" >&2
  touch "$dir/sqlite/.done-$stores-$days-$items"
fi
sqlite_client=(sqlite3 "$sqlite_db")
run_kind SQLite "Provider=SQLite;Data Source=$sqlite_db" sqlite_client "'$begin_iso'" "'$end_iso'"

# --- PostgreSQL ---------------------------------------------------------------------
cluster="$dir/pg"
"$root/scripts/pg-cluster" stop "$cluster" 2>/dev/null || true
trap '"$root/scripts/pg-cluster" stop "$cluster"' EXIT
admin=$("$root/scripts/pg-cluster" start "$cluster")
port=$(cat "$cluster/port")
psql_client=(psql -X -q -t -A -h 127.0.0.1 -p "$port" -U postgres -d zpxbench -c)
psql -X -q -h 127.0.0.1 -p "$port" -U postgres -d postgres -c "create database zpxbench" >/dev/null
pg_cnt="${admin/Database=postgres/Database=zpxbench}"
echo "creating PostgreSQL data..." >&2
"$bin/zpxdemo" --connect "$pg_cnt" --stores "$stores" --days "$days" --items "$items" --end "$end" >&2
run_kind PostgreSQL "$pg_cnt" psql_client "'$begin_text 00:00:00'" "'$end 00:00:00'"
