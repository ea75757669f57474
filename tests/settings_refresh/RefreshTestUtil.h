// The authority's addresses played by a local server, and PKI objects the
// refresh meets that the test PKI does not hold as files (a bundle, a list
// without a next update), made from the test PKI's keys.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "inet/LocalServer.h"

namespace refreshtest {

// Serves bodies by request path; a path mapped to kSilent reads the request and
// answers nothing until the client gives up; any other path gets 404.
class AddressServer {
public:
    static constexpr const char* kSilent = "<silent>";
    AddressServer();
    void Set(const std::string& path, const std::string& body);
    int Port() const { return server_->Port(); }
    int Count(const std::string& path) const;
    std::vector<inettest::ReceivedRequest> Requests() const { return server_->Requests(); }

private:
    mutable std::mutex lock_;
    std::map<std::string, std::string> bodies_;
    std::unique_ptr<inettest::LocalServer> server_;
};

// A DER PKCS#7 bundle (signed data without signers) of test PKI certificates
// ("ca1.crt") and lists ("ca1_current.crl").
std::string MakeBundle(const std::vector<std::string>& certificates, const std::vector<std::string>& crls);

// A DER bundle of certificates and lists given as DER bytes, in order (repeats kept).
std::string MakeBundleOf(const std::vector<std::string>& certificates, const std::vector<std::string>& crls = {});

// A certificate of "Test Large" issued by the test PKI certificate "<issuer>"
// with its key, carrying an extension of `padding` bytes: a genuine
// certificate of any size.
std::string MakeLargeCertificate(const std::string& issuer, size_t padding);

// A DER list of the test PKI key "<issuer>.key" for the certificate
// "<issuer>.crt", published at the UTC moment, with no next update.
std::string MakeUndatedCrl(const std::string& issuer, int64_t publishedUnix);

}  // namespace refreshtest
