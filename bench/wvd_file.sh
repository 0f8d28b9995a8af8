#!/usr/bin/env bash
# The kitchen-type file of the "WVD" site (report kitchen-type --cust-app WVD --out)
# over every store and category of a generated chain (zpxdemo), on SQLite and/or
# PostgreSQL: the run's wall time against the same run's statement time, and the
# statement kinds (store reads, work-table inserts, commit, head-office queries).
# Target: wall time within 2 x the run's statements.
#
#   bench/wvd_file.sh [sqlite|postgres|both]   (after scripts/build; default sqlite)
# Environment: ZPX_BUILD_DIR (default build/), ZPX_BENCH_DIR (data, kept between runs,
# default /tmp/zpx-bench-wvd), ZPX_BENCH_STORES/DAYS/ITEMS (50/365/140), ZPX_PROGRAM
# (the ZPX0417 to time, default the build's), ZPX_BASELINE (another ZPX0417, such as
# an older build, timed first on the same data; the two files must be identical).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what="${1:-sqlite}"
default_dir=/tmp/zpx-bench-wvd
default_stores=50
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"
program="${ZPX_PROGRAM:-$bin/ZPX0417}"

begin_text=$(date -d "${end//\//-} - $((days - 1)) days" +%Y/%m/%d)

# One timed run of `program` writing `out`: the figures and the statement kinds.
time_file() { # $1 label, $2 program, $3 connection string, $4 store ids, $5 out
  local label=$1 program=$2 cnt=$3 ids=$4 out=$5
  local log t0 t1 wall sql
  log="$(mktemp)"
  t0=$(now_ms)
  run_or_fail "$log" env ZPX_SQL_TIMES=1 "$program" report kitchen-type --connect "$cnt" \
    --from "$begin_text" --to "$end" --stores "$ids" --all-categories --rank 50 \
    --cust-app WVD --out "$out"
  t1=$(now_ms)
  wall=$((t1 - t0))
  sql=$(grep '^SQL ' "$log" | awk '{ s += $2 } END { printf "%.0f", s }')
  printf '%-22s %s stores x %s days x %s items: %s ms, statements %s ms (x%s; target <= 2.00), %s lines\n' \
    "$label" "$stores" "$days" "$items" "$wall" "$sql" "$(ratio "$wall" "$sql")" \
    "$(wc -l <"$out")"
  grep '^SQL ' "$log" | sed -E 's/^SQL ([0-9.]+) ms: (.*)$/\1\t\2/' |
    awk -F'\t' '{ k = $2
                  if (k ~ /^\[store\]/) k = "store reads"
                  else if (k ~ /^\[connect\]/) k = "store connections"
                  else if (k ~ /^\[commit\]/) k = "commit"
                  else if (k ~ /^insert into/) k = "work-table inserts"
                  else if (k ~ /CREATE|create|drop table/) k = "work table create/drop"
                  else k = "head-office queries"
                  n[k]++; t[k] += $1 }
                END { for (k in n) printf "    %8.0f ms %8d x  %s\n", t[k], n[k], k }' | sort -rn
  rm -f "$log"
}

run_kind() { # $1 name, $2 connection string
  local name=$1 cnt=$2 ids
  ids=$("$bin/ZPX0417" list stores --connect "$cnt" | cut -f2 | paste -sd, -)
  if [ -n "${ZPX_BASELINE:-}" ]; then
    time_file "$name (baseline)" "$ZPX_BASELINE" "$cnt" "$ids" "$dir/$name-wvd-baseline.csv"
  fi
  time_file "$name" "$program" "$cnt" "$ids" "$dir/$name-wvd.csv"
  if [ -n "${ZPX_BASELINE:-}" ] && ! cmp -s "$dir/$name-wvd-baseline.csv" "$dir/$name-wvd.csv"; then
    echo "$name: the baseline's file differs from this build's" >&2
    exit 1
  fi
}

run_on_databases
