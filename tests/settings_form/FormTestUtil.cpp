#include "FormTestUtil.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>

#include "TempFolder.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/text/CodePage.h"
#include "platform/ui/Application.h"
#include "platform/ui/Shell.h"
#include "platform/win/System.h"

namespace {

class ScriptedCertUpdate : public ICertUpdate {
public:
    explicit ScriptedCertUpdate(CertUpdateScript* script) : script_(script) {}
    bool InstallRootCertsFromUrls(const std::string& urls) override {
        script_->calls.push_back("roots " + urls);
        return script_->roots;
    }
    bool InstallCrlsFromUrls(const std::string& urls) override {
        script_->calls.push_back("crls " + urls);
        return script_->crls;
    }
    bool InstallCertListsFromUrls(const std::string& urls) override {
        script_->calls.push_back("cross " + urls);
        return script_->crossCerts;
    }
    void RefreshAllCrls() override { script_->calls.push_back("all"); }
    std::string FailureText() const override { return script_->failures; }
    std::string CrlRefreshSummary() const override { return script_->summary; }

private:
    CertUpdateScript* script_;
};

}  // namespace

std::unique_ptr<ICertUpdate> TestMainForm::CreateCertUpdate() {
    ++script_->stores;
    return std::make_unique<ScriptedCertUpdate>(script_);
}

void SettingsFormFixture::SetUp() {
    ConfigTest::SetUp();
    platform::ui::InstallMessageBoxSink();
    platform::ui::SetProgramStarter([this](const std::string& program, const std::vector<std::string>& args) {
        if (program == "xdg-open" && !args.empty()) opened.push_back(args[0]);
        // Every start is reported as successful, though only the first argument of "xdg-open" is
        // kept.
        return true;
    });
    platform::ui::SetExceptionBackstop([this](const std::exception& e) { escaped.push_back(ExceptionMessage(e)); });
}

void SettingsFormFixture::TearDown() {
    // The form goes first, while the script it points to and the hooks are still in place.
    form.reset();
    platform::ui::SetProgramStarter(nullptr);
    platform::ui::SetExceptionBackstop(nullptr);
    ConfigTest::TearDown();
}

TestMainForm* SettingsFormFixture::MakeForm(const std::vector<std::string>& switches) {
    // The switches follow a program name in slot 0, as in argv.
    std::vector<std::string> params{"prog"};
    params.insert(params.end(), switches.begin(), switches.end());
    platform::win::SetParams(params);
    form = std::make_unique<TestMainForm>(&script);
    driver.grid = form->Grid1();
    form->show();
    QApplication::setActiveWindow(form.get());
    GridDriver::Process();
    return form.get();
}

QPushButton* SettingsFormFixture::Button(const char* name) const {
    auto* button = form->findChild<QPushButton*>(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
}

void SettingsFormFixture::Click(const char* name) {
    QTest::mouseClick(Button(name), Qt::LeftButton);
    GridDriver::Process();
}

std::string SettingsFormFixture::LogText() const {
    // The log is stored in code page 1251, so it is converted for comparison with UTF-8 literals.
    return platform::text::Cp1251ToUtf8(TempFolder::ReadFile(form->Config()->GetLogFileName()));
}

GridDriver& SettingsFormFixture::OnPage(int page) {
    auto* pages = form->findChild<QTabWidget*>("pcMain");
    if (pages->currentIndex() != page) {
        pages->setCurrentIndex(page);
        GridDriver::Process();
    }
    // The one driver is re-aimed on each call, so a reference kept from Grid1() drives the second
    // grid after Grid2().
    driver.grid = page == 0 ? form->Grid1() : form->Grid2();
    return driver;
}
