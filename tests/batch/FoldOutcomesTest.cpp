// The fold of the three signature outcomes into the record's codes.
#include <gtest/gtest.h>

#include "BatchTestUtil.h"
#include "Velt.Sys/QRBAppConfig.h"

namespace {

class FoldOutcomes : public BatchTest {
protected:
    void SetUp() override {
        BatchTest::SetUp();
        doc.reset(new ScriptedDoc(config.get()));
    }
    // A record as the candidate collection leaves it (result code 2 302).
    CCheckResult& Fresh(int16_t code2 = 302) {
        records.push_back(std::make_unique<CCheckResult>("/in/x.xml", 3, std::string()));
        if (code2 != 0) records.back()->SetResultCode2(code2);
        return *records.back();
    }
    DocPtr<ScriptedDoc> doc;
};

// Result code 2 per column; 0 means "no change" (302 stays); -1 marks the
// success of the authority's signature on the document (checked separately).
struct Row {
    int32_t outcome;
    int16_t taxpayer, document, receipt;
};
const Row kTable[] = {
    {0, 0, 0, 0},          {1, 0, 0, 0},          {2, 411, 410, 404},    {3, 0, 0, 0},
    {4, 413, 412, 405},    {5, 206, 204, 205},    {6, 304, 304, 304},    {7, 304, 0, 0},
    {8, 303, 303, 303},    {9, 303, 303, 303},    {10, 202, 201, 201},   {11, 202, 201, 201},
    {12, 202, 201, 201},   {13, 210, 207, 208},   {14, 0, 0, 0},         {15, 0, -1, 0},
    {16, 0, -1, 0},        {17, 0, 0, 0},
};

TEST_F(FoldOutcomes, EveryRowOfEveryColumn) {
    for (const Row& row : kTable) {
        for (int column = 0; column < 3; ++column) {
            SCOPED_TRACE("outcome " + std::to_string(row.outcome) + ", column " + std::to_string(column));
            // The other columns hold 1 ("not checked"), which changes nothing.
            int32_t outcomes[3] = {1, 1, 1};
            outcomes[column] = row.outcome;
            const int16_t expected = column == 0 ? row.taxpayer : column == 1 ? row.document : row.receipt;
            for (const int16_t start : {int16_t(302), int16_t(0)}) {
                CCheckResult& record = Fresh(start);
                doc->FoldOutcomes(&record, outcomes[0], outcomes[1], outcomes[2]);
                if (expected == -1) {
                    EXPECT_EQ(record.GetResultCode2(), row.outcome == 15 ? 101 : 103);
                    EXPECT_EQ(record.GetResultCode(), 11);
                    EXPECT_EQ(record.GetMainResult(), 1);
                } else {
                    EXPECT_EQ(record.GetResultCode2(), expected == 0 ? start : expected);
                    EXPECT_EQ(record.GetResultCode(), 0);
                }
            }
        }
    }
}

TEST_F(FoldOutcomes, ColumnsApplyOnlyWhileTheCheckIsOpen) {
    struct Case {
        const char* name;
        int16_t start;
        int32_t taxpayer, document, receipt;
        int16_t expected;
    };
    const Case cases[] = {
        {"the taxpayer's column wins", 302, 2, 5, 13, 411},
        {"the document's column wins over the receipt's", 302, 1, 4, 5, 412},
        {"the receipt's column when the others pass", 302, 14, 15, 13, 208},
        {"a closed record keeps its code", 209, 2, 15, 15, 209},
        {"no success on a closed record", 203, 14, 15, 15, 203},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCheckResult& record = Fresh(c.start);
        doc->FoldOutcomes(&record, c.taxpayer, c.document, c.receipt);
        EXPECT_EQ(record.GetResultCode2(), c.expected);
        EXPECT_NE(record.GetMainResult(), 1);
    }
}

TEST_F(FoldOutcomes, SuccessCodes) {
    struct Case {
        const char* name;
        bool clientSign;
        int32_t taxpayer, document;
        int16_t expected;
    };
    const Case cases[] = {
        {"authority root, taxpayer not checked", false, 1, 15, 101},
        {"inspection list, taxpayer not checked", false, 1, 16, 103},
        {"authority root, taxpayer checked", true, 14, 15, 102},
        {"inspection list, taxpayer checked", true, 14, 16, 104},
        // An answer has no taxpayer signature: the codes must not claim one.
        {"answer with CheckClientSign on", true, 1, 15, 101},
        {"taxpayer check ended in an error", true, 0, 16, 103},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        config->CheckClientSign = c.clientSign;
        CCheckResult& record = Fresh();
        doc->FoldOutcomes(&record, c.taxpayer, c.document, 15);
        EXPECT_EQ(record.GetResultCode2(), c.expected);
        EXPECT_EQ(record.GetResultCode(), 11);
        EXPECT_EQ(record.GetInputControlState(), 3);
    }
}

// Main result 1 ("authentic") comes only with a success code 2. The verifier
// sets result code 11 whenever a chain passes, so a failed check on the
// document followed by a passing receipt check must not leave it behind.
TEST_F(FoldOutcomes, NoAuthenticResultWithoutSuccessCode2) {
    struct Case {
        const char* name;
        int32_t document;
        int16_t expected2;
    };
    const Case cases[] = {
        {"internal error on the document", 0, 302},
        {"outcome 7 on the document", 7, 302},
        {"unsupported algorithm on the document", 3, 302},
        {"taxpayer-trusted outcome on the document", 14, 302},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCheckResult& record = Fresh();
        record.SetResultCode(33);  // the document's check failed
        record.SetResultCode(11);  // the receipt's check passed afterwards
        doc->FoldOutcomes(&record, 1, c.document, 15);
        EXPECT_EQ(record.GetResultCode2(), c.expected2);
        EXPECT_EQ(record.GetResultCode(), 33);
        EXPECT_EQ(record.GetMainResult(), 3);
    }
}

TEST_F(FoldOutcomes, FailureCodesSetByTheChecksStay) {
    CCheckResult& record = Fresh();
    record.SetResultCode(22);
    doc->FoldOutcomes(&record, 1, 5, 15);
    EXPECT_EQ(record.GetResultCode2(), 204);
    EXPECT_EQ(record.GetResultCode(), 22);
}

}  // namespace
