#!/usr/bin/python3
"""Times our .xls reading and writing against xlrd and xlwt on the same cells.

Usage: xls_speed.py BUILD_DIR [ROWS [COLS [RUNS]]]   (from the project root; 65000 rows of 10
cells and 5 interleaved runs by default). Prints the median seconds of each side, the ratio
peer/ours (higher is better for us), how far our load is from only reading the compound file's
streams (ours/floor, lower is better) and our peak memory beside the size of the file."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

import xlrd
import xlwt

build = sys.argv[1]
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 65000
cols = int(sys.argv[3]) if len(sys.argv) > 3 else 10
runs = int(sys.argv[4]) if len(sys.argv) > 4 else 5
prog = os.path.join(build, "bench", "xls_speed")
tmp = tempfile.mkdtemp(prefix="xls-speed-")
peer_path = os.path.join(tmp, "xlwt.xls")
ours_path = os.path.join(tmp, "ours.xls")


def xlwt_write():
    start = time.perf_counter()
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Dati")
    for r in range(rows):
        for c in range(cols):
            kind = c % 5
            if kind == 0:
                ws.write(r, c, "Cliente %d" % (r % 1000))
            elif kind == 1:
                ws.write(r, c, r * 1.25)
            elif kind == 2:
                ws.write(r, c, r)
            elif kind == 3:
                ws.write(r, c, "Descrizione della voce numero %d" % r)
            else:
                ws.write(r, c, r / 7.0)
    wb.save(peer_path)
    return time.perf_counter() - start


def ours(*args):
    out = subprocess.run([prog, *args], capture_output=True, text=True, check=True).stdout.split()
    return float(out[0]), int(out[1])


def xlrd_read():
    start = time.perf_counter()
    book = xlrd.open_workbook(peer_path)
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


# Interleaved: each run times every side once, so a busy moment of the machine hits them alike.
times = {k: [] for k in ("xlwt", "write", "xlrd", "read", "streams")}
peaks = {"write": [], "read": []}
for _ in range(runs):
    times["xlwt"].append(xlwt_write())
    t, peak = ours("write", ours_path, str(rows), str(cols))
    times["write"].append(t)
    peaks["write"].append(peak)
    times["xlrd"].append(xlrd_read())
    t, peak = ours("read", peer_path)
    times["read"].append(t)
    peaks["read"].append(peak)
    times["streams"].append(ours("streams", peer_path)[0])
m = {k: statistics.median(v) for k, v in times.items()}
size_mb = os.path.getsize(peer_path) / 1e6
print("cells: %d (%d rows x %d), file %.1f MB, medians of %d runs" % (rows * cols, rows, cols, size_mb, runs))
print("write  xlwt %.3f s  ours %.3f s  ratio %.1fx  peak %.0f MB"
      % (m["xlwt"], m["write"], m["xlwt"] / m["write"], statistics.median(peaks["write"]) / 1024))
print("read   xlrd %.3f s  ours %.3f s  ratio %.1fx  peak %.0f MB (%.1fx the file)"
      % (m["xlrd"], m["read"], m["xlrd"] / m["read"], statistics.median(peaks["read"]) / 1024,
         statistics.median(peaks["read"]) / 1024 / size_mb))
print("floor  streams only %.3f s  read/floor %.1fx" % (m["streams"], m["read"] / m["streams"]))
