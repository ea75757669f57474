/*
 * Verifies a signed list through CCryptTool and hands the signer's certificate names to the
 * caller; the configuration reaches this through a function pointer.
 */
#include "engine/crypt/SignedListCheck.h"

#include "Velt.Sys/QRBAppConfig.h"
#include "engine/crypt/CryptObjects.h"

std::string VerifySignedList(const std::string& message, CSignedListSigner& signer) {
    CCryptCertificate certificate;
    std::string content = CCryptTool::VerifyMessage(message, &certificate);
    // Filled only after the message has verified, so an error raised above leaves signer as it
    // was.
    signer.SubjectDN = certificate.SubjectDN();
    signer.IssuerName = certificate.IssuerName();
    signer.Thumbprint = certificate.Thumbprint();
    return content;
}

void UseCryptForSignedLists(CQRBAppConfig* config) { config->SignedListVerifier = &VerifySignedList; }
