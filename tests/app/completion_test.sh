#!/usr/bin/env bash
# The bash completion offers what the program's --help lists: report names after
# "report", options after a report name, the values of --by and --encoding, and
# files after an output option.
# Usage: completion_test.sh COMPLETION-FILE PROGRAM-FOLDER
set -uo pipefail
completion="$1"
export PATH="$(readlink -f "$2"):$PATH"
# shellcheck source=/dev/null
source "$completion"

failures=0
# complete FUNCTION WORD... : the replies for the last word
complete_words() {
  local function="$1"
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "$function"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() { # description, expected (sorted, one per line), function, words...
  local what="$1" expected="$2"
  shift 2
  local got
  got="$(complete_words "$@")"
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $what"
    echo "  expected: $(echo "$expected" | paste -sd' ')"
    echo "  got:      $(echo "$got" | paste -sd' ')"
    failures=$((failures + 1))
  fi
}

cd "$(mktemp -d)" || exit 1
touch ranking.pdf ranking.csv notes.txt "my ranking.pdf"

expect "commands" "$(printf '%s\n' --help --version list report serve)" _zpx0417 ZPX0417 ""
expect "reports starting with s" "$(printf '%s\n' sales-ranking store-summary)" \
  _zpx0417 ZPX0417 report s
expect "every report of --help" \
  "$(printf '%s\n' category category-by-store category-item-query item-query item-statistics \
    kitchen-type sales-ranking store-summary two-column)" _zpx0417 ZPX0417 report ""
expect "list targets" "$(printf '%s\n' categories stores)" _zpx0417 ZPX0417 list ""
expect "options of a report" "$(printf '%s\n' --search --skip-negative-price --skip-negative-qty --store-names --store-timeout --stores)" \
  _zpx0417 ZPX0417 report sales-ranking --from 2026/12/01 --s
expect "server options" "$(printf '%s\n' --tls-cert --tls-key)" _zpx0417 ZPX0417 serve --tls
expect "--timeout" "--timeout" _zpx0417 ZPX0417 report category --ti
expect "values of --by" "$(printf '%s\n' amt qty)" _zpx0417 ZPX0417 report category --by ""
expect "values of --encoding" "$(printf '%s\n' CP950 UTF-8)" _zpx0417 ZPX0417 report category --encoding ""
expect "values of --jobs" "$(printf '%s\n' 1 2 3 4 5 6 7 8)" _zpx0417 ZPX0417 report store-summary --jobs ""
expect "files after --pdf" "ranking.pdf" _zpx0417 ZPX0417 report category --pdf ranking.p
expect "a file name with a blank stays whole" "my ranking.pdf" _zpx0417 ZPX0417 report category --csv my
expect "nothing offered for a connection string" "" _zpx0417 ZPX0417 report category --connect ""
expect "zpxdemo options" "$(printf '%s\n' --seed --store-connect --stores)" _zpxdemo zpxdemo --s

if [ "$failures" -ne 0 ]; then
  echo "$failures completion case(s) failed"
  exit 1
fi
echo "completion cases passed"
