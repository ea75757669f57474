/*
 * Checks when documents are closed and freed, and what the base classes answer by themselves.
 * TestDoc counts close attempts and destructor runs in a DocStats owned by the test, so the counts
 * can be read after the document is gone. Its two flags make a document modified or make its close
 * raise, and the tests follow the effects through OpenDocument, Destroy and the DocPtr deleter.
 */
#include <gtest/gtest.h>

#include <string>

#include "Velt.Sys/CustomAppConfig.h"
#include "Velt.Sys/Document.h"
#include "platform/win/Exception.h"

namespace {

struct DocStats {
    int closes = 0;
    int frees = 0;
};

class TestDoc : public CDocument {
public:
    TestDoc(CCustomAppConfig* config, DocStats& stats) : CDocument(config), stats_(stats) {}
    bool CloseDocument() override {
        // Counted before the possible throw, so `closes` means attempts, not successes.
        ++stats_.closes;
        if (raiseOnClose) throw platform::Exception("close failed");
        return CDocument::CloseDocument();
    }
    bool IsDocumentModified() override { return modified; }

    bool modified = false;
    bool raiseOnClose = false;

protected:
    // Protected, so a test cannot delete a document directly or put it on the stack; it must use
    // Destroy or DocPtr.
    ~TestDoc() override { ++stats_.frees; }

private:
    // The destructor writes through this reference, so the DocStats must be declared before the
    // document.
    DocStats& stats_;
};

// Only the base protocol, to reach the base answers.
class BareDoc : public CCustomDoc {};

// A configuration that is never initialised: the documents only keep the pointer.
class StubConfig : public CCustomAppConfig {};

TEST(CustomDoc, OpenKeepsTheParameterOnlyWhenTheCloseSucceeds) {
    StubConfig config;
    DocStats stats;
    DocPtr<TestDoc> doc(new TestDoc(&config, stats));
    EXPECT_EQ(doc->OpenParameter(), 0);
    EXPECT_TRUE(doc->OpenDocument(7));
    EXPECT_EQ(doc->OpenParameter(), 7);
    doc->modified = true;
    EXPECT_FALSE(doc->OpenDocument(9));
    EXPECT_EQ(doc->OpenParameter(), 7);
    // Each OpenDocument tried one close, including the refused one.
    EXPECT_EQ(stats.closes, 2);
}

TEST(CustomDoc, DestroyingAModifiedDocumentStillFreesIt) {
    StubConfig config;
    DocStats stats;
    auto* doc = new TestDoc(&config, stats);
    doc->modified = true;
    doc->Destroy();
    EXPECT_EQ(stats.closes, 1);
    EXPECT_EQ(stats.frees, 1);
}

TEST(CustomDoc, TheDeleterClosesThroughTheSubclass) {
    StubConfig config;
    DocStats stats;
    { DocPtr<TestDoc> doc(new TestDoc(&config, stats)); }
    EXPECT_EQ(stats.closes, 1);
    EXPECT_EQ(stats.frees, 1);
}

TEST(CustomDoc, ACloseThatRaisesStillFrees) {
    StubConfig config;
    DocStats stats;
    auto* doc = new TestDoc(&config, stats);
    doc->raiseOnClose = true;
    // Destroy passes the exception on, but only after the object has been freed.
    EXPECT_THROW(doc->Destroy(), platform::Exception);
    EXPECT_EQ(stats.frees, 1);

    auto* owned = new TestDoc(&config, stats);
    owned->raiseOnClose = true;
    // The temporary dies within this statement, so its deleter runs here and must swallow the
    // exception.
    EXPECT_NO_THROW(DocPtr<TestDoc>{owned});
    EXPECT_EQ(stats.frees, 2);
}

TEST(CustomDoc, TheBaseHasNoAnswerToIsDocumentOpened) {
    DocPtr<BareDoc> doc(new BareDoc);
    EXPECT_FALSE(doc->IsDocumentModified());
    EXPECT_TRUE(doc->CloseDocument());
    try {
        doc->IsDocumentOpened();
        FAIL() << "no assertion failure";
    } catch (const platform::EAssertionFailed& e) {
        // rfind with position 0 tests the start of the message only.
        EXPECT_EQ(e.Message().rfind("CCustomDoc.IsDocumentOpened", 0), 0u) << e.Message();
    }
}

TEST(Document, KeepsTheConfigurationItIsGiven) {
    StubConfig config;
    DocStats stats;
    DocPtr<TestDoc> doc(new TestDoc(&config, stats));
    EXPECT_EQ(doc->AppConfig(), &config);
}

TEST(Document, WithoutConfigurationFails) {
    DocStats stats;
    try {
        DocPtr<TestDoc> doc(new TestDoc(nullptr, stats));
        FAIL() << "created without configuration";
    } catch (const platform::EAssertionFailed& e) {
        EXPECT_EQ(e.Message().rfind("No AppConfig value is passed", 0), 0u) << e.Message();
    }
    // The base constructor threw before TestDoc was complete, so ~TestDoc never ran.
    EXPECT_EQ(stats.frees, 0);
}

}  // namespace
