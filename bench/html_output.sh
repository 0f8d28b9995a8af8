#!/usr/bin/env bash
# The HTML page against the PDF of the same run, on the ranking family's SQLite chain
# (a year of 200 stores, made by bench/ranking_family.sh and kept in its folder): the
# sales ranking and the category-by-store ranking over every store, category and day.
# Each run writes both files once with ZPX_OUTPUT_TIMES=1, so the two times come from
# the same laid-out report; the best of $RUNS runs is kept, with each file's size.
#
#   bench/html_output.sh   (after scripts/build)
# Environment: ZPX_BUILD_DIR (default build/), ZPX_BENCH_DIR (data, kept between runs,
# default /tmp/zpx-bench-family), ZPX_BENCH_STORES/DAYS/ITEMS (200/365/140), RUNS (3).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
what=sqlite
runs="${RUNS:-3}"
# shellcheck source=bench/bench_lib.sh
. "$root/bench/bench_lib.sh"

begin_text=$(date -d "${end//\//-} - $((days - 1)) days" +%Y/%m/%d)
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# The time in ms of one output kind in a ZPX_OUTPUT_TIMES log.
output_ms() { # log, kind
  awk -v kind="$2" '$1 == "OUTPUT" && $4 == kind { print $2 }' "$1"
}

run_kind() { # $1 name, $2 connection string
  local cnt=$2 ids
  ids=$("$bin/ZPX0417" list stores --connect "$cnt" | cut -f2 | paste -sd, -)
  local request=(--connect "$cnt" --from "$begin_text" --to "$end" --stores "$ids"
                 --all-categories --rank 50 --cust-app "")
  for report in sales-ranking category-by-store; do
    local best_pdf="" best_html=""
    for _ in $(seq "$runs"); do
      local log="$out/$report.log"
      run_or_fail "$log" env ZPX_OUTPUT_TIMES=1 "$bin/ZPX0417" report "$report" "${request[@]}" \
        --pdf "$out/$report.pdf" --html "$out/$report.html"
      local pdf_ms html_ms
      pdf_ms=$(output_ms "$log" PDF)
      html_ms=$(output_ms "$log" HTML)
      if [ -z "$pdf_ms" ] || [ -z "$html_ms" ]; then
        echo "no output times from $report (a ZPX0417 built before ZPX_OUTPUT_TIMES?)" >&2
        exit 1
      fi
      if [ -z "$best_pdf" ] || awk -v a="$pdf_ms" -v b="$best_pdf" 'BEGIN { exit !(a < b) }'; then
        best_pdf=$pdf_ms
      fi
      if [ -z "$best_html" ] || awk -v a="$html_ms" -v b="$best_html" 'BEGIN { exit !(a < b) }'; then
        best_html=$html_ms
      fi
    done
    printf '%-18s PDF %9.1f ms %8s KB   HTML %8.1f ms %8s KB   HTML/PDF time %.3f\n' \
      "$report" "$best_pdf" "$(($(stat -c %s "$out/$report.pdf") / 1024))" \
      "$best_html" "$(($(stat -c %s "$out/$report.html") / 1024))" \
      "$(awk -v h="$best_html" -v p="$best_pdf" 'BEGIN { print h / p }')"
  done
}

run_on_databases
