#!/usr/bin/env python3
"""Derives the logger-import fixtures from the Varennes thermal response test
(E-TRT, MIT licence; see LICENSE-varennes-2024.txt). Run once with the path of
the original data_TRT.csv; the outputs are committed and the tests do not need
this script or the original file.

  python3 make_import_logger_fixtures.py /path/to/data_TRT.csv
"""
import sys

src = sys.argv[1]
with open(src, encoding="utf-8") as f:
    header = f.readline().rstrip("\n")
    rows = [line.rstrip("\n") for line in f]

# Six hours around the start of heating (20:31), one row a minute.
day = [r for r in rows if "2024-10-17 18:00" <= r[:16] < "2024-10-18 00:00"]
assert len(day) == 360

# The source rows as published.
with open("varennes_source.csv", "w", encoding="utf-8", newline="\n") as f:
    f.write(header + "\n")
    for r in day:
        f.write(r + "\n")

def comma(v):
    return v.replace(".", ",")

# The same rows as a German logger writes them: Windows-1252, CR LF, a title
# line, semicolons, decimal commas, the date as DD.MM.YY and the time of day in
# its own column; the meaningless "time (s)" and the unused V_saig are left out.
with open("varennes_logger.csv", "w", encoding="cp1252", newline="\r\n") as f:
    f.write("Varennes TRT 2024 - Auszug\n")
    f.write("Datum;Uhrzeit;T_in [°C];T_out [°C];V_geo [l/s];Q [W]\n")
    for r in day:
        dt, _, tin, tout, vgeo, _, q = r.split(",")
        d, t = dt.split(" ")
        y, m, dd = d.split("-")
        f.write(f"{dd}.{m}.{y[2:]};{t};{comma(tin)};{comma(tout)};{comma(vgeo)};{comma(q)}\n")

# Two hours of heating as the Tolv logger writes them: one block of six lines a
# minute (date and time, power, flow, inlet, return, an empty line), German key
# words with their units, Windows-1252, values with decimal commas rounded as
# the logger shows them. The inlet (Vorlauf) is the warmer T_out, the return
# (Rücklauf) the source's T_in; flow in m3/h (V_geo x 3.6), power in kW.
heat = [r for r in day if "2024-10-17 20:31" <= r[:16] < "2024-10-17 22:31"]
assert len(heat) == 120
with open("varennes_tolv.xls", "w", encoding="cp1252", newline="\r\n") as f:
    f.write("Tolv Datenlogger\tExport\n")
    f.write("Messstelle\tVarennes\n")
    f.write("\n")
    for r in heat:
        dt, _, tin, tout, vgeo, _, q = r.split(",")
        d, t = dt.split(" ")
        y, m, dd = d.split("-")
        f.write(f"{dd}.{m}.{y} {t}\tMesswerte\n")
        f.write(f"Leistung [kW]\t{comma('%.3f' % (float(q) / 1000))}\n")
        f.write(f"Durchfluss [m3/h]\t{comma('%.4f' % (float(vgeo) * 3.6))}\n")
        f.write(f"Vorlauftemperatur [°C]\t{comma('%.2f' % float(tout))}\n")
        f.write(f"Rücklauftemperatur [°C]\t{comma('%.2f' % float(tin))}\n")
        f.write("\n")
