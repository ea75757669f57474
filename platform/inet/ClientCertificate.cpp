// Client certificates: the certificate comes from the caller, its private key
// from the user's personal store folder, where a key lies next to its
// certificate (the store folder itself is read by platform::crypt).
#include <dirent.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/inet/InetInternal.h"

namespace platform::inet {

namespace {

// These deleters let the unique_ptr aliases below release library objects on every return path; a
// unique_ptr never calls its deleter on null, so none of them checks for it.
struct BioDeleter {
    void operator()(BIO* bio) const noexcept { BIO_free(bio); }
};
struct X509Deleter {
    void operator()(X509* cert) const noexcept { X509_free(cert); }
};
struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct DirDeleter {
    void operator()(DIR* dir) const noexcept { closedir(dir); }
};
struct FileDeleter {
    void operator()(FILE* file) const noexcept { std::fclose(file); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// The BIO reads straight from content's bytes without copying them, so the string has to stay
// alive and unchanged for as long as the BIO is used.
BioPtr MemoryBio(const std::string& content) {
    return BioPtr(BIO_new_mem_buf(content.data(), int(content.size())));
}

// The bytes belong to the BIO, so they are copied out before it is freed; an empty BIO gives an
// empty string.
std::string BioText(BIO* bio) {
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return size > 0 ? std::string(data, size_t(size)) : std::string();
}

// Accepts either encoding: PEM is tried first, then the whole content as DER. Returns null when
// neither parses.
X509Ptr ReadCertificate(const std::string& content) {
    BioPtr in = MemoryBio(content);
    X509Ptr cert(in ? PEM_read_bio_X509(in.get(), nullptr, nullptr, nullptr) : nullptr);
    if (!cert) {
        const auto* p = reinterpret_cast<const unsigned char*>(content.data());
        cert.reset(d2i_X509(nullptr, &p, long(content.size())));
    }
    // A failed PEM attempt leaves entries in the thread's OpenSSL error queue even when DER then
    // succeeds; left there, they could be taken for the failure of a later TLS call.
    ERR_clear_error();
    return cert;
}

// Every private key of a file's content: the PEM blocks, else the whole content as DER.
std::vector<PkeyPtr> ReadKeys(const std::string& content) {
    std::vector<PkeyPtr> keys;
    if (BioPtr in = MemoryBio(content)) {
        // PEM_read_bio_PrivateKey skips blocks of other types (certificates) on its way.
        while (EVP_PKEY* key = PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr))
            keys.emplace_back(key);
    }
    if (keys.empty()) {
        // d2i functions advance the pointer they are given, so a local copy is passed rather than
        // anything the caller still uses.
        const auto* p = reinterpret_cast<const unsigned char*>(content.data());
        if (EVP_PKEY* key = d2i_AutoPrivateKey(nullptr, &p, long(content.size()))) keys.emplace_back(key);
    }
    ERR_clear_error();
    return keys;
}

// A variable that is set but empty counts as unset. VELT_CERT_STORES=/srv/stores gives
// /srv/stores/MY; otherwise the folder lies under XDG_CONFIG_HOME, or under .config in HOME.
std::string PersonalStoreFolder() {
    if (const char* stores = std::getenv("VELT_CERT_STORES"); stores != nullptr && *stores != '\0')
        return std::string(stores) + "/MY";
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg != nullptr && *xdg != '\0') {
        config = xdg;
    } else {
        const char* home = std::getenv("HOME");
        config = std::string(home ? home : "") + "/.config";
    }
    return config + "/velt/certs/MY";
}

// Only the part after the last dot counts, with ASCII letters compared without case: "user.KEY"
// passes, "user.pem.bak" and a plain "key" do not.
bool HasKeyExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return ext == "key" || ext == "pem";
}

// False means the file could not be opened or a read failed part-way; in the second case content
// already holds the bytes read so far.
bool ReadWholeFile(const std::string& path, std::string& content) {
    std::unique_ptr<FILE, FileDeleter> file(std::fopen(path.c_str(), "rb"));
    if (!file) return false;
    content.clear();
    char buffer[8192];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) content.append(buffer, n);
    return !std::ferror(file.get());
}

}  // namespace

// Normalises a PEM or DER certificate to PEM, the form FindPersonalKeyPem and the transfer setup
// are given. On failure pem keeps its old value.
bool CertificateToPem(const std::string& certificate, std::string& pem) {
    X509Ptr cert = ReadCertificate(certificate);
    BioPtr out(BIO_new(BIO_s_mem()));
    if (!cert || !out || PEM_write_bio_X509(out.get(), cert.get()) != 1) return false;
    pem = BioText(out.get());
    return true;
}

// Finds the key by trying it against the certificate, not by file name: the first key that matches
// wins, in whatever order the folder lists its files. keyPem is written only on success.
bool FindPersonalKeyPem(const std::string& certificatePem, std::string& keyPem) {
    X509Ptr cert = ReadCertificate(certificatePem);
    if (!cert) return false;
    const std::string folder = PersonalStoreFolder();
    std::unique_ptr<DIR, DirDeleter> dir(opendir(folder.c_str()));
    if (!dir) return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir.get())) {
        const std::string name = entry->d_name;
        if (HasKeyExtension(name)) names.push_back(name);
    }
    for (const auto& name : names) {
        const std::string path = folder + "/" + name;
        struct stat st {};
        std::string content;
        // A file that has vanished, is not a regular file or cannot be read is passed over, so one
        // bad entry does not end the search.
        if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !ReadWholeFile(path, content)) continue;
        for (const auto& key : ReadKeys(content)) {
            // Compares the key with the public key in the certificate. A mismatch queues an
            // OpenSSL error, which is cleared before the next key is tried.
            if (X509_check_private_key(cert.get(), key.get()) != 1) {
                ERR_clear_error();
                continue;
            }
            BioPtr out(BIO_new(BIO_s_mem()));
            // No cipher is given, so the PEM is unencrypted and libcurl can load it later without
            // a passphrase.
            if (!out || PEM_write_bio_PrivateKey(out.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
                return false;
            keyPem = BioText(out.get());
            return true;
        }
    }
    return false;
}

}  // namespace platform::inet
