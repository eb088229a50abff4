#!/usr/bin/python3
"""The whole report run against openpyxl merely loading and saving the same report.

    /usr/bin/python3 bench/report_speed.py BUILD_DIR [ROWS] [COLLABORATORS]

Writes a report of ROWS client rows (default 5000) spread over COLLABORATORS collaborators
(default 30) as .xlsx (openpyxl) and .xls (xlwt), a database whose master data, working times
and fees cover those clients, runs build/bench/report_speed on each kind (best of three) and
prints the times and the ratio to openpyxl's load + save of the .xlsx (for the .xls: xlrd's
load + xlwt's write of the same cells).
"""
import os
import pathlib
import sqlite3
import subprocess
import sys
import tempfile
import time

import openpyxl
import xlrd
import xlwt

build = pathlib.Path(sys.argv[1]).resolve()
rows = int(sys.argv[2]) if len(sys.argv) > 2 else 5000
collabs = int(sys.argv[3]) if len(sys.argv) > 3 else 30
source = pathlib.Path(__file__).resolve().parent.parent
pattern = source / "resources" / "workdir" / "pattern"
program = build / "bench" / "report_speed"

work = pathlib.Path(tempfile.mkdtemp(prefix="zt-report-bench-"))
COLS = 28
PERIODS = ["Mensile", "Trimestrale", "TS", "Annuale"]


def report_rows():
    head = [None] * COLS
    head[1], head[2], head[4], head[6], head[7], head[18], head[27] = (
        "Codice", "Descrizione", "Periodicità", "DIC", "Righe", "Divisore", "Fine")
    yield ["REPORT DATEV"] + [None] * (COLS - 1)
    yield head
    for i in range(rows):
        r = [None] * COLS
        r[1] = 100000 + i
        r[2] = f"CLIENTE {i:05d} SRL"
        r[3] = "Contabilità ordinaria"
        r[4] = PERIODS[i % 4]
        r[5] = "NON ATTIVO" if i % 97 == 0 else "attivo"
        r[7] = str(1 + i % 40)
        r[18] = 1 + i % 5
        for c in range(8, 18):
            r[c] = (i * c) % 1000 + 0.25
        for c in range(19, 27):
            r[c] = f"nota {i % 13}"
        yield r


def write_xlsx(path):
    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Report"
    for r in report_rows():
        ws.append(r)
    wb.save(path)


def write_xls(path):
    wb = xlwt.Workbook(encoding="utf-8")
    ws = wb.add_sheet("Report")
    for ri, r in enumerate(report_rows()):
        for ci, v in enumerate(r):
            if v is not None:
                ws.write(ri, ci, v)
    wb.save(path)


def make_database(path):
    con = sqlite3.connect(path)
    con.executescript("""
        CREATE TABLE Anagrafiche (AdempimentoID INTEGER, Adempimento TEXT, Codice TEXT, CognomeNome TEXT,
            Sinonimo TEXT, Denominazione TEXT, SinonimoDue TEXT, Responsabile TEXT, Alias_Resp TEXT,
            Collaboratore TEXT, Alias_Coll TEXT, Nomecampo TEXT, Mandato REAL, DataIn TEXT, LastUpdate TEXT);
        CREATE INDEX ana_den ON Anagrafiche (Denominazione COLLATE NOCASE, AdempimentoID);
        CREATE INDEX ana_cn ON Anagrafiche (CognomeNome COLLATE NOCASE, AdempimentoID);
        CREATE TABLE Tempistica (Codice TEXT, Denominazione TEXT, Sinonimo TEXT, TempoRaw TEXT, Tempo_HH INTEGER,
            Tempo_MM INTEGER, TotMinuti INTEGER, CostoDiretto REAL, CostoAziendale REAL, DataIn TEXT);
        CREATE INDEX tim_syn ON Tempistica (Sinonimo COLLATE NOCASE);
        CREATE INDEX tim_syn2 ON Tempistica (Sinonimo);
        CREATE TABLE Competenze (Codice TEXT, Denominazione TEXT, Sinonimo TEXT, Fatturato REAL,
            CostoDiretto REAL, CostoAziendale REAL, DataIn TEXT);
        CREATE INDEX cmp_syn ON Competenze (Sinonimo COLLATE NOCASE);
        CREATE INDEX cmp_syn2 ON Competenze (Sinonimo);
    """)
    ana, tim, cmp = [], [], []
    for i in range(rows):
        if i % 50 == 7:
            continue  # a few subjects not found
        name = f"CLIENTE {i:05d} SRL"
        key = f"CLIENTE{i:05d}SRL"
        resp = i % 8
        ana.append((0, "Contabilita", str(100000 + i), None, key, name, None, f"Responsabile {resp} (R{resp})",
                    f"R{resp}", "Coll", f"COLL{i % collabs:02d}", "Mandato", 1200 + i, "2024-06-01"))
        if i % 3:
            tim.append((key, i % 9, i % 60, (i % 9) * 60 + i % 60, 10.5, 12.25, "2024-06-01"))
            cmp.append((key, 100.0 + i, "2024-06-01"))
    con.executemany("INSERT INTO Anagrafiche (AdempimentoID, Adempimento, Codice, CognomeNome, Sinonimo, "
                    "Denominazione, SinonimoDue, Responsabile, Alias_Resp, Collaboratore, Alias_Coll, Nomecampo, "
                    "Mandato, DataIn) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)", ana)
    con.executemany("INSERT INTO Tempistica (Sinonimo, Tempo_HH, Tempo_MM, TotMinuti, CostoDiretto, "
                    "CostoAziendale, DataIn) VALUES (?,?,?,?,?,?,?)", tim)
    con.executemany("INSERT INTO Competenze (Sinonimo, Fatturato, DataIn) VALUES (?,?,?)", cmp)
    con.commit()
    con.close()


def best_of(n, fn):
    best = None
    for _ in range(n):
        t = fn()
        best = t if best is None else min(best, t)
    return best


def ours(report):
    out = work / "out"
    out.mkdir(exist_ok=True)
    r = subprocess.run([str(program), str(work / "StudioVelmora.db"), str(report), str(out), str(pattern)],
                       capture_output=True, text=True)
    if r.returncode != 0:
        sys.exit(f"report_speed fallito: {r.stderr}")
    return float(r.stdout.strip())


def openpyxl_load_save(report):
    t = time.perf_counter()
    wb = openpyxl.load_workbook(report)
    wb.save(work / "peer.xlsx")
    return time.perf_counter() - t


def xlrd_xlwt_load_save(report):
    t = time.perf_counter()
    book = xlrd.open_workbook(str(report))
    wb = xlwt.Workbook(encoding="utf-8")
    for sheet in book.sheets():
        ws = wb.add_sheet(sheet.name)
        for r in range(sheet.nrows):
            for c, v in enumerate(sheet.row_values(r)):
                if v != "":
                    ws.write(r, c, v)
    wb.save(str(work / "peer.xls"))
    return time.perf_counter() - t


write_xlsx(work / "report.xlsx")
write_xls(work / "report.xls")
make_database(work / "StudioVelmora.db")
print(f"report: {rows} righe, {collabs} collaboratori")
for kind, peer_name, peer in (("xlsx", "openpyxl load+save", openpyxl_load_save),
                              ("xls", "xlrd load + xlwt save", xlrd_xlwt_load_save)):
    report = work / f"report.{kind}"
    t_ours = best_of(3, lambda: ours(report))
    t_peer = best_of(3, lambda: peer(report))
    print(f".{kind}: report completo {t_ours:.3f} s, {peer_name} {t_peer:.3f} s, rapporto {t_ours / t_peer:.2f}")
