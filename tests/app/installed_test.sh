#!/usr/bin/env bash
# Runs the installed program folder as users and schedulers have it: the program
# component installed under a throwaway prefix (bin/ with the message catalogue,
# DAT/IDPARAM.INI, LOG/), a small demo chain, and every report asked a good request,
# a refused date, a refused rank count, a period without sales, an unreachable
# database and an unknown option. Each run must end with its documented exit status
# and its last message, never by a signal. The desktop program started without a
# display must say so and end with status 1.
#
# Usage: tests/app/installed_test.sh BUILD-FOLDER
set -uo pipefail
build="$(cd "$1" && pwd)"
# Under AddressSanitizer the runs here are checked for their status and for memory
# errors, not for leaks: the unit tests check leaks, and on some runs of this program
# the leak checker's own thread crashes at exit ("Tracer caught signal 11 … LeakSanitizer
# has encountered a fatal error"), which would fail a run for the checker's fault.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0"
fi
work="$(mktemp -d /tmp/zpx-installed.XXXXXX)"
trap 'rm -rf "$work"' EXIT
failures=0
passes=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# shellcheck source=tests/app/program_folder.sh
. "$(dirname "$0")/program_folder.sh"
install_program_folder "$build" "$work"
[ -f "$prefix/bin/IDMSG.MDB" ] || fail "the message catalogue is not installed beside the program"
program="$prefix/bin/ZPX0417"
hq="$prefix/DAT/HQ.db"
# Three business days ending yesterday, so the morning report finds yesterday's sales.
first="$(date -d '-3 days' +%Y/%m/%d)"
last="$(date -d '-1 days' +%Y/%m/%d)"
"$prefix/bin/zpxdemo" --connect "Provider=SQLite;Data Source=$hq" --stores 3 --days 3 \
  --items 12 --end "$last" >"$work/demo.log" 2>&1 || { cat "$work/demo.log" >&2; exit 1; }
good="Provider=SQLite;Data Source=$hq"
unreachable="Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=hq;User ID=zpx;Password=x"

# expect DESCRIPTION STATUS LAST-LINE-PREFIX -- ARGS...: runs the installed program
# from a folder of its own and checks how it ended.
expect() {
  local what="$1" status="$2" last="$3"
  shift 4
  local got
  (cd "$work" && timeout 300 "$program" "$@" >"$work/out" 2>"$work/err")
  got=$?
  local line
  line="$(grep -v '^$' "$work/err" | tail -n 1)"
  if [ "$got" -ge 124 ] && [ "$got" -ne "$status" ]; then
    fail "$what: ended by a signal or time-out (status $got)"
    sed 's/^/    /' "$work/err" | tail -n 5 >&2
  elif [ "$got" -ne "$status" ]; then
    fail "$what: status $got, expected $status"
    sed 's/^/    /' "$work/err" | tail -n 5 >&2
  elif [ -n "$last" ] && [ "${line#"$last"}" = "$line" ]; then
    fail "$what: last message '$line', expected '$last…'"
  else
    passes=$((passes + 1))
  fi
}

stores="S001,S002,S003"
rank_refused="排行數不可小於或等於0"
# name | extra arguments | status of rank count 0 | status of a period without sales |
# its last message. The store summary and the item reports take no rank count; the
# reports that print an empty preview for a period without sales end with 0.
reports=(
  "sales-ranking|--all-categories|1|1|無銷售資籵"
  "kitchen-type|--all-categories|1|0|列印完成..."
  "store-summary|--all-categories|0|0|"
  "category-by-store|--all-categories|1|0|列印完成..."
  "category|--all-categories|1|0|列印完成..."
  "item-query|--search 麵|0|0|"
  "category-item-query|--all-categories|0|0|"
  "item-statistics|--all-categories|0|1|No data"
  "two-column|--all-categories|1|0|"
)
for entry in "${reports[@]}"; do
  IFS='|' read -r name extra_text rank_status empty_status empty_message <<<"$entry"
  read -r -a extra <<<"$extra_text"
  rank_message=""
  [ "$rank_status" -eq 1 ] && rank_message="$rank_refused"
  base=(report "$name" --connect "$good" --stores "$stores" "${extra[@]}")
  rm -f "$work/$name.pdf" "$work/$name.csv"
  expect "$name: good request" 0 "CSV: " -- "${base[@]}" --from "$first" --to "$last" \
    --pdf "$work/$name.pdf" --csv "$work/$name.csv"
  { [ -s "$work/$name.pdf" ] && [ -s "$work/$name.csv" ]; } || fail "$name: no PDF or CSV written"
  expect "$name: refused date" 1 "日期錯誤,請重新輸入" -- "${base[@]}" \
    --from 2026/13/45 --to "$last"
  expect "$name: refused rank count" "$rank_status" "$rank_message" -- \
    "${base[@]}" --from "$first" --to "$last" --rank 0
  expect "$name: no sales" "$empty_status" "$empty_message" -- "${base[@]}" \
    --from 2020/01/01 --to 2020/01/02
  expect "$name: unknown store" 64 "unknown store: S999" -- report "$name" --connect "$good" \
    --stores S001,S999 "${extra[@]}" --from "$first" --to "$last"
  expect "$name: unreachable database" 2 "" -- report "$name" --connect "$unreachable" \
    --stores "$stores" "${extra[@]}" --from "$first" --to "$last"
  expect "$name: unknown option" 64 "" -- "${base[@]}" --from "$first" --bogus
done

# check DESCRIPTION CONDITION-STATUS: counts a pass, or fails with the description.
check() {
  if [ "$2" -eq 0 ]; then passes=$((passes + 1)); else fail "$1"; fi
}
request=(report sales-ranking --connect "$good" --stores "$stores" --all-categories
  --from "$first" --to "$last")
err_log="$prefix/LOG/ZPX0417.ERR"

# A SIGTERM at any moment of a run (starting, connecting, running, writing, done)
# ends it with 143 and a record, or it had finished (0); no temporary file is left,
# and the four outputs are either all new or all as they were. A signal that comes
# before the program's main() has run ends it before it began: nothing written,
# nothing said.
sweep="$work/sweep"
mkdir -p "$sweep"
outputs=(r.pdf r.csv r.html r.xlsx)
# Run in a subshell, which the program replaces: the signal goes to the program itself
# (no `timeout` in between, which would end before its child); ctest's own time-out
# guards against a hang.
sweep_run() {
  cd "$work" && exec "$program" "${request[@]}" --pdf "$sweep/r.pdf" --csv "$sweep/r.csv" \
    --html "$sweep/r.html" --xls "$sweep/r.xlsx" >"$work/out" 2>"$work/err"
}
# The moments are spread over one whole run as long as it takes on this machine now.
started=$(date +%s%N)
(sweep_run)
took=$((($(date +%s%N) - started) / 1000000))
for ((step = 1; step <= 16; step++)); do
  delay=$(awk -v ms="$took" -v k="$step" 'BEGIN { printf "%.3f", ms * k / 15000 }')
  for f in "${outputs[@]}"; do printf 'earlier' >"$sweep/$f"; done
  printf 'earlier' >"$work/earlier"
  records=$(grep -c ZPX0417_Interrupted "$err_log" 2>/dev/null)
  sweep_run &
  pid=$!
  sleep "$delay"
  kill -TERM "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  renewed=0
  for f in "${outputs[@]}"; do cmp -s "$work/earlier" "$sweep/$f" || renewed=$((renewed + 1)); done
  left=$(find "$sweep" -name '.*' -type f | wc -l)
  recorded=$(($(grep -c ZPX0417_Interrupted "$err_log" 2>/dev/null) - records))
  what="SIGTERM after ${delay}s"
  if [ "$status" -ne 0 ] && [ "$status" -ne 143 ]; then
    fail "$what: status $status"
    sed 's/^/    /' "$work/err" | tail -n 3 >&2
  elif [ "$left" -ne 0 ]; then
    fail "$what: $left temporary file(s) left beside the outputs"
  elif [ "$status" -eq 143 ] && [ "$renewed" -eq 0 ] && [ "$recorded" -eq 0 ] &&
    [ ! -s "$work/err" ]; then
    passes=$((passes + 1)) # before it began
  elif [ "$status" -eq 143 ] && { [ "$renewed" -ne 0 ] || [ "$recorded" -ne 1 ]; }; then
    fail "$what: stopped, yet $renewed of 4 outputs new and $recorded records"
  elif [ "$status" -eq 0 ] && [ "$renewed" -ne 4 ]; then
    fail "$what: finished, yet only $renewed of 4 outputs new"
  else
    passes=$((passes + 1))
  fi
done

# An output that exists and is no regular file (a FIFO, a device node, a link to
# one) is refused before any query and stays what it was.
mkfifo "$work/fifo"
expect "a FIFO as output" 64 "--csv $work/fifo: is not a regular file" -- "${request[@]}" \
  --csv "$work/fifo"
[ -p "$work/fifo" ]
check "the FIFO stays a FIFO" $?
if mknod "$work/nulldev" c 1 3 2>/dev/null; then
  ln -s nulldev "$work/to-nulldev"
  for target in nulldev to-nulldev; do
    expect "a device node as output ($target)" 64 "--pdf $work/$target: is not a regular file" \
      -- "${request[@]}" --pdf "$target"
  done
  [ -c "$work/nulldev" ]
  check "the device node stays a device node" $?
fi

# A password whose unquoted tail looks like a pair shows no byte of itself, on
# standard error or in the error log.
expect "a password tail" 2 "" -- report sales-ranking --stores "$stores" --all-categories \
  --from "$first" --to "$last" \
  --connect "Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=hq;User ID=pw2;Password=Sun;day=1"
! grep -q -e 'day=1' -e 'Sun' "$work/err" "$err_log"
check "a password tail shows nowhere" $?

# Limits that are no sensible number of seconds are refused before any query.
for limit in inf 1e308 1e10 nan; do
  expect "--timeout $limit" 64 "--timeout must be a number of seconds" -- "${request[@]}" \
    --timeout "$limit"
done

# --encoding UTF-8 is the report files' encoding: the error log stays CP950 whole.
expect "an unreachable database with --encoding UTF-8" 2 "" -- report sales-ranking \
  --connect "$unreachable" --stores "$stores" --all-categories --from "$first" --to "$last" \
  --encoding UTF-8
iconv -f CP950 -t UTF-8 "$err_log" >/dev/null 2>&1
check "ZPX0417.ERR is CP950 throughout after a UTF-8 run" $?

# A cron run (no XDG_RUNTIME_DIR) where another user made runtime-<uid> in the shared
# temporary folder first: no warning on standard error, and nothing left behind.
if [ "$(id -u)" -eq 0 ]; then
  shared="$work/shared-tmp"
  mkdir -m 1777 "$shared"
  mkdir -m 700 "$shared/runtime-0"
  chown nobody "$shared/runtime-0"
  (cd "$work" && env -u XDG_RUNTIME_DIR TMPDIR="$shared" timeout 120 "$program" \
    "${request[@]}" --csv "$work/cron.csv" >"$work/out" 2>"$work/err")
  status=$?
  [ "$status" -eq 0 ] && ! grep -q QStandardPaths "$work/err" &&
    [ -z "$(find "$shared" -mindepth 1 -maxdepth 1 ! -name runtime-0)" ]
  clean=$?
  check "a runtime folder squatted by another user (status $status): $(ls -A "$shared")" "$clean"
fi

# The morning report writes every format asked for, the two workbook kinds among them.
reports_dir="$work/morning"
cat >"$work/daily.conf" <<CONF
ZPX_CONNECT=$good
ZPX_FORMATS=pdf csv xls xlsx
ZPX_REPORT_DIR=$reports_dir
CONF
if (cd "$work" && timeout 300 "$prefix/bin/zpx0417-daily-report" "$work/daily.conf" \
  >"$work/out" 2>"$work/err"); then
  today="$reports_dir/$(date +%Y-%m-%d)"
  for ext in pdf csv xls xlsx; do
    [ -s "$today/sales-ranking.$ext" ] || fail "morning report: no sales-ranking.$ext"
  done
  passes=$((passes + 1))
else
  fail "morning report: status $?"
  sed 's/^/    /' "$work/err" | tail -n 5 >&2
fi

# The desktop program without a display says what is wrong instead of aborting.
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 300 "$program" \
  >"$work/out" 2>"$work/err")
status=$?
if [ "$status" -ne 1 ] || ! grep -q "ZPX0417 report" "$work/err"; then
  fail "desktop start without a display: status $status"
  sed 's/^/    /' "$work/err" >&2
else
  passes=$((passes + 1))
fi

echo "installed program: $passes passed, $failures failed"
[ "$failures" -eq 0 ]
