#!/usr/bin/env bash
# The main job: the console checker over the bundled sample (after setup.sh).
# Builds the console checker alone (not the test suites and their sanitizer
# variants), makes the sample (make_sample.sh), checks every package in mode 0,
# then writes the summary report in mode 3, and says where the report, the
# protocols and the log are. Each package's result code is read in full from
# the XML protocol of its run (the exit status is the code modulo 256) and
# compared with the code the checker's rules give for that package; the last
# line says whether every result was as expected (status 0) or not (status 1).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target VeltZQSignCheck -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
prog=$(pwd)/build/bin/VeltZQSignCheck
if [ ! -x "$prog" ]; then
    echo "main.sh: $prog was not built" >&2
    exit 1
fi

# The result code 2 each sample package must give, by the checker's rules
# (the sample's settings trust "Test CA 1" in [CertLurn] and leave
# CheckClientSign off, so the taxpayer's signature is not checked):
declare -A expected=(
    # both signatures of the authority verify, its official's certificate is
    # issued directly by a [CertLurn] authority: authentic
    [01_authentic_declaration]=101
    # an answer of the authority: its one signature, the same rule
    [02_authentic_answer]=101
    # the package of 01 as a ".zip"
    [03_authentic_zip]=101
    # the document changed after the authority signed it: the signature on the
    # document fails its hash
    [04_document_changed]=204
    # the authority official's certificate was revoked before the signing
    # period: not valid at signing
    [05_authority_certificate_revoked]=201
    # neither the receipt nor its signature is there: of the missing parts the
    # receipt's signature is noted last
    [06_receipt_missing]=403
    # a ".zip" that is no archive
    [07_not_a_zip]=416
)

sample=$(pwd)/build/sample
bash scripts/make_sample.sh "$sample"
# The settings folder is $XDG_DATA_HOME/ZQ: ZQ.ini, the certificate cache, the
# protocols and the log of this sample live there.
export XDG_DATA_HOME="$sample/data"
settings="$XDG_DATA_HOME/ZQ"
docs="$sample/documents"
protocols="$settings/PROTOCOL"

# The XML protocol a run wrote (the one file that was not there before it).
new_protocol() {  # new_protocol <listing before the run>
    comm -13 <(printf '%s\n' "$1") <(ls -1 "$protocols" 2>/dev/null | grep '\.xml$' | sort) | head -n 1
}
# Every record of an XML protocol, one a line: folder below documents, TAB,
# result code 2, TAB, main result text, TAB, result text (UTF-8).
records() {  # records <protocol file>
    python3 - "$1" "$docs" <<'EOF'
import os, sys
import xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
docs = os.path.realpath(sys.argv[2])
for r in root.iter("checkResult"):
    path = os.path.realpath(r.findtext("packageFullName") or "")
    rel = os.path.relpath(path, docs).split(os.sep)[0] if path.startswith(docs + os.sep) else path
    clean = lambda s: " ".join((s or "").split())
    print("\t".join([rel, (r.findtext("resultCode2") or "").strip(), clean(r.findtext("mainResult2")),
                     clean(r.findtext("extResult2"))]))
EOF
}
failed=0
mismatch() { echo "   MISMATCH: $*"; failed=$((failed + 1)); }

echo "== Mode 0 over $docs"
echo "   (every package is checked and protocolled; the first one's result is printed and is the exit code)"
before=$(ls -1 "$protocols" 2>/dev/null | grep '\.xml$' | sort || true)
set +e
"$prog" "/f:$docs"
code=$?
set -e
echo "   exit code: $code"
protocol=$(new_protocol "$before")
if [ -z "$protocol" ]; then
    mismatch "the run over all packages wrote no XML protocol"
else
    first=1
    seen=0
    while IFS=$'\t' read -r name result _ _; do
        seen=$((seen + 1))
        want=${expected[$name]:-}
        if [ -z "$want" ]; then
            mismatch "$name: no expected result code for this package"
        elif [ "$result" != "$want" ]; then
            mismatch "$name: result code $result in the protocol of the run over all packages, expected $want"
        fi
        if [ "$first" -eq 1 ] && [ "$code" -ne $((result % 256)) ]; then
            mismatch "exit code $code is not the first package's result code $result modulo 256"
        fi
        first=0
    done < <(records "$protocols/$protocol")
    [ "$seen" -eq "${#expected[@]}" ] || mismatch "the run over all packages protocolled $seen packages, not ${#expected[@]}"
fi
echo

echo "== Mode 0, one package at a time (silent): result code 2 from the run's protocol, exit code = code modulo 256"
for name in $(printf '%s\n' "${!expected[@]}" | sort); do
    entry="$docs/$name"
    if [ ! -d "$entry" ]; then
        mismatch "$name: the sample has no such package"
        continue
    fi
    target=$entry
    zip=$(find "$entry" -maxdepth 1 -name '*.zip' | head -n 1)
    [ -n "$zip" ] && target=$zip
    before=$(ls -1 "$protocols" 2>/dev/null | grep '\.xml$' | sort || true)
    set +e
    "$prog" /s:1 "/f:$target"
    code=$?
    set -e
    protocol=$(new_protocol "$before")
    result="" main="" text=""
    [ -n "$protocol" ] && IFS=$'\t' read -r _ result main text < <(records "$protocols/$protocol")
    want=${expected[$name]}
    printf '   %-36s %3s  %s\n' "$name" "${result:-?}" "${main:-(no protocol)}"
    [ -n "$text" ] && printf '   %-36s      %s\n' "" "$text"
    if [ -z "$result" ]; then
        mismatch "$name: the run wrote no protocol (exit code $code), expected $want"
    elif [ "$result" != "$want" ]; then
        mismatch "$name: result code $result, expected $want"
    elif [ "$code" -ne $((want % 256)) ]; then
        mismatch "$name: exit code $code, expected $((want % 256)) ($want modulo 256)"
    fi
done
for name in "$docs"/*; do
    [ -n "${expected[$(basename "$name")]:-}" ] || mismatch "$(basename "$name"): a package with no expected result code"
done
echo

report="$sample/report.htm"
echo "== Mode 3: summary report (standard, /p:2)"
"$prog" "/f:$docs" /m:3 /p:2 "/o:$report"
echo

echo "Report:            $report"
echo "Protocols:         $protocols/ (lomax_protocol_<time>.xml and .txt summaries; named to the second, a taken name gets _1, _2, ...)"
echo "                   and <document>_prot.txt beside each checked document in $docs"
echo "Settings and log:  $settings/ZQ.ini, $settings/CACHE/, $settings/LOG/"
if [ "$failed" -ne 0 ]; then
    echo "main.sh: $failed result(s) not as expected (see MISMATCH above)" >&2
    exit 1
fi
codes=$(for name in $(printf '%s\n' "${!expected[@]}" | sort); do printf ' %s' "${expected[$name]}"; done)
echo "main.sh: all ${#expected[@]} sample packages gave their expected result codes (${codes# })"
