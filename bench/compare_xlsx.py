#!/usr/bin/python3
"""Times our .xlsx loader on workbooks of ROWS x 10 mixed cells (codes as text, names, amounts,
dates, counts) and prints, per size, the ratios against openpyxl (at 20 000 rows, written by
openpyxl itself) and against the two floors of any loader: inflating every part, and inflating
plus a hand-written scan of the sheet and shared-string XML; then the peak memory over the sheet
XML. The larger workbooks are written by make_xlsx_bench.py. Last, the time and memory it takes
to refuse two zip bombs (a 200 MB relationships part, and four parts of 250 MB each), and to load
or refuse workbooks that cost much more than their size: 100 000 and 1 000 000 column ranges, and
parts inflating within the bounds on inflation (512 MiB of empty shared strings, of empty cells).

Usage: compare_xlsx.py BENCH_XLSX_PROGRAM WORK_FOLDER [ROWS ...]   (default 20000 200000 1000000)"""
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
sizes = [int(a) for a in sys.argv[3:]] or [20000, 200000, 1000000]
os.makedirs(folder, exist_ok=True)
here = os.path.dirname(os.path.abspath(__file__))
PEER_ROWS, COLS = 20000, 10


def workbook(rows):
    path = os.path.join(folder, "bench_%dx%d.xlsx" % (rows, COLS))
    if os.path.exists(path):
        return path
    if rows != PEER_ROWS:
        subprocess.run([sys.executable, os.path.join(here, "make_xlsx_bench.py"), str(rows), path], check=True)
        return path
    rnd = random.Random(7)
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Dati"
    start = datetime.date(2020, 1, 1)
    for r in range(rows):
        ws.append(["C%06d" % r, "Cliente %d" % rnd.randrange(5000), round(rnd.uniform(-5e4, 5e4), 2),
                   start + datetime.timedelta(days=r % 1500), rnd.randrange(1000), "Studio %d" % (r % 37),
                   rnd.random() * 100, r % 3 == 0, "N%d" % rnd.randrange(100000), round(rnd.uniform(0, 999), 2)])
    wb.save(path)
    return path


def best_of(runs, fn):
    best = None
    for _ in range(runs):
        t = time.perf_counter()
        fn()
        dt = time.perf_counter() - t
        best = dt if best is None or dt < best else best
    return best


def openpyxl_times(path):
    def iterate():
        wb = openpyxl.load_workbook(path)
        n = 0
        for row in wb.worksheets[0].iter_rows(values_only=True):
            for v in row:
                if v is not None:
                    n += 1
        return n

    def save():
        wb = openpyxl.load_workbook(path)
        wb.worksheets[0]["A1"] = "modificato"
        wb.save(path + ".openpyxl.xlsx")

    t = best_of(2, iterate), best_of(2, save)
    os.remove(path + ".openpyxl.xlsx")
    return t


def ours(path):
    env = dict(os.environ, ZT_BENCH_XLSX=path)
    res = subprocess.run([program, "--benchmark_format=json", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"], capture_output=True, env=env, check=True)
    times = {}
    for b in json.loads(res.stdout)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            times[b["run_name"].split("/")[0]] = b["real_time"] * {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1}[b["time_unit"]]
    peaks = {}
    for mode in ("load", "read"):
        out = subprocess.run([program, "--peak-memory", mode], capture_output=True, env=env, check=True).stdout
        peaks[mode] = int(out) * 1024
    return times, peaks


for rows in sizes:
    path = workbook(rows)
    with zipfile.ZipFile(path) as z:
        sheet_xml = z.getinfo("xl/worksheets/sheet1.xml").file_size
    t, peak = ours(path)
    load, read, save = t["LoadAndIterate"], t["ReadAndVisitRows"], t["LoadAndSave"]
    inflate, scan = t["InflateFloor"], t["InflateScanFloor"]
    print("workbook: %d x %d cells, sheet XML %.1f MiB (medians of 3)" % (rows, COLS, sheet_xml / 2**20))
    print("  floors: inflate %.3f s, inflate+scan %.3f s" % (inflate, scan))
    for name, secs in (("load+iterate cells", load), ("read+visit rows  ", read)):
        print("  %s: %.3f s = %.2fx inflate, %.2fx inflate+scan" % (name, secs, secs / inflate, secs / scan))
    print("  load+save:          %.3f s; first StoreText after the load %.3f ms" % (save, t["FirstStoreAfterLoad"] * 1000))
    if rows == PEER_ROWS:
        py_iter, py_save = openpyxl_times(path)
        print("  openpyxl: load+iterate %.3f s (ratio %.1fx), load+save %.3f s (ratio %.1fx)"
              % (py_iter, py_iter / load, py_save, py_save / save))
    print("  peak memory: load+iterate %.1f MiB = %.2fx the sheet XML; read+visit %.1f MiB = %.2fx"
          % (peak["load"] / 2**20, peak["load"] / sheet_xml, peak["read"] / 2**20, peak["read"] / sheet_xml))
    sys.stdout.flush()


def bomb(name, parts):
    """A one-sheet workbook whose listed parts inflate to SIZE MiB of blanks inside their root."""
    path = os.path.join(folder, name)
    if os.path.exists(path):
        return path
    with zipfile.ZipFile(workbook(PEER_ROWS)) as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for info in src.infolist():
            data = src.read(info.filename)
            if info.filename not in parts:
                z.writestr(info.filename, data)
                continue
            close = data.rindex(b"</")
            with z.open(info.filename, "w", force_zip64=True) as f:
                f.write(data[:close])
                for _ in range(parts[info.filename]):
                    f.write(b" " * (1 << 20))
                f.write(data[close:])
    return path


def costly(name, part, write):
    """A one-sheet workbook whose `part` (the sheet, or a shared string table added) `write` fills."""
    path = os.path.join(folder, name)
    if os.path.exists(path):
        return path
    wb = openpyxl.Workbook()
    wb.active["A1"] = 1
    wb.save(path + ".base")
    with zipfile.ZipFile(path + ".base") as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for info in src.infolist():
            data = src.read(info.filename)
            if info.filename == "xl/_rels/workbook.xml.rels" and part == "xl/sharedStrings.xml":
                data = data.replace(b"</Relationships>", b'<Relationship Id="rIdS" Type="http://schemas.openxmlformats'
                                    b'.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"'
                                    b'/></Relationships>')
            if info.filename != part:
                z.writestr(info, data)
        with z.open(part, "w", force_zip64=True) as f:
            write(f)
    os.remove(path + ".base")
    return path


MAIN = b"http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def column_ranges(count):
    def write(f):
        rnd = random.Random(5)
        f.write(b'<worksheet xmlns="%s"><cols>' % MAIN)
        for _ in range(count // 1000):
            f.write(b"".join(b'<col min="%d" max="16384" width="%d"/>' % (rnd.randrange(1, 16385), rnd.randrange(1, 100))
                             for _ in range(1000)))
        f.write(b'</cols><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>')
    return write


def repeated(head, item, odd, tail):
    """512 MiB of `item`, with an `odd` one every 2000 bytes: it inflates some 180 times."""
    def write(f):
        rnd = random.Random(13)
        f.write(head)
        for _ in range(512 << 20 >> 17):
            f.write(b"".join(item * (2000 // len(item)) + odd % rnd.getrandbits(32) for _ in range(64)))
        f.write(tail)
    return write


sheet = "xl/worksheets/sheet1.xml"
for label, path in (("zip bomb, 200 MB relationships part", bomb("bomb_rels.xlsx", {"_rels/.rels": 200})),
                    ("zip bomb, four 250 MB parts", bomb("bomb_sheets.xlsx", {sheet: 250, "xl/styles.xml": 250,
                                                                                "docProps/app.xml": 250,
                                                                                "xl/theme/theme1.xml": 250})),
                    ("100 000 column ranges", costly("cols_100k.xlsx", sheet, column_ranges(100000))),
                    ("1 000 000 column ranges", costly("cols_1m.xlsx", sheet, column_ranges(1000000))),
                    ("512 MiB of empty shared strings",
                     costly("empty_strings.xlsx", "xl/sharedStrings.xml",
                            repeated(b'<sst xmlns="%s">' % MAIN, b"<si/>", b"<si><t>%08x</t></si>", b"</sst>"))),
                    ("512 MiB of empty cells",
                     costly("empty_cells.xlsx", sheet,
                            repeated(b'<worksheet xmlns="%s"><sheetData><row r="1">' % MAIN, b"<c/>",
                                     b'<c><v>%d</v></c></row><row r="1">', b"</row></sheetData></worksheet>")))):
    out = subprocess.run([program, "--refusal"], capture_output=True, env=dict(os.environ, ZT_BENCH_XLSX=path),
                         check=True).stdout.split()
    print("%s, %d kB: %s in %.1f ms, peak memory %.1f MiB"
          % (label, os.path.getsize(path) // 1000, out[2].decode(), float(out[0]) * 1000, int(out[1]) / 1024))
