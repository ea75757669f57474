// A certificate file as the loader reads the certificate cache (DER, PEM or
// bare Base64), then everything the chain building and the checks ask of it,
// and its way into the memory store.
#include <exception>
#include <string>

#include "engine/crypt/CryptObjects.h"
#include "engine/crypt/QRBChainEngine.h"
#include "fuzz/FuzzUtil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        CQRBCert certificate;
        certificate.LoadFromText(std::string(fuzz::AsView(data, size)));
        certificate.GetDisplayName();
        certificate.GetSubjectDN();
        certificate.IssuerDN();
        certificate.SubjectName();
        certificate.SerialNumber();
        certificate.Thumbprint();
        certificate.NotBefore();
        certificate.NotAfter();
        certificate.SignatureAlgorithm();
        certificate.IssuerNameInfo()->FullText();
        certificate.SubjectNameInfo()->Snils();
        CCryptExtensions* extensions = certificate.Extensions();
        extensions->ExtensionOids();
        extensions->Policies();
        extensions->CaIssuerUrls();
        extensions->CrlDistributionUrls();
        if (CCryptAuthorityKeyIdentifier2* id = extensions->AuthorityKeyId()) id->KeyIdHex();
        if (CCryptAuthorityKeyIdentifier2* id = extensions->SubjectKeyId()) id->KeyIdHex();

        CCryptMemoryStore store;
        store.Open();
        store.AddCertificate(&certificate, false);
        CCryptCollection certificates(&CQRBCert::ClassInfo);
        store.GetCertificates(&certificates);
        bool selfSigned = false;
        store.GetIssuer(&certificate, nullptr, selfSigned, true, &certificates);
    } catch (const std::exception&) {
    }
    return 0;
}
