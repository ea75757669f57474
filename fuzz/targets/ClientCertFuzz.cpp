// Client certificates as the HTTP(S) client attaches one when a server asks for
// it: the user's personal ("MY") store folder read (certificates DER or PEM),
// the configured certificate found there by its SHA-1 thumbprint, and its
// private key looked for among the store folder's ".key" and ".pem" files (PEM
// blocks or DER, every key tried against the certificate); also a certificate
// handed over as it is.
//
// Input: files separated by lines "--FILE--", put in turn into the store folder
// as MY/<n>.pem, MY/<n>.key and MY/<n>.crt (n = 1, 2), at most six.
#include <cstdlib>
#include <string>

#include "fuzz/FuzzUtil.h"
#include "platform/crypt/Objects.h"
#include "platform/crypt/Store.h"
#include "platform/inet/Inet.h"

namespace inet = platform::inet;
namespace pc = platform::crypt;

namespace {

std::string stores;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    stores = fuzz::ScratchFolder("client_cert") + "/stores";
    ::setenv("VELT_CERT_STORES", stores.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string my = stores + "/MY";
    std::error_code ignored;
    std::filesystem::remove_all(stores, ignored);
    std::filesystem::create_directories(my);
    const char* extensions[] = {".pem", ".key", ".crt"};
    const auto parts = fuzz::Split(fuzz::AsView(data, size), "\n--FILE--\n");
    for (size_t i = 0; i < parts.size() && i < 6; ++i)
        fuzz::WriteFile(my + "/" + std::to_string(i / 3 + 1) + extensions[i % 3], parts[i]);

    // Nothing goes over the network: a request only takes the certificate here.
    inet::HandlePtr session(inet::OpenSession("fuzz", inet::Access::Direct, std::string()));
    inet::HandlePtr connection(inet::Connect(session.get(), "localhost", 443));
    inet::HandlePtr request(inet::OpenRequest(connection.get(), inet::kVerbGet, "/", inet::kHttpVersion11,
                                              inet::kFlagSecure));
    if (!request) return 0;
    inet::SetClientCertificate(request.get(), std::string(parts[0]));
    pc::StoreContext* store = pc::StoreOpenSystem("MY", false);
    if (!store) return 0;
    for (const pc::CertRef& certificate : pc::StoreCertificates(store)) {
        pc::CertRef found(pc::StoreFindBySha1(store, pc::CertSha1(certificate.get())));
        if (found) inet::SetClientCertificate(request.get(), pc::CertEncoded(found.get()));
    }
    pc::StoreClose(store);
    return 0;
}
