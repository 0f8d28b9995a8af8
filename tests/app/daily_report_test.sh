#!/usr/bin/env bash
# The morning-report script keeps to its time limit (ZPX_TIMEOUT) in every program it
# starts: with the head office locked by another session and no ZPX_STORES, the
# store list it asks for first must end at the limit with status 2 instead of
# waiting on the lock. With html among its formats it indexes the day's folder.
#
# Usage: tests/app/daily_report_test.sh BUILD-FOLDER
set -uo pipefail
build="$(cd "$1" && pwd)"
work="$(mktemp -d /tmp/zpx-daily.XXXXXX)"
lock_pid=""
cleanup() {
  exec 3>&- 2>/dev/null
  [ -n "$lock_pid" ] && wait "$lock_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=tests/app/program_folder.sh
. "$(dirname "$0")/program_folder.sh"
install_program_folder "$build" "$work"
hq="$work/hq.db"
sqlite3 "$hq" "create table Store (StoreID text)" || exit 1

# Another session holds the head office locked until its input closes. It waits for
# any reader to let go before it locks, and says when it holds the lock: a probe from
# here could itself keep it from locking.
mkfifo "$work/lock"
sqlite3 "$hq" <"$work/lock" >"$work/lock.out" 2>&1 &
lock_pid=$!
exec 3>"$work/lock"
printf '.bail on\n.timeout 60000\nBEGIN EXCLUSIVE;\n.system touch %s\n' "$work/locked" >&3
# Goes on once the lock is held, however long that takes.
deadline=$((SECONDS + 120))
until [ -e "$work/locked" ]; do
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "FAIL: the other session never locked the head office" >&2
    sed 's/^/    /' "$work/lock.out" >&2
    exit 1
  fi
  sleep 0.1
done

limit=4
cat >"$work/daily.conf" <<CONF
ZPX_CONNECT=Provider=SQLite;Data Source=$hq
ZPX_REPORT_DIR=$work/reports
ZPX_TIMEOUT=$limit
CONF
start=$(date +%s)
(cd "$work" && timeout 300 "$prefix/bin/zpx0417-daily-report" "$work/daily.conf" \
  >"$work/out" 2>"$work/err")
status=$?
took=$(($(date +%s) - start))

failures=0
if [ "$status" -ne 2 ]; then
  echo "FAIL: status $status, expected 2" >&2
  failures=$((failures + 1))
fi
# The limit and the program's 3 s grace, with room for a busy machine; waiting on the
# lock instead would take at least the minute of SQLite's busy time-out.
if [ "$took" -gt 40 ]; then
  echo "FAIL: took ${took}s with ZPX_TIMEOUT=$limit" >&2
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ] || sed 's/^/    /' "$work/err" | tail -n 5 >&2
echo "morning report under a lock: status $status after ${took}s"

# With html among the formats the day's folder gets the page and an index.html that
# links every file in it, the other formats' files included.
demo="$work/demo/HQ.db"
mkdir -p "$work/demo"
"$prefix/bin/zpxdemo" --connect "Provider=SQLite;Data Source=$demo" --stores 2 --days 2 \
  --items 8 --end "$(date -d '-1 days' +%Y/%m/%d)" >"$work/demo.log" 2>&1 ||
  { cat "$work/demo.log" >&2; exit 1; }
cat >"$work/html.conf" <<CONF
ZPX_CONNECT=Provider=SQLite;Data Source=$demo
ZPX_REPORT_DIR=$work/html-reports
ZPX_FORMATS=pdf csv html
CONF
(cd "$work" && timeout 300 "$prefix/bin/zpx0417-daily-report" "$work/html.conf" \
  >"$work/out" 2>"$work/err")
status=$?
day="$work/html-reports/$(date +%Y-%m-%d)"
if [ "$status" -ne 0 ]; then
  echo "FAIL: html formats: status $status" >&2
  sed 's/^/    /' "$work/err" | tail -n 5 >&2
  failures=$((failures + 1))
fi
for file in sales-ranking.pdf sales-ranking.csv sales-ranking.html; do
  if [ ! -s "$day/$file" ]; then
    echo "FAIL: $file was not written" >&2
    failures=$((failures + 1))
  elif ! grep -qF "<a href=\"./$file\">$file</a>" "$day/index.html" 2>/dev/null; then
    echo "FAIL: index.html does not link $file" >&2
    failures=$((failures + 1))
  fi
done
if grep -qF 'href="./index.html"' "$day/index.html" 2>/dev/null; then
  echo "FAIL: index.html links itself" >&2
  failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
