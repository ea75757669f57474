// A certificate store opened over a PKCS#7 bundle held in memory: the
// authority's cross-certificates and their lists arrive as one such bundle.
#pragma once

#include <string>

#include "engine/crypt/CryptObjects.h"

class CCryptPkcs7Store : public CCryptStoreBase {
public:
    static const CCryptClass ClassInfo;
    const CCryptClass* ClassType() const override { return &ClassInfo; }

    // Opens the store over the bundle; data that is not a bundle raises the
    // system's error of the failed open.
    void OpenFromBlob(const std::string& data);
};
