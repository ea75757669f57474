// A root certificate that a refresh would add to the cache: a self-signed
// certificate becomes a trust anchor once it is cached and listed, so the
// operator confirms it first, as a system root store asks before adding a root.
// The refresh asks an IRootConfirmation; without one (no one to answer) a new
// root is never installed.
#pragma once

#include <string>

#include "platform/crypt/Objects.h"

struct RRootCandidate {
    std::string Name;                        // the subject's display name (1251)
    platform::crypt::CertFieldTexts Fields;  // what the operator compares it by
};

class IRootConfirmation {
public:
    virtual ~IRootConfirmation() = default;
    // Asked once for each root the cache does not hold yet; true installs it.
    virtual bool ConfirmRoot(const RRootCandidate& root) = 0;
};

// The question put to the operator (1251): the certificate's fields, the advice
// to compare the thumbprint with the one the authority publishes, "install?".
std::string RootQuestionText(const RRootCandidate& root);
std::string RootQuestionCaption();
