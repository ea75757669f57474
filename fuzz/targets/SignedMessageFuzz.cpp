// The signed-message layer: a detached signature file over a document, as the
// verifier checks a package's signature (the message's structure, its signer
// information and the certificates it carries), then the signer's names and
// extensions that go into the record; the verifier's whole check of the same
// signature as each of the three signatures of a package (chain building over
// the cache of the fuzz PKI, validity for the package's signing period,
// revocation lists, the trust rules); and the same bytes as an attached signed
// list. Input: the document's length (two bytes, little-endian), the document,
// then the signature file.
#include <exception>
#include <string>

#include "engine/check/CheckResult.h"
#include "engine/crypt/CryptObjects.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "engine/crypt/SignedListCheck.h"
#include "fuzz/CheckerUtil.h"
#include "fuzz/FuzzUtil.h"

namespace {

CQRBCryptManager3Doc* verifier = nullptr;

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

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    verifier = new CQRBCryptManager3Doc(fuzz::MakeCheckerConfig("signed_message"));
    verifier->OpenDocument(0);
    verifier->LoadStore();
    return 0;
}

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
    // The periods of the PKI's packages: signed on 10.05.2024, accepted on 13.05.2024.
    const double submitted = fuzz::DateTime(2024, 5, 10) + 10.25 / 24, accepted = fuzz::DateTime(2024, 5, 13);
    for (const enSignType kind : {stPayerDeclaration, stLurnDeclaration, stLurnReceipt}) {
        try {
            CCheckResult record(std::string(), 3, std::string());
            if (kind == stPayerDeclaration)
                verifier->CheckSignature(kind, &record, document, signature, submitted, submitted);
            else
                verifier->CheckSignature(kind, &record, document, signature, accepted, accepted + 1);
        } catch (const std::exception&) {
        }
    }
    verifier->Signers()->Clear();
    try {
        CSignedListSigner listSigner;
        VerifySignedList(signature, listSigner);
    } catch (const std::exception&) {
    }
    return 0;
}
