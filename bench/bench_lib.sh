# shellcheck shell=bash
# Shared pieces of the benchmark scripts (sourced, not run).

# The chain every benchmark times, from the environment: ZPX_BUILD_DIR (default
# build/), ZPX_BENCH_DIR (the data, kept between runs), ZPX_BENCH_STORES/DAYS/ITEMS
# (200/365/140), RUNS (3), ending 2025/12/31; ZPX_BENCH_LEGACY_KEYS=1 makes the chain
# with zpxdemo --legacy-keys (keys in several spellings on SQLite, char(n) keys on
# PostgreSQL), in a data folder of its own. A script sets `root` before sourcing this
# file, and `default_dir` / `default_stores` where its data differs from the family's.
# shellcheck disable=SC2154
bin="${ZPX_BUILD_DIR:-$root/build}/bin"
dir="${ZPX_BENCH_DIR:-${default_dir:-/tmp/zpx-bench-family}}"
legacy_keys=()
if [ "${ZPX_BENCH_LEGACY_KEYS:-}" = 1 ]; then
  legacy_keys=(--legacy-keys)
  dir="$dir-legacy"
fi
stores="${ZPX_BENCH_STORES:-${default_stores:-200}}"
days="${ZPX_BENCH_DAYS:-365}"
items="${ZPX_BENCH_ITEMS:-140}"
export RUNS="${RUNS:-3}"
end=2025/12/31
mkdir -p "$dir"
chmod 755 "$dir" # the PostgreSQL server runs as its own user

now_ms() { date +%s%3N; }

# Runs a command with its output dropped and its standard error in `log`; when it
# fails, shows the end of that log and ends the benchmark, so a failing run is never
# timed or read as if it had worked.
run_or_fail() { # log, command…
  local log=$1
  shift
  if ! "$@" >/dev/null 2>"$log"; then
    echo "benchmark command failed: $*" >&2
    tail -5 "$log" >&2
    rm -f "$log"
    exit 1
  fi
}

# Best of $RUNS wall times in milliseconds of a command, after one warm-up run.
best_ms() {
  local log
  log="$(mktemp)"
  run_or_fail "$log" "$@"
  local best=
  for _ in $(seq "${RUNS:-3}"); do
    local t0 t1
    t0=$(now_ms)
    run_or_fail "$log" "$@"
    t1=$(now_ms)
    local t=$((t1 - t0))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  rm -f "$log"
  echo "$best"
}

# Runs a report command once with ZPX_SQL_TIMES=1, its statement times going to
# `log` (kept for statement_total_ms and statement_summary), and prints the run's wall
# time in milliseconds. Fails as run_or_fail does, and when the command printed no
# statement times, which would make every statement figure read as zero.
run_with_statement_times() { # log, report command…
  local log=$1 t0 t1
  shift
  t0=$(now_ms)
  run_or_fail "$log" env ZPX_SQL_TIMES=1 "$@"
  t1=$(now_ms)
  if ! grep -q '^SQL ' "$log"; then
    echo "no statement times from: $* (a ZPX0417 built before ZPX_SQL_TIMES?)" >&2
    rm -f "$log"
    exit 1
  fi
  echo $((t1 - t0))
}

# Sum of the statement times in a ZPX_SQL_TIMES log, in whole milliseconds.
statement_total_ms() { # log
  grep '^SQL ' "$1" | awk '{ s += $2 } END { printf "%.0f", s }'
}

# Statement kinds of a ZPX_SQL_TIMES log: count, total and largest time, by the start
# of the statement, most expensive first. Store connections ("[connect] <store id>")
# count as one kind, not one kind a store.
statement_summary() { # log
  grep '^SQL ' "$1" | sed -E 's/^SQL ([0-9.]+) ms: (.{0,40}).*/\1\t\2/; s/\t\[connect\] .*/\t[connect]/' |
    awk -F'\t' '{ n[$2]++; t[$2] += $1; if ($1 > m[$2]) m[$2] = $1 }
                END { for (k in n) printf "    %8.0f ms  %5d x  max %7.1f ms  %s\n", t[k], n[k], m[k], k }' |
    sort -rn
}

# Statement kinds of one report run (see statement_summary).
statement_costs() { # report command…
  local log
  log="$(mktemp)"
  run_with_statement_times "$log" "$@" >/dev/null
  statement_summary "$log"
  rm -f "$log"
}

# One statement through the database's own client (sqlite3 or psql, rows printed
# unaligned, one a line) on the data set run_on_databases prepared: for a figure to
# hold the batch command against, and for the preparation itself.
client_sql() { # database name (SQLite or PostgreSQL), statement
  case $1 in
    SQLite) sqlite3 "$sqlite_db" "$2" ;;
    PostgreSQL) psql -X -q -t -A -h 127.0.0.1 -p "$pg_port" -U postgres -d zpxbench -c "$2" ;;
    *) echo "client_sql: no database $1" >&2; exit 1 ;;
  esac
}

# Calls `run_kind NAME CONNECTION` on the databases $what names (sqlite, postgres or
# both), each holding $stores stores x $days days x $items items up to $end, with the
# database's statistics gathered as a live server would have them. The SQLite data
# set is kept in $dir between runs; the PostgreSQL one is made afresh in a throwaway
# cluster there. The settings are the calling script's variables. Sets sqlite_db (the
# SQLite head-office file) and pg_port (the cluster's port) for run_kind and
# client_sql.
# shellcheck disable=SC2154
run_on_databases() {
  if [ "$what" = sqlite ] || [ "$what" = both ]; then
    sqlite_db="$dir/sqlite/HQ.db"
    if [ ! -f "$dir/sqlite/.done-$stores-$days-$items" ]; then
      rm -rf "$dir/sqlite"; mkdir -p "$dir/sqlite"
      echo "creating SQLite data ($stores stores x $days days x $items items)..." >&2
      "$bin/zpxdemo" --connect "Provider=SQLite;Data Source=$sqlite_db" \
        --stores "$stores" --days "$days" --items "$items" --end "$end" "${legacy_keys[@]}" >&2
      touch "$dir/sqlite/.done-$stores-$days-$items"
    fi
    # A benchmark that compares with the data as zpxdemo leaves it defines
    # run_kind_without_statistics; it runs before the statistics step.
    if declare -F run_kind_without_statistics >/dev/null; then
      run_kind_without_statistics SQLite "Provider=SQLite;Data Source=$sqlite_db"
    fi
    # Its own mark, so that a kept data set made without statistics (as an older
    # bench/sales_ranking.sh made them) gets them before it is timed.
    if [ ! -f "$dir/sqlite/.analyzed" ]; then
      client_sql SQLite "ANALYZE"
      touch "$dir/sqlite/.analyzed"
    fi
    run_kind SQLite "Provider=SQLite;Data Source=$sqlite_db"
  fi

  if [ "$what" = postgres ] || [ "$what" = both ]; then
    cluster="$dir/pg"
    "$root/scripts/pg-cluster" stop "$cluster" 2>/dev/null || true
    trap '"$root/scripts/pg-cluster" stop "$cluster"' EXIT
    local admin pg_cnt
    admin=$("$root/scripts/pg-cluster" start "$cluster")
    pg_port=$(cat "$cluster/port")
    psql -X -q -h 127.0.0.1 -p "$pg_port" -U postgres -d postgres -c "create database zpxbench" >/dev/null
    pg_cnt="${admin/Database=postgres/Database=zpxbench}"
    echo "creating PostgreSQL data..." >&2
    "$bin/zpxdemo" --connect "$pg_cnt" --stores "$stores" --days "$days" --items "$items" \
      --end "$end" "${legacy_keys[@]}" >&2
    if declare -F run_kind_without_statistics >/dev/null; then
      run_kind_without_statistics PostgreSQL "$pg_cnt"
    fi
    # What autovacuum does on a live server: statistics, and the visibility map that
    # lets the covering indexes answer without reading the table.
    client_sql PostgreSQL "vacuum analyze" >/dev/null
    run_kind PostgreSQL "$pg_cnt"
  fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

# Median of $RUNS wall times in milliseconds of a command, after one warm-up run.
median_ms() {
  local log times=()
  log="$(mktemp)"
  run_or_fail "$log" "$@"
  for _ in $(seq "${RUNS:-3}"); do
    local t0 t1
    t0=$(now_ms)
    run_or_fail "$log" "$@"
    t1=$(now_ms)
    times+=($((t1 - t0)))
  done
  rm -f "$log"
  printf '%s\n' "${times[@]}" | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
