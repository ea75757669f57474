/*
 * Builds the benchmark's input on disk: a GOST key and certificate for a root and for an official,
 * the root's revocation list, and signed declaration packages. MakeDataSet drives the rest: it
 * fills in the paths, returns early if the stamp matches, and otherwise wipes the folder, makes
 * the PKI objects in memory, encodes them as PEM or DER and writes them out. The GOST engine has
 * to be available before the first key or digest is asked for. The private keys are never written,
 * so an existing set cannot be extended, only rebuilt with new keys.
 */
#include "bench/BenchData.h"

#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "platform/crypt/Provider.h"
#include "platform/text/CodePage.h"

namespace bench {

namespace fs = std::filesystem;

namespace {

// The release function is a template argument rather than a stored pointer, so the deleter has no
// state and the smart pointers below can be built from a raw pointer alone.
template <class T, void (*F)(T*)>
struct Free {
    void operator()(T* p) const { F(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Free<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Free<X509, X509_free>>;
using CrlPtr = std::unique_ptr<X509_CRL, Free<X509_CRL, X509_CRL_free>>;
using BioPtr = std::unique_ptr<BIO, Free<BIO, BIO_free_all>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Free<CMS_ContentInfo, CMS_ContentInfo_free>>;

// Throwing leaves MakeDataSet before its stamp is written, so the next call builds again. The text
// must fit between prefix and suffix, as in "bench data: signing a document failed".
void Check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("bench data: ") + what + " failed");
}

// Creates missing parent folders, which is why callers never prepare the package or cache folders.
// Binary mode keeps DER bytes and CRLF line ends as they were signed.
void WriteFile(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    Check(out.good(), "writing a file");
}

// A file that cannot be opened gives an empty string, not an error. MakeDataSet relies on this: a
// missing stamp simply differs from the expected text.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// OpenSSL itself does not implement this digest, so the lookup by name works only once the GOST
// engine is loaded. The result is shared and must not be freed.
const EVP_MD* Digest() {
    const EVP_MD* md = EVP_get_digestbyname("md_gost12_256");
    Check(md != nullptr, "the GOST R 34.11-2012 digest");
    return md;
}

KeyPtr NewKey() {
    std::unique_ptr<EVP_PKEY_CTX, Free<EVP_PKEY_CTX, EVP_PKEY_CTX_free>> ctx(
        EVP_PKEY_CTX_new_id(NID_id_GostR3410_2012_256, nullptr));
    // The order is fixed: the context must exist, then be initialised for key generation, and only
    // then accept a parameter set. The && chain stops at the first failure, so a null context is
    // never used.
    Check(ctx && EVP_PKEY_keygen_init(ctx.get()) > 0 && EVP_PKEY_CTX_ctrl_str(ctx.get(), "paramset", "A") > 0,
          "GOST key parameters");
    // Must start as null: that tells EVP_PKEY_keygen to allocate the key, which KeyPtr then owns.
    EVP_PKEY* key = nullptr;
    Check(EVP_PKEY_keygen(ctx.get(), &key) > 0, "GOST key generation");
    return KeyPtr(key);
}

// Builds an extension from its configuration-style text. Both certificates go into the context
// because "hash" is computed from the public key of cert, while "keyid" copies the subject key
// identifier of issuer.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    Check(ext != nullptr && X509_add_ext(cert, ext, -1) > 0, "a certificate extension");
    // X509_add_ext stored a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

// A null issuer makes a self-signed certificate, and the caller then passes the certificate's own
// key as issuerKey. The public key has to be set before the extensions, which hash it, and the
// signature comes last because it covers every other field.
CertPtr NewCert(long serial, const char* commonName, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey,
                const char* from, const char* to, bool ca) {
    CertPtr cert(X509_new());
    // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Points into the certificate, so the entries added below change its subject directly.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("RU"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Bench PKI"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1,
                               0);
    // The name is copied at this moment, so a self-signed certificate needs its subject complete
    // by now.
    X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
    ASN1_TIME_set_string(X509_getm_notBefore(cert.get()), from);
    ASN1_TIME_set_string(X509_getm_notAfter(cert.get()), to);
    X509_set_pubkey(cert.get(), key);
    X509* signerCert = issuer ? issuer : cert.get();
    if (ca) {
        AddExtension(cert.get(), signerCert, NID_basic_constraints, "critical,CA:true");
        AddExtension(cert.get(), signerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddExtension(cert.get(), signerCert, NID_subject_key_identifier, "hash");
    } else {
        AddExtension(cert.get(), signerCert, NID_basic_constraints, "CA:false");
        AddExtension(cert.get(), signerCert, NID_key_usage, "critical,digitalSignature,nonRepudiation");
        AddExtension(cert.get(), signerCert, NID_subject_key_identifier, "hash");
        // "always" makes this fail if the issuer has no subject key identifier; the root gets one
        // in the branch above, before it issues anything.
        AddExtension(cert.get(), signerCert, NID_authority_key_identifier, "keyid:always");
    }
    Check(X509_sign(cert.get(), issuerKey, Digest()) > 0, "signing a certificate");
    return cert;
}

// The root's list: revokedCount serial numbers that no certificate of the set has.
CrlPtr NewCrl(X509* root, EVP_PKEY* rootKey, int revokedCount) {
    CrlPtr crl(X509_CRL_new());
    // Also counted from zero: 1 means a v2 list, needed for the key identifier extension added
    // below.
    X509_CRL_set_version(crl.get(), 1);
    X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(root));
    std::unique_ptr<ASN1_TIME, Free<ASN1_TIME, ASN1_TIME_free>> thisUpdate(ASN1_TIME_new()), nextUpdate(ASN1_TIME_new()),
        revokedAt(ASN1_TIME_new());
    ASN1_TIME_set_string(thisUpdate.get(), "20240601000000Z");
    ASN1_TIME_set_string(nextUpdate.get(), "20350601000000Z");
    ASN1_TIME_set_string(revokedAt.get(), "20240101000000Z");
    // The set1 calls copy the times, so the smart pointers above keep their own objects.
    X509_CRL_set1_lastUpdate(crl.get(), thisUpdate.get());
    X509_CRL_set1_nextUpdate(crl.get(), nextUpdate.get());
    for (int i = 0; i < revokedCount; ++i) {
        X509_REVOKED* entry = X509_REVOKED_new();
        ASN1_INTEGER* serial = ASN1_INTEGER_new();
        // Numbering starts at 0x10000000, far above the 0x4201 and 0x4202 of the certificates, so
        // neither is ever revoked; i = 2 gives 0x10000002.
        ASN1_INTEGER_set_int64(serial, int64_t(0x10000000) + i);
        X509_REVOKED_set_serialNumber(entry, serial);
        X509_REVOKED_set_revocationDate(entry, revokedAt.get());
        ASN1_INTEGER_free(serial);
        // The list takes ownership of the entry, so it is not freed here, unlike the serial
        // number, which was copied.
        Check(X509_CRL_add0_revoked(crl.get(), entry) > 0, "a revoked entry");
    }
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, root, nullptr, nullptr, crl.get(), 0);
    X509_EXTENSION* aki = X509V3_EXT_conf_nid(nullptr, &ctx, NID_authority_key_identifier, "keyid:always");
    Check(aki != nullptr && X509_CRL_add_ext(crl.get(), aki, -1) > 0, "the list's key identifier");
    X509_EXTENSION_free(aki);
    // Puts the entries in serial number order. This changes the bytes to be signed, so it has to
    // precede the signature.
    X509_CRL_sort(crl.get());
    Check(X509_CRL_sign(crl.get(), rootKey, Digest()) > 0, "signing the list");
    return crl;
}

// With a null output pointer OpenSSL allocates the buffer itself; the bytes are copied into the
// string and the buffer goes back through OPENSSL_free.
std::string Der(X509* cert) {
    unsigned char* out = nullptr;
    const int n = i2d_X509(cert, &out);
    Check(n > 0, "encoding a certificate");
    std::string bytes(reinterpret_cast<char*>(out), size_t(n));
    OPENSSL_free(out);
    return bytes;
}

std::string Der(X509_CRL* crl) {
    unsigned char* out = nullptr;
    const int n = i2d_X509_CRL(crl, &out);
    Check(n > 0, "encoding a list");
    std::string bytes(reinterpret_cast<char*>(out), size_t(n));
    OPENSSL_free(out);
    return bytes;
}

template <class T>
std::string Pem(const T* object, int (*write)(BIO*, const T*)) {
    BioPtr bio(BIO_new(BIO_s_mem()));
    Check(write(bio.get(), object) > 0, "PEM encoding");
    char* data = nullptr;
    // The pointer leads into the BIO's own memory and the text has no terminator, so it is copied
    // by length before bio is destroyed.
    const long n = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, size_t(n));
}

// A detached DER signature of the data.
std::string Sign(X509* cert, EVP_PKEY* key, const std::string& data) {
    BioPtr in(BIO_new_mem_buf(data.data(), int(data.size())));
    // CMS_BINARY signs the bytes as they are, without line end conversion, so the signature
    // matches the file on disk. CMS_DETACHED leaves the content out, and the signer's certificate
    // is included by default.
    CmsPtr cms(CMS_sign(cert, key, nullptr, in.get(), CMS_DETACHED | CMS_BINARY));
    Check(cms != nullptr, "signing a document");
    unsigned char* out = nullptr;
    const int n = i2d_CMS_ContentInfo(cms.get(), &out);
    Check(n > 0, "encoding a signature");
    std::string bytes(reinterpret_cast<char*>(out), size_t(n));
    OPENSSL_free(out);
    return bytes;
}

// The text is converted to code page 1251 to agree with its XML header, and this has to happen
// before signing. The id goes in unescaped, which suits the letters, digits and underscores of
// PackageMainName.
std::string Declaration(const std::string& id) {
    return platform::text::Utf8ToCp1251(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
        "<Файл ИдФайл=\"" + id + "\" ВерсПрог=\"ЛУРН-Отчёт 3.1\" ВерсФорм=\"5.08\">\r\n"
        "  <Документ КНД=\"1151001\" ДатаДок=\"25.04.2024\" Период=\"21\" ОтчетГод=\"2024\" КодНО=\"7701\" "
        "НомКорр=\"0\" ПоМесту=\"214\">\r\n"
        "    <СвНП ОКВЭД2=\"46.90\" Тлф=\"84951234567\">\r\n"
        "      <НПЮЛ НаимОрг=\"ООО &quot;Ромашка&quot;\" ИННЮЛ=\"7701234567\" КПП=\"770101001\"/>\r\n"
        "    </СвНП>\r\n"
        "    <Подписант ПрПодп=\"1\">\r\n"
        "      <ФИО Фамилия=\"Петров\" Имя=\"Сергей\" Отчество=\"Иванович\"/>\r\n"
        "    </Подписант>\r\n"
        "  </Документ>\r\n"
        "</Файл>\r\n");
}

// Carries the declaration's id twice as a back reference, while its own id is the same one
// prefixed with "KV_".
std::string Receipt(const std::string& id) {
    return platform::text::Utf8ToCp1251(
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
        "<Файл ИдФайл=\"KV_" + id + "\" ВерсПрог=\"ЛУРН-Приём 4.0\" ВерсФорм=\"5.01\">\r\n"
        "  <Документ КНД=\"1166002\" ДатаДок=\"26.04.2024\">\r\n"
        "    <СвКвит ИдФайл=\"" + id + "\" ИмяОбрабФайла=\"" + id + "\" ДатаПредст=\"25.04.2024\" "
        "ВремПредст=\"14.35.07\" ДатаПост=\"25.04.2024\" ДатаПрин=\"26.04.2024\"/>\r\n"
        "    <НОтпр КодНО=\"7701\" НаимНО=\"Инспекция ЛУРН № 1 по г. Москве\"/>\r\n"
        "  </Документ>\r\n"
        "</Файл>\r\n");
}

// Each value names the next section: bench_init leads to bench_engines, and that to bench_gost, so
// a renamed section must change in both places.
const char kOpensslConf[] =
    "openssl_conf = bench_init\n"
    "[bench_init]\n"
    "engines = bench_engines\n"
    "[bench_engines]\n"
    "gost = bench_gost\n"
    "[bench_gost]\n"
    "engine_id = gost\n"
    "default_algorithms = ALL\n";

}  // namespace

// The long digit group joins the ИННЮЛ and КПП values of Declaration, and the date is its ДатаДок.
// Index 7 ends in "_B000007"; six digits are a minimum width, and the name fits the buffer easily.
std::string PackageMainName(int index) {
    char name[96];
    std::snprintf(name, sizeof name, "NO_NDS_7701_7701_7701234567770101001_20240425_B%06d", index);
    return name;
}

// Index 7 gives "packages/000007" with perFolder, otherwise the common folder. Nothing is created
// here.
std::string DataSet::PackageFolder(int index) const {
    if (!perFolder) return packages;
    char name[16];
    std::snprintf(name, sizeof name, "%06d", index);
    return packages + "/" + name;
}

// The paths are filled in before the stamp is compared, so a reused set is described just like a
// new one. A rebuild deletes everything in the folder, so it must not hold anything else of value.
DataSet MakeDataSet(const std::string& folder, int packageCount, int revokedCount, bool perFolder) {
    DataSet set;
    const fs::path root = folder;
    set.folder = folder;
    set.packages = (root / "packages").string();
    set.settings = (root / "settings").string();
    set.rootPem = (root / "root.pem").string();
    set.crlPem = (root / "root_crl.pem").string();
    set.trustPem = (root / "trust.pem").string();
    set.opensslConf = (root / "openssl.cnf").string();
    set.packageCount = packageCount;
    set.perFolder = perFolder;

    // For 1000 packages and 50000 revoked numbers in subfolders this is "2 1000 50000 folders".
    // File contents play no part, so after a change to Declaration or the certificates an old set
    // is still reused unless the leading number changes too.
    const std::string stampText = "2 " + std::to_string(packageCount) + " " + std::to_string(revokedCount) +
                                  (perFolder ? " folders\n" : " flat\n");
    if (ReadFile(root / "stamp") == stampText) return set;

    std::error_code ec;
    fs::remove_all(root, ec);
    fs::create_directories(root);
    Check(platform::crypt::IsGostAvailable(), "loading the GOST engine");

    KeyPtr rootKey = NewKey();
    // Serial 0x4201 appears in hexadecimal as the key 4201 under [CertLurn] in ZQ.ini below; the
    // two must change together.
    CertPtr rootCert = NewCert(0x4201, "Bench Root", rootKey.get(), nullptr, rootKey.get(), "20200101000000Z",
                               "20400101000000Z", true);
    KeyPtr officialKey = NewKey();
    // Signed with the root's key, and valid from 2023 to 2033, inside the root's own 2020 to 2040.
    CertPtr officialCert = NewCert(0x4202, "Bench Inspection Official", officialKey.get(), rootCert.get(),
                                   rootKey.get(), "20230101000000Z", "20330101000000Z", false);
    CrlPtr crl = NewCrl(rootCert.get(), rootKey.get(), revokedCount);

    WriteFile(set.rootPem, Pem<X509>(rootCert.get(), PEM_write_bio_X509));
    WriteFile(set.crlPem, Pem<X509_CRL>(crl.get(), PEM_write_bio_X509_CRL));
    // Joins the two files just written, so it has to follow both.
    WriteFile(set.trustPem, ReadFile(set.rootPem) + ReadFile(set.crlPem));
    WriteFile(set.opensslConf, kOpensslConf);

    // Settings: the root trusted as the authority's, stand-alone (no downloads),
    // loose packages checked, the taxpayer's signature not checked.
    const fs::path settings = set.settings;
    WriteFile(settings / "ZQ.ini",
              "[ZQ]\r\nStandAloneOperation=1\r\nCheckClientSign=0\r\nProcessUnzipped=1\r\n"
              "[CertLurn]\r\n4201=Bench Root\r\n");
    WriteFile(settings / "CACHE" / "crt" / "bench_root.crt", Der(rootCert.get()));
    WriteFile(settings / "CACHE" / "crt" / "bench_official.crt", Der(officialCert.get()));
    WriteFile(settings / "CACHE" / "crl" / "bench_root.crl", Der(crl.get()));

    // Plain text stands where a signature would be, which goes together with CheckClientSign=0 in
    // ZQ.ini.
    const std::string taxpayerSignature = "not checked: CheckClientSign is off";
    for (int i = 0; i < packageCount; ++i) {
        const std::string id = PackageMainName(i);
        const std::string document = Declaration(id);
        const std::string receipt = Receipt(id);
        const fs::path packages = set.PackageFolder(i);
        WriteFile(packages / (id + ".xml"), document);
        WriteFile(packages / (id + ".p7s"), taxpayerSignature);
        // Signs the same converted string that was written as the .xml file, so content and
        // signature agree byte for byte.
        WriteFile(packages / (id + ".LURN.p7s"), Sign(officialCert.get(), officialKey.get(), document));
        WriteFile(packages / (id + ".KV.xml"), receipt);
        WriteFile(packages / (id + ".KV.p7s"), Sign(officialCert.get(), officialKey.get(), receipt));
    }
    WriteFile(root / "stamp", stampText);
    return set;
}

}  // namespace bench
