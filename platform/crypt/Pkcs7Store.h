// A store opened over a PKCS#7 bundle held in memory (signed data whose
// certificates and revocation lists are the content, as authorities publish
// their cross-certificates).
#pragma once

#include <string_view>

#include "platform/crypt/Store.h"

namespace platform::crypt {

// A memory store with the bundle's certificates and lists in bundle order, an
// item the bundle repeats only once (at its first place); DER,
// or PEM ("-----BEGIN PKCS7-----"). Data that is not such a bundle gives nullptr
// with the decoding error (kCryptEAsn1BadTag, kCryptEAsn1Eod, kCryptEBadEncode)
// or kCryptEUnexpectedMsgType for a message that is not signed data.
StoreContext* StoreOpenPkcs7(std::string_view data);

}  // namespace platform::crypt
