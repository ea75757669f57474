// Codes this layer sets as the thread's last error (platform::win::GetLastError).
// They keep the values the engine's tables map, so a caller can tell a bad
// signature from a hash mismatch, a missing signer or a broken encoding.
#pragma once

#include <cstdint>

namespace platform::crypt {

enum : uint32_t {
    kNteBadHash = 0x80090002,               // a hash object that was not created
    kNteBadSignature = 0x80090006,          // the signature value does not verify
    kNteBadAlgid = 0x80090008,              // algorithm not offered
    kNteBadHashState = 0x8009000B,          // data given to a hash whose value was read
    kNteProvTypeNotDef = 0x80090017,        // no GOST provider in this process
    kCryptEUnknownAlgo = 0x80091002,        // algorithm identifier unknown here
    kCryptEHashValue = 0x80091007,          // content does not match the signed digest
    kCryptEBadEncode = 0x80092002,          // encoding that cannot be decoded
    kCryptENotFound = 0x80092004,           // no such object (also: no signer certificate)
    kCryptEExists = 0x80092005,             // object already in the store
    kCryptESelfSigned = 0x80092007,         // the certificate is its own issuer
    kCryptEUnexpectedMsgType = 0x8009200D,  // a message that is not signed data
    kCryptENoSigner = 0x8009200E,           // the message has no signer at that index
    kCryptEAsn1Eod = 0x80093102,            // the data ends inside an element
    kCryptEAsn1BadTag = 0x8009310B,         // an element with an unexpected tag
    kEInvalidArg = 0x80070057,              // a bad argument (disposition, empty handle)
};

}  // namespace platform::crypt
