#!/usr/bin/python3
"""Prints .xls workbooks, one after the other, as xlrd reads them (values,
formats, merged ranges, column and row settings), in the line format the xls
tests produce from our model, so the two can be compared line by line."""
import sys

import xlrd


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def dump(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    out = ["date1904\t%d" % book.datemode]
    for si, sh in enumerate(book.sheets()):
        out.append("sheet\t%d\t%s" % (si, esc(sh.name)))
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                t = cell.ctype
                if t == xlrd.XL_CELL_EMPTY:
                    continue
                ref = xlrd.cellname(r, c)
                if t == xlrd.XL_CELL_TEXT:
                    out.append("cell\t%s\tT\t%s" % (ref, esc(cell.value)))
                elif t in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    out.append("cell\t%s\tN\t%.17g" % (ref, cell.value))
                elif t == xlrd.XL_CELL_BOOLEAN:
                    out.append("cell\t%s\tB\t%d" % (ref, cell.value))
                elif t == xlrd.XL_CELL_ERROR:
                    out.append("cell\t%s\tE\t%s" % (ref, xlrd.error_text_from_code[cell.value]))
                else:
                    out.append("cell\t%s\tblank\t" % ref)
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                key = xf.format_key
                code = book.format_map[key].format_str if key >= 164 else ""
                b = xf.border
                out.append("fmt\t%s\t%s\t%d\t%d\t%d\t%d\t%s\t%d\t%d\t%d\t%d %d %d %d" % (
                    ref, esc(font.name), font.height, font.bold, font.italic, key, esc(code),
                    xf.alignment.hor_align, xf.alignment.vert_align, xf.alignment.text_wrapped,
                    b.left_line_style, b.right_line_style, b.top_line_style, b.bottom_line_style))
        for rlo, rhi, clo, chi in sorted(sh.merged_cells):
            out.append("merge\t%d\t%d\t%d\t%d" % (rlo, rhi - 1, clo, chi - 1))
        for c in sorted(sh.colinfo_map):
            ci = sh.colinfo_map[c]
            if ci.hidden or ci.width:
                out.append("col\t%d\t%d\t%d" % (c, ci.width, ci.hidden))
        for r in sorted(sh.rowinfo_map):
            if sh.rowinfo_map[r].hidden:
                out.append("hidden\t%d" % r)
    sys.stdout.write("\n".join(out) + "\n")


for name in sys.argv[1:]:
    dump(name)
