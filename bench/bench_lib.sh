# shellcheck shell=bash
# Shared pieces of the benchmark scripts (sourced, not run).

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

# Statement kinds of one report run: count, total and largest time, by the start of
# the statement, most expensive first.
statement_costs() { # report command…
  local log
  log="$(mktemp)"
  run_or_fail "$log" env ZPX_SQL_TIMES=1 "$@"
  if ! grep -q '^SQL ' "$log"; then
    echo "no statement times from: $* (a ZPX0417 built before ZPX_SQL_TIMES?)" >&2; exit 1
  fi
  grep '^SQL ' "$log" | sed -E 's/^SQL ([0-9.]+) ms: (.{0,40}).*/\1\t\2/' |
    awk -F'\t' '{ n[$2]++; t[$2] += $1; if ($1 > m[$2]) m[$2] = $1 }
                END { for (k in n) printf "    %8.0f ms  %5d x  max %7.1f ms  %s\n", t[k], n[k], m[k], k }' |
    sort -rn
  rm -f "$log"
}

# Calls `run_kind NAME CONNECTION` on the databases $what names (sqlite, postgres or
# both), each holding $stores stores x $days days x $items items up to $end. The
# SQLite data set is kept in $dir between runs; the PostgreSQL one is made afresh in
# a throwaway cluster there. The settings are the calling script's variables.
# shellcheck disable=SC2154
run_on_databases() {
  if [ "$what" = sqlite ] || [ "$what" = both ]; then
    local sqlite_db="$dir/sqlite/HQ.db"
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
    local admin port pg_cnt
    admin=$("$root/scripts/pg-cluster" start "$cluster")
    port=$(cat "$cluster/port")
    psql -X -q -h 127.0.0.1 -p "$port" -U postgres -d postgres -c "create database zpxbench" >/dev/null
    pg_cnt="${admin/Database=postgres/Database=zpxbench}"
    echo "creating PostgreSQL data..." >&2
    "$bin/zpxdemo" --connect "$pg_cnt" --stores "$stores" --days "$days" --items "$items" \
      --end "$end" >&2
    # What autovacuum does on a live server: statistics, and the visibility map that
    # lets the covering indexes answer without reading the table.
    psql -X -q -h 127.0.0.1 -p "$port" -U postgres -d zpxbench -c "vacuum analyze" >/dev/null
    run_kind PostgreSQL "$pg_cnt"
  fi
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
