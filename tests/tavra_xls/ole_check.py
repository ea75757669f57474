# Opens a compound file with olefile, reports defects, the streams and the
# summary properties (UTF-8 lines).
import sys
import olefile

path = sys.argv[1]
out = []
try:
    ole = olefile.OleFileIO(path, raise_defects=olefile.DEFECT_INCORRECT)
except Exception as e:
    print("error %s" % e)
    sys.exit(0)
for issue in ole.parsing_issues:
    out.append("defect %s" % (issue,))
for entry in sorted(ole.listdir(streams=True, storages=True)):
    name = "/".join(entry)
    out.append("stream %s %d" % (name.replace("\x05", "#"), ole.get_size(name)))
out.append("root_clsid %s" % ole.root.clsid)
def text(v):
    if isinstance(v, bytes):
        return v.decode("cp1251")
    return str(v)
for stream, tag in (("\x05SummaryInformation", "summary"), ("\x05DocumentSummaryInformation", "docsummary")):
    if not ole.exists(stream):
        continue
    try:
        props = ole.getproperties(stream, convert_time=True)
    except Exception as e:
        out.append("%s-unreadable %s" % (tag, e))
        continue
    for k in sorted(props):
        out.append("%s %d %s" % (tag, k, text(props[k])))
ole.close()
sys.stdout.buffer.write(("\n".join(out) + "\n").encode("utf-8"))
