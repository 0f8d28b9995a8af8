#!/usr/bin/python3
"""Writes a small template workbook for the export tests.

Usage: make_template.py FILE titled|no-report
titled: sheets Summary, REPORT, Notes. REPORT holds a bold title merged over A1:C2,
a row with a number in the format "#,##0.00" and a rich-text cell, and a merged
range D4:E5 with no cell in it, so its last used row is row 5 (index 4).
no-report: one sheet Data.
"""
import sys

import xlwt

path, variant = sys.argv[1], sys.argv[2]
book = xlwt.Workbook(encoding="utf-8")
if variant == "no-report":
    book.add_sheet("Data").write(0, 0, "資料")
else:
    book.add_sheet("Summary").write(0, 0, "總表")
    report = book.add_sheet("REPORT")
    bold = xlwt.easyxf("font: bold on")
    report.write_merge(0, 1, 0, 2, "銷售排行表", bold)
    report.write(2, 0, "期間")
    report.write(2, 1, 1234.5, xlwt.easyxf(num_format_str="#,##0.00"))
    red = xlwt.Font()
    red.bold = True
    report.write_rich_text(2, 2, [("紅", red), "字"])
    # A merged range whose cells were cleared: it still counts as used.
    report._Worksheet__merged_ranges.append((3, 4, 3, 4))
    book.add_sheet("Notes").write(0, 0, "備註")
book.save(path)
