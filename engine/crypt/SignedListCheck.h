// Signature check of the signed inspection lists "Lurn_Certs*.p7s" for the
// configuration, which has no cryptography of its own: the programs' engine
// installs it before the lists are loaded.
#pragma once

#include <string>

#include "Velt.Sys/InspectionLists.h"

class CQRBAppConfig;

// Verifies the attached signed message; gives its content and the signer's
// subject distinguished name, issuer name and thumbprint. Raises the
// operating-system error of a message that does not verify.
std::string VerifySignedList(const std::string& message, CSignedListSigner& signer);

// Sets the configuration's SignedListVerifier to VerifySignedList.
void UseCryptForSignedLists(CQRBAppConfig* config);
