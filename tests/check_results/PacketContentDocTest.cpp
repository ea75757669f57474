// Package assembly: which companion names a package gets and when it is complete.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "engine/check/PacketContentDoc.h"

namespace {

// Creates package files in a temporary folder, opens a CPacketContentDoc on the main file and
// checks completeness and the companion names it settles on. A table drives the assembly cases,
// where Companions reads the four names in a fixed order and Under puts the folder before the
// expected ones. Two further tests cover an empty folder argument and what remains after closing.
// Names are expected even for files that do not exist, so an incomplete package can still say what
// it looked for.
struct Case {
    const char* name;
    const char* mainFile;
    std::vector<std::string> present;  // files made beside the main file
    bool complete;
    bool answer;
    // Expected names of taxpayer signature, authority signature, receipt, receipt signature.
    std::vector<std::string> companions;
};

// Same order as Companions returns, since the vectors are compared element by element.
const std::vector<std::string> kFullNames = {"NO_A.xml.p7s", "NO_A.xml.LURN.p7s", "NO_A.xml.KV.xml",
                                             "NO_A.xml.KV.p7s"};
const std::vector<std::string> kShortNames = {"NO_A.p7s", "NO_A.LURN.p7s", "NO_A.KV.xml", "NO_A.KV.p7s"};

std::vector<std::string> Companions(const CPacketContentDoc& doc) {
    return {doc.TaxpayerSignatureFile(), doc.AuthoritySignatureFile(), doc.ReceiptFile(), doc.ReceiptSignatureFile()};
}

// Joins with "/" itself, so the folder must come without a trailing slash.
std::vector<std::string> Under(const std::string& folder, const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const auto& n : names) out.push_back(folder + "/" + n);
    return out;
}

TEST(PacketContentDoc, Assembly) {
    // An ordinary package needs all five files; an answer needs only the main file and its
    // authority signature. When the full names find too little, the short names take over and stay
    // even if they are incomplete too. The answer cases keep the full names, even with just one
    // file found.
    const Case cases[] = {
        {"all five by the full name", "NO_A.xml",
         {"NO_A.xml", "NO_A.xml.p7s", "NO_A.xml.LURN.p7s", "NO_A.xml.KV.xml", "NO_A.xml.KV.p7s"}, true, false,
         kFullNames},
        // Four found by the full name: no second try, even though the short names would complete it.
        {"three full-name companions", "NO_A.xml",
         {"NO_A.xml", "NO_A.xml.p7s", "NO_A.xml.LURN.p7s", "NO_A.xml.KV.xml", "NO_A.p7s", "NO_A.LURN.p7s",
          "NO_A.KV.xml", "NO_A.KV.p7s"},
         false, false, kFullNames},
        {"companions named without the extension", "NO_A.xml",
         {"NO_A.xml", "NO_A.p7s", "NO_A.LURN.p7s", "NO_A.KV.xml", "NO_A.KV.p7s"}, true, false, kShortNames},
        {"one full-name companion, the short names tried", "NO_A.xml",
         {"NO_A.xml", "NO_A.xml.p7s", "NO_A.p7s", "NO_A.LURN.p7s", "NO_A.KV.xml", "NO_A.KV.p7s"}, true, false,
         kShortNames},
        {"short names incomplete", "NO_A.xml", {"NO_A.xml", "NO_A.p7s", "NO_A.LURN.p7s", "NO_A.KV.xml"}, false,
         false, kShortNames},
        {"answer with its authority signature", "IU_A.xml", {"IU_A.xml", "IU_A.xml.LURN.p7s"}, true, true,
         {"IU_A.xml.p7s", "IU_A.xml.LURN.p7s", "IU_A.xml.KV.xml", "IU_A.xml.KV.p7s"}},
        {"answer prefix in small letters", "iu_a.xml", {"iu_a.xml", "iu_a.xml.LURN.p7s"}, true, true,
         {"iu_a.xml.p7s", "iu_a.xml.LURN.p7s", "iu_a.xml.KV.xml", "iu_a.xml.KV.p7s"}},
        {"answer without its authority signature", "IU_A.xml",
         {"IU_A.xml", "IU_A.xml.p7s", "IU_A.xml.KV.xml", "IU_A.xml.KV.p7s"}, false, true,
         {"IU_A.xml.p7s", "IU_A.xml.LURN.p7s", "IU_A.xml.KV.xml", "IU_A.xml.KV.p7s"}},
        {"answer signature missing, main missing", "IU_A.xml", {"IU_A.xml.LURN.p7s"}, false, true,
         {"IU_A.xml.p7s", "IU_A.xml.LURN.p7s", "IU_A.xml.KV.xml", "IU_A.xml.KV.p7s"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so leftovers cannot complete the next package.
        TempFolder dir;
        for (const auto& f : c.present) TempFolder::WriteFile(dir / f, "x");
        // The main file may be given with its folder; only its name is kept.
        DocPtr<CPacketContentDoc> doc(new CPacketContentDoc(dir.Path(), dir / c.mainFile));
        // Checked before opening: the answer kind comes from the main file's name, not from the
        // files found.
        EXPECT_EQ(doc->IsAnswer(), c.answer);
        EXPECT_EQ(doc->OpenDocument(0), c.complete);
        EXPECT_EQ(doc->IsDocumentOpened(), c.complete);
        EXPECT_EQ(doc->MainFile(), dir / c.mainFile);
        EXPECT_EQ(Companions(*doc), Under(dir.Path(), c.companions));
    }
}

TEST(PacketContentDoc, EmptyFolderGivesBareNames) {
    TempFolder dir;
    for (const auto& f : {"NO_A.xml", "NO_A.p7s", "NO_A.LURN.p7s", "NO_A.KV.xml", "NO_A.KV.p7s"})
        TempFolder::WriteFile(dir / f, "x");
    // The working directory belongs to the whole process, so it is saved here and restored below.
    // getcwd allocates the buffer, which has to be freed.
    char* saved = ::getcwd(nullptr, 0);
    ASSERT_NE(saved, nullptr);
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    // With an empty folder the names are relative and resolve against the working directory. The
    // "/elsewhere" part is dropped from the main file.
    DocPtr<CPacketContentDoc> doc(new CPacketContentDoc("", "/elsewhere/NO_A.xml"));
    const bool complete = doc->OpenDocument(0);
    // Restored before the results are checked, so a failed expectation cannot leave later tests
    // inside a folder that is about to be removed. EXPECT rather than ASSERT lets the buffer still
    // be freed.
    EXPECT_EQ(::chdir(saved), 0);
    std::free(saved);
    EXPECT_TRUE(complete);
    EXPECT_EQ(doc->MainFile(), "NO_A.xml");
    EXPECT_EQ(Companions(*doc), kShortNames);
}

TEST(PacketContentDoc, CloseAndReopen) {
    TempFolder dir;
    for (const auto& f : {"NO_A.xml", "NO_A.xml.p7s", "NO_A.xml.LURN.p7s", "NO_A.xml.KV.xml", "NO_A.xml.KV.p7s"})
        TempFolder::WriteFile(dir / f, "x");

    DocPtr<CPacketContentDoc> incomplete(new CPacketContentDoc(dir.Path(), "NO_B.xml"));
    EXPECT_FALSE(incomplete->OpenDocument(0));
    // Closing a package that never opened returns false and keeps its main file name.
    EXPECT_FALSE(incomplete->CloseDocument());
    EXPECT_EQ(incomplete->MainFile(), dir / "NO_B.xml");

    DocPtr<CPacketContentDoc> doc(new CPacketContentDoc(dir.Path(), "NO_A.xml"));
    ASSERT_TRUE(doc->OpenDocument(7));
    // Opening again keeps the package it names.
    EXPECT_TRUE(doc->OpenDocument(8));
    EXPECT_EQ(doc->MainFile(), dir / "NO_A.xml");
    EXPECT_TRUE(doc->CloseDocument());
    EXPECT_FALSE(doc->IsDocumentOpened());
    // Closing an opened package forgets its names, in contrast to the failed close above.
    EXPECT_EQ(doc->MainFile(), "");
}

}  // namespace
