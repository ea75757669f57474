// The inspection lists of the work folder: plain list files chosen by the date in
// their first line, and the header of the signed certificate lists.
#pragma once

#include <functional>
#include <string>

class CStrArray;

// The signer of a signed list, as checking its signature gives it.
struct CSignedListSigner {
    std::string SubjectDN;   // the signer's subject distinguished name
    std::string IssuerName;  // the display name of the signer's issuer
    std::string Thumbprint;  // SHA-1, upper-case hexadecimal
};

// Checks an attached signed message: gives its content and fills in the signer;
// raises when the message does not verify. The signature-check engine provides
// it (this library has no cryptography of its own).
using SignedMessageVerifier = std::function<std::string(const std::string& message, CSignedListSigner& signer)>;

// The SHA-1 thumbprint of the authority's list-signing certificate: a signed
// list from any other signer is refused.
extern const char kInspectionListSignerThumbprint[];

// Removes the header lines ("Format", "Title", "Date", "Count", then empty lines,
// each kind only at the top) from the split content of a signed list and returns
// the list's name: the title, " от " and the date.
std::string ParseCertListHeader(CStrArray* lines);

// The date of a list file's first line "#dd.mm.yyyy" as yyyymmdd; false when the
// line is not exactly such a line with a valid date.
bool ParseListFileDate(const std::string& firstLine, int& date);
