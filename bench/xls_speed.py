#!/usr/bin/python3
"""Times our .xls reading and writing against xlrd and xlwt on the same cells.

Usage: xls_speed.py BUILD_DIR [ROWS]   (from the project root; ROWS defaults to 50000, five cells each)
Prints seconds for each side and the ratio peer/ours (higher is better for us)."""
import os
import subprocess
import sys
import tempfile
import time

import xlrd
import xlwt

build = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 50000
prog = os.path.join(build, "bench", "xls_speed")
tmp = tempfile.mkdtemp(prefix="xls-speed-")


def best(fn, runs=3):
    return min(fn() for _ in range(runs))


def xlwt_write():
    path = os.path.join(tmp, "xlwt.xls")
    start = time.perf_counter()
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Dati")
    for r in range(rows):
        ws.write(r, 0, "Cliente %d" % (r % 1000))
        ws.write(r, 1, r * 1.25)
        ws.write(r, 2, r)
        ws.write(r, 3, "Descrizione della voce numero %d" % r)
        ws.write(r, 4, r / 7.0)
    wb.save(path)
    return time.perf_counter() - start


def ours(*args):
    out = subprocess.run([prog, *args], capture_output=True, text=True, check=True).stdout
    return float(out.strip())


def xlrd_read(path):
    start = time.perf_counter()
    book = xlrd.open_workbook(path)
    total, chars = 0.0, 0
    for sh in book.sheets():
        for r in range(sh.nrows):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_NUMBER:
                    total += cell.value
                elif cell.ctype == xlrd.XL_CELL_TEXT:
                    chars += len(cell.value)
    return time.perf_counter() - start


ours_path = os.path.join(tmp, "ours.xls")
w_peer = best(xlwt_write)
w_ours = best(lambda: ours("write", ours_path, str(rows)))
r_peer = best(lambda: xlrd_read(os.path.join(tmp, "xlwt.xls")))
r_ours = best(lambda: ours("read", os.path.join(tmp, "xlwt.xls")))
print("cells: %d" % (rows * 5))
print("write  xlwt %.3f s  ours %.3f s  ratio %.1fx" % (w_peer, w_ours, w_peer / w_ours))
print("read   xlrd %.3f s  ours %.3f s  ratio %.1fx" % (r_peer, r_ours, r_peer / r_ours))
