#!/usr/bin/python3
# Writes import_sample.xls, the .xls fixture of the measured-data import tests.
# Run once with python3-xlwt (Debian package); the result is committed.
import xlwt

book = xlwt.Workbook()
sheet = book.add_sheet("Messwerte")
sheet.write(0, 0, "Zeit [h]")
sheet.write(0, 1, "Durchfluss [m³/h]")
rows = [(0, 1.5), (0.25, 1.25), (0.5, 1.125), (1, 1)]
for i, (t, q) in enumerate(rows, start=1):
    sheet.write(i, 0, t)
    sheet.write(i, 1, q)
# A text cell that holds no number, and a number stored as text in the
# German form: the one is skipped, the other parses only with a comma locale.
sheet.write(5, 0, "Ende")
sheet.write(5, 1, "-")
sheet.write(6, 0, "2,5")
sheet.write(6, 1, 3)
other = book.add_sheet("Notizen")
other.write(0, 0, 99)
other.write(0, 1, 99)
book.save("import_sample.xls")
