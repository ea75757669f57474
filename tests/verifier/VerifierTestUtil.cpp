/*
 * Builds the surroundings the verifier tests run in: revocation lists signed on the spot, an HTTP
 * server that answers from test files, and a sandbox with its own directories, settings and
 * verifier. SetUp redirects the environment first, then fills the configuration, then creates a
 * verifier on it. Each further NewVerifier call moves to an empty work directory, so cache files
 * and host mappings have to be put in place after that call, not before. Certificates, keys and
 * signatures are read by name through testpki.
 */
#include "verifier/VerifierTestUtil.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "Velt.Sys.Rtl/MapedFile.h"
#include "engine/crypt/HttpsClient.h"
#include "platform/win/System.h"

namespace fs = std::filesystem;
namespace win = platform::win;

namespace verifiertest {

TDateTime Dt(int y, int mo, int d, int h, int mi) { return CryptDateFromUnix(testpki::Utc(y, mo, d, h, mi)); }

namespace {

// Turns a C release function into a deleter type at compile time, so a unique_ptr for an OpenSSL
// object needs no stored function pointer.
template <auto F>
struct Free {
    template <class T>
    void operator()(T* p) const { F(p); }
};

// d2i_X509 moves the pointer it is given past the parsed bytes, hence the local p. The caller owns
// the result, which is null when the bytes do not parse.
X509* DecodeCert(const std::string& der) {
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    return d2i_X509(nullptr, &p, long(der.size()));
}

}  // namespace

// Returns the signed list as DER, or an empty string when the issuer's certificate or key cannot
// be loaded. A nextUpdate of 0 leaves that field out, and a negative number leaves out the list
// number. All entries share the one revocation date.
std::string MakeCrl(const std::string& issuer, int64_t published, int64_t nextUpdate, long number,
                    const std::vector<std::string>& revoked, int64_t revokedAt) {
    using X509Ptr = std::unique_ptr<X509, Free<X509_free>>;
    using TimePtr = std::unique_ptr<ASN1_TIME, Free<ASN1_TIME_free>>;
    // The platform layer loads the GOST engine the key and digest need.
    platform::crypt::CertRef loaded(platform::crypt::CertCreate(testpki::Read(issuer + ".crt")));
    X509Ptr cert(DecodeCert(testpki::Read(issuer + ".crt")));
    const std::string keyPem = testpki::Read(issuer + ".key");
    // The BIO reads keyPem in place without copying, so the string must outlive it.
    std::unique_ptr<BIO, Free<BIO_free_all>> bio(BIO_new_mem_buf(keyPem.data(), int(keyPem.size())));
    std::unique_ptr<EVP_PKEY, Free<EVP_PKEY_free>> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    EXPECT_TRUE(cert && key) << issuer;
    if (!cert || !key) return std::string();
    std::unique_ptr<X509_CRL, Free<X509_CRL_free>> crl(X509_CRL_new());
    // The field counts from zero: 1 means version 2, which extensions require.
    X509_CRL_set_version(crl.get(), 1);
    X509_CRL_set_issuer_name(crl.get(), X509_get_subject_name(cert.get()));
    TimePtr last(ASN1_TIME_set(nullptr, time_t(published)));
    X509_CRL_set1_lastUpdate(crl.get(), last.get());
    if (nextUpdate != 0) {
        TimePtr next(ASN1_TIME_set(nullptr, time_t(nextUpdate)));
        X509_CRL_set1_nextUpdate(crl.get(), next.get());
    }
    for (const std::string& name : revoked) {
        X509Ptr listed(DecodeCert(testpki::Read(name)));
        EXPECT_TRUE(listed) << name;
        // An unreadable certificate fails the test but does not stop the list from being built
        // with the others.
        if (!listed) continue;
        X509_REVOKED* entry = X509_REVOKED_new();
        X509_REVOKED_set_serialNumber(entry, X509_get_serialNumber(listed.get()));
        TimePtr at(ASN1_TIME_set(nullptr, time_t(revokedAt)));
        X509_REVOKED_set_revocationDate(entry, at.get());
        // The list takes ownership of the entry here, so it is held as a plain pointer; the serial
        // number and date were copied into it.
        X509_CRL_add0_revoked(crl.get(), entry);
    }
    // The issuer's key identifier, as an authority's lists carry it (the cache files them by it).
    X509V3_CTX context;
    // The context supplies the issuer certificate the key identifier is taken from. With
    // "keyid:always" creation fails if that certificate carries none.
    X509V3_set_ctx(&context, cert.get(), nullptr, nullptr, crl.get(), 0);
    std::unique_ptr<X509_EXTENSION, Free<X509_EXTENSION_free>> keyId(
        X509V3_EXT_conf_nid(nullptr, &context, NID_authority_key_identifier, "keyid:always"));
    EXPECT_TRUE(keyId);
    if (keyId) X509_CRL_add_ext(crl.get(), keyId.get(), -1);
    if (number >= 0) {
        std::unique_ptr<ASN1_INTEGER, Free<ASN1_INTEGER_free>> value(ASN1_INTEGER_new());
        ASN1_INTEGER_set(value.get(), number);
        X509_CRL_add1_ext_i2d(crl.get(), NID_crl_number, value.get(), 0, 0);
    }
    // Sorting changes the encoded content, so it has to come before the signature, as do all
    // fields and extensions.
    X509_CRL_sort(crl.get());
    const EVP_MD* digest = EVP_get_digestbyname("md_gost12_256");
    EXPECT_NE(digest, nullptr);
    EXPECT_GT(X509_CRL_sign(crl.get(), key.get(), digest), 0);
    unsigned char* raw = nullptr;
    // With raw null, OpenSSL allocates the output buffer itself, which is why OPENSSL_free
    // releases it. A negative length on failure is clamped to 0.
    const int n = i2d_X509_CRL(crl.get(), &raw);
    std::string der(reinterpret_cast<char*>(raw), size_t(std::max(n, 0)));
    OPENSSL_free(raw);
    return der;
}

// The map is filled before the server starts, since the handler reads it through this.
PkiServer::PkiServer(std::map<std::string, std::string> files) : files_(std::move(files)) {
    server_ = std::make_unique<inettest::LocalServer>([this](inettest::LocalServer::Connection& c) {
        std::string file;
        {
            // The lock covers only the lookup; the name is copied out, so reading the file and
            // sending it do not block Serve. A path mapped to an empty name is answered like an
            // unknown one, with 404.
            std::lock_guard<std::mutex> lock(lock_);
            auto it = files_.find(c.Request().target);
            if (it != files_.end()) file = it->second;
        }
        if (file.empty())
            c.Send(inettest::Response("404 Not Here", "missing"));
        else
            c.Send(inettest::Response("200 OK", testpki::Read(file)));
    });
}

// Can be called while the server runs; a later call for the same path replaces the file for
// following requests.
void PkiServer::Serve(const std::string& path, const std::string& file) {
    std::lock_guard<std::mutex> lock(lock_);
    files_[path] = file;
}

std::vector<std::string> PkiServer::Targets() const {
    std::vector<std::string> targets;
    for (const auto& r : server_->Requests()) targets.push_back(r.target);
    return targets;
}

int PkiServer::Count(const std::string& target) const {
    const auto targets = Targets();
    return int(std::count(targets.begin(), targets.end(), target));
}

void Sandbox::SetUp() {
    const std::string root = tmp.Path();
    const std::pair<const char*, std::string> vars[] = {
        {"XDG_DATA_HOME", root + "/data"}, {"TMP", root + "/temp"},
        {"VELT_REGISTRY_DIR", root + "/reg"}, {"XDG_RUNTIME_DIR", root + "/run"},
        {"VELT_CERT_STORES", root + "/stores"}, {"http_proxy", ""},
        {"HTTP_PROXY", ""}, {"ALL_PROXY", ""},
        {"all_proxy", ""}, {"no_proxy", ""},
    };
    // The env array needs at least as many slots as vars has rows, so a new variable may mean
    // enlarging it.
    for (size_t i = 0; i < std::size(vars); ++i)
        env[i] = std::make_unique<inettest::ScopedEnv>(vars[i].first,
                                                       vars[i].second.empty() ? nullptr : vars[i].second.c_str());
    fs::create_directories(root + "/run");
    win::SetParams({"prog"});
    config = std::make_unique<CQRBAppConfig>();
    // The lists come from the tests alone.
    config->LurnRoots.Clear();
    config->KorvelRoots.Clear();
    config->LurnSpecRoots.Clear();
    config->InspectionCerts.Clear();
    config->InspectionSha1List.Clear();
    config->InspectionInnList.Clear();
    config->UseLocalCrypt = false;
    config->StandAloneOperation = false;
    config->ExtraCountHours = 11;
    NewVerifier();
}

// The verifier was built on a raw pointer to the configuration, so it goes first.
void Sandbox::TearDown() {
    verifier.reset();
    config.reset();
}

// The old verifier is destroyed before the paths change, and the new paths are set before the next
// one is constructed. SetUp's call uses work1, a second call in the same test work2. The returned
// pointer is valid until the next call or TearDown.
CQRBCryptManager3Doc* Sandbox::NewVerifier() {
    verifier.reset();
    workDir = tmp.Path() + "/work" + std::to_string(++workCount) + "/";
    fs::create_directories(workDir);
    config->WorkDir = workDir;
    config->HostsPath = workDir + "hosts.txt";
    verifier.reset(new CQRBCryptManager3Doc(config.get()));
    verifier->OpenDocument(0);
    // Tests never wait long for a server.
    verifier->Client()->Config->ConnectTimeout = 3000;
    verifier->Client()->Config->ReceiveTimeout = 3000;
    return verifier.get();
}

// Seeds the cache of the current work directory. Naming a file twice overwrites the copy instead
// of throwing.
void Sandbox::Cache(std::initializer_list<const char*> names) {
    fs::create_directories(workDir + "CACHE/seed");
    for (const char* name : names) fs::copy_file(testpki::Path(name), workDir + "CACHE/seed/" + name,
                                                 fs::copy_options::overwrite_existing);
}

std::string TemplateArg(const CCheckResult& record, int number) {
    const CStrArray& args = record.TemplateArgs();
    for (int32_t i = args.Count() - 1; i >= 0; --i)
        if (reinterpret_cast<intptr_t>(args.GetObject(i)) == number) return args.GetString(i);
    return "<none>";
}

// Rewrites the whole file, so only the latest port holds. The temporary stream closes at the end
// of the statement, leaving the mapping on disk on return.
void Sandbox::MapHostTo(int port) {
    std::ofstream(config->HostsPath, std::ios::binary)
        << "; test mapping\r\n" << kPkiHost << "\t127.0.0.1:" << port << "\r\n";
}

void Sandbox::AddRoot(CVarArray& list, const std::string& serial, const std::string& commonName) {
    list.AddValue(serial, Variant(commonName));
}

std::unique_ptr<CCheckResult> Sandbox::NewRecord() {
    return std::make_unique<CCheckResult>(tmp.Path() + "/doc.xml", 3, std::string());
}

int32_t Sandbox::Check(enSignType kind, CCheckResult* record, const std::string& signatureFile, TDateTime start,
                       TDateTime end, const std::string& dataFile) {
    return verifier->CheckSignature(kind, record, testpki::Read(dataFile), testpki::Read(signatureFile), start, end);
}

// Gives an empty string when the log cannot be opened.
std::string Sandbox::LogText() {
    std::ifstream in(config->GetLogFileName(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Paths are relative to the given directory and sorted, because directory order is unspecified and
// tests need a stable list. A directory that does not exist sets ec and yields an empty list
// instead of an exception.
std::vector<std::string> Sandbox::FilesBelow(const std::string& relative) const {
    std::vector<std::string> files;
    const fs::path base = fs::path(workDir) / relative;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(base, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file()) files.push_back(fs::relative(it->path(), base).string());
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace verifiertest
