// The signed-message layer: a detached signature file over a document, as the
// verifier checks a package's signature (the message's structure, its signer
// information and the certificates it carries), then the signer's names and
// extensions that go into the record; and the same bytes as an attached
// signed list. Input: the document's length (two bytes, little-endian), the
// document, then the signature file.
#include <exception>
#include <string>

#include "engine/crypt/CryptObjects.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/SignedListCheck.h"
#include "fuzz/FuzzUtil.h"

namespace {

void ReadSigner(CQRBCert& signer) {
    signer.GetDisplayName();
    signer.GetSubjectDN();
    signer.IssuerName();
    signer.SerialNumber();
    signer.Thumbprint();
    signer.NotBefore();
    signer.NotAfter();
    signer.SignatureAlgorithm();
    signer.IssuerNameInfo()->CommonName();
    signer.SubjectNameInfo()->FullText();
    CCryptExtensions* extensions = signer.Extensions();
    extensions->ExtensionOids()->Join(", ");
    extensions->Policies();
    extensions->CaIssuerUrls();
    extensions->CrlDistributionUrls();
    if (CCryptAuthorityKeyIdentifier2* id = extensions->AuthorityKeyId()) id->KeyIdHex();
    if (CCryptAuthorityKeyIdentifier2* id = extensions->SubjectKeyId()) id->KeyIdHex();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const std::string_view input = fuzz::AsView(data + 2, size - 2);
    const size_t documentLength = std::min<size_t>(size_t(data[0]) | size_t(data[1]) << 8, input.size());
    const std::string document(input.substr(0, documentLength));
    const std::string signature(input.substr(documentLength));
    try {
        CQRBCert signer;
        CCryptTool::VerifyDetached(document, signature, &signer);
        if (signer.HasContext()) ReadSigner(signer);
    } catch (const std::exception&) {
    }
    try {
        CSignedListSigner listSigner;
        VerifySignedList(signature, listSigner);
    } catch (const std::exception&) {
    }
    return 0;
}
