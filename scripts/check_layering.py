#!/usr/bin/env python3
"""Checks that source files include only what their layer may see.

    check_layering.py <source root>

The layers, lowest first: platform/ (base <- text <- win <- the library and
window layers) <- Velt.Sys.Rtl <- Velt.Sys <- engine/
(xml, crypt, check) <- console, wizard, settings, settings_cpl. The controls
(controls/, winutil/) stand on platform/ alone. Library headers of OpenSSL,
libcurl, libxml2, libxslt and libzip are seen only by platform/; Qt only by
platform/ and the window units of the programs and controls; a
platform/<layer>/Internal* header only by its own layer. Inside engine/ the
order is xml <- crypt <- check, but for the result record (engine/check/
CheckResult*.h, its own target), which the verifier in engine/crypt fills:
engine/crypt may include that record and no other engine/check header, and the
record itself includes nothing of engine/ beside itself. Inside the sheet-form
control, controls/tavra/: xls <- template <- model <- draw <- layout <-
document, with ctl and com above them all; a unit in one of these folders
includes from its own folder and the ones below it only. Tests, benchmarks and
scripts are not checked. Prints one line per fault and exits 1 when there is
any, else 0.
"""
import os
import re
import sys

SOURCES = (".h", ".hpp", ".cpp", ".cc")
CHECKED = ("platform", "Velt.Sys.Rtl", "Velt.Sys", "engine", "console", "wizard", "settings",
           "settings_cpl", "controls", "winutil")
# Which top folders of the tree each area may include from.
CHECKER_BASE = {"platform", "Velt.Sys.Rtl"}
ALLOWED = {
    "platform": {"platform"},
    "Velt.Sys.Rtl": CHECKER_BASE,
    "Velt.Sys": CHECKER_BASE | {"Velt.Sys"},
    "engine": CHECKER_BASE | {"Velt.Sys", "engine"},
    "console": CHECKER_BASE | {"Velt.Sys", "engine", "console"},
    "wizard": CHECKER_BASE | {"Velt.Sys", "engine", "wizard"},
    "settings": CHECKER_BASE | {"Velt.Sys", "engine", "settings", "wizard"},
    "settings_cpl": CHECKER_BASE | {"Velt.Sys", "engine", "settings_cpl"},
    "controls": {"platform", "controls"},
    "winutil": {"platform", "winutil"},
}
# Inside platform/: base <- text <- win <- the library layers; the window layers
# (ui, wnd, com) may also use gdi. A layer never includes one beside or above it.
PLATFORM_BELOW = {"base": {"base"}, "text": {"base", "text"}, "win": {"base", "text", "win"}}
PLATFORM_LIBRARY = {"base", "text", "win"}
PLATFORM_WINDOW = {"base", "text", "win", "gdi", "ui", "wnd", "com"}
# Inside engine/: xml <- crypt <- check; the result record sits under check/
# but below crypt/.
ENGINE_ORDER = ("xml", "crypt", "check")
RESULT_RECORD = re.compile(r"^engine/check/CheckResult[^/]*\.(h|cpp)$")
# The folders of the sheet-form control, lowest first: the spreadsheet export,
# then the engine's folders; the control object (ctl) and its COM side (com)
# stand above all of them.
TAVRA_ORDER = ("xls", "template", "model", "draw", "layout", "document")
TAVRA_TOP = {"ctl", "com"}
THIRD_PARTY = re.compile(r"^(openssl|curl|libxml|libxslt|libexslt)/|^zip\.h$|^zipconf\.h$")
QT = re.compile(r"^(Q[A-Za-z0-9]+|Qt[A-Za-z0-9]*/.*|qt[a-z0-9_]*\.h)$")
# Window units: the places besides platform/ where Qt may be included. The
# wizard's document model and the sheet control's engine and export stay plain.
QT_PLACES = (
    re.compile(r"^wizard/(?!QRBWizardDoc\.|QRBDocument\.)"),
    re.compile(r"^settings/"),
    re.compile(r"^settings_cpl/"),
    re.compile(r"^controls/(tabs|wnd)/"),
    re.compile(r"^controls/tavra/ctl/"),
    re.compile(r"^winutil/"),
)
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def platform_may_see(layer):
    if layer in PLATFORM_BELOW:
        return PLATFORM_BELOW[layer]
    if layer in ("ui", "wnd", "com"):
        return PLATFORM_WINDOW
    return PLATFORM_LIBRARY | {layer}


def order_allows(order, folder, other):
    """Whether a unit of folder may include from folder other, both of one
    ordered area (lowest first); folders outside the order are not judged."""
    if folder not in order or other not in order:
        return True
    return order.index(other) <= order.index(folder)


def engine_fault(relative, header):
    """The fault of an include inside engine/, or None."""
    source, target = relative.split("/"), header.split("/")
    if len(source) < 3 or len(target) < 3:
        return None
    if RESULT_RECORD.match(relative):
        if not RESULT_RECORD.match(header):
            return "the result record may include from engine/ only engine/check/CheckResult*.h"
        return None
    if target[1] == "check" and source[1] != "check":
        if RESULT_RECORD.match(header):
            return None
        return f"engine/{source[1]} may include from engine/check/ only the result record (CheckResult*.h)"
    if not order_allows(ENGINE_ORDER, source[1], target[1]):
        return f"engine/{source[1]} may not include from engine/{target[1]}/"
    return None


def tavra_folder(path):
    """The folder of controls/tavra/ a path lies in (None outside one)."""
    parts = path.split("/")
    if len(parts) >= 4 and parts[0] == "controls" and parts[1] == "tavra":
        return parts[2]
    return None


def tavra_may_include(folder, other):
    if folder in TAVRA_ORDER and other in TAVRA_TOP:
        return False
    return order_allows(TAVRA_ORDER, folder, other)


def faults_of(root, relative):
    area = relative.split("/", 1)[0]
    platform_layer = relative.split("/")[1] if area == "platform" and relative.count("/") >= 2 else None
    folder = tavra_folder(relative)
    faults = []
    with open(os.path.join(root, relative), encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            header = match.group(2)
            where = f"{relative}:{number}: {header}"
            if THIRD_PARTY.search(header) and area != "platform":
                faults.append(f"{where}: a library header outside platform/")
            elif QT.match(header) and area != "platform" and not any(p.match(relative) for p in QT_PLACES):
                faults.append(f"{where}: a Qt header outside platform/ and the window units")
            top = header.split("/", 1)[0]
            if "/" in header and top in ALLOWED:
                if top not in ALLOWED[area]:
                    faults.append(f"{where}: {area} may not include from {top}/")
                elif top == "platform":
                    parts = header.split("/")
                    if len(parts) >= 3 and parts[2].startswith("Internal") and parts[1] != platform_layer:
                        faults.append(f"{where}: an internal header of platform/{parts[1]} outside its layer")
                    elif platform_layer and len(parts) >= 3 and parts[1] not in platform_may_see(platform_layer):
                        faults.append(f"{where}: platform/{platform_layer} may not include from platform/{parts[1]}/")
                elif top == "engine" and area == "engine":
                    fault = engine_fault(relative, header)
                    if fault:
                        faults.append(f"{where}: {fault}")
            other = tavra_folder(header)
            if folder and other and not tavra_may_include(folder, other):
                faults.append(f"{where}: controls/tavra/{folder} may not include from controls/tavra/{other}/")
    return faults


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2].strip(), file=sys.stderr)
        return 2
    root = sys.argv[1]
    faults = []
    checked = 0
    for area in CHECKED:
        top = os.path.join(root, area)
        for folder, _, files in os.walk(top):
            for name in sorted(files):
                if name.endswith(SOURCES):
                    checked += 1
                    faults += faults_of(root, os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    for fault in faults:
        print(fault)
    print(f"{checked} files checked, {len(faults)} faults")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
