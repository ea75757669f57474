// A batch check over a sandboxed configuration that trusts the test PKI's
// package signers: ca1 as the authority's root ([CertLurn]) and root_a as the
// taxpayers' root ([CertKorvel]), with their certificates and lists in the
// cache and no downloads (StandAloneOperation). Packages are copied from the
// test PKI's "packages" folder into the sandbox before a test touches them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "config/ConfigTestUtil.h"
#include "engine/check/CheckResult.h"
#include "engine/check/MainQRBActorDoc.h"

// Main document names of the test packages.
extern const char* const kGoodId;          // decl_good
extern const char* const kOtherSignerId;   // decl_other_signer
extern const char* const kChangedId;       // decl_changed
extern const char* const kRevokedId;       // decl_revoked_authority
extern const char* const kNoReceiptId;     // decl_no_receipt
extern const char* const kAnswerId;        // answer_good

// A batch check whose signature checks are scripted: each call goes to Script
// (kind, record) when it is set, else to the real verifier.
class ScriptedDoc : public CMainQRBActorDoc {
public:
    using Script = std::function<int32_t(uint8_t kind, CCheckResult* record)>;
    using CMainQRBActorDoc::CMainQRBActorDoc;

    int32_t CheckSignature(uint8_t kind, CCheckResult* record, const RecordDate& start, const RecordDate& end,
                           const std::string& signatureFile, const std::string& signedFile) override;

    Script script;
    std::vector<uint8_t> kinds;  // every call, in order

protected:
    ~ScriptedDoc() override = default;
};

class BatchTest : public ConfigTest {
protected:
    void SetUp() override;

    // Opened, with the store loaded from the cache.
    DocPtr<ScriptedDoc> MakeDoc();
    // Copies packages/<name> (a folder or file) of the test PKI to <sandbox>/in/<target>
    // and returns the copy's path.
    std::string CopyPackage(const std::string& name, const std::string& target);
    std::string In(const std::string& relative) const { return tmp.Path() + "/in/" + relative; }

    // Checks one package as the batch check does for a collected ".xml" file.
    CCheckResult* CheckFile(ScriptedDoc& doc, const std::string& path);

    std::unique_ptr<CQRBAppConfig> config;
    std::vector<std::unique_ptr<CCheckResult>> records;
};

// Whole file; empty when missing.
std::string FileBytes(const std::string& path);
bool IsFile(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
// Names of the files and folders below a folder, relative, sorted.
std::vector<std::string> Tree(const std::string& folder);
