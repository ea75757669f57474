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

// The question put to the operator (1251), in paragraphs: a lead line; the
// certificate's real SHA-1 and SHA-256 thumbprints, first, so that nothing a
// name holds can push them out of view or stand in for them; the names, serial
// number and validity, each outside value escaped and cut at 200 characters
// with "…"; the advice to compare the thumbprint with the one the authority
// publishes and "install?".
struct RRootQuestion {
    std::string Lead;
    std::string Thumbprints;  // shown in a fixed-width font
    std::string Certificate;
    std::string Advice;
};
RRootQuestion RootQuestionParagraphs(const RRootCandidate& root);
// The paragraphs joined by an empty line.
std::string RootQuestionText(const RRootCandidate& root);
std::string RootQuestionCaption();
