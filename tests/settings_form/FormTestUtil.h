// The settings form over a sandboxed configuration, with message boxes,
// started programs, folder dialogs, the exception backstop and the
// certificate update recorded instead of shown or done.
#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "GridTestUtil.h"
#include "config/ConfigTestUtil.h"
#include "settings/MainFormUnit.h"

// What the certificate button asked of its store, and what the store answers.
struct CertUpdateScript {
    bool roots = true;
    bool crls = true;
    bool crossCerts = true;
    std::string failures;            // the store's failed steps
    std::string summary;             // the store's summary of the list refresh
    std::vector<std::string> calls;  // "roots <urls>", "crls <urls>", "cross <urls>", "all"
    int stores = 0;                  // stores made
};

class TestMainForm : public TMainForm {
public:
    explicit TestMainForm(CertUpdateScript* script) : script_(script) {}

protected:
    std::unique_ptr<ICertUpdate> CreateCertUpdate() override;

private:
    CertUpdateScript* script_;
};

class SettingsFormFixture : public ConfigTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The form over the INI file as it is now, with the switches given.
    TestMainForm* MakeForm(const std::vector<std::string>& switches = {});
    QPushButton* Button(const char* name) const;
    void Click(const char* name);
    // Today's work log as readable text.
    std::string LogText() const;

    // Drives one grid at a time, on its page brought to the front, and records
    // the boxes and dialogs of all.
    GridDriver& Grid1() { return OnPage(0); }
    GridDriver& Grid2() { return OnPage(1); }
    GridDriver& OnPage(int page);

    std::unique_ptr<TestMainForm> form;
    GridDriver driver;
    CertUpdateScript script;
    std::vector<std::string> opened;    // paths the shell opened (1251)
    std::vector<std::string> escaped;   // messages that reached the exception backstop
};
