#!/usr/bin/python3
"""Dumps a report output workbook with an independent reader (openpyxl for .xlsx, xlrd for .xls),
one record a line, tab-separated:
  sheet  NAME
  hiddencol  SHEET  LETTERS      (one line per hidden column)
  hiddenrow  SHEET  ROW          (1-based)
  cell  SHEET  A1  VALUE  NUMFMT (formulas as "=..." for .xlsx; numbers in repr form)
  formula  SHEET  A1  TEXT       (one line per formula cell, without "=": for .xls as xlrd's
                                  formula decompiler writes it, which xlrd itself does not apply
                                  to cells, so the FORMULA records are read from the stream)
"""
import struct
import sys


def letters(col):  # 0-based
    s = ""
    col += 1
    while col:
        col, rem = divmod(col - 1, 26)
        s = chr(65 + rem) + s
    return s


def value_text(v):
    if isinstance(v, bool):
        return "TRUE" if v else "FALSE"
    if isinstance(v, float):
        return repr(int(v)) if v.is_integer() else repr(v)
    return str(v).replace("\t", "\\t").replace("\n", "\\n")


def dump_xlsx(path):
    import openpyxl
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets:
        print(f"sheet\t{ws.title}")
    for ws in wb.worksheets:
        for key, dim in ws.column_dimensions.items():
            if dim.hidden:
                lo, hi = dim.min or 0, dim.max or 0
                if lo and hi:
                    for c in range(lo, hi + 1):
                        print(f"hiddencol\t{ws.title}\t{letters(c - 1)}")
                else:
                    print(f"hiddencol\t{ws.title}\t{key}")
        for key, dim in ws.row_dimensions.items():
            if dim.hidden:
                print(f"hiddenrow\t{ws.title}\t{key}")
        for row in ws.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                print(f"cell\t{ws.title}\t{cell.coordinate}\t{value_text(cell.value)}\t{cell.number_format}")
                if isinstance(cell.value, str) and cell.value.startswith("="):
                    print(f"formula\t{ws.title}\t{cell.coordinate}\t{cell.value[1:]}")


def dump_xls(path):
    import xlrd
    wb = xlrd.open_workbook(path, formatting_info=True)
    for ws in wb.sheets():
        print(f"sheet\t{ws.name}")
    for ws in wb.sheets():
        for c, info in ws.colinfo_map.items():
            if info.hidden:
                print(f"hiddencol\t{ws.name}\t{letters(c)}")
        for r, info in ws.rowinfo_map.items():
            if info.hidden:
                print(f"hiddenrow\t{ws.name}\t{r + 1}")
        for r in range(ws.nrows):
            for c in range(ws.ncols):
                cell = ws.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                xf = wb.xf_list[cell.xf_index]
                fmt = wb.format_map[xf.format_key].format_str
                print(f"cell\t{ws.name}\t{letters(c)}{r + 1}\t{value_text(cell.value)}\t{fmt}")
    dump_xls_formulas(path, wb)


def dump_xls_formulas(path, wb):
    from xlrd import compdoc, formula
    with open(path, "rb") as f:
        stream = compdoc.CompDoc(f.read()).get_named_stream("Workbook")
    # Each worksheet's records start at the offset its BOUNDSHEET record gives, which xlrd keeps
    # from the start of the file when the stream lies there in one piece (base).
    sheet_at = {pos - wb.base: i for i, pos in enumerate(wb._sh_abs_posn)}
    name = None
    pos = 0
    while pos + 4 <= len(stream):
        rc, size = struct.unpack("<HH", stream[pos:pos + 4])
        body = stream[pos + 4:pos + 4 + size]
        if rc == 0x0809:  # BOF
            name = wb.sheet_by_index(sheet_at[pos]).name if pos in sheet_at else None
        elif rc == 0x0006 and name is not None:  # FORMULA: row, column, XF, result, flags, chn, length, tokens
            r, c = struct.unpack("<HH", body[:4])
            length = struct.unpack("<H", body[20:22])[0]
            text = formula.decompile_formula(wb, body[22:22 + length], length, formula.FMLA_TYPE_CELL,
                                             browx=r, bcolx=c, r1c1=0)
            print(f"formula\t{name}\t{letters(c)}{r + 1}\t{text}")
        pos += 4 + size


path = sys.argv[1]
if path.lower().endswith(".xlsx"):
    dump_xlsx(path)
else:
    dump_xls(path)
