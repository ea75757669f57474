// What one refresh of the certificate cache did: one step per address and per
// cached file, each with its own outcome, so that one failure neither hides the
// others nor passes for success.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RRefreshStep {
    enum StepKind : uint8_t {
        rkRootCertificate = 0,  // an address of the root certificates
        rkCrl = 1,              // an address of revocation lists
        rkCertList = 2,         // an address of a PKCS#7 bundle
        rkCachedFile = 3,       // a cached certificate read for its distribution points
    };
    StepKind Kind = rkRootCertificate;
    std::string Name;       // the address (as configured) or the file
    bool Succeeded = false;
    int32_t Written = 0;    // files written into the cache by this step
    std::string Error;      // why it failed (code page 1251); empty on success
};

class CRefreshReport {
public:
    void Add(RRefreshStep step) { steps_.push_back(std::move(step)); }
    const std::vector<RRefreshStep>& Steps() const { return steps_; }
    void Clear() { steps_.clear(); }

    // Files written by all steps.
    int32_t Written() const;
    int32_t FailureCount() const;
    // The failed steps, one line each: "<name>: <error>", joined by CR LF.
    std::string FailureText() const;
    // What the refresh of all revocation lists tells the operator: "Списки
    // отозванных обновлены" only when a list was written, then the failures by
    // name; never a failure as success.
    std::string CrlRefreshSummary() const;

private:
    std::vector<RRefreshStep> steps_;
};
