#!/usr/bin/python3
"""Writes the sheet-form template fixtures of this folder (code page 1251 text).

Run from anywhere: ./make_fixtures.py. The files are committed; rerun after a change here.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def props(h=0, v=0, fill=5, merge=0, wrap=0, direction=0, color=0, bold=0, italic=0, marks=0,
          sides=((1, 0), (1, 0), (1, 0), (1, 0)), dotted=(0, 0, 0, 0), dynamic=0, editable=0,
          ident="", repeat=0):
    """A property line; every code is one character: chr(ord('0') + value)."""
    c = lambda n: chr(ord('0') + n)
    f1 = "".join(c(x) for x in (h, v, fill, merge, wrap, direction, color, bold, italic, marks))
    f2 = "".join(c(s) + c(col) for s, col in sides) + "".join(c(d) for d in dotted)
    f3 = c(dynamic) + c(editable)
    line = f"{f1};{f2};{f3};{ident}"
    if repeat >= 2:
        line = f"x{repeat}}}" + line
    return line


def text(font=0, size=10, body=""):
    return f"{font};{size};{body}"


def cell(lines, text_line="0;10;", **kw):
    lines.append(props(**kw))
    lines.append(text_line)


def write(name, lines, final_lf=True):
    data = "\r\n".join(lines) + ("\r\n" if final_lf else "")
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data.encode("cp1251"))


NOLINE = ((0, 0), (0, 0), (0, 0), (0, 0))


def sample():
    """The small form shown in the README: a title, two labels with fields, a signature line."""
    L = ["</fonts/>", "Arial", "Times New Roman", "</SPRAVKA/>",
         "56.7;28.35;28.35;28.35;0",
         "24;18;18;30",
         "120;150;90"]
    # Row 0: the title over three merged cells without lines between them.
    cell(L, text(1, 14, "Справка о доходах"), h=1, v=1, merge=1, bold=1, sides=NOLINE)
    cell(L, text(1, 14), merge=1, sides=NOLINE, repeat=2)
    # Row 1: a label, the taxpayer's name (dynamic, editable), the year (dynamic, read-only).
    cell(L, text(0, 10, "Ф.И.О.:"), v=1)
    cell(L, text(0, 10), fill=30, dynamic=1, editable=1, ident="FIO")
    cell(L, text(0, 10, "2026"), h=1, fill=4, dynamic=1, ident="YEAR")
    # Row 2: a label and an amount across two merged cells.
    cell(L, text(0, 10, "Сумма; руб.:"), v=1)
    cell(L, text(0, 10), h=2, merge=1, dynamic=1, editable=1, ident="SUM",
         sides=((1, 0), (0, 0), (1, 0), (1, 0)))
    cell(L, text(0, 10), merge=1, sides=((0, 0), (1, 0), (1, 0), (1, 0)))
    # Row 3: signature line, dotted bottom.
    cell(L, text(0, 8, "Подпись"), v=2, italic=1, sides=((0, 0), (0, 0), (0, 0), (2, 0)),
         dotted=(0, 0, 0, 1), repeat=3)
    L.append("</end/>")
    write("sample.txt", L)


def merged():
    """Merged regions, a character-place field (dividers of style 6) and turned text."""
    L = ["</MERGED/>", "28.35;28.35;28.35;28.35;1",
         "15;15;40",
         "20;20;20;20;20;60"]
    # Row 0: a merged block of two cells, a line between the next two merged cells,
    # then a multi-place field of three places joined by style-6 dividers.
    cell(L, text(0, 9, "AB"), merge=1, sides=((1, 0), (0, 0), (1, 0), (1, 0)))
    cell(L, text(0, 9), merge=1, sides=((0, 0), (1, 0), (1, 0), (1, 0)))
    cell(L, text(0, 9, "C"), merge=1, sides=((1, 0), (1, 0), (1, 0), (1, 0)))
    cell(L, text(0, 9), dynamic=1, editable=1, ident="INN", sides=((2, 0), (6, 2), (2, 0), (2, 0)))
    cell(L, text(0, 9), dynamic=1, editable=1, sides=((6, 2), (6, 2), (2, 0), (2, 0)))
    cell(L, text(0, 9), dynamic=1, editable=1, sides=((6, 2), (2, 0), (2, 0), (2, 0)))
    # Row 1: five cells merged vertically with row 2 below them (merge flag, no lines
    # between); the sixth keeps a line under it, so the turned cell below stands alone.
    cell(L, text(0, 9, "V"), merge=1, sides=((1, 0), (1, 0), (1, 0), (0, 0)), repeat=5)
    cell(L, text(0, 9, "V"), merge=1, sides=((1, 0), (1, 0), (1, 0), (1, 0)))
    # Row 2: the lower halves; the last one turned and wrapped, underlined with a triangle.
    cell(L, text(0, 9), merge=1, sides=((1, 0), (1, 0), (0, 0), (1, 0)), repeat=5)
    cell(L, text(0, 12, "Текст\\nидёт вверх"), h=3, v=3, merge=1, wrap=1, direction=1, color=37,
         marks=3, fill=29, sides=((3, 7), (4, 1), (0, 0), (7, 3)))
    L.append("</end/>")
    write("merged.txt", L)


def bands():
    """Every band kind: header, page mark, levels 0 to 3, body space, footer; header,
    body and footer columns; a second sheet with page ranges (ld7)."""
    L = ["</fonts/>", "Arial", "</BANDS/>", "28.35;28.35;28.35;28.35;0",
         "20;12;12;12;12;12;12;100;20",
         "30;100;100;30"]
    L += ["</cd1/>"]
    # Header band: row 0.
    L += ["</ld1/>"]
    cell(L, text(0, 10, "H"))
    L += ["</cd2/>"]
    cell(L, text(0, 10, "Заголовок"), h=1, repeat=2)
    L += ["</cd3/>"]
    cell(L, text(0, 10, "F"))
    L += ["</ld2/>", "</ld8/>"]            # page mark, level 0 (fixed) band: row 1
    cell(L, text(0, 10, "fixed"), repeat=4)
    L += ["</ld5/>"]                        # level 2 (parent): row 2
    cell(L, text(0, 10, "parent"), repeat=4)
    L += ["</LD9/>"]                        # level 1 (repeated), upper case: rows 3-4
    cell(L, text(0, 10), repeat=4, dynamic=1, editable=1, ident="R#1#1#0#A")
    cell(L, text(0, 10), repeat=4)
    L += ["</ld6/>"]                        # level 3 (child): row 5
    cell(L, text(0, 10, "child"), repeat=4)
    L += ["</ld8/>"]                        # level 0: row 6
    cell(L, text(0, 10, "total"), repeat=4)
    L += ["</ld3/>"]                        # body space: row 7
    cell(L, text(0, 10), repeat=4, sides=NOLINE)
    L += ["</ld4/>"]                        # footer: row 8
    cell(L, text(0, 10, "footer"), repeat=4)
    # Second sheet: two page ranges split by ld7, columns cd2 then cd4.
    L += ["</PAGES/>", "10;10;10;10;", "15;15;15;15", "50;50"]
    L += ["</cd2/>", "</ld8/>"]
    cell(L, text(0, 10, "a"))
    L += ["</cd4/>"]
    cell(L, text(0, 10, "b"))
    cell(L, text(0, 10, "c"), repeat=2)
    L += ["</ld7/>", "</ld8/>"]
    cell(L, text(0, 10, "d"), repeat=4)
    L += ["</ld7/>", "</end/>"]
    write("bands.txt", L)


def replicated():
    """A report whose repeated rows span several pages: header, a repeated band of
    two rows with numbered identifiers, a tall body space and a footer."""
    L = ["</fonts/>", "Arial", "</REPORT/>", "28.35;28.35;28.35;28.35;0",
         "30;20;15;15;500;25",
         "40;200;100;100"]
    L += ["</ld1/>"]
    cell(L, text(0, 12, "Отчёт"), h=1, merge=1, bold=1, sides=NOLINE, repeat=4)
    cell(L, text(0, 9, "№"), h=1)
    cell(L, text(0, 9, "Наименование"), h=1)
    cell(L, text(0, 9, "Кол-во"), h=1)
    cell(L, text(0, 9, "Сумма"), h=1)
    L += ["</ld2/>", "</ld9/>"]
    for col, ident in enumerate(("N", "NAME", "QTY", "SUM")):
        cell(L, text(0, 9), h=2 if col >= 2 else 0, dynamic=1, editable=1, ident=f"T#1#1#0#{ident}")
    cell(L, text(0, 8), repeat=4, merge=1, dotted=(0, 0, 1, 0))
    L += ["</ld3/>"]
    cell(L, text(0, 9), repeat=4, sides=NOLINE)
    L += ["</ld4/>"]
    cell(L, text(0, 9, "Итого"), bold=1)
    cell(L, text(0, 9), repeat=3, dynamic=1, ident="TOTAL")
    L.append("</end/>")
    write("replicated.txt", L)


def fonts():
    """Fonts of several faces and sizes; a 31- and a 32-character face name, an empty
    line, the barcode face, and a font record after the sheet."""
    sizes = [6, 8, 9, 10, 12, 14, 16, 20, 24, 36, 48, 72]
    faces = ["Arial", "Times New Roman", "Courier New", "EanKorvel", "",
             "A" * 31, "B" * 32, "Arial Cyr"]
    L = ["</fonts/>"] + faces + ["</FONTS/>", "0;0;0;0;0",
                                 ";".join("30" for _ in sizes), "80;80"]
    for i, size in enumerate(sizes):
        cell(L, text(i % len(faces), size, f"{size} pt"))
        cell(L, f";;turned {size}", direction=2)
    L += ["</fonts/>", "Tahoma", "</end/>"]
    write("fonts.txt", L)


def large():
    """A form of the size real reports have: 12 columns, 600 rows, bands throughout."""
    rows, cols = 600, 12
    L = ["</fonts/>", "Arial", "Arial", "</LARGE/>", "28.35;28.35;28.35;28.35;1",
         ";".join("12.75" if r % 10 else "15" for r in range(rows)),
         ";".join(str(40 + 5 * (c % 4)) for c in range(cols))]
    L.append("</ld1/>")
    for c in range(cols):
        cell(L, text(1, 10, f"Графа {c + 1}"), h=1, bold=1)
    L += ["</ld2/>", "</ld8/>"]
    for r in range(1, rows):
        if r == rows - 1:
            L.append("</ld4/>")
        for c in range(cols):
            if c == 0:
                cell(L, text(0, 9, f"{r}"), h=2)
            elif (r + c) % 7 == 0:
                cell(L, text(0, 9), fill=15, dynamic=1, editable=1, ident=f"C{r}_{c}")
            else:
                cell(L, text(0, 9, f"r{r}c{c}"))
    L.append("</end/>")
    write("large.txt", L)


if __name__ == "__main__":
    sample()
    merged()
    bands()
    replicated()
    fonts()
    large()
