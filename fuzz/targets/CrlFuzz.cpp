// A revocation list file as the loader reads the cache (DER, PEM or bare
// Base64), what the revocation checks ask of it, and its way into the memory
// store. After a line "--CERTIFICATE--" the input may carry a certificate,
// which is looked up in the list as the checks do.
#include <exception>
#include <string>

#include "engine/crypt/CryptObjects.h"
#include "fuzz/FuzzUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto parts = fuzz::Split(fuzz::AsView(data, size), "\n--CERTIFICATE--\n");
    try {
        CCryptCrl crl;
        crl.LoadFromText(std::string(parts[0]));
        crl.ThisUpdate();
        crl.NextUpdate();
        crl.SignatureAlgorithm();
        crl.IssuerNameInfo()->CommonName();
        crl.IssuerNameInfo()->FullText();
        CCryptExtensions* extensions = crl.Extensions();
        extensions->ExtensionOids();
        if (CCryptAuthorityKeyIdentifier2* id = extensions->AuthorityKeyId()) id->KeyIdHex();
        CCryptMemoryStore store;
        store.Open();
        store.AddCrl(&crl, false);
        if (parts.size() > 1) {
            CCryptCertificate certificate;
            certificate.LoadFromText(std::string(parts[1]));
            crl.GetRevocationDate(&certificate);
            CCryptCollection crls(&CCryptCrl::ClassInfo);
            store.GetNewestCrl(&certificate, &crls, true);
        }
    } catch (const std::exception&) {
    }
    return 0;
}
