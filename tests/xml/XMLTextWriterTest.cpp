/*
 * Checks the state of XML text writers after creation, reset and closing, both for the engine's
 * CXMLTextWriter and for the platform's TextWriter. Constructing a writer isn't enough: it counts
 * as created only after Create, though CXMLDekl hands out one that is ready.
 */
#include <gtest/gtest.h>

#include "engine/xml/XMLDekl.h"
#include "engine/xml/XMLTextWriter.h"
#include "platform/xml/TextWriter.h"

namespace {

TEST(XMLTextWriter, CreatePreparesA1251IndentedWriter) {
    CXMLTextWriter writer;
    EXPECT_FALSE(writer.IsCreated());
    writer.Create();
    EXPECT_TRUE(writer.IsCreated());
    EXPECT_EQ(writer.Encoding(), "windows-1251");
    EXPECT_TRUE(writer.Indent());
    EXPECT_EQ(writer.Separator1(), " ");
    EXPECT_EQ(writer.Separator2(), " ");
    EXPECT_EQ(writer.State(), 1);
    EXPECT_EQ(writer.Counter(), 0);
    EXPECT_EQ(writer.List().Count(), 0);
}

TEST(XMLTextWriter, ResetClearsTheListAndMakesANewWriter) {
    CXMLTextWriter writer;
    writer.Create();
    writer.List().Add("item");
    // No second Create is needed: Reset leaves the writer created and back in state 1.
    writer.Reset();
    EXPECT_EQ(writer.List().Count(), 0);
    EXPECT_TRUE(writer.IsCreated());
    EXPECT_EQ(writer.State(), 1);
}

TEST(XMLTextWriter, EveryReaderOwnsACreatedWriter) {
    CXMLDekl dekl;
    EXPECT_TRUE(dekl.Writer().IsCreated());
    EXPECT_EQ(dekl.Writer().Encoding(), "windows-1251");
}

TEST(PlatformTextWriter, EncodingMustBeKnown) {
    platform::xml::TextWriter writer;
    // An unknown encoding is reported by the return value, and the same object can still be
    // created with a known one.
    EXPECT_FALSE(writer.Create("no-such-encoding", true));
    EXPECT_FALSE(writer.IsCreated());
    EXPECT_TRUE(writer.Create("windows-1251", false));
    EXPECT_TRUE(writer.IsCreated());
    EXPECT_FALSE(writer.Indent());
    writer.Close();
    EXPECT_FALSE(writer.IsCreated());
}

}  // namespace
