// Certificate stores: lists of certificates and revocation lists in insertion
// order. A store holds one reference to each of its contexts and hands out the
// same context pointer every time, so callers may compare contexts by pointer.
// A store may be used from several threads; each call locks it.
//
// System stores ("ROOT", "CA", "MY", ...) are folders of files:
//   current user:  $VELT_CERT_STORES/<NAME>/, else $XDG_CONFIG_HOME/velt/certs/<NAME>/
//                  (XDG_CONFIG_HOME defaulting to ~/.config)
//   local machine: $VELT_MACHINE_CERT_STORES/<NAME>/, else /etc/velt/certs/<NAME>/
// The name is taken in upper case. Opening reads every file of the folder with
// the extension .cer, .crt, .der or .pem (certificates, DER or PEM with one or
// more certificates) and .crl (lists, DER or PEM); files that do not decode are
// skipped. A missing folder gives an empty store. What is added to an opened
// system store stays in memory; the folder is never written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/crypt/Objects.h"

namespace platform::crypt {

struct StoreContext;  // opaque

StoreContext* StoreOpenMemory();
StoreContext* StoreOpenSystem(const std::string& name, bool localMachine);
StoreContext* StoreDuplicate(StoreContext* store);
// Drops a reference; the last one closes the store and releases its contents.
bool StoreClose(StoreContext* store);

// What adding does when a matching object is already in the store.
// Certificates match by issuer name, serial number and encoding; lists match by issuer
// name (and authority key identifier when both carry one).
enum class AddDisposition : uint32_t {
    kNew = 1,              // fail with kCryptEExists
    kUseExisting = 2,      // keep the stored one (and return it)
    kReplaceExisting = 3,  // remove the stored one, append the new one
    kAlways = 4,           // append without looking
};
// Adds a context of the store's own for the object (the caller's context is not
// taken). When added is given it receives the stored context (one reference).
bool StoreAddCertificate(StoreContext* store, CertContext* cert, AddDisposition disposition,
                         CertContext** added = nullptr);
bool StoreAddCrl(StoreContext* store, CrlContext* crl, AddDisposition disposition,
                 CrlContext** added = nullptr);

// Removes every certificate, then every list.
void StoreClear(StoreContext* store);

// Snapshots in store order (each item one reference).
std::vector<CertRef> StoreCertificates(StoreContext* store);
std::vector<CrlRef> StoreCrls(StoreContext* store);

// The next certificate of the store after previous (releases previous; nullptr:
// from the start) whose subject name equals the subject's issuer name. With
// checkSignature, signatureFailed tells whether the subject's signature does not
// verify with the candidate's key. None left: nullptr with kCryptENotFound; a
// self-signed subject: nullptr with kCryptESelfSigned.
CertContext* StoreGetIssuer(StoreContext* store, const CertContext* subject, CertContext* previous,
                            bool checkSignature, bool& signatureFailed);

// The next list of the store after previous (released) whose issuer name equals
// the issuer certificate's subject name; signatureFailed as above. None left:
// nullptr with kCryptENotFound.
CrlContext* StoreGetCrl(StoreContext* store, const CertContext* issuer, CrlContext* previous,
                        bool checkSignature, bool& signatureFailed);

// The certificate with that SHA-1 thumbprint (20 bytes), or nullptr with kCryptENotFound.
CertContext* StoreFindBySha1(StoreContext* store, const std::string& sha1);

}  // namespace platform::crypt
