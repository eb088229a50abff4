#!/usr/bin/python3
"""Times our .xlsx loader beside openpyxl on a 20 000 x 10 workbook of mixed cells (codes as
text, names, amounts, dates, counts) written by openpyxl, and prints the ratios.

Usage: compare_xlsx.py BENCH_XLSX_PROGRAM WORK_FOLDER"""
import datetime
import json
import os
import random
import subprocess
import sys
import time
import zipfile

import openpyxl

program, folder = sys.argv[1], sys.argv[2]
os.makedirs(folder, exist_ok=True)
path = os.path.join(folder, "bench_20000x10.xlsx")
ROWS, COLS = 20000, 10

if not os.path.exists(path):
    rnd = random.Random(7)
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Dati"
    start = datetime.date(2020, 1, 1)
    for r in range(ROWS):
        ws.append(["C%06d" % r, "Cliente %d" % rnd.randrange(5000), round(rnd.uniform(-5e4, 5e4), 2),
                   start + datetime.timedelta(days=r % 1500), rnd.randrange(1000), "Studio %d" % (r % 37),
                   rnd.random() * 100, r % 3 == 0, "N%d" % rnd.randrange(100000), round(rnd.uniform(0, 999), 2)])
    wb.save(path)


def best_of(runs, fn):
    best = None
    for _ in range(runs):
        t = time.perf_counter()
        fn()
        dt = time.perf_counter() - t
        best = dt if best is None or dt < best else best
    return best


def openpyxl_iterate():
    wb = openpyxl.load_workbook(path)
    n = 0
    for row in wb.worksheets[0].iter_rows(values_only=True):
        for v in row:
            if v is not None:
                n += 1
    return n


def openpyxl_save():
    wb = openpyxl.load_workbook(path)
    wb.worksheets[0]["A1"] = "modificato"
    wb.save(path + ".openpyxl.xlsx")


py_iter = best_of(2, openpyxl_iterate)
py_save = best_of(2, openpyxl_save)
os.remove(path + ".openpyxl.xlsx")

env = dict(os.environ, ZT_BENCH_XLSX=path)
res = subprocess.run([program, "--benchmark_format=json", "--benchmark_repetitions=3",
                      "--benchmark_report_aggregates_only=true"], capture_output=True, env=env, check=True)
ours = {}
for b in json.loads(res.stdout)["benchmarks"]:
    if b.get("aggregate_name") == "min" or (b.get("aggregate_name") == "mean" and b["run_name"] not in ours):
        ours[b["run_name"]] = b["real_time"] / 1000.0  # ms -> s
peak_kib = int(subprocess.run([program, "--peak-memory"], capture_output=True, env=env, check=True).stdout)
with zipfile.ZipFile(path) as z:
    sheet_xml = z.getinfo("xl/worksheets/sheet1.xml").file_size

ci, cs = ours["LoadAndIterate"], ours["LoadAndSave"]
print("workbook: %d x %d cells, sheet XML %.1f MiB" % (ROWS, COLS, sheet_xml / 2**20))
print("load+iterate: ours %.3f s, openpyxl %.3f s, ratio %.1fx" % (ci, py_iter, py_iter / ci))
print("load+save:    ours %.3f s, openpyxl %.3f s, ratio %.1fx" % (cs, py_save, py_save / cs))
print("peak memory after load: %.1f MiB = %.2f x the sheet XML" % (peak_kib / 1024, peak_kib * 1024 / sheet_xml))
