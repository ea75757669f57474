// A certificate's fields as a certificate viewer shows them to a person: the
// names of extensions and algorithms, decoded extension values, the lines of a
// name and the purposes of a certificate. Texts are code page 1251; a text of
// several lines has its lines joined with CR LF.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/crypt/Objects.h"

namespace platform::crypt {

// The extension's name ("Использование ключа"); empty when it has none here.
std::string ExtensionDisplayName(std::string_view oid);

// The extension's value decoded: key usage by the names of its bits followed by
// the bits in hexadecimal, basic constraints as the subject type and path length,
// extended key usage as one line per purpose (name and identifier, the bare
// identifier where no name is known), key identifiers in hexadecimal, the
// addresses of distribution points and authority access, the policy
// identifiers. A value of another extension, or one that does not decode, as its
// bytes in hexadecimal ("30 00").
std::string ExtensionDisplayText(const Extension& extension);

// The name of a signature, public-key or hash algorithm ("ГОСТ Р 34.11-2012/34.10-2012
// 256 бит"); the dotted identifier itself when the algorithm has no name here.
std::string AlgorithmDisplayName(std::string_view oid);

// Every attribute of an encoded name as "KEY = value", the last encoded (the
// most specific) first, one per line (CR LF between them); a line break or other
// control character inside a value shows as its escape, so a value never adds a
// line. Empty when the name does not decode.
std::string NameToDisplayLines(std::string_view nameDer);

// The dotted identifier of the certificate's public-key algorithm.
std::string CertPublicKeyAlgorithm(const CertContext* cert);

// What the certificate is meant for: the purposes of its extended key usage (as
// ExtensionDisplayText names them), or "Все политики применения" when it has no
// such extension.
std::vector<std::string> CertPurposes(const CertContext* cert);

// A general name with the label of its kind ("Имя RFC822=", "DNS-имя=",
// "Адрес каталога=", "URL=", "Зарегистрированный идентификатор="); a name of
// another kind as its bare text.
std::string GeneralNameDisplayText(const GeneralName& name);

// Bytes as upper-case hexadecimal pairs separated by blanks.
std::string HexBytes(std::string_view bytes);

}  // namespace platform::crypt
