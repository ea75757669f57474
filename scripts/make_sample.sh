#!/usr/bin/env bash
# Makes the bundled sample of the console checker:
#   bash scripts/make_sample.sh [<folder>]        (default: build/sample)
# <folder>/pki/        the project's test PKI with its signed packages (make_test_pki.sh)
# <folder>/documents/  a few packages: authentic ones, failing ones, a ".zip"
# <folder>/data/ZQ/    the settings folder ($XDG_DATA_HOME/ZQ): ZQ.ini whose
#                      trusted-root sections name the test PKI's authorities, and
#                      the certificate cache (CACHE/crt, CACHE/crl) holding them
# The documents and the settings folder are made anew on every run.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/sample}
mkdir -p "$out"
out=$(cd "$out" && pwd)
pki="$out/pki"

# The test PKI takes a few seconds; it is remade only when its script changed.
if [ ! -e "$pki/stamp" ] || [ scripts/make_test_pki.sh -nt "$pki/stamp" ]; then
    bash scripts/make_test_pki.sh "$pki" >/dev/null
fi
pk="$pki/packages"

docs="$out/documents"
rm -rf "$docs"
mkdir -p "$docs"
copy() {  # copy <package of the PKI> <folder below documents>
    mkdir -p "$docs/$2"
    if [ -d "$pk/$1" ]; then cp "$pk/$1"/* "$docs/$2/"; else cp "$pk/$1" "$docs/$2/"; fi
}
copy decl_good              01_authentic_declaration
copy answer_good            02_authentic_answer
copy zip/decl_good.zip      03_authentic_zip
copy decl_changed           04_document_changed
copy decl_revoked_authority 05_authority_certificate_revoked
copy decl_no_receipt        06_receipt_missing
copy zip/not_zip.zip        07_not_a_zip

# The settings folder. The authority official's certificate is issued by
# "Test CA 1", which stands for the authority's root here ([CertLurn], key =
# serial number, value = common name); the taxpayers' roots go to [CertKorvel].
# StandAloneOperation=1: nothing is downloaded (the sample's addresses are not
# real); ProcessUnzipped=1: loose packages (not only ".zip") are checked.
settings="$out/data/ZQ"
rm -rf "$settings"
mkdir -p "$settings/CACHE/crt" "$settings/CACHE/crl"
printf '[ZQ]\r\nStandAloneOperation=1\r\nProcessUnzipped=1\r\n[CertLurn]\r\n0100=Test CA 1\r\n[CertKorvel]\r\n01=Test Root A\r\n' \
    > "$settings/ZQ.ini"
cp "$pki/root_a.crt" "$pki/ca1.crt" "$settings/CACHE/crt/"
cp "$pki/root_a.crl" "$pki/ca1_current.crl" "$settings/CACHE/crl/"
