#!/usr/bin/env bash
# Load benchmark of zpxdemo: the benchmark-size chain (default 200 stores x 365 days
# x 140 items, about ten million ordersum rows) on SQLite files and on a throwaway
# PostgreSQL cluster. Prints zpxdemo's per-table figures, wall times and sizes.
#   bench/demo_load.sh [sqlite|postgres|both]
# Environment: ZPX_BUILD_DIR (default build/), ZPX_BENCH_DIR (work folder, default a
# new temporary folder, removed afterwards), STORES, DAYS, ITEMS, SEED.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZPX_BUILD_DIR:-$root/build}"
demo="$build/bin/zpxdemo"
what="${1:-both}"
stores="${STORES:-200}" days="${DAYS:-365}" items="${ITEMS:-140}" seed="${SEED:-1}"
[ -x "$demo" ] || { echo "zpxdemo not built: run scripts/build" >&2; exit 1; }

work="${ZPX_BENCH_DIR:-}"
own_work=0
if [ -z "$work" ]; then work="$(mktemp -d)"; own_work=1; fi
chmod 755 "$work" # the PostgreSQL server runs as its own user
cluster="$work/pg"
cleanup() {
  if [ -d "$cluster" ]; then "$root/scripts/pg-cluster" stop "$cluster" || true; fi
  if [ "$own_work" = 1 ]; then rm -rf "$work"; fi
}
trap cleanup EXIT

knobs=(--stores "$stores" --days "$days" --items "$items" --seed "$seed" --end 2024/12/31)
echo "zpxdemo load: $stores stores x $days days x $items items, seed $seed"

run_timed() { # label, zpxdemo arguments…
  local label="$1"; shift
  local start end
  start=$(date +%s.%N)
  "$demo" "$@" "${knobs[@]}" 2>/dev/null
  end=$(date +%s.%N)
  echo "$label wall time: $(echo "$end - $start" | bc) s"
}

if [ "$what" = sqlite ] || [ "$what" = both ]; then
  mkdir -p "$work/sqlite"
  echo "== SQLite"
  run_timed SQLite --connect "Provider=SQLite;Data Source=$work/sqlite/HQ.db"
  echo "head office file: $(du -h "$work/sqlite/HQ.db" | cut -f1);" \
       "all files: $(du -sh "$work/sqlite" | cut -f1)"
fi

if [ "$what" = postgres ] || [ "$what" = both ]; then
  echo "== PostgreSQL"
  admin="$("$root/scripts/pg-cluster" start "$cluster")"
  port="$(cat "$cluster/port")"
  psql -q -h 127.0.0.1 -p "$port" -U postgres -d postgres -c "CREATE DATABASE zpxbench"
  run_timed PostgreSQL --connect "${admin/Database=postgres/Database=zpxbench}"
  psql -At -h 127.0.0.1 -p "$port" -U postgres -d postgres -c \
    "select 'head office database: ' || pg_size_pretty(pg_database_size('zpxbench')) ||
            '; all databases: ' || pg_size_pretty(sum(pg_database_size(datname)))
       from pg_database where datname like 'zpxbench%'"
fi
