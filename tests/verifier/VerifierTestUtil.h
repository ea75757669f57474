// A verifier in a sandbox: configuration folders, work folder, cache, "hosts.txt"
// and system stores below a fresh folder; the test PKI's files put into the cache
// by name; a local server that plays the authorities' download addresses.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "crypt/CryptTestUtil.h"
#include "crypt_platform/TestPki.h"
#include "engine/check/CheckResult.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "inet/LocalServer.h"

namespace verifiertest {

// The moment of a UTC date as a date-time value.
TDateTime Dt(int y, int mo, int d, int h = 0, int mi = 0);

// The value of a record's template argument (the later of two with one
// number), or "<none>".
std::string TemplateArg(const CCheckResult& record, int number);

// A DER revocation list of the test PKI key "<issuer>.key" for "<issuer>.crt",
// published at the UTC moment (seconds since 1970), with the next update (none
// when 0), the list number (none when negative) and the certificates
// ("signer_revoked.crt") listed as revoked at revokedAt.
std::string MakeCrl(const std::string& issuer, int64_t published, int64_t nextUpdate, long number,
                    const std::vector<std::string>& revoked = {}, int64_t revokedAt = 0);

// The certificates' download host, as their extensions name it.
inline constexpr const char* kPkiHost = "pki.test.invalid";

// Serves test PKI files by request path ("/crt/ca1.crt" -> "ca1.crt"); any other
// path gets 404 with the text "Not Here".
class PkiServer {
public:
    explicit PkiServer(std::map<std::string, std::string> files);
    void Serve(const std::string& path, const std::string& file);
    int Port() const { return server_->Port(); }
    // Targets requested so far, in order.
    std::vector<std::string> Targets() const;
    int Count(const std::string& target) const;

private:
    mutable std::mutex lock_;
    std::map<std::string, std::string> files_;
    std::unique_ptr<inettest::LocalServer> server_;
};

class Sandbox : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new verifier over a new work folder (the previous one is freed first).
    CQRBCryptManager3Doc* NewVerifier();
    CQRBCryptManager3Doc* V() { return verifier.get(); }
    CQRBAppConfig* C() { return config.get(); }
    std::string WorkDir() const { return workDir; }

    // Copies test PKI files into the cache (below "CACHE/seed/").
    void Cache(std::initializer_list<const char*> names);
    // Writes "hosts.txt" mapping the download host to the server.
    void MapHostTo(int port);
    // Root list entries: serial -> common name.
    static void AddRoot(CVarArray& list, const std::string& serial, const std::string& commonName);

    std::unique_ptr<CCheckResult> NewRecord();
    // CheckSignature over content.bin with a signature file of the test PKI.
    int32_t Check(enSignType kind, CCheckResult* record, const std::string& signatureFile, TDateTime start,
                  TDateTime end, const std::string& dataFile = "content.bin");

    // Whole log of the day (1251).
    std::string LogText();
    // Files below a folder of the work folder (relative paths, sorted).
    std::vector<std::string> FilesBelow(const std::string& relative) const;

    TempFolder tmp;
    std::unique_ptr<inettest::ScopedEnv> env[10];
    std::unique_ptr<CQRBAppConfig> config;
    DocPtr<CQRBCryptManager3Doc> verifier;
    std::string workDir;
    int workCount = 0;
};

}  // namespace verifiertest
