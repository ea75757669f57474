# Dumps what LibreOffice made of a workbook, read from its flat ODS conversion,
# one fact per line (UTF-8): sheets, cell texts, merged ranges, cell fonts,
# column widths and row heights in points.
import sys
import xml.etree.ElementTree as ET

NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
}


def q(prefix, name):
    return "{%s}%s" % (NS[prefix], name)


def points(length):
    units = {"pt": 1.0, "in": 72.0, "cm": 72 / 2.54, "mm": 72 / 25.4}
    for suffix, factor in units.items():
        if length.endswith(suffix):
            return float(length[: -len(suffix)]) * factor
    return float(length)


root = ET.parse(sys.argv[1]).getroot()
styles = {}
for st in root.iter(q("style", "style")):
    name = st.get(q("style", "name"))
    info = {"parent": st.get(q("style", "parent-style-name"))}
    for child in st:
        for key, value in child.attrib.items():
            info[key.split("}")[1]] = value
    styles[name] = info


def prop(style, key):
    seen = set()
    while style and style not in seen:
        seen.add(style)
        info = styles.get(style, {})
        if key in info:
            return info[key]
        style = info.get("parent")
    return None


def flatten(node):
    """The text of a paragraph; a line break inside it counts as one."""
    parts = [node.text or ""]
    for child in node:
        if child.tag == q("text", "line-break"):
            parts.append("\\n")
        else:
            parts.append(flatten(child))
        parts.append(child.tail or "")
    return "".join(parts)


def text_of(cell):
    return "\\n".join(flatten(p) for p in cell.findall(q("text", "p")))


out = []
for si, table in enumerate(root.iter(q("table", "table"))):
    out.append("lsheet %d %s" % (si, table.get(q("table", "name"))))
    c = 0
    for col in table.iter(q("table", "table-column")):
        n = int(col.get(q("table", "number-columns-repeated"), "1"))
        width = prop(col.get(q("table", "style-name")), "column-width")
        for _ in range(min(n, 64)):
            if width:
                out.append("lcolwidth %d %d %.2f" % (si, c, points(width)))
            c += 1
        c += max(0, n - 64)
    r = 0
    for row in table.iter(q("table", "table-row")):
        n = int(row.get(q("table", "number-rows-repeated"), "1"))
        height = prop(row.get(q("table", "style-name")), "row-height")
        if n < 64:
            for k in range(n):
                if height:
                    out.append("lrowheight %d %d %.2f" % (si, r + k, points(height)))
        c = 0
        for cell in row:
            repeat = int(cell.get(q("table", "number-columns-repeated"), "1"))
            if cell.tag == q("table", "table-cell"):
                text = text_of(cell)
                style = cell.get(q("table", "style-name"))
                for k in range(min(repeat, 64) if text else 0):
                    out.append("lcell %d %d %d %s" % (si, r, c + k, text))
                    bold = prop(style, "font-weight") == "bold"
                    size = prop(style, "font-size") or ""
                    face = prop(style, "font-name") or ""
                    out.append("lfont %d %d %d %s|%d|%s" % (si, r, c + k, size, bold, face))
                rows = int(cell.get(q("table", "number-rows-spanned"), "1"))
                cols = int(cell.get(q("table", "number-columns-spanned"), "1"))
                if rows > 1 or cols > 1:
                    out.append("lmerge %d %d %d %d %d" % (si, r, c, rows, cols))
            c += repeat
        r += n
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
