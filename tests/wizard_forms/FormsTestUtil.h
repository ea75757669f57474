// The wizard's forms over a sandboxed configuration: "ZQ.ini" with the test
// PKI's roots and a certificate cache, message boxes, started programs, file
// dialogs and event-log entries recorded instead of shown or done.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/ConfigTestUtil.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/MessageBoxes.h"
#include "platform/win/EventLog.h"
#include "wizard/QRBImagesDMUnit.h"
#include "wizard/QRBWizardFormUnit.h"

// The main form with the document's opening replaceable: a failure text makes
// the opening raise it; the loader starts without its pause.
class TestForm : public TQRBWizardForm {
public:
    std::string openFailure;

protected:
    void OpenWizardDocument() override;
};

struct StartedProgram {
    std::string program;
    std::vector<std::string> args;
};

class FormsTest : public ConfigTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // "ZQ.ini" (stand-alone operation, the given authority roots "serial=name"
    // and root_a as the taxpayers' root) and the cache: ca1 and root_a with the
    // given revocation lists of the test PKI.
    void MakeSettings(const std::vector<std::pair<std::string, std::string>>& lurnRoots = {{"0100", "Test CA 1"}},
                      const std::vector<std::string>& crls = {"root_a.crl", "ca1_current.crl"});
    // The configuration with the switches and the main form set up with it;
    // the store's loading waited for.
    TestForm* MakeForm(const std::vector<std::string>& switches = {}, const std::string& openFailure = {});
    // Runs the queued calls.
    static void ProcessEvents();

    // Widgets of the form by object name.
    template <class T>
    T* Child(const char* name) const {
        T* widget = form->findChild<T*>(name);
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // Today's work log as readable text.
    std::string LogText() const;

    std::unique_ptr<TQRBImagesDM> images;  // made before the form, as the program does
    std::unique_ptr<CQRBAppConfig> config;
    std::unique_ptr<TestForm> form;
    std::vector<platform::ui::BoxRecord> boxes;
    std::vector<StartedProgram> started;
    std::vector<platform::ui::FileDialogRequest> dialogs;
    std::optional<std::string> dialogAnswer;  // what the file dialogs choose
    std::vector<platform::win::EventRecord> events;
};

// UTF-8 of a QString and of 1251 text, for comparisons in readable form.
std::string U8(const QString& text);
