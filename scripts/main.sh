#!/usr/bin/env bash
# The main job: the console checker over the bundled sample (after setup.sh).
# Builds the console checker alone (not the test suites and their sanitizer
# variants), makes the sample (make_sample.sh), checks every package in mode 0,
# then writes the summary report in mode 3, and says where the report, the
# protocols and the log are.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target VeltZQSignCheck -j"$(nproc)"
prog=$(pwd)/build/bin/VeltZQSignCheck
if [ ! -x "$prog" ]; then
    echo "main.sh: $prog was not built" >&2
    exit 1
fi

sample=$(pwd)/build/sample
bash scripts/make_sample.sh "$sample"
# The settings folder is $XDG_DATA_HOME/ZQ: ZQ.ini, the certificate cache, the
# protocols and the log of this sample live there.
export XDG_DATA_HOME="$sample/data"
settings="$XDG_DATA_HOME/ZQ"
docs="$sample/documents"

echo "== Mode 0 over $docs"
echo "   (every package is checked and protocolled; the first one's result is printed and is the exit code)"
set +e
"$prog" "/f:$docs"
code=$?
set -e
echo "   exit code: $code"
echo

echo "== Mode 0, one package at a time (silent; exit code = result code modulo 256)"
failed=0
for entry in "$docs"/*; do
    target=$entry
    zip=$(find "$entry" -maxdepth 1 -name '*.zip' | head -n 1)
    [ -n "$zip" ] && target=$zip
    set +e
    "$prog" /s:1 "/f:$target"
    code=$?
    set -e
    printf '   %-36s exit code %3d\n' "$(basename "$entry")" "$code"
    case $(basename "$entry") in
        0[123]_authentic_*) [ "$code" -eq 101 ] || failed=1 ;;
        *) [ "$code" -ne 101 ] || failed=1 ;;
    esac
done
echo

report="$sample/report.htm"
echo "== Mode 3: summary report (standard, /p:2)"
"$prog" "/f:$docs" /m:3 /p:2 "/o:$report"
echo

echo "Report:            $report"
echo "Protocols:         $settings/PROTOCOL/ (lomax_protocol_<time>.xml and .txt summaries; named to the second, a taken name gets _1, _2, ...)"
echo "                   and <document>_prot.txt beside each checked document in $docs"
echo "Settings and log:  $settings/ZQ.ini, $settings/CACHE/, $settings/LOG/"
if [ "$failed" -ne 0 ]; then
    echo "main.sh: a sample package did not give its expected result" >&2
    exit 1
fi
