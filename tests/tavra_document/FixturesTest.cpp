// Every template fixture of the project driven through the document: each sheet
// activated by its identifier, the focus moved onto its first dynamic field,
// every property of that field set and read back, the text, the scale.
#include <gtest/gtest.h>

#include "DocHarness.h"
#include "controls/tavra/model/SheetFocus.h"

namespace {

// Drives each template listed at the bottom through the document's calls: load, enter state 1,
// then walk the sheets in index order. A sheet is activated by identifier, drawn and rescaled, and
// the focus is sent to its first dynamic field. The later calls address that field through the
// focus selector, so they depend on that move. Sheets where the move finds nothing are passed
// over, and the number of the others is compared with the template's expected count.
constexpr int kFocus = CSheetDocument::kSelectFocus;

struct Template {
    const char* file;
    int sheetsWithFields;  // sheets on which a dynamic field exists
};

class DocumentFixtures : public testing::TestWithParam<Template> {};

TEST_P(DocumentFixtures, EverySheetAndItsFirstField) {
    DocHarness h;
    ASSERT_TRUE(h.Load(GetParam().file)) << h.Err();
    ASSERT_TRUE(h.SetState(1));
    const int sheets = h.doc.GetSheetCount();
    // Without a sheet the loop would check nothing, and a template that expects 0 fields would
    // still pass.
    ASSERT_GT(sheets, 0);
    int fields = 0;
    for (int i = 0; i < sheets; ++i) {
        const std::string id = h.doc.Sheets().At(i)->Identifier();
        SCOPED_TRACE(U(id));
        ASSERT_TRUE(h.Activate(id)) << h.Err();
        std::string active;
        ASSERT_TRUE(h.doc.GetSheetId(active));
        EXPECT_EQ(active, id);
        int index = -1;
        ASSERT_TRUE(h.doc.GetActiveSheetIndex(index));
        EXPECT_EQ(index, i);
        EXPECT_TRUE(h.doc.Draw(h.client));
        // Scale round trip.
        ASSERT_TRUE(h.doc.SetScale(h.client, 50));
        EXPECT_EQ(h.doc.GetScale(), 50);
        ASSERT_TRUE(h.doc.SetScale(h.client, 100));

        bool moved = false;
        // The call succeeds even when there is no field to go to; moved tells the two outcomes
        // apart.
        ASSERT_TRUE(h.doc.Move(h.client, &h.vertical, &h.horizontal, kMoveFirstDynamic, kFocus, moved));
        if (!moved) continue;  // a sheet without fields
        ++fields;
        std::string places;
        ASSERT_TRUE(h.doc.GetCharacterPlaces(kFocus, places)) << h.Err();
        // The first byte of the answer is the number of places. The cast keeps a count above 127
        // from turning negative where char is signed.
        const int count = static_cast<unsigned char>(places[0]);
        ASSERT_GE(count, 1);
        using Pair = bool (CSheetDocument::*)(int, bool, int&);
        const std::pair<Pair, int> pairs[] = {{&CSheetDocument::CellTextColor, 13},
                                              {&CSheetDocument::CellFillColor, 26},
                                              {&CSheetDocument::CellTriangle, 1},
                                              {&CSheetDocument::CellDigitGrouping, 1},
                                              {&CSheetDocument::CellBisection, 3},
                                              {&CSheetDocument::CellCanEdit, 1}};
        for (const auto& [pair, value] : pairs) {
            int v = value;
            ASSERT_TRUE((h.doc.*pair)(kFocus, true, v)) << h.Err();
            // Overwritten with a value that none of the pairs uses, so a read that leaves v alone
            // cannot pass.
            v = -1;
            ASSERT_TRUE((h.doc.*pair)(kFocus, false, v)) << h.Err();
            EXPECT_EQ(v, value);
        }
        CCellProps p;
        p.underline = p.strikeOut = 1;
        p.tag = 4242;
        ASSERT_TRUE(h.doc.SetCellProps(kFocus, p, kPropUnderline | kPropStrikeOut | kPropTag));
        int flag = 0;
        int32_t tag = 0;
        EXPECT_TRUE(h.doc.GetUnderline(kFocus, flag) && flag == 1);
        EXPECT_TRUE(h.doc.GetStrikeOut(kFocus, flag) && flag == 1);
        EXPECT_TRUE(h.doc.GetTag(kFocus, tag) && tag == 4242);
        // A text of nine digits: a field of several places keeps one per place.
        std::string text = "123456789";
        ASSERT_TRUE(h.doc.CellText(kFocus, true, text));
        ASSERT_TRUE(h.doc.CellText(kFocus, false, text));
        // With 4 places 1234 comes back; with 12 the limit of 9 gives all nine digits. A one-place
        // field keeps the whole text, hence the separate case.
        EXPECT_EQ(text, count == 1 ? "123456789" : std::string("123456789").substr(0, size_t(std::min(count, 9))));
    }
    EXPECT_EQ(fields, GetParam().sheetsWithFields);
}

INSTANTIATE_TEST_SUITE_P(Templates, DocumentFixtures,
                         testing::Values(Template{"tavra/sample.txt", 1}, Template{"tavra/merged.txt", 1},
                                         Template{"tavra/bands.txt", 1}, Template{"tavra/focus_moves.txt", 1},
                                         Template{"tavra/fonts.txt", 0}, Template{"tavra/replicated.txt", 1},
                                         Template{"tavra/large.txt", 1}, Template{"tavra_document/document.txt", 3}),
                         [](const testing::TestParamInfo<Template>& p) {
                             // tavra/focus_moves.txt becomes focus_moves, since GoogleTest takes
                             // neither slash nor dot in a parameter's name. Names must also be
                             // unique, so two templates may not share a file name, even across
                             // folders.
                             std::string name = p.param.file;
                             name = name.substr(name.find('/') + 1);
                             return name.substr(0, name.find('.'));
                         });

}  // namespace
