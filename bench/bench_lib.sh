# Shared pieces of the benchmark scripts (sourced, not run).

now_ms() { date +%s%3N; }

# Best of $RUNS wall times in milliseconds of a command, after one warm-up run. A
# command that fails fails the benchmark: its standard error is shown and the script
# ends, so a failing run is never timed as if it had worked.
best_ms() {
  local log
  log="$(mktemp)"
  if ! "$@" >/dev/null 2>"$log"; then
    echo "benchmark command failed: $*" >&2
    tail -5 "$log" >&2
    rm -f "$log"
    exit 1
  fi
  local best=
  for _ in $(seq "${RUNS:-3}"); do
    local t0 t1
    t0=$(now_ms)
    if ! "$@" >/dev/null 2>"$log"; then
      echo "benchmark command failed: $*" >&2
      tail -5 "$log" >&2
      rm -f "$log"
      exit 1
    fi
    t1=$(now_ms)
    local t=$((t1 - t0))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  rm -f "$log"
  echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
