// The certificate button with the real refresh store, against a local server
// playing the root address: a root the cache does not hold is asked about in a
// question box over the form (No the default, the arrow cursor over the
// hourglass, its thumbprints before its names); "No" keeps it out and the error
// box names it, "Yes" installs it. A forged name in the real box.
#include <QApplication>
#include <QFontInfo>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <filesystem>

#include "FormTestUtil.h"
#include "ScreenCapture.h"
#include "crypt_platform/MadeCert.h"
#include "crypt_platform/TestPki.h"
#include "inet/LocalServer.h"
#include "platform/crypt/Objects.h"
#include "platform/win/System.h"

namespace fs = std::filesystem;

namespace {

// Whether the text of the block is set in a fixed-pitch font.
bool FixedPitch(const QTextBlock& block) {
    return block.begin() != block.end() && QFontInfo(block.begin().fragment().charFormat().font()).fixedPitch();
}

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
        // The thumbprints first, then the names, then the advice.
        const std::string question = U(boxes[0].text);
        const std::string parts[] = {"Отпечаток SHA-1: " + thumbprint + "\r\n", "Отпечаток SHA-256: ",
                                     "Кому выдан: C=RU, O=Test PKI, CN=Test Root A\r\n", "Серийный номер: 01\r\n",
                                     "Сверьте отпечаток с отпечатком, который опубликовал"};
        size_t at = 0;
        for (const std::string& part : parts) {
            const size_t found = question.find(part, at);
            EXPECT_NE(found, std::string::npos) << part << "\n" << question;
            if (found != std::string::npos) at = found + part.size();
        }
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

// A look-alike root whose name carries a line break, a "thumbprint" line with
// the genuine root's value and 80 blank lines, asked about in the real box (no
// recorder): the first lines show its real thumbprints in a fixed-width font,
// the name stays on its line, and the box fits 1024 by 768 with Yes and No in
// view; "No" keeps the root out.
TEST_F(SettingsFormRootTest, AForgedNameLeavesTheRealThumbprintsOnTheFirstLinesAndTheButtonsInView) {
    const std::string genuineSha1 = platform::crypt::CertDescribe(testpki::Cert("root_a").get()).sha1;
    std::string forged = "Test Root A\r\nОтпечаток SHA-1: " + genuineSha1;
    for (int i = 0; i < 80; ++i) forged += "\r\n";
    const std::string der = madecert::SelfSignedCa(forged);
    platform::crypt::CertRef made(platform::crypt::CertCreate(der));
    ASSERT_TRUE(made);
    const platform::crypt::CertFieldTexts described = platform::crypt::CertDescribe(made.get());
    ASSERT_NE(described.sha1, genuineSha1);
    inettest::LocalServer server(
        [&](inettest::LocalServer::Connection& c) { c.Send(inettest::Response("200 OK", der)); });
    WriteIni("[ZQ]\r\nVersion=11\r\nWorkDir=" + tmp.Path() + "/work/\r\nCertLurnUrl=" + server.Url("/root.crt") +
             "\r\nCertLurnCrlUrl=\r\nCrossP7BUrl=\r\n[CertLurn]\r\n01=Test Root A\r\n");
    platform::win::SetParams({"prog"});
    TMainForm real;
    real.show();
    GridDriver::Process();
    platform::ui::SetBoxRecorder(nullptr);

    std::vector<std::string> lines;
    bool fixedPitch = false, plainPitch = true, shaLinesInView = false, buttonsInView = false, noIsDefault = false;
    QSize size;
    int seen = 0;
    const auto click = [&] { QTest::mouseClick(real.findChild<QPushButton*>("btnCertCrl"), Qt::LeftButton); };
    screencapture::WhileModal(click, [&](QDialog* box) {
        if (box->objectName() != "questionBox") return;
        ++seen;
        size = box->frameGeometry().size();
        auto* text = box->findChild<QTextEdit*>("memQuestion");
        auto* yes = box->findChild<QPushButton*>("btnYes");
        auto* no = box->findChild<QPushButton*>("btnNo");
        ASSERT_TRUE(text && yes && no);
        lines = [&] {
            std::vector<std::string> out;
            for (const QString& line : text->toPlainText().split(QLatin1Char('\n'))) out.push_back(line.toStdString());
            return out;
        }();
        // The fonts of the thumbprint lines and of the name line.
        const QTextBlock block = text->document()->findBlockByNumber(2);
        fixedPitch = FixedPitch(block) && FixedPitch(block.next());
        plainPitch = FixedPitch(text->document()->findBlockByNumber(5));
        // Both thumbprint lines lie in the field's visible part, unscrolled.
        QTextCursor cursor(text->document()->findBlockByNumber(3));
        cursor.movePosition(QTextCursor::EndOfBlock);
        shaLinesInView = text->verticalScrollBar()->value() == 0 &&
                         text->viewport()->rect().contains(text->cursorRect(cursor));
        const QRect inside = box->rect();
        buttonsInView = yes->isVisible() && no->isVisible() &&
                        inside.contains(QRect(yes->mapTo(box, QPoint()), yes->size())) &&
                        inside.contains(QRect(no->mapTo(box, QPoint()), no->size()));
        noIsDefault = no->isDefault() && !yes->isDefault();
        no->click();
    });
    ASSERT_EQ(seen, 1);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Получен корневой сертификат, которого нет в хранилище сертификатов:");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "Отпечаток SHA-1: " + described.sha1);
    EXPECT_EQ(lines[3], "Отпечаток SHA-256: " + described.sha256);
    EXPECT_EQ(lines[4], "");
    // The name on its one line, its line breaks as escapes, cut with "\u2026".
    const std::pair<size_t, const char*> names[] = {{5, "Кому выдан: CN="}, {6, "Кем выдан: CN="}};
    for (const auto& [index, field] : names) {
        const std::string& line = lines[index];
        EXPECT_TRUE(line.starts_with(field)) << line;
        EXPECT_NE(line.find("Test Root A\\r\\nОтпечаток SHA-1: " + genuineSha1 + "\\r\\n\\r\\n"), std::string::npos)
            << line;
        EXPECT_TRUE(line.ends_with("\u2026")) << line;
    }
    EXPECT_TRUE(fixedPitch);
    EXPECT_FALSE(plainPitch);
    EXPECT_TRUE(shaLinesInView);
    EXPECT_TRUE(buttonsInView);
    EXPECT_TRUE(noIsDefault);
    EXPECT_LE(size.width(), 1024);
    EXPECT_LE(size.height(), 768);
    EXPECT_TRUE(CachedCertificates().empty());
}

}  // namespace
