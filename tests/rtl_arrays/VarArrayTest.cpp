// Lists of heap-held variants and the variant's own equality.
#include <gtest/gtest.h>

#include "TestUtil.h"
#include "Velt.Sys.Rtl/VarArray.h"
#include "Velt.Sys.Rtl/Variant.h"
#include "platform/win/Exception.h"

namespace {

using Object = CStrArray::Object;

// Conversion depends on the types of both sides, and equality is not transitive: text "1" equals
// the number 1 and also equals true, yet true and the number 1 differ, because true counts as -1
// against a number.
TEST(Variant, EqualityAsTheVariantComparison) {
    struct Case {
        const char* name;
        Variant a, b;
        bool equal;
    };
    // Empty equals only another empty here, not 0, "" or false. Text meets a number by its numeric
    // reading, so " 1 " equals 1, while "abc" and "" do not fall back to 0. Two texts are compared
    // exactly, case included.
    const Case cases[] = {
        {"empty, empty", Variant(), Variant(), true},
        {"empty, zero", Variant(), Variant(0), false},
        {"empty, empty text", Variant(), Variant(""), false},
        {"empty, false", Variant(), Variant(false), false},
        {"same integers", Variant(7), Variant(int64_t(7)), true},
        {"different integers", Variant(1), Variant(2), false},
        {"text 1 and number 1", Variant("1"), Variant(1), true},
        {"number 1 and text 1", Variant(1), Variant("1"), true},
        {"text with blanks", Variant(" 1 "), Variant(1), true},
        {"decimal text", Variant("1,5"), Variant(1), false},
        {"text that is no number", Variant("abc"), Variant(0), false},
        {"empty text and zero", Variant(""), Variant(0), false},
        {"true and -1", Variant(true), Variant(-1), true},
        {"true and 1", Variant(true), Variant(1), false},
        {"false and 0", Variant(false), Variant(0), true},
        {"true, true", Variant(true), Variant(true), true},
        {"true, false", Variant(true), Variant(false), false},
        {"text True and true", Variant("True"), Variant(true), true},
        {"text false and false", Variant("false"), Variant(false), true},
        {"text 1 and true", Variant("1"), Variant(true), true},
        {"text abc and true", Variant("abc"), Variant(true), false},
        {"texts differing in case", Variant("a"), Variant("A"), false},
        {"same Cyrillic text", Variant(W("я")), Variant(W("я")), true},
        {"Cyrillic case", Variant(W("я")), Variant(W("Я")), false},
    };
    // Each pair is checked in both orders, so a conversion that worked only with the text on the
    // left would fail here.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
}

TEST(Variant, TypesTextAndClear) {
    struct Case {
        Variant v;
        Variant::Type type;
        std::string text;
    };
    const Case cases[] = {
        {Variant(), Variant::Type::Empty, ""},
        {Variant(-42), Variant::Type::Integer, "-42"},
        {Variant(true), Variant::Type::Boolean, "True"},
        {Variant(false), Variant::Type::Boolean, "False"},
        {Variant(std::string("x")), Variant::Type::String, "x"},
        {Variant("y"), Variant::Type::String, "y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.v.GetType(), c.type);
        EXPECT_EQ(c.v.ToString(), c.text);
        // The rows are const, so Clear runs on a copy; afterwards both the type and the text must
        // be those of an empty variant.
        Variant copy = c.v;
        copy.Clear();
        EXPECT_TRUE(copy.IsEmpty());
        EXPECT_EQ(copy.ToString(), "");
    }
}

TEST(VarArray, AddValueKeepsACopyAndGetValueReturnsOne) {
    CVarArray list;
    Variant original("v");
    EXPECT_EQ(list.AddValue("k", original), 0);
    EXPECT_EQ(list.AddValue("n", Variant(5)), 1);
    // GetObject exposes the variant the list itself holds. Its address must differ from that of
    // the caller's variant, which shows that AddValue made its own copy.
    auto* held = static_cast<Variant*>(list.GetObject(0));
    ASSERT_NE(held, nullptr);
    EXPECT_NE(held, &original);
    Variant got = list.GetValue(0);
    EXPECT_EQ(got.GetType(), Variant::Type::String);
    EXPECT_EQ(got.AsString(), "v");
    // The returned value is a copy.
    got = Variant(1);
    EXPECT_EQ(held->AsString(), "v");
    EXPECT_EQ(list.GetValue(1).AsInteger(), 5);
}

// Reading changes the list: GetValue on an item without an object creates an empty variant and
// stores it, so GetObject goes from null to a pointer. The second read must reuse that variant,
// hence the same pointer at the end.
TEST(VarArray, ItemWithoutValueGetsAnEmptyOne) {
    CVarArray list;
    list.Add("bare");
    EXPECT_EQ(list.GetObject(0), nullptr);
    EXPECT_TRUE(list.GetValue(0).IsEmpty());
    Object stored = list.GetObject(0);
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(list.GetValue(0).IsEmpty());
    EXPECT_EQ(list.GetObject(0), stored);
}

// Names clash regardless of case, so "ROOT" is a duplicate of "root". Under dupIgnore the refusal
// is reported as index -1, under dupError as an exception; either way the count stays 1 and the
// first value survives.
TEST(VarArray, RefusedValuesAreNotStored) {
    CVarArray list;
    list.SetSortMode(CStrArray::smString);
    list.DuplicateRule = CStrArray::dupIgnore;
    EXPECT_EQ(list.AddValue("root", Variant("first")), 0);
    EXPECT_EQ(list.AddValue("ROOT", Variant("second")), -1);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetValue(0).AsString(), "first");

    list.DuplicateRule = CStrArray::dupError;
    EXPECT_THROW(list.AddValue("root", Variant("third")), platform::Exception);
    EXPECT_EQ(list.Count(), 1);
}

TEST(VarArray, OwnsItsVariantsAndClearsThemFirst) {
    CVarArray list;
    EXPECT_EQ(list.OwnershipMode, CStrArray::owMemory);
    std::vector<std::string> log;
    // The list's own callbacks are saved before being replaced, and the wrappers forward to them,
    // so the real clearing and freeing still take place while the order is logged.
    auto notify = list.OnDelete;
    auto release = list.MemoryDeleter;
    ASSERT_TRUE(notify);
    ASSERT_TRUE(release);
    list.OnDelete = [&](CStrArray* sender, Object obj, int32_t index) {
        // The original handler must run before the log entry; logged first, the variant would
        // still hold its value and the entry would read "still set".
        notify(sender, obj, index);
        log.push_back(obj ? (static_cast<Variant*>(obj)->IsEmpty() ? "cleared" : "still set") : "none");
    };
    list.MemoryDeleter = [&](Object obj) {
        log.push_back("freed");
        release(obj);
    };
    list.AddValue("a", Variant("x"));
    list.AddValue("b", Variant(2));
    log.clear();
    list.Delete(0);
    EXPECT_EQ(log, (std::vector<std::string>{"cleared", "freed"}));
    log.clear();
    // Only "b" is left, so one cleared/freed pair is expected. Emptying the list here also matters
    // for lifetime: the callbacks refer to log, notify and release, which are destroyed before the
    // list because they were declared after it.
    list.Clear();
    EXPECT_EQ(log, (std::vector<std::string>{"cleared", "freed"}));
}

// IndexOfObject compares the variants behind the pointers, not the addresses, and returns the
// first match. The key is a local variable that was never added to the list.
TEST(VarArray, ObjectSearchComparesValues) {
    CVarArray list;
    list.AddValue("one", Variant("1"));
    list.AddValue("yes", Variant(true));
    // Add leaves this item without an object. Calling GetValue on it before the searches would
    // store a variant and spoil the case.
    list.Add("bare");
    list.AddValue("empty", Variant());
    struct Case {
        const char* name;
        Variant key;
        int32_t index;
    };
    // An empty key matches both "bare" at 2 and "empty" at 3, and the lower index wins. Key -1
    // passes over text "1" at 0 and stops at true at 1.
    const Case cases[] = {
        {"number finds text", Variant(1), 0},
        {"-1 finds true", Variant(-1), 1},
        {"empty finds the item without value", Variant(), 2},
        {"no match", Variant(2), -1},
        {"text", Variant("True"), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Variant key = c.key;
        EXPECT_EQ(list.IndexOfObject(&key), c.index);
    }
    // An absent key counts as empty.
    EXPECT_EQ(list.IndexOfObject(nullptr), 2);
    // Deleting "bare" moves "empty" from 3 to 2, so the same answer now comes from a stored empty
    // variant instead of a missing one.
    list.Delete(2);
    EXPECT_EQ(list.IndexOfObject(nullptr), 2);
}

}  // namespace
