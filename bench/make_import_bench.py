#!/usr/bin/python3
"""A master-data workbook of 20 000 client rows, both kinds, for the import benchmark."""
import pathlib
import sys

import openpyxl
import xlwt

ROWS = 20000
HEAD = ["CODICE", "DENOMINAZIONE", "COGNOME", "NOME", "RESPONSABILE CLIENTE", "COLLABORATORE",
        "ADEMPIMENTO", "CAMPO PERSONALIZZATO 1", "VALORE CAMPO 1", "NOTE"]
OBLIGATIONS = ["Contabilità ordinaria", "Contabilità semplificata", "Modello 730", "Dichiarazione IVA",
               "Paghe", "Bilancio"]


def row(i):
    person = i % 3 == 0
    return ["C%06d" % i,
            "" if person else "CLIENTE NUMERO %d S.R.L." % i,
            "Rossi%d" % i if person else "",
            "Mario" if person else "",
            "Bianchi Anna (resp.)" if i % 2 else "Verdi Luca",
            "Neri Paolo",
            OBLIGATIONS[i % len(OBLIGATIONS)],
            "Mandato",
            float(1000 + i % 500),
            "nota %d" % i]


out = pathlib.Path(sys.argv[1])
out.mkdir(parents=True, exist_ok=True)
wb = openpyxl.Workbook(write_only=True)
ws = wb.create_sheet("Anagrafiche")
ws.append(HEAD)
for i in range(1, ROWS + 1):
    ws.append([v if v != "" else None for v in row(i)])
wb.save(str(out / "bench_anagrafiche.xlsx"))

wb = xlwt.Workbook(encoding="utf-8")
ws = wb.add_sheet("Anagrafiche")
for c, v in enumerate(HEAD):
    ws.write(0, c, v)
for i in range(1, ROWS + 1):
    for c, v in enumerate(row(i)):
        if v != "":
            ws.write(i, c, v)
wb.save(str(out / "bench_anagrafiche.xls"))
