// Verification of PKCS#7 / CMS signed messages (DER). The first signer is
// verified, first its signed attributes, then the content, so each failure has
// its own code as the thread's last error:
//   kCryptEAsn1Eod, kCryptEAsn1BadTag, kCryptEBadEncode  the message does not decode
//   kCryptEUnexpectedMsgType   it is not signed data
//   kCryptENoSigner            it has no signer
//   kCryptENotFound            the signer's certificate is not in the message
//   kCryptEUnknownAlgo         digest or key algorithm not available here
//   kNteBadSignature           the signature value does not verify
//   kCryptEHashValue           the content's digest differs from the signed one
// The signer's certificate is verified only as a carrier of the key; its chain
// and validity are the caller's business.
#pragma once

#include <string>
#include <string_view>

#include "platform/crypt/Objects.h"

namespace platform::crypt {

// Detached signature over data. On success signer (when given) receives the
// signer's certificate (one reference).
bool VerifyDetachedSignature(std::string_view data, std::string_view message,
                             CertContext** signer = nullptr);
// Attached signed message: on success content receives the signed content
// (empty when the message carries none).
bool VerifyAttachedSignature(std::string_view message, std::string& content,
                             CertContext** signer = nullptr);

}  // namespace platform::crypt
