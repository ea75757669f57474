// The settings applet as a host drives it: the protocol's messages and
// structures, the item it shows, and what opening the item does. The settings
// program is played by a recorder script that writes into a pipe this test
// holds: the pipe reaches its end only when every program that could write to
// it has ended, so "started" and "not started" are both told without waiting
// on a clock.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>

#include "TempFolder.h"
#include "TestUtil.h"
#include "platform/win/Registry.h"
#include "settings_cpl/AppletHost.h"
#include "settings_cpl/AppletHostForm.h"
#include "settings_cpl/AppletResources.h"
#include "settings_cpl/ControlPanel.h"

namespace fs = std::filesystem;

namespace {

const std::string kNoRegistryEntry = "Приложение некорректно установлено! Отсутствует запись в реестре";
const std::string kNoProgramFile = "Приложение некорректно установлено! Не удалось найти запускаемый файл";

// Sets or unsets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (had_)
            ::setenv(name_.c_str(), old_.c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::string old_;
    bool had_ = false;
};

// One application for the whole test program (boxes and the host's window).
void EnsureApplication() {
    // Never destroyed: Qt's own objects must not outlive it at exit.
    [[maybe_unused]] static QApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "settings_cpl_tests";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
}

// Closes every message box the applet opens and keeps its caption and text.
class BoxRecorder : public QObject {
public:
    BoxRecorder() { Arm(); }
    std::vector<std::pair<std::string, std::string>> Boxes;  // caption, text (UTF-8)

private:
    // A zero timer runs inside the box's own event loop, once the box is up.
    void Arm() {
        QTimer::singleShot(0, this, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) return;
            Boxes.emplace_back(box->windowTitle().toStdString(), box->text().toStdString());
            box->done(QMessageBox::Ok);
            Arm();
        });
    }
};

// A folder that stands for the machine: registry, settings, temporary and
// data folders, and a pipe the recorder writes into.
class AppletSandbox : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApplication();
        Prepare(fs::path(tmp.Path()));
    }
    void TearDown() override { ClosePipe(); }
    // The machine below the folder, and a new pipe.
    void Prepare(const fs::path& folder) {
        ClosePipe();
        root = folder;
        fs::create_directories(root);
        env.clear();
        const std::pair<const char*, fs::path> vars[] = {
            {"VELT_REGISTRY_DIR", root / "reg"}, {"XDG_DATA_HOME", root / "data"},
            {"XDG_CONFIG_HOME", root / "config"}, {"TMP", root / "temp"}};
        for (const auto& [name, value] : vars) env.push_back(std::make_unique<ScopedEnv>(name, value.string()));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        readEnd = fds[0];
        writeEnd = fds[1];
        ::fcntl(readEnd, F_SETFD, FD_CLOEXEC);  // only the write end reaches the programs
        env.push_back(std::make_unique<ScopedEnv>("VELT_RECORDER_FD", std::to_string(writeEnd)));
    }
    void ClosePipe() {
        if (writeEnd >= 0) ::close(writeEnd);
        if (readEnd >= 0) ::close(readEnd);
        writeEnd = readEnd = -1;
    }
    void SetInstallFolder(const std::string& folder1251) {
        ASSERT_TRUE(platform::win::RegWriteString(platform::win::Hive::LocalMachine, "Software\\Lomax", "path",
                                                  folder1251));
    }
    // The recorder in place of the settings program.
    static void PutRecorder(const fs::path& file, bool executable = true) {
        TempFolder::WriteFile(file, "#!/bin/sh\necho \"started args=$#\" > \"/dev/fd/$VELT_RECORDER_FD\"\n");
        fs::permissions(file, executable ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write);
    }
    // What the programs started so far wrote, once all of them have ended.
    std::string Recorded() {
        ::close(writeEnd);
        writeEnd = -1;
        std::string out;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(readEnd, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
        return out;
    }
    // Every file below the sandbox with its bytes.
    std::map<std::string, std::string> Tree() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string name = fs::relative(entry.path(), root).string();
            files[name] = entry.is_regular_file() ? TempFolder::ReadFile(entry.path()) : std::string("<folder>");
        }
        return files;
    }

    TempFolder tmp{"velt_applet"};
    fs::path root;
    std::vector<std::unique_ptr<ScopedEnv>> env;
    int readEnd = -1;
    int writeEnd = -1;
};

// ---- The entry, called directly --------------------------------------------------------------------

struct Library {
    Library() : handle(dlopen(VELT_APPLET_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
        if (handle) entry = reinterpret_cast<cpl::APPLET_PROC>(dlsym(handle, cpl::kAppletEntryName));
    }
    ~Library() {
        if (handle) dlclose(handle);
    }
    void* handle;
    cpl::APPLET_PROC entry = nullptr;
};

TEST(SettingsCplEntry, AnswersEveryMessageAsTheProtocolSays) {
    Library library;
    ASSERT_NE(library.entry, nullptr) << dlerror();
    struct Case {
        const char* name;
        uint32_t message;
        int32_t result;
    };
    const Case cases[] = {
        {"CPL_INIT", cpl::CPL_INIT, 1},     {"CPL_GETCOUNT", cpl::CPL_GETCOUNT, 1}, {"CPL_SELECT", cpl::CPL_SELECT, 0},
        {"CPL_STOP", cpl::CPL_STOP, 0},     {"CPL_EXIT", cpl::CPL_EXIT, 0},         {"message 0", 0, 0},
        {"message 9", 9, 0},                {"message 1000", 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(library.entry(nullptr, c.message, 0, 0), c.result);
    }

    cpl::CPLINFO info;
    std::memset(&info, 0x77, sizeof info);
    EXPECT_EQ(library.entry(nullptr, cpl::CPL_INQUIRE, 0, reinterpret_cast<intptr_t>(&info)), 0);
    EXPECT_EQ(info.idIcon, 2);
    EXPECT_EQ(info.idName, 1);
    EXPECT_EQ(info.idInfo, 2);
    EXPECT_EQ(info.lData, 0);

    cpl::NEWCPLINFO newInfo;
    std::memset(&newInfo, 0xAB, sizeof newInfo);
    newInfo.dwFlags = 0x1234;
    EXPECT_EQ(library.entry(nullptr, cpl::CPL_NEWINQUIRE, 0, reinterpret_cast<intptr_t>(&newInfo)), 0);
    EXPECT_EQ(newInfo.dwSize, sizeof(cpl::NEWCPLINFO));
    EXPECT_EQ(newInfo.dwFlags, 0x1234u);  // the caller's flags stay
    EXPECT_EQ(newInfo.dwHelpContext, 0u);
    EXPECT_EQ(newInfo.lData, 0);
    EXPECT_EQ(std::string(newInfo.szName), W("Тарвелика"));
    EXPECT_EQ(std::string(newInfo.szInfo), W("Настройки модулей Тарвелика"));
    EXPECT_EQ(newInfo.szHelpFile[0], '\0');
    ASSERT_NE(newInfo.hIcon, nullptr);
    const std::string png(reinterpret_cast<const char*>(newInfo.hIcon->Png), newInfo.hIcon->PngSize);
    QImage icon;
    ASSERT_TRUE(icon.loadFromData(reinterpret_cast<const uchar*>(png.data()), int(png.size()), "PNG"));
    EXPECT_EQ(icon.width(), newInfo.hIcon->Width);
    EXPECT_EQ(icon.height(), newInfo.hIcon->Height);
    EXPECT_EQ(icon.width(), 48);
}

TEST(SettingsCplEntry, StructuresAreLaidOutInTheProtocolsOrderAndTheEntryIsTheOnlyExport) {
    EXPECT_EQ(offsetof(cpl::CPLINFO, idIcon), 0u);
    EXPECT_EQ(offsetof(cpl::CPLINFO, idName), 4u);
    EXPECT_EQ(offsetof(cpl::CPLINFO, idInfo), 8u);
    EXPECT_EQ(offsetof(cpl::CPLINFO, lData), 16u);
    EXPECT_EQ(offsetof(cpl::NEWCPLINFO, dwFlags), 4u);
    EXPECT_EQ(offsetof(cpl::NEWCPLINFO, dwHelpContext), 8u);
    EXPECT_EQ(offsetof(cpl::NEWCPLINFO, lData), 16u);
    EXPECT_EQ(offsetof(cpl::NEWCPLINFO, hIcon), 24u);
    EXPECT_EQ(offsetof(cpl::NEWCPLINFO, szName), 32u);
    EXPECT_EQ(offsetof(cpl::NEWCPLINFO, szInfo), 64u);
    EXPECT_EQ(offsetof(cpl::NEWCPLINFO, szHelpFile), 128u);
    EXPECT_EQ(sizeof(cpl::NEWCPLINFO), 256u);

    Library library;
    ASSERT_NE(library.handle, nullptr);
    // Units linked into the library stay inside it.
    EXPECT_EQ(dlsym(library.handle, "_ZN6applet14ResourceStringEi"), nullptr);
    EXPECT_EQ(dlsym(library.handle, "_Z11CombinePathRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEES6_"),
              nullptr);
}

TEST(SettingsCplResources, StringTableAndIconGroup) {
    EXPECT_EQ(applet::ResourceString(1), W("АРМ ЛОМАКС"));
    EXPECT_EQ(applet::ResourceString(2), W("Настройки модулей АРМ ЛОМАКС"));
    EXPECT_EQ(applet::ResourceString(3), "");
    EXPECT_NE(applet::ResourceIcon(2), nullptr);
    EXPECT_EQ(applet::ResourceIcon(1), nullptr);
}

// ---- Through the host ---------------------------------------------------------------------------------

using SettingsCplHost = AppletSandbox;

TEST_F(SettingsCplHost, SendsEveryMessageInOrderAndShowsTheItem) {
    SetInstallFolder(W((root / "inst").c_str()));
    PutRecorder(root / "inst" / "EXE" / "VeltZQSettings");
    CAppletHost host;
    ASSERT_TRUE(host.Load(VELT_APPLET_LIBRARY)) << host.Error();
    ASSERT_EQ(host.Items().size(), 1u);
    const RAppletItem& item = host.Items()[0];
    EXPECT_EQ(item.Name, W("Тарвелика"));
    EXPECT_EQ(item.Description, W("Настройки модулей Тарвелика"));
    EXPECT_EQ(item.Info.idIcon, 2);
    EXPECT_EQ(item.IconWidth, 48);
    EXPECT_FALSE(item.IconPng.empty());
    host.Select(0);
    host.Open(0);
    host.Unload();
    EXPECT_EQ(Recorded(), "started args=0\n");

    const std::vector<std::pair<uint32_t, int32_t>> expected = {
        {cpl::CPL_INIT, 1},   {cpl::CPL_GETCOUNT, 1}, {cpl::CPL_INQUIRE, 0}, {cpl::CPL_NEWINQUIRE, 0},
        {cpl::CPL_SELECT, 0}, {cpl::CPL_DBLCLK, 0},   {cpl::CPL_STOP, 0},    {cpl::CPL_EXIT, 0},
    };
    std::vector<std::pair<uint32_t, int32_t>> calls;
    for (const RAppletCall& call : host.Calls()) calls.emplace_back(call.Message, call.Result);
    EXPECT_EQ(calls, expected);
}

TEST_F(SettingsCplHost, ALibraryThatIsNoAppletIsRefused) {
    CAppletHost host;
    EXPECT_FALSE(host.Load(W((root / "missing.so").c_str())));
    EXPECT_FALSE(host.Error().empty());
    EXPECT_FALSE(host.Load("libc.so.6"));
    EXPECT_FALSE(host.Error().empty());
    EXPECT_FALSE(host.IsLoaded());
    EXPECT_TRUE(host.Calls().empty());
}

// The item's inquiry and a refused opening leave every file where it was: no
// configuration is built, so no INI upgrade, no "hosts.txt", no log folder, no
// clearing of the temporary folders a running wizard works in.
TEST_F(SettingsCplHost, InquiryAndOpeningTouchNoFileOfTheCheckers) {
    TempFolder::WriteFile(root / "data" / "ZQ" / "ZQ.ini", "[ZQ]\r\nVersion=3\r\nReportLevel=2\r\n");
    TempFolder::WriteFile(root / "temp" / "ZQ" / "1" / "wizard_unpacked.xml", "<a/>");
    TempFolder::WriteFile(root / "temp" / "ZQ" / "999999999" / "left.tmp", "x");
    TempFolder::WriteFile(root / "temp" / "ZQ" / "shared.tmp", "y");
    const auto before = Tree();
    {
        BoxRecorder boxes;
        CAppletHost host;
        ASSERT_TRUE(host.Load(VELT_APPLET_LIBRARY)) << host.Error();
        host.Open(0);  // no registry entry: the two boxes, nothing else
        host.Unload();
        EXPECT_EQ(boxes.Boxes.size(), 2u);
    }
    EXPECT_EQ(Tree(), before);
}

// Without a registry entry both installation errors are told, one after the
// other, and nothing starts, not even a program found relative to the current
// folder.
TEST_F(SettingsCplHost, OpeningStartsOnlyAnInstalledProgramAndTellsEveryInstallationError) {
    struct Case {
        const char* name;
        bool registered;
        std::string folder;  // UTF-8, relative to the sandbox unless absolute
        std::string recorder;  // where the recorder is put (relative to the sandbox), none when empty
        bool executable;
        std::vector<std::string> boxes;
        std::string recorded;
    };
    const Case cases[] = {
        {.name = "no registry entry", .registered = false, .folder = "", .recorder = "", .executable = true,
         .boxes = {kNoRegistryEntry, kNoProgramFile}, .recorded = ""},
        {.name = "no registry entry, a program below the current folder", .registered = false, .folder = "",
         .recorder = "EXE/VeltZQSettings", .executable = true, .boxes = {kNoRegistryEntry, kNoProgramFile},
         .recorded = ""},
        {.name = "empty install folder", .registered = true, .folder = "", .recorder = "EXE/VeltZQSettings",
         .executable = true, .boxes = {kNoRegistryEntry, kNoProgramFile}, .recorded = ""},
        {.name = "relative install folder", .registered = true, .folder = "inst", .recorder = "inst/EXE/VeltZQSettings",
         .executable = true, .boxes = {kNoProgramFile}, .recorded = ""},
        {.name = "program missing", .registered = true, .folder = "/inst", .recorder = "", .executable = true,
         .boxes = {kNoProgramFile}, .recorded = ""},
        {.name = "program not executable", .registered = true, .folder = "/inst", .recorder = "inst/EXE/VeltZQSettings",
         .executable = false, .boxes = {kNoProgramFile}, .recorded = ""},
        {.name = "a folder in the program's place", .registered = true, .folder = "/inst",
         .recorder = "inst/EXE/VeltZQSettings/", .executable = true, .boxes = {kNoProgramFile}, .recorded = ""},
        {.name = "installed", .registered = true, .folder = "/inst", .recorder = "inst/EXE/VeltZQSettings",
         .executable = true, .boxes = {}, .recorded = "started args=0\n"},
        {.name = "installed below a Cyrillic folder, trailing slash", .registered = true, .folder = "/Программы/",
         .recorder = "Программы/EXE/VeltZQSettings", .executable = true, .boxes = {}, .recorded = "started args=0\n"},
    };
    // Every case runs with the sandbox as the current folder, where a recorder
    // would be found if a relative path were started.
    const fs::path previous = fs::current_path();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(fs::path(tmp.Path()) / ("case" + std::to_string(&c - cases)));
        fs::current_path(root);
        std::string folder = c.folder;
        if (!folder.empty() && folder[0] == '/') folder = root.string() + folder;
        if (c.registered) SetInstallFolder(W(folder.c_str()));
        if (!c.recorder.empty()) {
            if (c.recorder.back() == '/')
                fs::create_directories(root / c.recorder);
            else
                PutRecorder(root / c.recorder, c.executable);
        }
        std::vector<std::string> boxes;
        {
            BoxRecorder recorder;
            CAppletHost host;
            ASSERT_TRUE(host.Load(VELT_APPLET_LIBRARY)) << host.Error();
            host.Open(0);
            for (const auto& [caption, text] : recorder.Boxes) {
                EXPECT_EQ(caption, "Ошибка");
                boxes.push_back(text);
            }
        }
        fs::current_path(previous);
        EXPECT_EQ(boxes, c.boxes);
        EXPECT_EQ(Recorded(), c.recorded);
    }
}

TEST_F(SettingsCplHost, TheWindowShowsTheItemAndOpensItOnDoubleClick) {
    SetInstallFolder(W((root / "inst").c_str()));
    PutRecorder(root / "inst" / "EXE" / "VeltZQSettings");
    CAppletHost host;
    ASSERT_TRUE(host.Load(VELT_APPLET_LIBRARY)) << host.Error();
    {
        TAppletHostForm form(host);
        form.show();
        QListWidget* list = form.findChild<QListWidget*>("lvApplets");
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1);
        EXPECT_EQ(list->item(0)->text(), QString::fromUtf8("Тарвелика"));
        EXPECT_FALSE(list->item(0)->icon().isNull());
        auto* description = form.findChild<QLabel*>("labDescription");
        ASSERT_NE(description, nullptr);
        EXPECT_EQ(description->text(), QString::fromUtf8("Настройки модулей Тарвелика"));
        EXPECT_EQ(description->textFormat(), Qt::PlainText);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        list->doItemsLayout();
        const QPoint centre = list->visualItemRect(list->item(0)).center();
        QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    }
    host.Unload();
    EXPECT_EQ(Recorded(), "started args=0\n");
    int opened = 0;
    for (const RAppletCall& call : host.Calls()) opened += call.Message == cpl::CPL_DBLCLK;
    EXPECT_EQ(opened, 1);
}

}  // namespace
