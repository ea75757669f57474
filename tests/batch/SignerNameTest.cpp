// The signer's name of the declaration against the certificate's: Cyrillic
// letters of code page 1251 only, without case.
#include <gtest/gtest.h>

#include "BatchTestUtil.h"
#include "TestUtil.h"
#include "engine/check/CheckResultEnum.h"
#include "platform/win/LastError.h"

namespace {

// Each comparison gets a fresh record with both spellings of the name, runs CheckSignerName on it
// and reads the outcome back from the record.
class SignerName : public BatchTest {
protected:
    // The base SetUp must run first: config.get() is read right after it to build doc.
    void SetUp() override {
        BatchTest::SetUp();
        doc.reset(new ScriptedDoc(config.get()));
    }
    DocPtr<ScriptedDoc> doc;
};

TEST_F(SignerName, Letters) {
    EXPECT_EQ(U(CMainQRBActorDoc::SignerNameLetters(W("Иванов И.И. (Ivanov) 1"))), "ИВАНОВИИ");
    // In code page 1251 Ё (0xA8) and ё (0xB8) lie apart from the run А–я (0xC0–0xFF), so a plain
    // range test or a fixed case offset would lose them.
    EXPECT_EQ(U(CMainQRBActorDoc::SignerNameLetters(W("ёлкин Ёжик"))), "ЁЛКИНЁЖИК");
    // The ends of the lower-case run: а is 0xE0 and я is 0xFF, which is -1 in a signed char.
    EXPECT_EQ(U(CMainQRBActorDoc::SignerNameLetters(W("яЯ юЮ аА"))), "ЯЯЮЮАА");
    EXPECT_EQ(CMainQRBActorDoc::SignerNameLetters("Test List Signer #_"), "");
}

TEST_F(SignerName, Comparison) {
    struct Case {
        const char* name;
        const char* document;
        const char* certificate;
        bool same;
    };
    // Both names are reduced to letters before comparing: "Иванов  И. И." and "Иванов-ИИ" both
    // give ИВАНОВИИ. Word order stays significant, and two empty results count as equal.
    const Case cases[] = {
        {"equal", "Иванов Иван Иванович", "Иванов Иван Иванович", true},
        {"case differs", "ИВАНОВ иван ИвАнОвИч", "иванов ИВАН иванович", true},
        {"blanks and punctuation", "Иванов  И. И.", "Иванов-ИИ", true},
        {"Latin letters and digits do not count", "Иванов Ivan 2", "Иванов", true},
        {"yo in either case", "Семёнов", "СЕМЁНОВ", true},
        {"yo is not ye", "Семёнов", "Семенов", false},
        {"another person", "Петров Сергей Иванович", "Иванов Иван Иванович", false},
        {"letters in another order", "Иван Иванов", "Иванов Иван", false},
        {"both without Cyrillic letters", "", "Test Signer", true},
        {"name missing in the document", "", "Иванов Иван Иванович", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, since a mismatch overwrites code 2 and the diagnostic. The
        // reference below stays valid when the vector grows, because the vector holds pointers.
        records.push_back(std::make_unique<CCheckResult>("/in/x.xml", 3, std::string()));
        CCheckResult& record = *records.back();
        record.SetResultCode2(302);
        record.Info().Inn = "7701234567";
        record.Info().Kpp = "770101001";
        record.Info().SignerName = W(c.document);
        record.Info().CertSignerName = W(c.certificate);
        platform::win::SetLastError(0);
        EXPECT_EQ(doc->CheckSignerName(&record), c.same);
        if (c.same) {
            // A match must leave the record as it was: the 302 set above and no diagnostic.
            EXPECT_EQ(record.GetResultCode2(), 302);
            EXPECT_EQ(record.Diag().GetMessage(), "");
            continue;
        }
        EXPECT_EQ(record.GetResultCode2(), 203);
        EXPECT_EQ(record.GetInputControlState(), 3);
        // Both texts quote the names as they were given, not the reduced letters.
        EXPECT_EQ(U(record.Diag().GetMessage()),
                  std::string("Ошибка проверки соответствия ФИО подписанта из декларации (") + c.document +
                      ") и из сертификата ЭП (" + c.certificate + ")");
        EXPECT_EQ(U(CCheckResultEnumTool2::GetExtText(record.GetResultCode2(), &record.TemplateArgs())),
                  std::string("Установлено несоответствие данных о налогоплательщике (7701234567/770101001) в ЭП и "
                              "документе: ") +
                      c.document + " (документ) / " + c.certificate + " (ЭП)");
    }
}

}  // namespace
