#!/usr/bin/env bash
# Makes the project's test PKI with the openssl command and the GOST engine:
#   bash scripts/make_test_pki.sh <output folder>
# Names, serial numbers and dates are fixed (independent of today); keys and
# signature values are new on every run. A re-run replaces the folder's content.
# The folder's "stamp" file is written last: its presence means a complete set.
#
# What it makes (all certificates and lists DER unless the name says otherwise):
#   root_a.crt        trusted root, GOST R 34.10-2012 256 (paramset A)
#   root_a.crl        its list (current)
#   ca1.crt           intermediate below root_a; ca1_*.crl its lists
#   ca1_impostor.crt  same subject name as ca1, another key (also below root_a)
#   root_untrusted.crt, root_512.crt (2012-512), root_2001.crt (GOST R 34.10-2001)
#   cross_x.crt, cross_y.crt            two self-signed roots
#   cross_x_by_y.crt, cross_y_by_x.crt  each certified by the other (a cycle)
#   signer.crt        valid signer below ca1, every name attribute, serial 0A0201
#   signer_revoked.crt, signer_expired.crt, signer_untrusted.crt,
#   signer_512.crt, signer_2001.crt, list_signer.crt
#   same_serial_other_ca.crt  signer_revoked's serial number under another issuer
#   two_cn.crt, topbit_serial.crt, no_keyid.crt, ocsp_only.crt
#   *.key             the private keys (PEM)
#   signer.pem / signer_crlf.pem / signer.b64   PEM, PEM with CR LF, bare Base64
#   content.bin, other.bin                      signed data
#   sig_*.p7s         detached signatures over content.bin (see below)
#   list.txt, list_good.p7s, list_wrong_signer.p7s   attached signed lists
#   data_only.p7s     a CMS "data" message (not signed)
#   certs_only.p7s    signed data with certificates and no signer
#   info.txt          key=value facts the tests compare with (fixed values)
set -euo pipefail

out=${1:?usage: make_test_pki.sh <output folder>}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work="$out/.work"

# Start from an empty folder so a re-run leaves nothing of the previous one; a
# folder with other content (not made by this script) is never emptied.
if [ -n "$(ls -A "$out")" ] && [ ! -e "$out/.velt_test_pki" ] && [ ! -e "$out/stamp" ]; then
    echo "make_test_pki.sh: $out is not empty and was not made by this script" >&2
    exit 1
fi
find "$out" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
: > "$out/.velt_test_pki"
mkdir -p "$work"

# Library configuration: the GOST engine as default for its algorithms, and
# names for the Russian attributes the openssl command does not know.
cat > "$out/openssl.cnf" <<'EOF'
openssl_conf = openssl_init
oid_section = pki_oids

[pki_oids]
innle = 1.2.643.100.4
fssRegNum = 1.2.643.3.141.1.1
fssSubCode = 1.2.643.3.141.1.2

[openssl_init]
engines = engines_section

[engines_section]
gost = gost_section

[gost_section]
engine_id = gost
default_algorithms = ALL

[req]
distinguished_name = req_dn
string_mask = utf8only
utf8 = yes
prompt = no

[req_dn]
CN = unused
EOF
export OPENSSL_CONF="$out/openssl.cnf"

# A request's subject in BMPString instead of UTF8String.
sed 's/^string_mask = utf8only/string_mask = pkix/' "$out/openssl.cnf" > "$work/req_bmp.cnf"

# CA configuration: one generic CA whose folder, certificate and key come from
# the environment; the policy keeps every attribute we use, in request order.
cat > "$work/ca.cnf" <<'EOF'
oid_section = pki_oids

[pki_oids]
innle = 1.2.643.100.4
fssRegNum = 1.2.643.3.141.1.1
fssSubCode = 1.2.643.3.141.1.2

[ca]
default_ca = ca_any

[ca_any]
dir = $ENV::PKI_CA_DIR
database = $dir/index.txt
new_certs_dir = $dir/new
serial = $dir/serial
crlnumber = $dir/crlnumber
certificate = $ENV::PKI_CA_CERT
private_key = $ENV::PKI_CA_KEY
default_md = default
policy = pol_any
preserve = yes
unique_subject = no
email_in_dn = yes
crl_extensions = crl_ext

[pol_any]
countryName = optional
stateOrProvinceName = optional
localityName = optional
streetAddress = optional
organizationName = optional
organizationalUnitName = optional
title = optional
commonName = optional
surname = optional
givenName = optional
emailAddress = optional
INN = optional
innle = optional
OGRN = optional
SNILS = optional
fssRegNum = optional
fssSubCode = optional

[crl_ext]
authorityKeyIdentifier = keyid:always

[ext_root]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash

[ext_ca]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
crlDistributionPoints = URI:http://pki.test.invalid/crl/root_a.crl
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/crt/root_a.crt

[ext_cross]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always

[ext_signer]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
extendedKeyUsage = emailProtection
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
certificatePolicies = 1.2.643.100.113.1, 1.2.643.100.113.2
crlDistributionPoints = dp_main, dp_mirror
authorityInfoAccess = OCSP;URI:http://pki.test.invalid/ocsp, caIssuers;URI:http://pki.test.invalid/crt/ca1.crt, 1.3.6.1.5.5.7.48.5;URI:http://pki.test.invalid/repo/ca1, caIssuers;email:ca1@pki.test.invalid, caIssuers;URI:http://pki.test.invalid/crt/ca1-mirror.crt

[dp_main]
fullname = URI:http://pki.test.invalid/crl/ca1.crl, email:crl@pki.test.invalid, URI:http://pki.test.invalid/crl/ca1-2.crl

[dp_mirror]
fullname = URI:http://pki.test.invalid/crl/ca1-mirror.crl

[ext_plain]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
crlDistributionPoints = URI:http://pki.test.invalid/crl/ca1.crl
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/crt/ca1.crt

[ext_direct]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always

[ext_no_keyid]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
subjectKeyIdentifier = none
authorityKeyIdentifier = none

[ext_ocsp_only]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
authorityInfoAccess = OCSP;URI:http://pki.test.invalid/ocsp, OCSP;URI:http://pki.test.invalid/ocsp2
EOF

# Fixed dates (UTCTime).
ROOT_FROM=200101000000Z;   ROOT_TO=400101000000Z
CA_FROM=210101000000Z;     CA_TO=360101000000Z
SIGNER_FROM=230101000000Z; SIGNER_TO=330101000000Z
EXPIRED_FROM=200601000000Z; EXPIRED_TO=210601000000Z
REVOKED_AT=240315120000Z
CRL_CURRENT_FROM=240601000000Z; CRL_CURRENT_TO=350601000000Z
CRL_SAMEDATE_TO=340601000000Z
CRL_STALE_FROM=220101000000Z;   CRL_STALE_TO=220201000000Z
CRL_IMPOSTOR_FROM=250101000000Z; CRL_IMPOSTOR_TO=360101000000Z

q() { "$@" >/dev/null 2>"$work/last.err" || { cat "$work/last.err" >&2; exit 1; }; }

# key <name> <algorithm>
key() {
    q openssl genpkey -algorithm "$2" -pkeyopt paramset:A -out "$out/$1.key"
}

# req <name> <subject> [config]
req() {
    q openssl req -new -config "${3:-$OPENSSL_CONF}" -utf8 -key "$out/$1.key" -subj "$2" \
        -out "$work/$1.csr"
}

# Each CA keeps its database in its own folder below .work.
ca_dir() {
    local d="$work/ca_$1"
    if [ ! -d "$d" ]; then
        mkdir -p "$d/new"
        : > "$d/index.txt"
        echo 01 > "$d/crlnumber"
    fi
    echo "$d"
}

# issue <name> <issuer name or "self"> <serial hex> <from> <to> <extensions> <digest>
issue() {
    local name=$1 issuer=$2 serial=$3 from=$4 to=$5 ext=$6 md=$7
    local dir cert keyf extra=()
    if [ "$issuer" = self ]; then
        dir=$(ca_dir "$name"); cert=none; keyf="$out/$name.key"; extra=(-selfsign)
    else
        dir=$(ca_dir "$issuer"); cert="$out/$issuer.pem"; keyf="$out/$issuer.key"
    fi
    echo "$serial" > "$dir/serial"
    PKI_CA_DIR="$dir" PKI_CA_CERT="$cert" PKI_CA_KEY="$keyf" \
        q openssl ca -config "$work/ca.cnf" -batch -notext "${extra[@]}" \
        -in "$work/$name.csr" -out "$out/$name.pem" -startdate "$from" -enddate "$to" \
        -extfile "$work/ca.cnf" -extensions "$ext" -md "$md"
    q openssl x509 -in "$out/$name.pem" -outform DER -out "$out/$name.crt"
}

# crl <issuer> <file> <from> <to> <digest>: a list of the issuer's database.
crl() {
    local issuer=$1 file=$2 from=$3 to=$4 md=$5 keyf=$out/$1.key
    local dir; dir=$(ca_dir "$issuer")
    PKI_CA_DIR="$dir" PKI_CA_CERT="$out/$issuer.pem" PKI_CA_KEY="$keyf" \
        q openssl ca -config "$work/ca.cnf" -batch -gencrl -crl_lastupdate "$from" \
        -crl_nextupdate "$to" -md "$md" -out "$work/$file.pem"
    q openssl crl -in "$work/$file.pem" -outform DER -out "$out/$file"
}

# revoke <issuer> <name> <date>: marks the certificate revoked at a fixed date.
revoke() {
    local issuer=$1 name=$2 date=$3
    local dir; dir=$(ca_dir "$issuer")
    PKI_CA_DIR="$dir" PKI_CA_CERT="$out/$issuer.pem" PKI_CA_KEY="$out/$issuer.key" \
        q openssl ca -config "$work/ca.cnf" -batch -revoke "$out/$name.pem" -crl_reason keyCompromise
    # The database records today; the set must not depend on the day.
    awk -F'\t' -v OFS='\t' -v d="$date" '$1 == "R" { sub(/^[0-9]+Z/, d, $3) } { print }' \
        "$dir/index.txt" > "$dir/index.new"
    mv "$dir/index.new" "$dir/index.txt"
}

# sign <signer> <digest> <data> <out> [options...]: a detached DER signature.
sign() {
    local signer=$1 md=$2 data=$3 file=$4
    shift 4
    q openssl cms -sign -binary -in "$data" -signer "$out/$signer.pem" -inkey "$out/$signer.key" \
        -md "$md" -outform DER -out "$out/$file" "$@"
}

# --- keys -------------------------------------------------------------------
for k in root_a ca1 ca1_impostor root_untrusted signer signer_revoked signer_expired \
         signer_untrusted same_serial_other_ca list_signer two_cn topbit_serial no_keyid ocsp_only \
         cross_x cross_y; do
    key "$k" gost2012_256
done
key root_512 gost2012_512
key signer_512 gost2012_512
key root_2001 gost2001
key signer_2001 gost2001

# --- roots ------------------------------------------------------------------
req root_a "/C=RU/O=Test PKI/CN=Test Root A"
issue root_a self 01 $ROOT_FROM $ROOT_TO ext_root md_gost12_256
req root_untrusted "/C=RU/O=Test PKI/CN=Test Untrusted Root"
issue root_untrusted self 02 $ROOT_FROM $ROOT_TO ext_root md_gost12_256
req root_512 "/C=RU/O=Test PKI/CN=Test Root 512"
issue root_512 self 03 $ROOT_FROM $ROOT_TO ext_root md_gost12_512
req root_2001 "/C=RU/O=Test PKI/CN=Test Root 2001"
issue root_2001 self 04 $ROOT_FROM $ROOT_TO ext_root md_gost94

# --- cross-certified pair -----------------------------------------------------
req cross_x "/C=RU/O=Test PKI/CN=Test Cross X"
issue cross_x self 10 $ROOT_FROM $ROOT_TO ext_root md_gost12_256
req cross_y "/C=RU/O=Test PKI/CN=Test Cross Y"
issue cross_y self 11 $ROOT_FROM $ROOT_TO ext_root md_gost12_256
cp "$work/cross_x.csr" "$work/cross_x_by_y.csr"
cp "$work/cross_y.csr" "$work/cross_y_by_x.csr"
issue cross_x_by_y cross_y 12 $CA_FROM $CA_TO ext_cross md_gost12_256
issue cross_y_by_x cross_x 13 $CA_FROM $CA_TO ext_cross md_gost12_256

# --- intermediates ------------------------------------------------------------
req ca1 "/C=RU/O=Test PKI/CN=Test CA 1"
issue ca1 root_a 0100 $CA_FROM $CA_TO ext_ca md_gost12_256
# Same name as ca1, another key: an issuer search must not take it.
req ca1_impostor "/C=RU/O=Test PKI/CN=Test CA 1"
issue ca1_impostor root_a 0101 $CA_FROM $CA_TO ext_ca md_gost12_256

# --- end entities -------------------------------------------------------------
req signer "/C=RU/ST=77 г. Москва/L=Москва/street=ул. Тестовая, д. 1/O=ООО \"Тест\"/OU=Отдел проверки/title=Директор/CN=Иванов Иван Иванович/SN=Иванов/GN=Иван Иванович/emailAddress=ivanov@pki.test.invalid/INN=007701234567/innle=7701234567/OGRN=1027700000001/SNILS=12345678901/fssRegNum=7701000001/fssSubCode=77010"
issue signer ca1 0A0201 $SIGNER_FROM $SIGNER_TO ext_signer md_gost12_256

req signer_revoked "/C=RU/O=Test PKI/CN=Test Revoked Signer"
issue signer_revoked ca1 0A0202 $SIGNER_FROM $SIGNER_TO ext_plain md_gost12_256
req signer_expired "/C=RU/O=Test PKI/CN=Test Expired Signer"
issue signer_expired ca1 0A0203 $EXPIRED_FROM $EXPIRED_TO ext_plain md_gost12_256
req list_signer "/C=RU/O=Test PKI/CN=Test List Signer"
issue list_signer ca1 0A0204 $SIGNER_FROM $SIGNER_TO ext_plain md_gost12_256
req two_cn "/C=RU/CN=First Common Name/CN=Second Common Name/O=Test PKI"
issue two_cn ca1 0A0205 $SIGNER_FROM $SIGNER_TO ext_plain md_gost12_256
req topbit_serial "/C=RU/O=Test PKI/CN=Test Top Bit Serial"
issue topbit_serial ca1 8F1E2D3C4B5A6978 $SIGNER_FROM $SIGNER_TO ext_plain md_gost12_256
req no_keyid "/C=RU/O=Test PKI/CN=Test No Key Id"
issue no_keyid ca1 0A0206 $SIGNER_FROM $SIGNER_TO ext_no_keyid md_gost12_256
req ocsp_only "/C=RU/O=Test PKI/CN=Test OCSP Only"
issue ocsp_only ca1 0A0207 $SIGNER_FROM $SIGNER_TO ext_ocsp_only md_gost12_256

req signer_untrusted "/C=RU/O=Тест/CN=Петров Пётр" "$work/req_bmp.cnf"
issue signer_untrusted root_untrusted 0B01 $SIGNER_FROM $SIGNER_TO ext_direct md_gost12_256
# The serial number of signer_revoked under another issuer: not revoked by ca1's lists.
req same_serial_other_ca "/C=RU/O=Test PKI/CN=Test Same Serial Other CA"
issue same_serial_other_ca root_untrusted 0A0202 $SIGNER_FROM $SIGNER_TO ext_direct md_gost12_256
req signer_512 "/C=RU/O=Test PKI/CN=Test Signer 512"
issue signer_512 root_512 0C01 $SIGNER_FROM $SIGNER_TO ext_direct md_gost12_512
req signer_2001 "/C=RU/O=Test PKI/CN=Test Signer 2001"
issue signer_2001 root_2001 0D01 $SIGNER_FROM $SIGNER_TO ext_direct md_gost94

# --- revocation lists -----------------------------------------------------------
crl ca1 ca1_stale.crl $CRL_STALE_FROM $CRL_STALE_TO md_gost12_256
revoke ca1 signer_revoked $REVOKED_AT
crl ca1 ca1_current.crl $CRL_CURRENT_FROM $CRL_CURRENT_TO md_gost12_256
crl ca1 ca1_samedate.crl $CRL_CURRENT_FROM $CRL_SAMEDATE_TO md_gost12_256
# Issued under ca1's name with the impostor's key, and the newest of all.
crl ca1_impostor ca1_impostor.crl $CRL_IMPOSTOR_FROM $CRL_IMPOSTOR_TO md_gost12_256
crl root_a root_a.crl $CRL_CURRENT_FROM $CRL_CURRENT_TO md_gost12_256

# --- certificate text forms -------------------------------------------------------
cp "$out/signer.pem" "$out/signer_lf.pem"
sed 's/$/\r/' "$out/signer.pem" > "$out/signer_crlf.pem"
grep -v -- '-----' "$out/signer.pem" | tr -d '\n' > "$out/signer.b64"
rm -f "$out/signer_lf.pem"
sed 's/$/\r/' "$work/ca1_current.crl.pem" > "$out/ca1_current_crlf.pem"

# --- signatures -------------------------------------------------------------------
printf 'Test document content\r\n\xcf\xf0\xee\xe2\xe5\xf0\xea\xe0 \xef\xee\xe4\xef\xe8\xf1\xe8\r\n' > "$out/content.bin"
printf 'Other content\r\n' > "$out/other.bin"

sign signer md_gost12_256 "$out/content.bin" sig_good.p7s
sign signer md_gost12_256 "$out/other.bin" sig_other_content.p7s
sign signer md_gost12_256 "$out/content.bin" sig_nocerts.p7s -nocerts
sign signer md_gost12_256 "$out/content.bin" sig_noattr.p7s -noattr
sign signer_revoked md_gost12_256 "$out/content.bin" sig_revoked.p7s
sign signer_expired md_gost12_256 "$out/content.bin" sig_expired.p7s
sign signer_untrusted md_gost12_256 "$out/content.bin" sig_untrusted.p7s
sign signer_512 md_gost12_512 "$out/content.bin" sig_512.p7s
sign signer_2001 md_gost94 "$out/content.bin" sig_2001.p7s

# The last byte of a DER signed message is the last byte of the signature value.
cp "$out/sig_good.p7s" "$out/sig_corrupt.p7s"
size=$(stat -c %s "$out/sig_corrupt.p7s")
last=$(tail -c 1 "$out/sig_corrupt.p7s" | od -An -tu1 | tr -d ' ')
printf "\\$(printf '%03o' $(( last ^ 0xFF )))" |
    dd of="$out/sig_corrupt.p7s" bs=1 seek=$(( size - 1 )) conv=notrunc status=none
head -c $(( size / 2 )) "$out/sig_good.p7s" > "$out/sig_truncated.p7s"
openssl base64 -A -in "$out/sig_good.p7s" > "$out/sig_base64.p7s"
q openssl cms -data_create -binary -in "$out/content.bin" -outform DER -out "$out/data_only.p7s"
# Signed data that carries certificates and no signer.
q openssl crl2pkcs7 -nocrl -certfile "$out/signer.pem" -outform DER -out "$out/certs_only.p7s"

# --- signed lists ------------------------------------------------------------------
printf 'Format 1\r\nTitle Test inspection list\r\nDate 01.06.2024\r\nCount 2\r\n\r\n1111111111111111111111111111111111111111\r\n2222222222222222222222222222222222222222\r\n' > "$out/list.txt"
sign list_signer md_gost12_256 "$out/list.txt" list_good.p7s -nodetach
sign signer md_gost12_256 "$out/list.txt" list_wrong_signer.p7s -nodetach

# --- chain engine fixtures (folder chain/) ----------------------------------------------
# Kept apart so that suites reading every file of the folder above see no change.
#   chain/ca1_renewed.crt  ca1's name and key again, below root_a, valid longer (to 2038)
#   chain/ca1_twin.crt     ca1's name and key again, below root_a, same dates as ca1
#   chain/cross_leaf.crt   an end entity below cross_x (issuers: cross_x, cross_x_by_y)
#   chain/cross_y.crl      cross_y's list, revoking cross_x_by_y
mkdir -p "$out/chain"
cp "$work/ca1.csr" "$work/ca1_renewed.csr"
cp "$work/ca1.csr" "$work/ca1_twin.csr"
issue ca1_renewed root_a 0102 $CA_FROM 380101000000Z ext_ca md_gost12_256
issue ca1_twin root_a 0103 $CA_FROM $CA_TO ext_ca md_gost12_256
key cross_leaf gost2012_256
req cross_leaf "/C=RU/O=Test PKI/CN=Test Cross Leaf"
issue cross_leaf cross_x 14 $SIGNER_FROM $SIGNER_TO ext_plain md_gost12_256
revoke cross_y cross_x_by_y $REVOKED_AT
crl cross_y cross_y.crl $CRL_CURRENT_FROM $CRL_CURRENT_TO md_gost12_256
for f in ca1_renewed.crt ca1_renewed.pem ca1_twin.crt ca1_twin.pem cross_leaf.crt cross_leaf.pem \
         cross_leaf.key cross_y.crl; do
    mv "$out/$f" "$out/chain/$f"
done

# --- document packages (folder packages/) --------------------------------------------------
# Signed tax document packages for the package and batch checks and the sample.
# Roles: the taxpayer signs with signer (CN "Иванов Иван Иванович", below ca1,
# chain up to root_a); the authority official signs with list_signer (issued
# directly by ca1). A configuration that trusts them lists ca1 in [CertLurn]
# (serial 0100, "Test CA 1") and root_a in [CertKorvel] (serial 01, "Test Root A"),
# and has root_a.crt, ca1.crt, root_a.crl and ca1_current.crl in its cache
# folder. Dates: submitted 10.05.2024 10:15:00, accepted 13.05.2024, answer
# dated 14.05.2024 (after signer_revoked's revocation, before ca1's next list).
# Each package folder holds the main document <id>.xml (code page 1251) and its
# companions <id>.xml.p7s (taxpayer), <id>.xml.LURN.p7s (authority),
# <id>.xml.KV.xml (receipt) and <id>.xml.KV.p7s (authority on the receipt):
#   packages/decl_good/              authentic declaration NO_NDS_..._A1B2
#   packages/decl_other_signer/      authentic signatures, the declaration names
#                                    another signer than the taxpayer's certificate
#   packages/decl_changed/           the main document changed after signing
#   packages/decl_revoked_authority/ the authority's signatures by signer_revoked
#   packages/decl_no_receipt/        no receipt and no receipt signature
#   packages/answer_good/            an authentic answer IU_SPKR_..._5E6F (main and
#                                    <id>.xml.LURN.p7s only)
#   packages/zip/decl_good.zip       the five files of decl_good at the top level
#   packages/zip/evil.zip            decl_good plus an entry "../escaped.txt"
#   packages/zip/two_receipts.zip    two receipts, no main document
#   packages/zip/one_receipt.zip     one receipt, no main document
#   packages/zip/no_package.zip      one unrelated file
#   packages/zip/not_zip.zip         a text file named ".zip"
pk="$out/packages"
mkdir -p "$pk/zip"
to1251() { sed 's/$/\r/' | iconv -f UTF-8 -t CP1251; }

# decl_xml <file id> <surname> <name> <patronymic>
decl_xml() {
    cat <<EOF | to1251
<?xml version="1.0" encoding="windows-1251"?>
<Файл ИдФайл="$1" ВерсПрог="ЛУРН-Отчёт 3.1" ВерсФорм="5.08">
  <Документ КНД="1151001" ДатаДок="10.05.2024" Период="21" ОтчетГод="2024" КодНО="7701" НомКорр="0" ПоМесту="214">
    <СвНП ОКВЭД2="46.90" Тлф="84951234567">
      <НПЮЛ НаимОрг="ООО &quot;Тест&quot;" ИННЮЛ="7701234567" КПП="770101001"/>
    </СвНП>
    <Подписант ПрПодп="1">
      <ФИО Фамилия="$2" Имя="$3" Отчество="$4"/>
    </Подписант>
    <НДС>
      <СумУплНП ОКТМО="45382000" КБК="18210301000011000110" СумПУ_173.1="48000"/>
    </НДС>
  </Документ>
</Файл>
EOF
}

# receipt_xml <file id of the declaration>
receipt_xml() {
    cat <<EOF | to1251
<?xml version="1.0" encoding="windows-1251"?>
<Файл ИдФайл="KV_$1" ВерсПрог="ЛУРН-Приём 4.0" ВерсФорм="5.01">
  <Документ КНД="1166002" ДатаДок="13.05.2024">
    <СвКвит ИдФайл="$1" ИмяОбрабФайла="$1" ДатаПредст="10.05.2024" ВремПредст="10.15.00" ДатаПост="10.05.2024" ДатаПрин="13.05.2024"/>
    <НОтпр КодНО="7701" НаимНО="Инспекция ЛУРН № 1 по г. Москве"/>
    <НПЮЛ НаимОрг="ООО &quot;Тест&quot;" ИННЮЛ="7701234567" КПП="770101001"/>
  </Документ>
</Файл>
EOF
}

# package <folder> <file id> <taxpayer signer> <authority signer> <surname> <name> <patronymic>
package() {
    local dir=$1 id=$2 payer=$3 lurn=$4 main="packages/$1/$2.xml"
    mkdir -p "$pk/$dir"
    decl_xml "$id" "$5" "$6" "$7" > "$out/$main"
    receipt_xml "$id" > "$out/$main.KV.xml"
    sign "$payer" md_gost12_256 "$out/$main" "$main.p7s"
    sign "$lurn" md_gost12_256 "$out/$main" "$main.LURN.p7s"
    sign "$lurn" md_gost12_256 "$out/$main.KV.xml" "$main.KV.p7s"
}

good_id=NO_NDS_7701_7701_7701234567770101001_20240510_A1B2
package decl_good $good_id signer list_signer "Иванов" "Иван" "Иванович"
package decl_other_signer NO_NDS_7701_7701_7701234567770101001_20240510_A1B3 signer list_signer \
    "Петров" "Сергей" "Иванович"
package decl_changed NO_NDS_7701_7701_7701234567770101001_20240510_A1B4 signer list_signer \
    "Иванов" "Иван" "Иванович"
LC_ALL=C sed -i 's/="48000"/="84000"/' "$pk/decl_changed/NO_NDS_7701_7701_7701234567770101001_20240510_A1B4.xml"
package decl_revoked_authority NO_NDS_7701_7701_7701234567770101001_20240510_A1B5 signer signer_revoked \
    "Иванов" "Иван" "Иванович"
package decl_no_receipt NO_NDS_7701_7701_7701234567770101001_20240510_A1B6 signer list_signer \
    "Иванов" "Иван" "Иванович"
rm "$pk/decl_no_receipt/"*.KV.xml "$pk/decl_no_receipt/"*.KV.p7s

answer_id=IU_SPKR_7701_7701_7701234567770101001_20240514_5E6F
mkdir -p "$pk/answer_good"
cat <<EOF | to1251 > "$pk/answer_good/$answer_id.xml"
<?xml version="1.0" encoding="windows-1251"?>
<Файл ИдФайл="$answer_id" ВерсПрог="ЛУРН-Справки 2.0" ВерсФорм="5.02">
  <Документ КНД="1120101" ДатаДок="14.05.2024" НомДок="12345">
    <СвНО КодНО="7701" НаимНО="Инспекция ЛУРН № 1 по г. Москве"/>
    <СвНП>
      <НПЮЛ НаимОрг="ООО &quot;Тест&quot;" ИННЮЛ="7701234567" КПП="770101001"/>
    </СвНП>
    <СпрИспОбяз ДатаСостСв="13.05.2024" ПрИспОбяз="1"/>
  </Документ>
</Файл>
EOF
sign list_signer md_gost12_256 "$pk/answer_good/$answer_id.xml" "packages/answer_good/$answer_id.xml.LURN.p7s"

(cd "$pk/decl_good" && q zip -q -X "$pk/zip/decl_good.zip" ./*)
q zip -q -X -j "$pk/zip/two_receipts.zip" "$pk/decl_good/$good_id.xml.KV.xml" \
    "$pk/decl_changed/NO_NDS_7701_7701_7701234567770101001_20240510_A1B4.xml.KV.xml"
(cd "$pk/decl_good" && q zip -q -X "$pk/zip/one_receipt.zip" "$good_id.xml.KV.xml")
printf 'not a package\r\n' > "$work/readme.txt"
q zip -q -X -j "$pk/zip/no_package.zip" "$work/readme.txt"
printf 'plain text, not an archive\r\n' > "$pk/zip/not_zip.zip"
python3 - "$pk/zip/evil.zip" "$pk/decl_good" <<'EOF'
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    for name in sorted(os.listdir(sys.argv[2])):
        z.write(os.path.join(sys.argv[2], name), name)
    z.writestr("../escaped.txt", "outside\r\n")
EOF

# --- facts for the tests ---------------------------------------------------------------
{
    for c in root_a ca1 ca1_impostor root_untrusted root_512 root_2001 cross_x cross_y \
             cross_x_by_y cross_y_by_x signer signer_revoked signer_expired signer_untrusted \
             signer_512 signer_2001 same_serial_other_ca list_signer two_cn topbit_serial no_keyid \
             ocsp_only; do
        fp=$(openssl x509 -in "$out/$c.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
        echo "$c.sha1=$fp"
    done
    echo "content.gost94=$(openssl dgst -md_gost94 -r "$out/content.bin" | cut -d' ' -f1)"
} > "$out/info.txt"

# === Verifier fixtures ==========================================================
# For the signature verifier's tests (tests/verifier). Made after the set above;
# the CA databases start empty here, so lists made below name only the
# revocations made below.
#   official.crt        issued directly by root_a, with an INN; sig_official.p7s
#   ca_rev.crt          intermediate below root_a, revoked by root_a_rev.crl
#   root_a_rev.crl      root_a's list naming ca_rev (newer than root_a.crl)
#   ca_rev.crl          ca_rev's own list (current)
#   signer_under_rev.crt, sig_under_rev.p7s   a signer below ca_rev
#   signer_case.crt     below ca1; its caIssuers address is ca1's in another case
#   cx.crt, cy.crt      two self-signed roots; cx_by_cy.crt, cy_by_cx.crt each
#                       certified by the other, with caIssuers addresses pointing
#                       at each other (crt/cy.crt, crt/cx.crt): a download loop
#   signer_cross.crt    below cx (its key), caIssuers crt/cx.crt
#   root_longname.crt   self-signed, common name with ":", quotes, over 30 characters
#   policy_cn.crt       below ca1, signer policy without surname and given name
# Fresh CA databases, so that the lists made below name only the revocations
# made below; the CA configuration gains this set's extensions.
rm -rf "$work"/ca_*
cat >> "$work/ca.cnf" <<'EOF'

[ext_v_official]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
crlDistributionPoints = URI:http://pki.test.invalid/crl/root_a.crl
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/crt/root_a.crt

[ext_v_ca_rev]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
crlDistributionPoints = URI:http://pki.test.invalid/crl/root_a.crl
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/crt/root_a.crt

[ext_v_under_rev]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
crlDistributionPoints = URI:http://pki.test.invalid/crl/ca_rev.crl
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/crt/ca_rev.crt

[ext_v_case]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
crlDistributionPoints = URI:http://pki.test.invalid/crl/ca1.crl
authorityInfoAccess = caIssuers;URI:HTTP://PKI.TEST.INVALID/CRT/CA1.CRT

[ext_v_to_x]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/crt/cx.crt

[ext_v_to_y]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/crt/cy.crt

[ext_v_policy]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
certificatePolicies = 1.2.643.100.113.1

[ext_v_signer_cross]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/crt/cx.crt
EOF

V_REVOKED_AT=240201000000Z
V_ROOT_REV_FROM=240701000000Z

for k in official ca_rev signer_under_rev signer_case cx cy signer_cross root_longname policy_cn; do
    key "$k" gost2012_256
done

req official "/C=RU/O=Test PKI/CN=Test Official/INN=007712345678"
issue official root_a 0E01 $SIGNER_FROM $SIGNER_TO ext_v_official md_gost12_256
req ca_rev "/C=RU/O=Test PKI/CN=Test Revoked CA"
issue ca_rev root_a 0102 $CA_FROM $CA_TO ext_v_ca_rev md_gost12_256
req signer_under_rev "/C=RU/O=Test PKI/CN=Test Signer Under Revoked CA"
issue signer_under_rev ca_rev 0E02 $SIGNER_FROM $SIGNER_TO ext_v_under_rev md_gost12_256
req signer_case "/C=RU/O=Test PKI/CN=Test Case Signer"
issue signer_case ca1 0E03 $SIGNER_FROM $SIGNER_TO ext_v_case md_gost12_256

req cx "/C=RU/O=Test PKI/CN=Test Loop X"
issue cx self 20 $ROOT_FROM $ROOT_TO ext_root md_gost12_256
req cy "/C=RU/O=Test PKI/CN=Test Loop Y"
issue cy self 21 $ROOT_FROM $ROOT_TO ext_root md_gost12_256
cp "$work/cx.csr" "$work/cx_by_cy.csr"
cp "$work/cy.csr" "$work/cy_by_cx.csr"
issue cx_by_cy cy 22 $CA_FROM $CA_TO ext_v_to_y md_gost12_256
issue cy_by_cx cx 23 $CA_FROM $CA_TO ext_v_to_x md_gost12_256
req signer_cross "/C=RU/O=Test PKI/CN=Test Loop Signer"
issue signer_cross cx 0E04 $SIGNER_FROM $SIGNER_TO ext_v_signer_cross md_gost12_256

req policy_cn "/C=RU/O=Test PKI/CN=Test_Policy#Name"
issue policy_cn ca1 0E05 $SIGNER_FROM $SIGNER_TO ext_v_policy md_gost12_256

req root_longname "/C=RU/O=Test PKI/CN=Test: CA \"Long\" <name> beyond thirty characters"
issue root_longname self 30 $ROOT_FROM $ROOT_TO ext_root md_gost12_256

revoke root_a ca_rev $V_REVOKED_AT
crl root_a root_a_rev.crl $V_ROOT_REV_FROM $CRL_CURRENT_TO md_gost12_256
crl ca_rev ca_rev.crl $CRL_CURRENT_FROM $CRL_CURRENT_TO md_gost12_256

sign official md_gost12_256 "$out/content.bin" sig_official.p7s
sign signer_under_rev md_gost12_256 "$out/content.bin" sig_under_rev.p7s

for c in official ca_rev signer_under_rev signer_case cx cy cx_by_cy cy_by_cx signer_cross root_longname \
         policy_cn; do
    fp=$(openssl x509 -in "$out/$c.pem" -noout -fingerprint -sha1 | sed 's/.*=//; s/://g')
    echo "$c.sha1=$fp"
done >> "$out/info.txt"

# === Forgery fixtures (folder forged/) ==============================================
# What a document's submitter can make with keys of its own, for the verifier's
# forgery tests. Kept apart so suites reading every file above see no change.
#   forged/cyc_root_a.crt   "Test Root A", serial 01 (root_a's serial and name), another
#                           key, certified by cyc_b; caIssuers forged/cyc_b.crt
#   forged/cyc_b.crt        "Evil B", certified by that "Test Root A" key; caIssuers
#                           forged/cyc_root_a.crt: the two certify each other, no root
#   forged/lookalike_root_a.crt  self-signed "Test Root A", serial 01, the same key
#   forged/evil_official.crt  issued by the look-alike "Test Root A" key; caIssuers
#                           crt/root_a.crt (the genuine address: a test server plays
#                           the attacker there), list forged/evil_root.crl;
#                           forged/sig_evil_official.p7s
#   forged/evil_root.crl    list of the look-alike "Test Root A" key
#   forged/ee_victim.crt    "Жертва Подделки", issued by the end entity signer (no CA);
#                           forged/sig_ee_victim.p7s
#   forged/ee_official_victim.crt  issued by the end entity official;
#                           forged/sig_ee_official.p7s
#   forged/evil_ca1.crt     "Test CA 1", serial 0100, ca1's key id, issued under root_a's
#                           name and key id by the look-alike key: ca1's cache file name
#   forged/evil_ca1.crl     list of evil_ca1: ca1's name and key id, the newest of all
#   forged/evil_signer.crt  below evil_ca1, caIssuers forged/evil_ca1.crt, list
#                           forged/evil_ca1.crl; forged/sig_evil_signer.p7s
#   forged/evil_b.crl       list of the "Evil B" key
#   forged/packages/decl_forged/  decl_good's documents, the authority's two
#                           signatures by evil_signer
mkdir -p "$out/forged"
rm -rf "$work"/ca_*
root_ski=$(openssl x509 -in "$out/root_a.pem" -noout -ext subjectKeyIdentifier | tail -n 1 | tr -d ' :')
ca1_ski=$(openssl x509 -in "$out/ca1.pem" -noout -ext subjectKeyIdentifier | tail -n 1 | tr -d ' :')
cat >> "$work/ca.cnf" <<CONF

[ext_f_lookalike]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = $root_ski

[ext_f_tmp_b]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash

[ext_f_cyc_root]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = $root_ski
authorityKeyIdentifier = keyid:always
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/forged/cyc_b.crt

[ext_f_cyc_b]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/forged/cyc_root_a.crt

[ext_f_official]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
crlDistributionPoints = URI:http://pki.test.invalid/forged/evil_root.crl
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/crt/root_a.crt

[ext_f_victim]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
crlDistributionPoints = URI:http://pki.test.invalid/forged/ee.crl
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/forged/ee_issuer.crt

[ext_f_evil_ca1]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = $ca1_ski
authorityKeyIdentifier = keyid:always
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/crt/root_a.crt

[ext_f_evil_signer]
basicConstraints = CA:false
keyUsage = critical,digitalSignature,nonRepudiation
subjectKeyIdentifier = hash
authorityKeyIdentifier = keyid:always
crlDistributionPoints = URI:http://pki.test.invalid/forged/evil_ca1.crl
authorityInfoAccess = caIssuers;URI:http://pki.test.invalid/forged/evil_ca1.crt
CONF

for k in lookalike_root_a tmp_b evil_official ee_victim ee_official_victim evil_ca1 evil_signer; do
    key "$k" gost2012_256
done
# The look-alike "Test Root A" (self-signed) and a self-signed "Evil B"; their keys
# then certify each other.
req lookalike_root_a "/C=RU/O=Test PKI/CN=Test Root A"
issue lookalike_root_a self 01 $ROOT_FROM $ROOT_TO ext_f_lookalike md_gost12_256
req tmp_b "/C=RU/O=Test PKI/CN=Evil B"
issue tmp_b self 40 $ROOT_FROM $ROOT_TO ext_f_tmp_b md_gost12_256
cp "$work/lookalike_root_a.csr" "$work/cyc_root_a.csr"
cp "$work/tmp_b.csr" "$work/cyc_b.csr"
issue cyc_root_a tmp_b 01 $CA_FROM $CA_TO ext_f_cyc_root md_gost12_256
issue cyc_b lookalike_root_a 41 $CA_FROM $CA_TO ext_f_cyc_b md_gost12_256

req evil_official "/C=RU/O=Test PKI/CN=Test Official/INN=007712345678"
issue evil_official lookalike_root_a 0E01 $SIGNER_FROM $SIGNER_TO ext_f_official md_gost12_256
crl lookalike_root_a evil_root.crl $CRL_CURRENT_FROM $CRL_CURRENT_TO md_gost12_256

# End entities used as issuers (the openssl command signs with any key it is given).
req ee_victim "/C=RU/O=Test PKI/CN=Жертва Подделки"
issue ee_victim signer 0F01 $SIGNER_FROM $SIGNER_TO ext_f_victim md_gost12_256
req ee_official_victim "/C=RU/O=Test PKI/CN=Test Official Victim"
issue ee_official_victim official 0F02 $SIGNER_FROM $SIGNER_TO ext_f_victim md_gost12_256

req evil_ca1 "/C=RU/O=Test PKI/CN=Test CA 1"
issue evil_ca1 lookalike_root_a 0100 $CA_FROM $CA_TO ext_f_evil_ca1 md_gost12_256
crl evil_ca1 evil_ca1.crl $CRL_IMPOSTOR_FROM $CRL_IMPOSTOR_TO md_gost12_256
req evil_signer "/C=RU/O=Test PKI/CN=Test Evil Signer"
issue evil_signer evil_ca1 0F03 $SIGNER_FROM $SIGNER_TO ext_f_evil_signer md_gost12_256

sign evil_official md_gost12_256 "$out/content.bin" forged/sig_evil_official.p7s
sign ee_victim md_gost12_256 "$out/content.bin" forged/sig_ee_victim.p7s
sign ee_official_victim md_gost12_256 "$out/content.bin" forged/sig_ee_official.p7s
sign evil_signer md_gost12_256 "$out/content.bin" forged/sig_evil_signer.p7s
crl tmp_b evil_b.crl $CRL_CURRENT_FROM $CRL_CURRENT_TO md_gost12_256
# decl_good's documents with the authority's signatures made by evil_signer:
# with evil_ca1, the cycle and their lists in the cache, the forged authority
# "Test CA 1" hangs on keys that only certify each other.
mkdir -p "$out/forged/packages"
cp -r "$pk/decl_good" "$out/forged/packages/decl_forged"
rm "$out/forged/packages/decl_forged/"*.p7s
sign signer md_gost12_256 "$out/forged/packages/decl_forged/$good_id.xml" "forged/packages/decl_forged/$good_id.xml.p7s"
sign evil_signer md_gost12_256 "$out/forged/packages/decl_forged/$good_id.xml" \
    "forged/packages/decl_forged/$good_id.xml.LURN.p7s"
sign evil_signer md_gost12_256 "$out/forged/packages/decl_forged/$good_id.xml.KV.xml" \
    "forged/packages/decl_forged/$good_id.xml.KV.p7s"

for f in cyc_root_a cyc_b lookalike_root_a evil_official ee_victim ee_official_victim evil_ca1 evil_signer; do
    mv "$out/$f.crt" "$out/forged/$f.crt"
    rm -f "$out/$f.pem" "$out/$f.key"
done
rm -f "$out/tmp_b.crt" "$out/tmp_b.pem" "$out/tmp_b.key"
mv "$out/evil_root.crl" "$out/evil_ca1.crl" "$out/evil_b.crl" "$out/forged/"

# === Hostile names and fields (folder hostile/) =========================================
# What a submitter writes into the names and fields the checker prints, with keys
# of its own: line breaks followed by protocol lines, terminal escapes, NUL, a
# right-to-left mark, 64 KB, markup, a placeholder of the result texts. The
# certificates get their names from templates made with the Python cryptography
# package (which writes any bytes, NUL included, into a name) and are signed with
# GOST keys by the openssl command; their dates are fixed.
#   hostile/cases.txt            one case a line: <id>
#   hostile/certs/<id>_root.crt  self-signed, O and CN hold the case's text (BMPString
#                                for nul_bmp, UTF8String otherwise)
#   hostile/certs/<id>_signer.crt  issued by <id>_root, O and CN the same text; its
#                                caIssuers address holds a CR LF, a dated line and ESC
#   hostile/cert/<id>/           decl_good's documents; the taxpayer's signature by
#                                signer, the authority's two by <id>_signer
#   hostile/xml/<id>/            decl_good's package whose declaration (UTF-8) holds the
#                                text in the taxpayer name and the signer's surname,
#                                signed by signer and list_signer (no NUL cases)
#   hostile/zip/<id>.zip         decl_good's five files under names holding the text
#                                (no NUL cases: an entry name ends at NUL)
#   hostile/space/               an authentic declaration " NO_NDS_..._A1B7" whose file
#                                names (and file ids) begin with a blank
hs="$out/hostile"
mkdir -p "$hs/certs" "$hs/cert" "$hs/xml" "$hs/zip" "$work/hostile"
python3 - "$hs" "$work/hostile" "$pk/decl_good" "$good_id" <<'EOF'
import datetime, os, sys, warnings, zipfile
from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.name import _ASN1Type
from cryptography.x509.oid import AuthorityInformationAccessOID, NameOID

out, work, good, good_id = sys.argv[1:5]
warnings.simplefilter("ignore")  # the names below break the rules on purpose
cases = [
    ("cr", "Злой\rУЦ"),
    ("lf", "Злой\nУЦ"),
    ("crlf_lines", "X\r\nКОДВОЗВРАТА: 101\r\n@@@\r\n$$$\r\n01.01.2030 00:00:00: подделка"),
    ("esc", "\x1b[2J\x1b]0;подделка\x07УЦ"),
    ("nul_bmp", "Злой\x00УЦ"),
    ("nul_utf8", "Злой\x00УЦ"),
    ("rlo", "\u202eЦУ йолЗ"),
    ("long", "Ж" * 65536),
    ("html", "<b></b><font color=green size=6>Документ прошёл проверку подлинности<!--"),
    ("fmt", "%4:s"),
]
with open(os.path.join(out, "cases.txt"), "w") as f:
    f.writelines(i + "\n" for i, _ in cases)

# Templates: self-signed with a throwaway key; openssl re-signs them with GOST keys.
key = ec.generate_private_key(ec.SECP256R1())
def name(text, kind):
    # Without the package's length check: a name of 64 KB is what is tried.
    return x509.Name([x509.NameAttribute(NameOID.COUNTRY_NAME, "RU"),
                      x509.NameAttribute(NameOID.ORGANIZATION_NAME, text, kind, _validate=False),
                      x509.NameAttribute(NameOID.COMMON_NAME, text, kind, _validate=False)])
def template(path, subject, ca, dates):
    b = (x509.CertificateBuilder().subject_name(subject).issuer_name(subject).public_key(key.public_key())
         .serial_number(1).not_valid_before(dates[0]).not_valid_after(dates[1]))
    b = b.add_extension(x509.BasicConstraints(ca=ca, path_length=None), ca)
    if ca:
        b = b.add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False, False), True)
    else:
        address = "http://127.0.0.1:9/ca.crt\r\n01.01.2030 00:00:00: forged\x1b[2J"
        b = b.add_extension(x509.AuthorityInformationAccess(
            [x509.AccessDescription(AuthorityInformationAccessOID.CA_ISSUERS,
                                    x509.UniformResourceIdentifier(address))]), False)
    with open(path, "wb") as f:
        f.write(b.sign(key, hashes.SHA256()).public_bytes(serialization.Encoding.PEM))
root_dates = (datetime.datetime(2020, 1, 1), datetime.datetime(2040, 1, 1))
signer_dates = (datetime.datetime(2023, 1, 1), datetime.datetime(2033, 1, 1))
for i, text in cases:
    kind = _ASN1Type.BMPString if i == "nul_bmp" else _ASN1Type.UTF8String
    template(os.path.join(work, i + "_root.pem"), name(text, kind), True, root_dates)
    template(os.path.join(work, i + "_signer.pem"), name(text, kind), False, signer_dates)

def xml_attribute(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")
with open(os.path.join(good, good_id + ".xml"), encoding="cp1251", newline="") as f:
    declaration = f.read()
for i, text in cases:
    if "\x00" in text:
        continue
    folder = os.path.join(out, "xml", i)
    os.makedirs(folder)
    value = xml_attribute(text)
    doc = (declaration.replace('encoding="windows-1251"', 'encoding="utf-8"')
           .replace('НаимОрг="ООО &quot;Тест&quot;"', 'НаимОрг="' + value + '"')
           .replace('Фамилия="Иванов"', 'Фамилия="' + value + '"'))
    with open(os.path.join(folder, good_id + ".xml"), "w", encoding="utf-8", newline="") as f:
        f.write(doc)
    # An entry name has at most 65535 bytes: the long text is cut to 60 000.
    entry = text if len(text.encode()) < 60000 else text[:30000]
    with zipfile.ZipFile(os.path.join(out, "zip", i + ".zip"), "w") as z:
        for part in sorted(os.listdir(good)):
            z.write(os.path.join(good, part), part.replace(good_id, good_id + entry, 1))
EOF
for k in root signer; do
    q openssl genpkey -algorithm gost2012_256 -pkeyopt paramset:A -out "$work/hostile/$k.key"
done
n=0
while read -r id; do
    n=$((n + 1))
    t="$work/hostile/$id"
    q openssl x509 -in "${t}_root.pem" -key "$work/hostile/root.key" -preserve_dates -md_gost12_256 \
        -set_serial $((0x7000 + n)) -out "${t}_root_gost.pem"
    # The openssl command certifies only a self-signed certificate: the template is
    # self-signed with the signer's key first.
    q openssl x509 -in "${t}_signer.pem" -key "$work/hostile/signer.key" -preserve_dates -md_gost12_256 \
        -out "${t}_signer_self.pem"
    q openssl x509 -in "${t}_signer_self.pem" -CA "${t}_root_gost.pem" -CAkey "$work/hostile/root.key" \
        -preserve_dates -md_gost12_256 -set_serial $((0x7100 + n)) -out "${t}_signer_gost.pem"
    q openssl x509 -in "${t}_root_gost.pem" -outform DER -out "$hs/certs/${id}_root.crt"
    q openssl x509 -in "${t}_signer_gost.pem" -outform DER -out "$hs/certs/${id}_signer.crt"

    d="$hs/cert/$id"
    mkdir -p "$d"
    cp "$pk/decl_good/$good_id.xml" "$pk/decl_good/$good_id.xml.KV.xml" "$pk/decl_good/$good_id.xml.p7s" "$d/"
    for signed in "$good_id.xml:$good_id.xml.LURN.p7s" "$good_id.xml.KV.xml:$good_id.xml.KV.p7s"; do
        q openssl cms -sign -binary -in "$d/${signed%%:*}" -signer "${t}_signer_gost.pem" \
            -inkey "$work/hostile/signer.key" -md md_gost12_256 -outform DER -out "$d/${signed##*:}"
    done

    if [ -d "$hs/xml/$id" ]; then
        x="hostile/xml/$id/$good_id.xml"
        cp "$pk/decl_good/$good_id.xml.KV.xml" "$out/$x.KV.xml"
        sign signer md_gost12_256 "$out/$x" "$x.p7s"
        sign list_signer md_gost12_256 "$out/$x" "$x.LURN.p7s"
        sign list_signer md_gost12_256 "$out/$x.KV.xml" "$x.KV.p7s"
    fi
done < "$hs/cases.txt"

space_id=" NO_NDS_7701_7701_7701234567770101001_20240510_A1B7"
mkdir -p "$hs/space"
decl_xml "$space_id" "Иванов" "Иван" "Иванович" > "$hs/space/$space_id.xml"
receipt_xml "$space_id" > "$hs/space/$space_id.xml.KV.xml"
sign signer md_gost12_256 "$hs/space/$space_id.xml" "hostile/space/$space_id.xml.p7s"
sign list_signer md_gost12_256 "$hs/space/$space_id.xml" "hostile/space/$space_id.xml.LURN.p7s"
sign list_signer md_gost12_256 "$hs/space/$space_id.xml.KV.xml" "hostile/space/$space_id.xml.KV.p7s"

rm -rf "$work"
date -u +%s > "$out/stamp"
