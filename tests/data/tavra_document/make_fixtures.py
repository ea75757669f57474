#!/usr/bin/python3
"""Writes the document fixtures of this folder (code page 1251 templates).

Run from anywhere: ./make_fixtures.py. The files are committed; rerun after a change here.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))


def props(h=0, v=0, fill=5, merge=0, wrap=0, direction=0, color=0, bold=0, italic=0, marks=0,
          sides=((1, 0), (1, 0), (1, 0), (1, 0)), dotted=(0, 0, 0, 0), dynamic=0, editable=0, ident=""):
    """A property line; every code is one character: chr(ord('0') + value)."""
    c = lambda n: chr(ord('0') + n)
    f1 = "".join(c(x) for x in (h, v, fill, merge, wrap, direction, color, bold, italic, marks))
    f2 = "".join(c(s) + c(col) for s, col in sides) + "".join(c(d) for d in dotted)
    return f"{f1};{f2};{c(dynamic)}{c(editable)};{ident}"


def cell(lines, body="", font=0, size=10, **kw):
    lines.append(props(**kw))
    lines.append(f"{font};{size};{body}")


def sides(l=1, r=1, t=1, b=1):
    """(style, colour) per side; a style-6 side gets colour 2."""
    return tuple((s, 2 if s == 6 else 0) for s in (l, r, t, b))


def document():
    """Three sheets: fields of several character places, a landscape form with
    fonts and merges, a small third sheet."""
    L = ["</fonts/>", "Arial", "Times New Roman", "Courier New"]
    # FIELDS: 4 rows x 5 columns.
    L += ["</FIELDS/>", "28.35;28.35;28.35;28.35;0", "20;20;20;20", "40;40;40;40;40"]
    # Row 0: a field of three places to the right (the last one merged with the
    # cell below), a static text with a line break, the top of a downward field.
    cell(L, dynamic=1, editable=1, ident="INN", fill=30, sides=sides(r=6))
    cell(L, dynamic=1, editable=1, sides=sides(l=6, r=6, b=0))
    cell(L, dynamic=1, editable=1, merge=1, sides=sides(l=6, b=0))
    cell(L, "a\\nb")
    cell(L, dynamic=1, editable=1, ident="DOWN", sides=sides(b=6))
    # Row 1.
    cell(L, "Метка", sides=sides(l=0, r=0))
    cell(L, sides=sides(0, 0, 0, 0))
    cell(L, merge=1, sides=sides(t=0))
    cell(L, "Текст")
    cell(L, dynamic=1, editable=1, sides=sides(t=6, b=6))
    # Row 2: an editable field, a read-only one with colours of its own.
    cell(L, "7", dynamic=1, editable=1, ident="BIS")
    cell(L, "ro", dynamic=1, ident="RO", fill=4, color=12)
    cell(L)
    cell(L)
    cell(L, dynamic=1, editable=1, sides=sides(t=6))
    # Row 3: a merged static total, an amount.
    cell(L, "Итого", bold=1, merge=1, sides=sides(r=0))
    cell(L, merge=1, sides=sides(l=0))
    cell(L, dynamic=1, editable=1, ident="SUM", h=2, fill=25)
    cell(L, sides=sides(0, 0, 0, 0))
    cell(L, sides=sides(0, 0, 0, 0))
    # SECOND: landscape, 3 rows x 3 columns.
    L += ["</SECOND/>", "42.5;28.35;14.2;14.2;1", "30;18;24", "60;90;45"]
    cell(L, "Сведения о плательщике", font=1, size=14, h=1, v=1, merge=1, bold=1, sides=sides(r=0))
    cell(L, font=1, size=14, merge=1, sides=sides(l=0, r=0))
    cell(L, font=1, size=14, merge=1, sides=sides(l=0))
    cell(L, "Имя:", italic=1, v=1)
    cell(L, dynamic=1, editable=1, ident="NAME", fill=15)
    cell(L, "12345", font=2, size=9, h=2, dynamic=1, ident="CODE")
    cell(L, "Подпись", size=8, v=2, sides=((0, 0), (0, 0), (0, 0), (2, 0)), dotted=(0, 0, 0, 1))
    cell(L, size=8, sides=((0, 0), (0, 0), (0, 0), (2, 0)), dotted=(0, 0, 0, 1))
    cell(L, "конец", size=8, color=37, sides=((0, 0), (0, 0), (0, 0), (2, 0)))
    # THIRD: one row of two cells.
    L += ["</THIRD/>", "28.35;28.35;28.35;28.35;0", "20", "50;50"]
    cell(L, "Третий", fill=29)
    cell(L, dynamic=1, editable=1, ident="LAST")
    L.append("</end/>")
    with open(os.path.join(HERE, "document.txt"), "wb") as f:
        f.write(("\r\n".join(L) + "\r\n").encode("cp1251"))


def small():
    """A template of fonts without a sheet, one that starts with a data line, and
    damaged sheet records after a good sheet: no page line, no row line."""
    good = ["</GOOD/>", "0;0;0;0;0", "20", "40", props(), "0;10;ok"]
    for name, lines in (("fonts_only.txt", ["</fonts/>", "Arial", "</end/>"]),
                        ("no_tag.txt", ["1;2;3", "</end/>"]),
                        ("no_page_line.txt", good + ["</BAD/>", "</end/>"]),
                        ("no_row_line.txt", good + ["</BAD/>", "0;0;0;0;0", "</end/>"])):
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(("\r\n".join(lines) + "\r\n").encode("cp1251"))


if __name__ == "__main__":
    document()
    small()
