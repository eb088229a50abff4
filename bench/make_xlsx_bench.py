#!/usr/bin/python3
"""Writes a large .xlsx for the load benchmarks: ROWS x 10 cells of the same mix as
compare_xlsx.py (codes and names as shared strings, amounts, dates, counts, booleans), the sheet
XML laid out as openpyxl lays it out, written directly so that a million rows take seconds rather
than the hour a full writer would.

Usage: make_xlsx_bench.py ROWS PATH"""
import datetime
import random
import sys
import zipfile

rows, path = int(sys.argv[1]), sys.argv[2]
rnd = random.Random(7)
strings, index = [], {}


def sst(text):
    i = index.get(text)
    if i is None:
        i = index[text] = len(strings)
        strings.append(text)
    return i


def column(c):
    return "ABCDEFGHIJ"[c]


start = datetime.date(2020, 1, 1).toordinal() - datetime.date(1899, 12, 30).toordinal()
MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def sheet_chunks():
    yield ('<?xml version="1.0" encoding="UTF-8"?>\n<worksheet xmlns="%s"><sheetPr><outlinePr summaryBelow="1" '
           'summaryRight="1"/><pageSetUpPr/></sheetPr><dimension ref="A1:J%d"/><sheetViews><sheetView '
           'workbookViewId="0"><selection activeCell="A1" sqref="A1"/></sheetView></sheetViews><sheetFormatPr '
           'baseColWidth="8" defaultRowHeight="15"/><sheetData>' % (MAIN, rows))
    out = []
    for r in range(rows):
        n = r + 1
        values = [("s", sst("C%06d" % r)), ("s", sst("Cliente %d" % rnd.randrange(5000))),
                  ("n", repr(round(rnd.uniform(-5e4, 5e4), 2))), ("d", str(start + r % 1500)),
                  ("n", str(rnd.randrange(1000))), ("s", sst("Studio %d" % (r % 37))),
                  ("n", repr(rnd.random() * 100)), ("b", "1" if r % 3 == 0 else "0"),
                  ("s", sst("N%d" % rnd.randrange(100000))), ("n", repr(round(rnd.uniform(0, 999), 2)))]
        cells = []
        for c, (kind, v) in enumerate(values):
            ref = "%s%d" % (column(c), n)
            if kind == "n":
                cells.append('<c r="%s" t="n"><v>%s</v></c>' % (ref, v))
            elif kind == "d":
                cells.append('<c r="%s" s="1" t="n"><v>%s</v></c>' % (ref, v))
            else:
                cells.append('<c r="%s" t="%s"><v>%s</v></c>' % (ref, kind, v))
        out.append('<row r="%d">%s</row>' % (n, "".join(cells)))
        if len(out) == 10000:
            yield "".join(out)
            out = []
    yield "".join(out)
    yield '</sheetData><pageMargins left="0.75" right="0.75" top="1" bottom="1" header="0.5" footer="0.5"/></worksheet>'


def escape(t):
    return t.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
    with z.open("xl/worksheets/sheet1.xml", "w", force_zip64=True) as f:
        for chunk in sheet_chunks():
            f.write(chunk.encode("utf-8"))
    z.writestr("xl/sharedStrings.xml", '<?xml version="1.0" encoding="UTF-8"?>\n<sst xmlns="%s" uniqueCount="%d">%s</sst>'
               % (MAIN, len(strings), "".join("<si><t>%s</t></si>" % escape(s) for s in strings)))
    z.writestr("[Content_Types].xml",
               '<?xml version="1.0" encoding="UTF-8"?>\n<Types xmlns="http://schemas.openxmlformats.org/package/2006/'
               'content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.'
               'relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName='
               '"/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.'
               'main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-'
               'officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/styles.xml" ContentType="'
               'application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/'
               'sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.'
               'sharedStrings+xml"/></Types>')
    z.writestr("_rels/.rels",
               '<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/'
               '2006/relationships"><Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/>'
               '</Relationships>' % REL)
    z.writestr("xl/workbook.xml",
               '<?xml version="1.0" encoding="UTF-8"?>\n<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="Dati" '
               'sheetId="1" r:id="rId1"/></sheets></workbook>' % (MAIN, REL))
    z.writestr("xl/_rels/workbook.xml.rels",
               '<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/'
               '2006/relationships"><Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
               '<Relationship Id="rId2" Type="%s/styles" Target="styles.xml"/><Relationship Id="rId3" Type="%s/'
               'sharedStrings" Target="sharedStrings.xml"/></Relationships>' % (REL, REL, REL))
    z.writestr("xl/styles.xml",
               '<?xml version="1.0" encoding="UTF-8"?>\n<styleSheet xmlns="%s"><numFmts count="0"/><fonts count="1">'
               '<font><sz val="11"/><name val="Calibri"/></font></fonts><fills count="1"><fill><patternFill/></fill>'
               '</fills><borders count="1"><border/></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" '
               'fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="2"><xf numFmtId="0" fontId="0" fillId="0" '
               'borderId="0" xfId="0"/><xf numFmtId="14" fontId="0" fillId="0" borderId="0" xfId="0" '
               'applyNumberFormat="1"/></cellXfs></styleSheet>' % MAIN)
