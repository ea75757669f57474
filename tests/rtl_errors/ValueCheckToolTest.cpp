// Argument checks and their texts.
#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "Capture.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/ValueCheckTool.h"

namespace {

// Runs the argument checks through a table and compares the exact text of each failure, then
// checks how an owner and an argument name are joined. No sinks are needed, so these are plain
// tests that borrow only Raised from the capture header. Each check either returns quietly or
// raises a plain platform::Exception.
TEST(ValueCheckTool, ChecksRaiseTheirTexts) {
    struct Case {
        const char* name;
        std::function<void()> check;
        std::string message;  // empty: passes
    };
    // The order of the checks shows in the texts. For value 5 with bounds 4 and 3 both the range
    // and the value are wrong, and the range error wins. Both bounds belong to the range, so 0 and
    // 3 pass for 0 to 3, and a range from 2 to 2 is valid.
    const Case cases[] = {
        {"value above the range", [] { CValueCheckTool::CheckInRange(5, 0, 3, "Level"); },
         W("Значение параметра Level (5) должно находиться в интервале от 0 до 3")},
        {"value below the range", [] { CValueCheckTool::CheckInRange(-1, 0, 3, "Level"); },
         W("Значение параметра Level (-1) должно находиться в интервале от 0 до 3")},
        {"range itself wrong first", [] { CValueCheckTool::CheckInRange(5, 4, 3, "Level"); },
         W("Level: ошибка задания диапазона - минимальное значение (4) больше максимального(3)")},
        {"bounds are inside", [] { CValueCheckTool::CheckInRange(0, 0, 3, "Level"); }, ""},
        {"upper bound inside", [] { CValueCheckTool::CheckInRange(3, 0, 3, "Level"); }, ""},
        {"one-value range", [] { CValueCheckTool::CheckRange(2, 2, "Level"); }, ""},
        {"range without name", [] { CValueCheckTool::CheckRange(1, 2, ""); },
         W("Передан пустой аргумент: ArgumentName")},
        {"empty value with owner", [] { CValueCheckTool::CheckNotEmpty("", "filename", "owner"); },
         W("Передан пустой аргумент: owner.filename")},
        {"empty value without owner", [] { CValueCheckTool::CheckNotEmpty("", "filename"); },
         W("Передан пустой аргумент: filename")},
        {"value given", [] { CValueCheckTool::CheckNotEmpty("a.txt", "filename", "owner"); }, ""},
        {"name missing even with a value", [] { CValueCheckTool::CheckNotEmpty("a.txt", "", "owner"); },
         W("Передан пустой аргумент: ArgumentName")},
        {"argument name", [] { CValueCheckTool::CheckArgumentName(""); },
         W("Передан пустой аргумент: ArgumentName")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = Raised(c.check);
        if (c.message.empty()) {
            // The streamed message is evaluated only when the expectation fails, so a null e is
            // not dereferenced on the passing path.
            EXPECT_FALSE(e) << e->Message();
            continue;
        }
        ASSERT_TRUE(e);
        EXPECT_EQ(typeid(*e), typeid(platform::Exception));
        EXPECT_EQ(e->Message(), c.message);
    }
}

TEST(ValueCheckTool, QualifiedName) {
    EXPECT_EQ(CValueCheckTool::QualifiedName("n", "o"), "o.n");
    EXPECT_EQ(CValueCheckTool::QualifiedName("n", ""), "n");
    // The owner is optional but the name is not: QualifiedName raises instead of returning "o."
    // with nothing after the dot.
    EXPECT_THROW(CValueCheckTool::QualifiedName("", "o"), platform::Exception);
}

}  // namespace
