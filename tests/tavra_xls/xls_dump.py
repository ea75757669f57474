# Dumps what xlrd reads from a workbook, one fact per line (UTF-8), for the tests.
import sys
import xlrd

book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = []
def rgb(index):
    c = book.colour_map.get(index)
    return "none" if c is None else "%02X%02X%02X" % c
out.append("sheets %d" % book.nsheets)
for si in range(book.nsheets):
    sh = book.sheet_by_index(si)
    out.append("sheet %d %s" % (si, sh.name))
    out.append("size %d %d %d" % (si, sh.nrows, sh.ncols))
    for r in range(sh.nrows):
        for c in range(sh.ncols):
            cell = sh.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            out.append("cell %d %d %d %d %s" % (si, r, c, cell.ctype, str(cell.value).replace("\n", "\\n")))
            xf = book.xf_list[cell.xf_index]
            f = book.font_list[xf.font_index]
            out.append("font %d %d %d %s|%d|%d|%d|%d|%d|%s" % (si, r, c, f.name, f.height, f.weight >= 700, f.italic,
                       f.underline_type, f.struck_out, rgb(f.colour_index)))
            a, b, bg = xf.alignment, xf.border, xf.background
            fmt = book.format_map[xf.format_key].format_str
            out.append("xf %d %d %d %d|%d|%d|%d|%d%d%d%d|%s%s%s%s|%d|%s|%s" % (si, r, c, a.hor_align, a.vert_align,
                       a.text_wrapped, a.rotation, b.left_line_style, b.right_line_style, b.top_line_style,
                       b.bottom_line_style, rgb(b.left_colour_index)[:2], rgb(b.right_colour_index)[:2],
                       rgb(b.top_colour_index)[:2], rgb(b.bottom_colour_index)[:2], bg.fill_pattern,
                       rgb(bg.pattern_colour_index), fmt))
    for (r1, r2, c1, c2) in sh.merged_cells:
        out.append("merged %d %d %d %d %d" % (si, r1, r2, c1, c2))
    for c, info in sorted(sh.colinfo_map.items()):
        out.append("colwidth %d %d %d" % (si, c, info.width))
    for r, info in sorted(sh.rowinfo_map.items()):
        out.append("rowheight %d %d %d %d" % (si, r, info.height, info.hidden))
out.append("user %s" % book.user_name)
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
