/*
 * Opens a PKCS#7 bundle held in memory as a certificate store and hands its context to the base
 * class, which then owns the enumeration.
 */
#include "settings/RefreshPkcs7Store.h"

#include "platform/crypt/Pkcs7Store.h"
#include "platform/win/Exception.h"

const CCryptClass CCryptPkcs7Store::ClassInfo{"CCryptPkcs7Store", &CCryptStoreBase::ClassInfo,
                                              &NewCryptObject<CCryptPkcs7Store>};

void CCryptPkcs7Store::OpenFromBlob(const std::string& data) {
    platform::crypt::StoreContext* store = platform::crypt::StoreOpenPkcs7(data);
    if (!store) platform::RaiseLastOSError();
    TakeContext(store);
}
