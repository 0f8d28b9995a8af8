#!/usr/bin/python3
"""Reads a workbook with an independent reader and prints it as JSON.

Usage: read_workbook.py FILE
.xls through xlrd (with formatting), .xlsx through openpyxl. For every sheet: its
name and rows; each cell as [value, kind, number format, bold], where kind is
"text", "number" or "empty" and a number's value is a float. A .csv file (as
LibreOffice converts a sheet) is read as one sheet of text cells.
"""
import csv
import json
import re
import sys


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    for sheet in book.sheets():
        rows = []
        for r in range(sheet.nrows):
            row = []
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                xf = book.xf_list[cell.xf_index]
                fmt = book.format_map[xf.format_key].format_str
                bold = bool(book.font_list[xf.font_index].bold)
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    row.append([cell.value, "text", fmt, bold])
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    row.append([cell.value, "number", fmt, bold])
                else:
                    row.append(["", "empty", fmt, bold])
            rows.append(row)
        merged = [list(m) for m in sheet.merged_cells]
        runs = {"%d,%d" % k: v for k, v in sheet.rich_text_runlist_map.items()}
        sheets.append({"name": sheet.name, "rows": rows, "merged": merged, "runs": runs})
    return sheets


def unescape_ooxml(text):
    # Characters XML cannot hold are written as _xHHHH_ in the file; Excel and
    # LibreOffice read them back, openpyxl leaves inline strings as they are.
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), text)


def read_csv(path):
    with open(path, newline="", encoding="utf-8") as f:
        rows = [[[value, "text", "", False] for value in row] for row in csv.reader(f)]
    return [{"name": "csv", "rows": rows, "merged": [], "runs": {}}]


def read_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheets = []
    for sheet in book.worksheets:
        rows = []
        for cells in sheet.iter_rows():
            row = []
            for cell in cells:
                bold = bool(cell.font and cell.font.b)
                if cell.value is None:
                    row.append(["", "empty", cell.number_format, bold])
                elif isinstance(cell.value, str):
                    row.append([unescape_ooxml(cell.value), "text", cell.number_format, bold])
                else:
                    row.append([float(cell.value), "number", cell.number_format, bold])
            rows.append(row)
        sheets.append({"name": sheet.title, "rows": rows, "merged": [], "runs": {}})
    return sheets


path = sys.argv[1]
if path.lower().endswith(".xlsx"):
    sheets = read_xlsx(path)
elif path.lower().endswith(".csv"):
    sheets = read_csv(path)
else:
    sheets = read_xls(path)
json.dump(sheets, sys.stdout, ensure_ascii=False)
