// The certificate button with the real refresh store, against a local server
// playing the root address: a root the cache does not hold is asked about in a
// question box over the form (No the default, the arrow cursor over the
// hourglass); "No" keeps it out and the error box names it, "Yes" installs it.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "FormTestUtil.h"
#include "crypt_platform/TestPki.h"
#include "inet/LocalServer.h"
#include "platform/crypt/Objects.h"
#include "platform/win/System.h"

namespace fs = std::filesystem;

namespace {

class SettingsFormRootTest : public SettingsFormFixture {
protected:
    void SetUp() override {
        SettingsFormFixture::SetUp();
        for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
            noProxy.push_back(std::make_unique<inettest::ScopedEnv>(name, nullptr));
    }
    // Every certificate file below the work folder's cache.
    std::vector<std::string> CachedCertificates() const {
        std::vector<std::string> files;
        const fs::path cache = fs::path(tmp.Path()) / "work" / "CACHE";
        if (!fs::exists(cache)) return files;
        for (const auto& entry : fs::recursive_directory_iterator(cache))
            if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
        return files;
    }
    std::vector<std::unique_ptr<inettest::ScopedEnv>> noProxy;
};

TEST_F(SettingsFormRootTest, ANewRootIsInstalledOnlyOnTheOperatorsYes) {
    inettest::LocalServer server([](inettest::LocalServer::Connection& c) {
        c.Send(inettest::Response("200 OK", testpki::Read("forged/lookalike_root_a.crt")));
    });
    WriteIni("[ZQ]\r\nVersion=11\r\nWorkDir=" + tmp.Path() + "/work/\r\nCertLurnUrl=" + server.Url("/root.crt") +
             "\r\nCertLurnCrlUrl=\r\nCrossP7BUrl=\r\n[CertLurn]\r\n01=Test Root A\r\n");
    platform::win::SetParams({"prog"});
    TMainForm real;
    real.show();
    GridDriver::Process();

    const std::string thumbprint =
        platform::crypt::CertDescribe(testpki::Cert("forged/lookalike_root_a").get()).sha1;
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        std::vector<platform::ui::BoxRecord> boxes;
        Qt::CursorShape cursorAtQuestion = Qt::BlankCursor;
        platform::ui::SetBoxRecorder([&](const platform::ui::BoxRecord& box) {
            boxes.push_back(box);
            if (box.kind == platform::ui::BoxKind::Question && QApplication::overrideCursor() != nullptr)
                cursorAtQuestion = QApplication::overrideCursor()->shape();
            return yes;
        });
        QTest::mouseClick(real.findChild<QPushButton*>("btnCertCrl"), Qt::LeftButton);
        GridDriver::Process();
        platform::ui::SetBoxRecorder(nullptr);

        ASSERT_EQ(boxes.size(), 2u);
        EXPECT_EQ(boxes[0].kind, platform::ui::BoxKind::Question);
        EXPECT_EQ(boxes[0].owner, &real);
        EXPECT_EQ(U(boxes[0].caption), "Установка корневого сертификата");
        const std::string question = U(boxes[0].text);
        const std::string parts[] = {"Кому выдан: C=RU, O=Test PKI, CN=Test Root A\r\n", "Серийный номер: 01\r\n",
                                     "Отпечаток SHA-1: " + thumbprint + "\r\n", "Отпечаток SHA-256: ",
                                     "Сверьте отпечаток с отпечатком, который опубликовал"};
        for (const std::string& part : parts)
            EXPECT_NE(question.find(part), std::string::npos) << part << "\n" << question;
        EXPECT_EQ(cursorAtQuestion, Qt::ArrowCursor);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        if (yes) {
            EXPECT_EQ(boxes[1].kind, platform::ui::BoxKind::Information);
            EXPECT_EQ(CachedCertificates().size(), 1u);
        } else {
            EXPECT_EQ(boxes[1].kind, platform::ui::BoxKind::Error);
            EXPECT_EQ(U(boxes[1].text), "Не удалось скачать корневой сертификат\r\n" + server.Url("/root.crt") +
                                            ": Корневой сертификат [Test Root A] не установлен: установка не "
                                            "подтверждена (отпечаток SHA-1 " + thumbprint + ")");
            EXPECT_TRUE(CachedCertificates().empty());
        }
    }
}

}  // namespace
