// The universal list: growth, sorted adding with the duplicate rules, searches,
// ownership, name/value items, text output and splitting.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <typeinfo>
#include <unistd.h>

#include "TempFolder.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/StrArray.h"
#include "platform/win/Exception.h"
#include "platform/win/Files.h"

namespace {

using Object = CStrArray::Object;

// The exception an action raises (a clone), or nullptr.
template <class F>
std::unique_ptr<platform::Exception> Raised(F&& action) {
    try {
        action();
    } catch (const platform::Exception& e) {
        // A clone keeps the thrown type, so callers can compare typeid, and it outlives the
        // handler. Exceptions of other types are not caught here and fail the test.
        return e.Clone();
    }
    return nullptr;
}

std::vector<std::string> Strings(const CStrArray& list) {
    std::vector<std::string> out;
    // Goes through the bounds-checked GetString up to Count, so a comparison with the result
    // checks the number of items and their order as well.
    for (int32_t i = 0; i < list.Count(); ++i) out.push_back(list.GetString(i));
    return out;
}

void Fill(CStrArray& list, std::initializer_list<const char*> items) {
    // Uses Add, so a sorted list places the items by its own order and applies its duplicate rule.
    for (const char* s : items) list.Add(s);
}

// The first two texts are expected with EAssertionFailed and end in the unit name; kMaximum comes
// with a plain platform::Exception and has no such ending.
const std::string kBounds = "The index parameter raised StrArray's bounds (StrArray)";
const std::string kSortedAdd = "Incorrect attempt to add in the sorted StrArray (StrArray)";
const std::string kMaximum = "StrArray raised the maximum number of elements";

// An object that records its own destruction.
struct Tracked : TObject {
    Tracked(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}
    ~Tracked() override { log_.push_back("free " + name_); }
    // A reference, so the vector has to be declared before the list that owns the objects: their
    // destructors still write to it while the list is being destroyed.
    std::vector<std::string>& log_;
    std::string name_;
};

TEST(StrArrayGrowth, CapacityGrowsBy4Then8Then16) {
    struct Case {
        int insertions;
        int32_t capacity;
    };
    // The steps are +4 from 0 and 4, +8 from 8, and +16 from 16 and 32. The 5th item takes the
    // capacity from 4 to 8, the 9th to 16, the 17th to 32 and the 33rd to 48. Most rows sit on a
    // boundary or one past it, where an error by one would show.
    const Case cases[] = {{0, 0}, {1, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {16, 16}, {17, 32}, {33, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.insertions);
        CStrArray list;
        for (int i = 0; i < c.insertions; ++i) list.Add(std::to_string(i));
        EXPECT_EQ(list.Count(), c.insertions);
        EXPECT_EQ(list.Capacity(), c.capacity);
    }
}

TEST(StrArrayGrowth, DeleteKeepsCapacityClearDropsIt) {
    CStrArray list;
    Fill(list, {"a", "b", "c", "d", "e"});
    ASSERT_EQ(list.Capacity(), 8);
    // Removes the last item, then the first one below, so both the case with nothing to move and
    // the one where the rest moves down are covered.
    list.Delete(4);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.Capacity(), 8);
    list.Delete(0);
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"b", "c", "d"}));
    EXPECT_EQ(list.Capacity(), 8);
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
    // Unlike Delete, Clear gives the memory back, so the next Add starts again at a capacity of 4.
    EXPECT_EQ(list.Capacity(), 0);
    // Usable again after clearing.
    list.Add("x");
    EXPECT_EQ(Strings(list), std::vector<std::string>{"x"});
    EXPECT_EQ(list.Capacity(), 4);
}

TEST(StrArrayGrowth, CountSetterAllocatesExactlyAndChecksLimits) {
    CStrArray list;
    list.SetCount(10);
    EXPECT_EQ(list.Count(), 10);
    // Exactly 10, where adding ten items one by one would have given 16.
    EXPECT_EQ(list.Capacity(), 10);
    EXPECT_EQ(list.GetString(9), "");
    EXPECT_EQ(list.GetObject(9), nullptr);
    // Puts a string in the slot that is cut off and brought back below; a leftover would be
    // visible there.
    list.SetString(9, "last");
    list.SetCount(3);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Capacity(), 10);
    // Growing again shows empty slots, not the old strings.
    list.SetCount(10);
    // Shrinking kept the capacity at 10, so the slot's memory was reused and must have been
    // emptied.
    EXPECT_EQ(list.GetString(9), "");

    struct Case {
        const char* name;
        std::function<void(CStrArray&)> action;
        // A reference, because type_info cannot be copied; the objects named by typeid live until
        // the program ends.
        const std::type_info& type;
        std::string message;
    };
    // 0x8000000 is itself refused, for the count as well as for the capacity, so the largest value
    // allowed is below it. A negative count is an assertion and names the value in its message.
    const Case cases[] = {
        {"negative count", [](CStrArray& l) { l.SetCount(-1); }, typeid(platform::EAssertionFailed),
         W("Невозможно установить отрицательное число элементов в массиве (-1)!") + " (StrArray)"},
        {"count at the limit", [](CStrArray& l) { l.SetCount(0x8000000); }, typeid(platform::Exception), kMaximum},
        {"capacity at the limit", [](CStrArray& l) { l.SetCapacity(0x8000000); }, typeid(platform::Exception),
         kMaximum},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStrArray l;
        Fill(l, {"a", "b"});
        auto e = Raised([&] { c.action(l); });
        ASSERT_TRUE(e);
        EXPECT_EQ(typeid(*e), c.type);
        EXPECT_EQ(e->Message(), c.message);
        // The checks come before any change, so a refused call leaves the items as they were.
        EXPECT_EQ(Strings(l), (std::vector<std::string>{"a", "b"}));
    }
}

TEST(StrArrayGrowth, SmallerCapacityReleasesTheItemsBeyondIt) {
    std::vector<std::string> log;
    CStrArray list;
    list.OwnershipMode = CStrArray::owObject;
    list.AddObject("a", new Tracked(log, "a"));
    list.AddObject("b", new Tracked(log, "b"));
    // A capacity below the count cuts items off the end and releases their objects under the
    // ownership mode.
    list.SetCapacity(1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Capacity(), 1);
    // Read while the list is still alive, so "free a" has not been logged yet.
    EXPECT_EQ(log, std::vector<std::string>{"free b"});
}

TEST(StrArrayBounds, IndexOutsideTheItemsIsAnAssertion) {
    // The accessors that take an index share one bounds rule. PutObject gets the list's own
    // address merely as some non-null object; the call must fail before storing it.
    const std::function<void(CStrArray&, int32_t)> actions[] = {
        [](CStrArray& l, int32_t i) { l.GetString(i); },
        [](CStrArray& l, int32_t i) { l.SetString(i, "z"); },
        [](CStrArray& l, int32_t i) { l.GetObject(i); },
        [](CStrArray& l, int32_t i) { l.PutObject(i, &l); },
        [](CStrArray& l, int32_t i) { l.Delete(i); },
        [](CStrArray& l, int32_t i) { l.ValueOfIndex(i); },
    };
    int n = 0;
    for (const auto& action : actions) {
        // One value below the range, then the count itself and one more. The check has to use the
        // count and not the capacity.
        for (int32_t index : {-1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "action " << n << " index " << index);
            CStrArray list;
            Fill(list, {"a", "b"});  // capacity 4: index 2 is an empty slot, still out of bounds
            auto e = Raised([&] { action(list, index); });
            ASSERT_TRUE(e);
            EXPECT_EQ(typeid(*e), typeid(platform::EAssertionFailed));
            EXPECT_EQ(e->Message(), kBounds);
            EXPECT_EQ(Strings(list), (std::vector<std::string>{"a", "b"}));
        }
        ++n;
    }
}

// ---- sorted adding and duplicates ----

TEST(StrArraySorted, DuplicateRulesOfAddAndAddObject) {
    struct Case {
        const char* name;
        CStrArray::Duplicates rule;
        bool withObject;
        int32_t result;      // returned index
        int32_t count;       // items afterwards
        bool raises;
    };
    // Adding "D" meets "d", which is equal in compare mode 0. With dupIgnore, Add returns the
    // index of the existing item but AddObject returns -1, which tells the caller that its object
    // was not stored. With dupAccept the new item goes in front of its equal.
    const Case cases[] = {
        {"Add, keep existing: its index", CStrArray::dupIgnore, false, 3, 5, false},
        {"AddObject, keep existing: -1", CStrArray::dupIgnore, true, -1, 5, false},
        {"Add, error", CStrArray::dupError, false, 0, 5, true},
        {"AddObject, error", CStrArray::dupError, true, 0, 5, true},
        {"Add, accept: before the existing", CStrArray::dupAccept, false, 3, 6, false},
        {"AddObject, accept: before the existing", CStrArray::dupAccept, true, 3, 6, false},
    };
    int existing = 0, added = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStrArray list;
        list.SetSortMode(CStrArray::smString);
        // Mode and rule are set before filling, since they act while items are added.
        list.DuplicateRule = c.rule;
        Fill(list, {"e", "a", "c", "b"});
        // Fifth item, landing at index 3 between "c" and "e" although it is added last.
        ASSERT_EQ(list.AddObject("d", &existing), 3);
        std::unique_ptr<platform::Exception> e;
        // A value that none of the cases expects, so a result that was not assigned is noticed.
        int32_t result = -2;
        if (c.withObject)
            e = Raised([&] { result = list.AddObject("D", &added); });
        else
            e = Raised([&] { result = list.Add("D"); });
        EXPECT_EQ(list.Count(), c.count);
        if (c.raises) {
            ASSERT_TRUE(e);
            EXPECT_EQ(typeid(*e), typeid(platform::Exception));
            // Names the string that was refused, in the spelling of the new item.
            EXPECT_EQ(e->Message(), "StrArray Error: Duplicate identificator [D]");
            continue;
        }
        ASSERT_FALSE(e);
        EXPECT_EQ(result, c.result);
        if (c.count == 6) {
            EXPECT_EQ(Strings(list), (std::vector<std::string>{"a", "b", "c", "D", "d", "e"}));
            // The new object belongs to the new item and the old one has moved along with "d" to
            // index 4.
            EXPECT_EQ(list.GetObject(3), c.withObject ? Object(&added) : nullptr);
            EXPECT_EQ(list.GetObject(4), &existing);
        } else {
            EXPECT_EQ(Strings(list), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
            // The existing item keeps its own object; the refused one does not replace it.
            EXPECT_EQ(list.GetObject(3), &existing);
        }
    }
}

TEST(StrArraySorted, CompareMode0FoldsLatinCaseOnly) {
    CStrArray list;
    list.SetSortMode(CStrArray::smString);
    list.DuplicateRule = CStrArray::dupIgnore;
    EXPECT_EQ(list.Add("abc"), 0);
    // Equal to "abc" with Latin case folded, so it is ignored and the index of the existing item
    // comes back.
    EXPECT_EQ(list.Add("ABC"), 0);
    list.Add(W("где"));
    list.Add(W("ГДЕ"));
    // "abc" and the two Cyrillic spellings: mode 0 treats those as different, so both were added.
    EXPECT_EQ(list.Count(), 3);
    list.SetCompareMode(2);  // the locale's comparison folds Cyrillic case too
    EXPECT_EQ(list.GetCompareMode(), 2);
    int32_t index = -1;
    // Just the hit is checked. Both Cyrillic items now equal the key, and either could be the one
    // found.
    EXPECT_TRUE(list.Find(W("ГдЕ"), index));
}

TEST(StrArraySorted, ByObject) {
    // Elements of one array have rising addresses, so the index into cells stands for the object
    // order.
    int cells[6] = {};
    CStrArray list;
    list.SetSortMode(CStrArray::smObject);
    // The strings match the order of the objects but are not what is compared. cells[3] goes in
    // first, cells[1] before it at 0, cells[5] to the end at 2, and cells[2] between the first two
    // at 1.
    EXPECT_EQ(list.AddObject("c", &cells[3]), 0);
    EXPECT_EQ(list.AddObject("a", &cells[1]), 0);
    EXPECT_EQ(list.AddObject("e", &cells[5]), 2);
    EXPECT_EQ(list.AddObject("b", &cells[2]), 1);
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"a", "b", "c", "e"}));
    EXPECT_EQ(list.IndexOfObject(&cells[5]), 3);
    EXPECT_EQ(list.IndexOfObject(&cells[4]), -1);
    // After a miss the last position is where the object would go: cells[4] belongs between
    // cells[3] at index 2 and cells[5] at index 3.
    EXPECT_EQ(list.LastPosition(), 3);

    struct Case {
        const char* name;
        CStrArray::Duplicates rule;
        int32_t result;
        std::string message;
    };
    // The list holds cells 1 to 3 at indexes 0 to 2 and cells[3] is added again. The error message
    // has the index 2, where the string order gives the string. An empty message marks the cases
    // that must not raise.
    const Case cases[] = {
        {"keep existing", CStrArray::dupIgnore, -1, ""},
        {"error names the index", CStrArray::dupError, 0, "StrArray Error: Duplicate identificator [2]"},
        {"accept", CStrArray::dupAccept, 2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStrArray l;
        l.SetSortMode(CStrArray::smObject);
        l.DuplicateRule = c.rule;
        for (int i : {1, 2, 3}) l.AddObject(std::to_string(i), &cells[i]);
        int32_t result = -2;
        auto e = Raised([&] { result = l.AddObject("x", &cells[3]); });
        if (!c.message.empty()) {
            ASSERT_TRUE(e);
            EXPECT_EQ(e->Message(), c.message);
            EXPECT_EQ(l.Count(), 3);
        } else {
            ASSERT_FALSE(e);
            EXPECT_EQ(result, c.result);
        }
    }

    // Strings cannot be added or objects replaced without the object order.
    for (auto action : {std::function<void()>([&] { list.Add("z"); }),
                        std::function<void()>([&] { list.PutObject(0, &cells[0]); })}) {
        // In a list ordered by object, Add has no object to place the item by, and PutObject would
        // change the sort key of an item where it stands, so both are refused.
        auto e = Raised(action);
        ASSERT_TRUE(e);
        EXPECT_EQ(typeid(*e), typeid(platform::EAssertionFailed));
        EXPECT_EQ(e->Message(), kSortedAdd);
    }
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.GetObject(0), &cells[1]);
}

TEST(StrArraySearch, BisectionSetsTheLastPosition) {
    CStrArray list;
    list.SetSortMode(CStrArray::smString);
    Fill(list, {"f", "b", "d", "h"});
    struct Case {
        const char* key;
        bool found;
        int32_t index;
        int32_t last;
    };
    // The sorted items are b, d, f, h. The last column is the position of the key, or where it
    // would have to be inserted: "c" belongs at 1, and "i" at 4, one past the end. A miss sets the
    // index to -1.
    const Case cases[] = {
        {"a", false, -1, 0}, {"b", true, 0, 0}, {"c", false, -1, 1}, {"D", true, 1, 1},
        {"e", false, -1, 2}, {"g", false, -1, 3}, {"h", true, 3, 3}, {"i", false, -1, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        // Starts at a value that is neither a valid index nor -1, so the test sees that Find
        // writes it on a miss too.
        int32_t index = 99;
        EXPECT_EQ(list.Find(c.key, index), c.found);
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(list.LastPosition(), c.last);
    }
    CStrArray empty;
    empty.SetSortMode(CStrArray::smString);
    int32_t index = 99;
    EXPECT_FALSE(empty.Find("x", index));
    EXPECT_EQ(index, -1);
    // With no items the insert position is 0.
    EXPECT_EQ(empty.LastPosition(), 0);
}

TEST(StrArraySearch, LinearSearchFindsTheFirstAndSetsLastPositionToCount) {
    CStrArray list;
    Fill(list, {"f", "b", "d", "B"});
    struct Case {
        const char* key;
        uint8_t compareMode;
        int32_t index;
    };
    // The items are f, b, d, B. Mode 0 ignores Latin case, so "B" stops at the "b" in index 1;
    // mode 1 is exact and goes on to 3.
    const Case cases[] = {{"b", 0, 1}, {"B", 0, 1}, {"B", 1, 3}, {"x", 0, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        list.SetCompareMode(c.compareMode);
        int32_t index = 99;
        EXPECT_EQ(list.Find(c.key, index), c.index >= 0);
        EXPECT_EQ(index, c.index);
        // An unsorted list takes new items at its end, so the last position is the count after a
        // hit as well as after a miss.
        EXPECT_EQ(list.LastPosition(), 4);
    }
    int a = 0, b = 0;
    list.PutObject(2, &a);
    EXPECT_EQ(list.IndexOfObject(&a), 2);
    EXPECT_EQ(list.IndexOfObject(&b), -1);
    // Items without an object match the absent object.
    EXPECT_EQ(list.IndexOfObject(nullptr), 0);
}

TEST(StrArraySearch, CompareModesSelectTheirComparison) {
    CStrArray list;
    struct Case {
        uint8_t mode;
        std::string a, b;
        int sign;
    };
    // In mode 0 and 1 the lower-case letter sorts after the upper-case one wherever case is not
    // folded, following the byte values. Mode 2 folds the Cyrillic case as well.
    const Case cases[] = {
        {0, "abc", "ABC", 0},         {0, W("где"), W("ГДЕ"), 1},  {1, "abc", "ABC", 1},
        {2, W("где"), W("ГДЕ"), 0},   {3, "abc", "abc", 0},         {3, "abc", "abd", -1},
        {1, "", "a", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.a);
        list.SetCompareMode(c.mode);
        int r = list.CompareStrings(c.a, c.b);
        // Reduces the result to -1, 0 or 1, because just its sign has a meaning.
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
    }
    auto e = Raised([&] { list.SetCompareMode(4); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(), "Assertion failure (StrArray)");
    // The refused value is not stored: mode 1 is left from the last row of the table.
    EXPECT_EQ(list.GetCompareMode(), 1);
}

// ---- sorting ----

TEST(StrArraySort, SetSortModeSortsWithTheObjects) {
    CStrArray list;
    const char* names[] = {"d", "B", "a", "c"};
    int cells[4] = {};
    // Objects in the reverse order of their strings.
    int order[] = {0, 2, 3, 1};
    for (int i = 0; i < 4; ++i) list.AddObject(names[i], &cells[order[i]]);

    list.SetSortMode(CStrArray::smString);
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"a", "B", "c", "d"}));
    EXPECT_EQ(list.GetObject(0), &cells[3]);
    EXPECT_EQ(list.GetObject(3), &cells[0]);

    // Switching the mode sorts again by the new key, which reverses the list.
    list.SetSortMode(CStrArray::smObject);
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"d", "c", "B", "a"}));

    // Unchanged mode: nothing is sorted again.
    list.SetString(0, "zz");
    list.SetSortMode(CStrArray::smObject);
    EXPECT_EQ(list.GetString(0), "zz");
    list.SetSortMode(CStrArray::smNone);
    // Switching sorting off leaves the items in the order they had.
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"zz", "c", "B", "a"}));
}

TEST(StrArraySort, LargeListsSortLikeTheComparison) {
    // A fixed seed gives the same data on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (int size : {2, 3, 17, 1000}) {
        SCOPED_TRACE(size);
        CStrArray list;
        // The exact comparison, which agrees with std::string's own order for these letters; the
        // result of std::sort is the reference.
        list.SetCompareMode(1);
        std::vector<std::string> expected;
        for (int i = 0; i < size; ++i) {
            // Few distinct values, so equal items are common.
            std::string s(1 + random() % 3, char('a' + random() % 4));
            list.Add(s);
            expected.push_back(s);
        }
        list.SetSortMode(CStrArray::smString);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Strings(list), expected);
    }
}

// ---- ownership ----

TEST(StrArrayOwnership, ReleaseByModeAfterTheNotification) {
    struct Case {
        const char* name;
        CStrArray::Ownership mode;
        bool deleters;  // set ObjectDeleter / MemoryDeleter / InterfaceRelease
        std::vector<std::string> expected;
    };
    // In each row the notification comes before the release and still has the object. owNone
    // releases nothing even with the deleters set, and owObject without a deleter deletes the
    // object itself, which is what "free t" shows.
    const Case cases[] = {
        {"none", CStrArray::owNone, true, {"notify 1 obj"}},
        {"object, default delete", CStrArray::owObject, false, {"notify 1 obj", "free t"}},
        {"object, deleter", CStrArray::owObject, true, {"notify 1 obj", "object deleter"}},
        {"memory, deleter", CStrArray::owMemory, true, {"notify 1 obj", "memory deleter"}},
        {"interface", CStrArray::owInterface, true, {"notify 1 obj", "interface release"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        auto* tracked = new Tracked(log, "t");
        {
            CStrArray list;
            list.OwnershipMode = c.mode;
            if (c.deleters) {
                // The deleters just log their call and free nothing, which matters for the delete
                // at the end of the loop.
                list.ObjectDeleter = [&](Object) { log.push_back("object deleter"); };
                list.MemoryDeleter = [&](Object) { log.push_back("memory deleter"); };
                list.InterfaceRelease = [&](Object) { log.push_back("interface release"); };
            }
            list.Add("a");
            // Converted to TObject* before the type is lost, because the default release deletes
            // through that type.
            list.AddObject("b", static_cast<TObject*>(tracked));
            list.Add("c");
            // Set after the items were added, since storing an object sends a notification as
            // well.
            list.OnDelete = [&](CStrArray* sender, Object obj, int32_t index) {
                EXPECT_EQ(sender, &list);
                log.push_back("notify " + std::to_string(index) + (obj ? " obj" : " none"));
            };
            list.Delete(1);
            EXPECT_EQ(log, c.expected);
            EXPECT_EQ(Strings(list), (std::vector<std::string>{"a", "c"}));
            // Switched off before the list goes out of scope, so that its destructor does not
            // notify for the items "a" and "c".
            list.OnDelete = nullptr;
        }
        // In every case but one the object is still alive here: the list did not own it, or a
        // deleter that merely logs was called. With owObject and no deleter it is already gone,
        // and a second delete would be an error.
        if (c.mode != CStrArray::owObject || c.deleters) delete tracked;
    }
}

TEST(StrArrayOwnership, DefaultMemoryReleaseFreesTheBlock) {
    // Runs clean under a leak checker; the block is the list's to free.
    CStrArray list;
    list.OwnershipMode = CStrArray::owMemory;
    // Allocated with malloc, so the default release for this mode has to be free and not delete.
    list.AddObject("a", std::malloc(16));
    list.AddObject("b", std::malloc(16));
    // Releases the first block here; the second is left for the list's destructor.
    list.Delete(0);
    EXPECT_EQ(list.Count(), 1);
}

TEST(StrArrayOwnership, NotificationSeesAbsentObjectsReplacementsAndShrinking) {
    // Declared outside the block, because the list's destructor and the objects it deletes still
    // write to it.
    std::vector<std::string> log;
    {
        CStrArray list;
        list.OwnershipMode = CStrArray::owObject;
        list.OnDelete = [&](CStrArray*, Object obj, int32_t index) {
            // Undoes the conversions made when the object was stored, in the reverse order. The
            // name can still be read because the notification comes before the release.
            log.push_back("notify " + std::to_string(index) + " " +
                          (obj ? static_cast<Tracked*>(static_cast<TObject*>(obj))->name_ : "none"));
        };
        // Adding stores the object by replacement: the absent object is notified first.
        list.AddObject("a", static_cast<TObject*>(new Tracked(log, "A")));
        EXPECT_EQ(log, std::vector<std::string>{"notify 0 none"});
        log.clear();

        auto* same = new Tracked(log, "B");
        list.AddObject("b", static_cast<TObject*>(same));
        log.clear();
        // Replacing notifies with the old object and its index, then frees it; the new object
        // causes no entry.
        list.PutObject(1, static_cast<TObject*>(new Tracked(log, "C")));
        EXPECT_EQ(log, (std::vector<std::string>{"notify 1 B", "free B"}));
        log.clear();

        // Storing the object an item already holds keeps it alive.
        Object current = list.GetObject(1);
        // Releasing the old object first would leave the item with a dangling pointer here, so the
        // list has to notice that both are the same.
        list.PutObject(1, current);
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(list.GetObject(1), current);

        for (const char* n : {"D", "E"}) list.AddObject(n, static_cast<TObject*>(new Tracked(log, n)));
        log.clear();
        // Drops items 2 and 3 from the front to the back, each with its notification followed by
        // its release, and under the index it had.
        list.SetCount(2);
        EXPECT_EQ(log, (std::vector<std::string>{"notify 2 D", "free D", "notify 3 E", "free E"}));
        log.clear();
    }
    // The destructor clears: every remaining object, in index order.
    EXPECT_EQ(log, (std::vector<std::string>{"notify 0 A", "free A", "notify 1 C", "free C"}));
}

// ---- name/value items ----

TEST(StrArrayNameValue, NamesCompareByTheStringComparison) {
    CStrArray list;
    // "plain" has no separator and therefore no name.
    Fill(list, {"plain", "name=1"});
    list.Add(W("Имя=2"));
    list.Add("path=a=b");
    list.Add("=empty name");
    struct Case {
        uint8_t mode;
        std::string name;
        int32_t index;
        std::string value;
    };
    // The first separator ends the name, so "path=a=b" has the value "a=b". An empty name finds
    // "=empty name" at 4 and not "plain" at 0, and "nam" shows that a prefix is no match. A
    // missing name gives -1 and an empty value. The case rules are those of the compare mode: NAME
    // is found in mode 0 but not in mode 1.
    const Case cases[] = {
        {0, "name", 1, "1"},        {0, "NAME", 1, "1"},         {1, "NAME", -1, ""},
        {1, "name", 1, "1"},        {0, W("Имя"), 2, "2"},       {0, W("ИМЯ"), -1, ""},
        {2, W("ИМЯ"), 2, "2"},      {0, "path", 3, "a=b"},       {0, "plain", -1, ""},
        {0, "", 4, "empty name"},   {0, "nam", -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << " " << c.name);
        list.SetCompareMode(c.mode);
        EXPECT_EQ(list.IndexOfName(c.name), c.index);
        EXPECT_EQ(list.ValueOfName(c.name), c.value);
    }
    EXPECT_EQ(list.ValueOfIndex(0), "");
    EXPECT_EQ(list.ValueOfIndex(3), "a=b");
    EXPECT_EQ(list.NameOfIndex(3), "path");
    EXPECT_EQ(list.NameOfIndex(0), "");

    // The separator is applied when an item is read and not when it is added, so the items with
    // "=" stop having names at once.
    list.NameValueSeparator = ':';
    list.Add("key:v");
    EXPECT_EQ(list.ValueOfName("key"), "v");
    EXPECT_EQ(list.ValueOfName("name"), "");
}

// ---- text output ----

TEST(StrArrayText, GetTextAndJoin) {
    struct Case {
        std::vector<std::string> items;
        std::string text, joined;
    };
    // GetText ends each item with a line break, the last one included, while Join puts the
    // separator just between items. Two empty items give two line breaks, but a single separator.
    const Case cases[] = {
        {{}, "", ""},
        {{"a"}, "a\r\n", "a"},
        {{"a", "b"}, "a\r\nb\r\n", "a, b"},
        {{"", ""}, "\r\n\r\n", ", "},
        {{W("я"), "x"}, W("я") + "\r\nx\r\n", W("я") + ", x"},
    };
    for (const auto& c : cases) {
        CStrArray list;
        for (const auto& s : c.items) list.Add(s);
        EXPECT_EQ(list.GetText(), c.text);
        EXPECT_EQ(list.Join(", "), c.joined);
    }
}

// Gives the file tests a temporary folder and a way to read a file back as bytes.
class StrArrayFile : public testing::Test {
protected:
    static std::string Read(const std::filesystem::path& p) { return TempFolder::ReadFile(p); }
    // Has to stay ahead of dir_: members are initialised in the order of their declaration, and
    // dir_ takes its path from this one.
    TempFolder tmp_{"velt_strarray"};
    std::filesystem::path dir_ = tmp_.Path();
};

TEST_F(StrArrayFile, SaveToFileWritesTheTextAndReplacesOldContent) {
    auto path = dir_ / "list.txt";
    {
        std::ofstream old(path, std::ios::binary);
        // Longer than the new text, so any old content left behind would show after it.
        old << std::string(100, 'x');
    }
    CStrArray list;
    list.Add("a=1");
    list.Add(W("б"));
    list.SaveToFile(path.string());
    // E1 is the 1251 byte of the letter; the strings are written as they are, without conversion.
    EXPECT_EQ(Read(path), "a=1\r\n\xE1\r\n");

    CStrArray empty;
    empty.SaveToFile(path.string());
    EXPECT_TRUE(std::filesystem::exists(path));
    // An empty list still produces a file and empties an existing one.
    EXPECT_EQ(Read(path), "");

    // A name in 1251 reaches the file system as UTF-8.
    list.SaveToFile((dir_.string() + "/") + W("список.txt"));
    EXPECT_EQ(Read(dir_ / "список.txt"), "a=1\r\n\xE1\r\n");
}

TEST_F(StrArrayFile, SaveToFileRaisesTheOperatingSystemError) {
    CStrArray list;
    list.Add("a");
    auto e = Raised([&] { list.SaveToFile((dir_ / "missing" / "list.txt").string()); });
    ASSERT_TRUE(e);
    // The operating system error is a type of its own below platform::Exception and has the error
    // code, here 2 for a folder that does not exist.
    auto* os = dynamic_cast<platform::EOSError*>(e.get());
    ASSERT_NE(os, nullptr);
    EXPECT_EQ(os->ErrorCode(), 2u);
}

TEST_F(StrArrayFile, SaveToStreamWritesAtThePositionAndShrinksOnRequest) {
    struct Case {
        const char* name;
        std::string old;
        int64_t position;
        bool shrink;
        std::string expected;
    };
    // The list is 6 bytes long. Written at 0 over 16 bytes it leaves "6789abcdef" behind unless
    // the stream is shrunk. Written at 2 over 10 bytes it ends at 8, and shrinking cuts the last
    // two; the two bytes before the start position stay.
    const Case cases[] = {
        {"longer stream, shrink", "0123456789abcdef", 0, true, "a\r\nb\r\n"},
        {"longer stream, no shrink: the old tail stays", "0123456789abcdef", 0, false, "a\r\nb\r\n6789abcdef"},
        {"shrink keeps the position", "0123456789", 2, true, "01a\r\nb\r\n"},
        {"shorter stream grows", "01", 1, true, "0a\r\nb\r\n"},
        {"empty stream", "", 0, true, "a\r\nb\r\n"},
    };
    CStrArray list;
    list.Add("a");
    list.Add("b");
    const std::string path = (dir_ / "stream.txt").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << c.old;
        }
        platform::win::File stream;
        ASSERT_TRUE(stream.Open(path, platform::win::File::kReadWrite, platform::win::File::kShareNone,
                                platform::win::File::kOpenExisting));
        // SaveToStream starts at the current position, so it is set here and not by the list.
        ASSERT_TRUE(stream.Seek(c.position));
        list.SaveToStream(stream, c.shrink);
        // Closed before reading back, since the stream was opened without sharing.
        stream.Close();
        EXPECT_EQ(Read(path), c.expected);
    }
}

// ---- splitting ----

TEST(StrArraySplit, SplitStrAndSplitChar) {
    using V = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string text, separator;
        V items;
    };
    // Items lose blanks and control bytes at both ends, while 0xA0 is kept. A separator of several
    // characters ignores case, Cyrillic included, but a single character is exact. The search runs
    // from left to right: "a---b" with "--" uses the first two dashes and leaves "-b". An empty
    // text still gives one empty item, and an empty separator gives the whole text, trimmed.
    const Case cases[] = {
        {"three commas, two adjacent", " a , b,, c ", ",", {"a", "b", "", "c"}},
        {"empty text", "", ",", {""}},
        {"empty text, long separator", "", "and", {""}},
        {"no separator in text", "  x y  ", ",", {"x y"}},
        {"separator at both ends", ",a,", ",", {"", "a", ""}},
        {"multi-character without case", "oneANDtwo and three", "and", {"one", "two", "three"}},
        {"Cyrillic separator without case", W("альфа ИЛИ бета или гамма"), W("или"),
         {W("альфа"), W("бета"), W("гамма")}},
        {"overlapping separators", "a---b", "--", {"a", "-b"}},
        {"separator only", "--", "--", {"", ""}},
        {"partial separator at the end", "a-", "--", {"a-"}},
        {"one character is exact", "aXbxc", "x", {"aXb", "c"}},
        {"empty separator", "  whole text \t", "", {"whole text"}},
        {"control bytes trimmed, 1251 letters kept", "\x01\xA0x\xE0\x1f;\t\n", ";", {"\xA0x\xE0", ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStrArray list;
        // Must be gone afterwards: splitting replaces the content of the list.
        list.Add("old");
        CStrArray::SplitStr(c.text, c.separator, &list);
        EXPECT_EQ(Strings(list), c.items);
        // For a separator of one character both functions have to agree.
        if (c.separator.size() == 1) {
            CStrArray byChar;
            CStrArray::SplitChar(c.text, c.separator[0], &byChar);
            EXPECT_EQ(Strings(byChar), c.items);
        }
    }
}

TEST(StrArraySplit, ItemsFollowTheListsRulesAndAListIsRequired) {
    CStrArray list;
    list.SetSortMode(CStrArray::smString);
    list.DuplicateRule = CStrArray::dupIgnore;
    // The items are trimmed and then added under the list's rules: "b" goes in, "a" before it, "B"
    // equals "b" and is dropped, "c" goes to the end.
    CStrArray::SplitStr("b, a, B, c", ",", &list);
    EXPECT_EQ(Strings(list), (std::vector<std::string>{"a", "b", "c"}));

    for (auto action : {std::function<void()>([] { CStrArray::SplitStr("a", ",", nullptr); }),
                        std::function<void()>([] { CStrArray::SplitStr("a", "::", nullptr); }),
                        std::function<void()>([] { CStrArray::SplitChar("a", ',', nullptr); })}) {
        // Covers a single-character separator, a longer one and the character version, so a
        // missing list has to be refused on each of these ways in.
        auto e = Raised(action);
        ASSERT_TRUE(e);
        EXPECT_EQ(typeid(*e), typeid(platform::EAssertionFailed));
        EXPECT_EQ(e->Message(), "Assertion failure (StrArray)");
    }
}

}  // namespace
