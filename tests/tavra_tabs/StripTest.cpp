// The tab list of the engine: adding, removing, reading and setting tabs by
// index and as the current tab, with the errors kept and shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "TabsTestUtil.h"

namespace {

using Values = CTabStrip::Values;

// Sets only the key and the caption; the other values keep their defaults.
Values Tab(const char* key, const char* caption) {
    Values v;
    v.key = W(key);
    v.caption = W(caption);
    return v;
}

std::string KeyAt(CTabStrip& strip, int index) {
    const CTabItem* t = strip.GetAt(index);
    return t && t->key ? U(*t->key) : "<none>";
}

// GoogleTest builds this fixture anew for each test, so each starts with an empty strip 400 pixels
// wide. While the box log lives, the strip's error boxes are collected as text instead of opening
// dialogs that would wait for an answer.
class TavraTabsStrip : public ::testing::Test {
protected:
    ImageStrip s{400, 20};
    BoxLog boxes;
    // Returns the index of the new tab, or 0 when the strip refuses it.
    int Add(int index, const Values& v) { return s.strip.Add(*s.dc, s.client, index, v); }
    std::string Error() const { return U(s.error.Text()); }
};

}  // namespace

// With a single tab the roles of first, last, current and first visible all fall on the same item,
// and the item becomes current without a call to SetCurrentIndex.
TEST_F(TavraTabsStrip, TheFirstTabOfAnEmptyStripIsCurrentAndVisible) {
    ASSERT_EQ(Add(1, Tab("a", "Первая")), 1);
    EXPECT_EQ(s.strip.Count(), 1);
    EXPECT_EQ(s.strip.Current(), s.strip.First());
    EXPECT_EQ(s.strip.FirstVisible(), s.strip.First());
    EXPECT_EQ(s.strip.Last(), s.strip.First());
    EXPECT_EQ(s.strip.GetCurrentIndex(), 1);
    EXPECT_FALSE(s.error.HasError());
    EXPECT_TRUE(boxes.Take().empty());
}

// The cases share one strip, so their order matters. It starts as a, b; the first case puts "new"
// in front and makes the count 3, which is why index 5 is then refused as count + 2. After "A" is
// appended at 4, the same index 5 is count + 1 and is accepted.
TEST_F(TavraTabsStrip, AddChecksKeyCaptionUniquenessAndIndexInThatOrder) {
    ASSERT_EQ(Add(1, Tab("a", "A")), 1);
    ASSERT_EQ(Add(2, Tab("b", "B")), 2);
    struct Case {
        const char* name;
        // Bit 0x10 stands for the key and 0x08 for the caption: 0x0F lacks the first and is
        // refused for the key, 0x17 lacks the second and is refused for the caption, and 0x18 has
        // just the two that are required.
        int16_t mask;
        const char* key;
        int index;
        const char* error;  // "" for success
    };
    const Case cases[] = {
        {.name = "key bit clear although a key is passed", .mask = 0x1F, .key = "new", .index = 1, .error = ""},
        {.name = "no key", .mask = 0x0F, .key = "x", .index = 1, .error = "TabsAdd: не указан ключ"},
        {.name = "no caption", .mask = 0x17, .key = "x", .index = 1, .error = "TabsAdd: не указана надпись"},
        {.name = "key in use", .mask = 0x18, .key = "a", .index = 1,
         .error = "TabsAdd: закладка с указанным ключем уже существует"},
        {.name = "no key before a bad index", .mask = 0x08, .key = "x", .index = 99, .error = "TabsAdd: не указан ключ"},
        {.name = "used key before a bad index", .mask = 0x18, .key = "b", .index = 0,
         .error = "TabsAdd: закладка с указанным ключем уже существует"},
        {.name = "index 0", .mask = 0x18, .key = "x", .index = 0, .error = "TabsAdd: неверный индекс"},
        {.name = "index count + 2", .mask = 0x18, .key = "x", .index = 5, .error = "TabsAdd: неверный индекс"},
        {.name = "negative index", .mask = 0x18, .key = "x", .index = -1, .error = "TabsAdd: неверный индекс"},
        {.name = "keys differ in case only", .mask = 0x18, .key = "A", .index = 4, .error = ""},
        {.name = "count + 1 appends", .mask = 0x18, .key = "z", .index = 5, .error = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case because accepted cases make the strip grow.
        const int before = s.strip.Count();
        const Values v = CTabStrip::FromMask(c.mask, W(c.key), "C", "tag", "tip", true);
        const int got = Add(c.index, v);
        if (*c.error) {
            EXPECT_EQ(got, 0);
            EXPECT_EQ(s.strip.Count(), before);
            EXPECT_EQ(Error(), c.error);
            // Take also empties the log, so the next case sees only its own boxes. Comparing the
            // whole list proves that exactly one box was shown.
            EXPECT_EQ(boxes.Take(), std::vector<std::string>{Box(c.error)});
        } else {
            EXPECT_EQ(got, c.index);
            EXPECT_EQ(s.strip.Count(), before + 1);
            // The case before the "A" one was refused, so this also shows that a successful add
            // clears the error kept from an earlier call.
            EXPECT_FALSE(s.error.HasError());
            EXPECT_TRUE(boxes.Take().empty());
        }
    }
    // The case above with the key bit set went in first; the mask's other values were kept.
    EXPECT_EQ(KeyAt(s.strip, 1), "new");
    const CTabItem* first = s.strip.GetAt(1);
    EXPECT_EQ(first->tag.value_or("?"), "tag");
    EXPECT_EQ(first->highlight, 1);
    EXPECT_EQ(KeyAt(s.strip, 4), "A");
    EXPECT_EQ(KeyAt(s.strip, 5), "z");
    EXPECT_EQ(s.strip.Last(), s.strip.GetAt(5));
}

// Roles belong to a place in the strip: a tab inserted at index i takes over being first, first
// visible or current from the tab that was at i, and that tab moves one to the right without them.
TEST_F(TavraTabsStrip, AnInsertedTabTakesTheRolesOfTheTabItWasInsertedBefore) {
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(Add(i, Tab(("k" + std::to_string(i)).c_str(), "T")), i);
    // Current: k1 (the first tab added). Insert before it: the new one is current and first.
    ASSERT_EQ(Add(1, Tab("n1", "T")), 1);
    EXPECT_EQ(U(*s.strip.Current()->key), "n1");
    EXPECT_EQ(s.strip.First(), s.strip.Current());
    EXPECT_EQ(s.strip.FirstVisible(), s.strip.Current());
    EXPECT_EQ(s.strip.GetCurrentIndex(), 1);
    // Appending changes no role but the last one.
    ASSERT_EQ(Add(5, Tab("n5", "T")), 5);
    EXPECT_EQ(U(*s.strip.Last()->key), "n5");
    // Appending puts the new tab before no other, so there is no role to take over except that of
    // the last tab.
    EXPECT_EQ(U(*s.strip.Current()->key), "n1");
    // Make the third current, then insert at its index: the new tab is current.
    ASSERT_TRUE(s.strip.SetCurrentIndex(*s.dc, s.client, 3));
    // The strip is n1, k1, k2, k3, n5 here, so index 3 was k2. Inserting there moves k2 to 4, and
    // the current index stays 3 because n3 is now current.
    ASSERT_EQ(Add(3, Tab("n3", "T")), 3);
    EXPECT_EQ(U(*s.strip.Current()->key), "n3");
    EXPECT_EQ(s.strip.GetCurrentIndex(), 3);
    const char* order[] = {"n1", "k1", "n3", "k2", "k3", "n5"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(KeyAt(s.strip, i + 1), order[i]) << i + 1;
}

// The strip is k1, k2, k3. Removing k3 leaves no neighbour on its right, so k2 on its left becomes
// current and last. Removing k1 then passes the first and first visible roles to the right, again
// to k2.
TEST_F(TavraTabsStrip, RemoveHandsTheRolesToTheRightNeighbourOrTheLeftOneAtTheEnd) {
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(Add(i, Tab(("k" + std::to_string(i)).c_str(), "T")), i);
    ASSERT_TRUE(s.strip.SetCurrentIndex(*s.dc, s.client, 3));
    ASSERT_TRUE(s.strip.Remove(*s.dc, s.client, 3));  // the current and last tab
    EXPECT_EQ(U(*s.strip.Current()->key), "k2");
    EXPECT_EQ(s.strip.Current(), s.strip.Last());
    EXPECT_EQ(s.strip.GetCurrentIndex(), 2);
    ASSERT_TRUE(s.strip.Remove(*s.dc, s.client, 1));  // the first and first visible tab
    EXPECT_EQ(U(*s.strip.First()->key), "k2");
    EXPECT_EQ(s.strip.FirstVisible(), s.strip.First());
    EXPECT_EQ(s.strip.Count(), 1);
    EXPECT_TRUE(boxes.Take().empty());
}

// The error text must be kept and shown once, and the tabs must stay as they were, for indexes on
// both sides of the range 1 to count.
TEST_F(TavraTabsStrip, RemoveWithAnIndexOutsideTheListIsAnErrorAndChangesNothing) {
    struct Case {
        const char* name;
        int tabs;
        int index;
    };
    const Case cases[] = {
        {.name = "empty strip", .tabs = 0, .index = 1},
        {.name = "index 0", .tabs = 2, .index = 0},
        {.name = "count + 1", .tabs = 2, .index = 3},
        {.name = "far past the end", .tabs = 2, .index = 1000000},
        {.name = "negative", .tabs = 2, .index = -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own strip, so the tab count is exact and no error is left from the
        // case before. Its boxes still reach the fixture's log, because the recorder is set for
        // the whole window layer and not for one strip.
        ImageStrip fresh(300, 20);
        for (int i = 1; i <= c.tabs; ++i)
            ASSERT_EQ(fresh.strip.Add(*fresh.dc, fresh.client, i, Tab(("k" + std::to_string(i)).c_str(), "T")), i);
        EXPECT_FALSE(fresh.strip.Remove(*fresh.dc, fresh.client, c.index));
        EXPECT_EQ(U(fresh.error.Text()), "TabsRemove: неверный индекс");
        EXPECT_EQ(boxes.Take(), std::vector<std::string>{Box("TabsRemove: неверный индекс")});
        EXPECT_EQ(fresh.strip.Count(), c.tabs);
        // Skipped for the empty strip, where reading index 0 would itself raise an error box.
        if (c.tabs) { EXPECT_EQ(KeyAt(fresh.strip, c.tabs), "k" + std::to_string(c.tabs)); }
    }
}

TEST_F(TavraTabsStrip, RemovingTheOnlyTabLeavesAnEmptyStripPaintedInTheBackground) {
    ASSERT_EQ(Add(1, Tab("a", "Вкладка")), 1);
    // Without this check the background test below could pass on a strip that had never painted
    // the tab at all.
    ASSERT_NE(s.Pixel(0, 0), tab_colors::kButtonFace);  // the tab's outline
    ASSERT_TRUE(s.strip.Remove(*s.dc, s.client, 1));
    EXPECT_EQ(s.strip.Count(), 0);
    EXPECT_EQ(s.strip.First(), nullptr);
    EXPECT_EQ(s.strip.Current(), nullptr);
    EXPECT_EQ(s.strip.FirstVisible(), nullptr);
    // Unlike GetAt with a bad index, GetCurrent on an empty strip records its error without
    // showing a box.
    EXPECT_EQ(s.strip.GetCurrent(), nullptr);
    EXPECT_EQ(Error(), "TabGet: попытка получить параметры текущей закладки при количестве закладок 0");
    EXPECT_TRUE(boxes.Take().empty());  // that one is not shown
    // Samples every third row and every seventh column up to x = 399, close enough together to
    // catch leftovers of an outline or a caption without reading all 8000 pixels.
    for (int y = 0; y < 20; y += 3)
        for (int x = 0; x < 400; x += 7) ASSERT_EQ(s.Pixel(x, y), tab_colors::kButtonFace) << x << "," << y;
}

// After RemoveAll the list, its roles and the picture are all reset, and the strip accepts tabs
// again.
TEST_F(TavraTabsStrip, RemoveAllEmptiesTheStrip) {
    for (int i = 1; i <= 4; ++i) ASSERT_EQ(Add(i, Tab(("k" + std::to_string(i)).c_str(), "T")), i);
    s.strip.RemoveAll(*s.dc, s.client);
    EXPECT_EQ(s.strip.Count(), 0);
    EXPECT_EQ(s.strip.Last(), nullptr);
    EXPECT_EQ(s.strip.GetCurrentIndex(), 0);
    EXPECT_EQ(s.strip.GetAt(1), nullptr);
    // One box for the whole group: only GetAt(1) raised it, so Last and GetCurrentIndex answer
    // null and 0 on an empty strip without one.
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{Box("TabGet: неверный индекс")});
    EXPECT_EQ(s.Pixel(0, 0), tab_colors::kButtonFace);
    // The strip is usable again.
    EXPECT_EQ(Add(1, Tab("k1", "T")), 1);
    EXPECT_EQ(s.strip.GetCurrentIndex(), 1);
}

// The cases run in order on one strip whose first tab, k1, stays current. The refused ones come
// first and must leave the tabs alone; the last two change the key of tab 1 and the caption of tab
// 2, which is checked after the loop.
TEST_F(TavraTabsStrip, GettersAndSettersByIndexAndOfTheCurrentTab) {
    for (int i = 1; i <= 3; ++i) ASSERT_EQ(Add(i, Tab(("k" + std::to_string(i)).c_str(), "T")), i);
    Values key2;
    key2.key = "k2";
    // The uniqueness check does not exempt the tab being set, so giving a tab the key it already
    // has is refused like the key of another tab.
    Values own;
    own.key = "k1";  // the current tab's own key
    Values newKey;
    // Keys are compared with case, so "K1" does not collide with "k1".
    newKey.key = "K1";
    Values caption;
    caption.caption = W("Длинная надпись вкладки");
    struct Case {
        const char* name;
        int index;  // 0: the current tab
        Values values;
        // Here index 0 is passed on as it is and refused; it does not select the current tab as it
        // does in the other cases.
        bool indexOnly = false;  // SetCurrentIndex(index)
        const char* error;
    };
    const Case cases[] = {
        {.name = "current: key of another tab", .index = 0, .values = key2,
         .error = "TabSet: закладка с указанным ключем уже существует"},
        {.name = "current: its own key", .index = 0, .values = own,
         .error = "TabSet: закладка с указанным ключем уже существует"},
        {.name = "by index: used key before a bad index", .index = 9, .values = key2,
         .error = "TabSet: закладка с указанным ключем уже существует"},
        {.name = "by index: bad index", .index = 4, .values = newKey, .error = "TabSet: неверный индекс"},
        {.name = "current index 0", .index = 0, .values = {}, .indexOnly = true, .error = "TabSet: неверный индекс"},
        {.name = "current index above the count", .index = 4, .values = {}, .indexOnly = true,
         .error = "TabSet: неверный индекс"},
        {.name = "current: a key that differs in case", .index = 0, .values = newKey, .error = ""},
        {.name = "by index: caption", .index = 2, .values = caption, .error = ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool ok = c.indexOnly ? s.strip.SetCurrentIndex(*s.dc, s.client, c.index)
                  : c.index ? s.strip.SetAt(*s.dc, s.client, c.index, c.values)
                            : s.strip.SetCurrent(*s.dc, s.client, c.values);
        EXPECT_EQ(ok, !*c.error);
        // Successful cases expect an empty text although earlier ones failed, so a setter that
        // succeeds must also clear the kept error.
        EXPECT_EQ(Error(), c.error);
        if (*c.error) { EXPECT_EQ(boxes.Take(), std::vector<std::string>{Box(c.error)}); }
        else { EXPECT_TRUE(boxes.Take().empty()); }
        EXPECT_EQ(s.strip.GetCurrentIndex(), 1);  // none of these changes the current tab
    }
    EXPECT_EQ(KeyAt(s.strip, 1), "K1");
    const CTabItem* second = s.strip.GetAt(2);
    EXPECT_EQ(U(second->caption.value_or("")), "Длинная надпись вкладки");
    // Tab 1 still has the one-letter caption "T", so a wider second tab shows that SetAt updated
    // the width along with the caption.
    EXPECT_GT(second->width, s.strip.GetAt(1)->width);  // measured again
    // For the getter, index 0 is an error too and does not mean the current tab.
    EXPECT_FALSE(s.strip.GetAt(0));
    EXPECT_EQ(Error(), "TabGet: неверный индекс");
    EXPECT_EQ(boxes.Take(), std::vector<std::string>{Box("TabGet: неверный индекс")});
}

// Both ways of setting the current tab report the empty strip with the same text.
// SetCurrentIndex(1) therefore gives this message and not the one for a bad index, and each call
// shows its own box.
TEST_F(TavraTabsStrip, SettingTheCurrentTabOfAnEmptyStripIsAnError) {
    Values v;
    v.caption = "x";
    EXPECT_FALSE(s.strip.SetCurrent(*s.dc, s.client, v));
    EXPECT_FALSE(s.strip.SetCurrentIndex(*s.dc, s.client, 1));
    const char* text = "TabSet: попытка установить параметры текущей закладки при количестве закладок 0";
    EXPECT_EQ(Error(), text);
    EXPECT_EQ(boxes.Take(), (std::vector<std::string>{Box(text), Box(text)}));
}

// The index cache and the counted current index stay right through any mix of
// operations: every tab read by index is the one a plain list holds there.
TEST_F(TavraTabsStrip, ReadsByIndexFollowAPlainListThroughMixedOperations) {
    // Holds the keys in strip order; tab i of the strip is model[i - 1], since the strip counts
    // from 1.
    std::vector<std::string> model;
    // The fixed seed gives the same sequence of operations on each run, so the step number in a
    // failure message can be reached again.
    std::mt19937 random(21);
    // Not reduced when tabs are removed, so no key comes up twice and no add is refused as a
    // duplicate.
    int next = 0;
    for (int step = 0; step < 600; ++step) {
        const int count = int(model.size());
        const int op = int(random() % 5);
        // Two of the five values add and one removes, so the list tends to grow and positions deep
        // inside it get used. An empty list forces an add, which also keeps the other branches
        // from taking a remainder by zero.
        if (op <= 1 || count == 0) {
            // With 4 tabs this gives 1 to 5, where 5 appends.
            const int index = 1 + int(random() % (count + 1));
            const std::string key = "k" + std::to_string(next++);
            ASSERT_EQ(Add(index, Tab(key.c_str(), "T")), index);
            model.insert(model.begin() + (index - 1), key);
        } else if (op == 2) {
            const int index = 1 + int(random() % count);
            ASSERT_TRUE(s.strip.Remove(*s.dc, s.client, index));
            model.erase(model.begin() + (index - 1));
        } else if (op == 3) {
            const int index = 1 + int(random() % count);
            ASSERT_TRUE(s.strip.SetCurrentIndex(*s.dc, s.client, index));
        } else {
            const int index = 1 + int(random() % count);
            ASSERT_EQ(KeyAt(s.strip, index), model[index - 1]) << "step " << step;
            // Reading the left and right neighbours straight after the tab itself makes the cache
            // step both ways from the last index. At the ends max and min keep the index in range,
            // so a list of one tab reads index 1 three times.
            ASSERT_EQ(KeyAt(s.strip, std::max(1, index - 1)), model[std::max(1, index - 1) - 1]);
            ASSERT_EQ(KeyAt(s.strip, std::min(count, index + 1)), model[std::min(count, index + 1) - 1]);
        }
        ASSERT_EQ(s.strip.Count(), int(model.size()));
        if (!model.empty()) {
            // The index is counted by the strip while Current returns the item itself, so the two
            // must lead to the same key. The model does not track which tab ought to be current,
            // only that both answers agree with the list order.
            const int current = s.strip.GetCurrentIndex();
            ASSERT_EQ(U(*s.strip.Current()->key), model[current - 1]) << "step " << step;
            ASSERT_EQ(KeyAt(s.strip, current), model[current - 1]);
        }
    }
    // Every index used above was in range and every key new, so a single box would mean that a
    // valid call was refused.
    EXPECT_TRUE(boxes.Take().empty());
}
