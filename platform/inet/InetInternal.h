// Shared between the units of the internet layer only.
#pragma once

#include <string>

namespace platform::inet {

// Registers the texts of the layer's error codes with the thread-error texts.
void RegisterErrorTexts();

// The certificate (DER or PEM) as PEM; false when it does not decode.
bool CertificateToPem(const std::string& certificate, std::string& pem);
// The PEM private key of the personal store that belongs to the certificate.
bool FindPersonalKeyPem(const std::string& certificatePem, std::string& keyPem);

}  // namespace platform::inet
