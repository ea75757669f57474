// Raising routines, debugger trace, event-log entries and message boxes.
#include <functional>
#include <stdexcept>
#include <typeinfo>

#include "Capture.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "platform/win/LastError.h"
#include "platform/win/System.h"

namespace {

using platform::win::BoxIcon;

// Checks the error routines by what they leave behind: the exception raised, the debugger trace,
// the event-log record and the message box. Most tests walk a table of cases, call the routine and
// compare the vectors filled by the sinks of CaptureTest. Those vectors live for the whole test,
// so each loop empties the one it checks before the next call. Two further rules are tested:
// reporting routines do not throw, and re-raising keeps only operating-system errors as their own
// type.
class ErrorUtils : public CaptureTest {};

TEST_F(ErrorUtils, RaiseErrorPrefixesTheContextAndTracesTheSource) {
    struct Case {
        const char* name;
        std::string message, source, context;
        std::string raised, traced;
    };
    // Source and context go separate ways: the context prefixes only the exception text, the
    // source only the trace. With "m", "S" and "C" the exception says "C: m" while the trace says
    // "S: EXCEPTION m".
    const Case cases[] = {
        {"message alone", W("Сбой"), "", "", W("Сбой"), W("EXCEPTION Сбой")},
        {"with source", "m", "Unit", "", "m", "Unit: EXCEPTION m"},
        {"with context", "m", "", W("Этап"), W("Этап: m"), "EXCEPTION m"},
        {"source and context", "m", "S", "C", "C: m", "S: EXCEPTION m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        auto e = Raised([&] { RaiseError(c.message, c.source, c.context); });
        ASSERT_TRUE(e);
        // typeid on the dereferenced pointer compares the exact dynamic type, so a derived class
        // would fail here although Raised catches it too.
        EXPECT_EQ(typeid(*e), typeid(platform::Exception));
        EXPECT_EQ(e->Message(), c.raised);
        EXPECT_EQ(trace, std::vector<std::string>{c.traced});
    }
}

TEST_F(ErrorUtils, RaiseErrorFmtAndRaiseIfFalse) {
    auto e = Raised([] { RaiseErrorFmt("%s=%d", {"n", 5}, "", "ctx"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(), "ctx: n=5");
    // The trace carries the formatted text without the context, the same split as in RaiseError.
    EXPECT_EQ(trace, std::vector<std::string>{"EXCEPTION n=5"});

    EXPECT_FALSE(Raised([] { RaiseIfFalse(true, "never"); }));
    e = Raised([] { RaiseIfFalse(false, "failed"); });
    ASSERT_TRUE(e);
    EXPECT_EQ(typeid(*e), typeid(platform::Exception));
    EXPECT_EQ(e->Message(), "failed");
}

TEST_F(ErrorUtils, RaiseErrorFmtEscapesTheControlCharactersOfItsTextArguments) {
    // A path or a name goes into the message as a value: its line breaks cannot
    // add a line to the message; the format's own line break stays.
    auto e = Raised([] {
        // The explicit length of 10 keeps the NUL and the "c" after it; built from the bare
        // literal, the string would end at the NUL. The tab in the last argument is expected back
        // unchanged, unlike CR, LF, ESC and NUL, which come out as visible escapes.
        RaiseErrorFmt("%s\r\n%d [%s]", {std::string("a\r\nb\x1b[2J\0c", 10), 7, "x\ty"});
    });
    ASSERT_TRUE(e);
    EXPECT_EQ(e->Message(), "a\\r\\nb\\x1B[2J\\x00c\r\n7 [x\ty]");
    EXPECT_EQ(FormatEscaped("%s|%s", {W("Имя\nфайла"), "plain"}), W("Имя\\nфайла|plain"));
}

TEST_F(ErrorUtils, ReRaiseKeepsOperatingSystemErrorsAndGeneralisesTheRest) {
    struct Case {
        const char* name;
        std::function<void()> raise;
        const std::type_info& type;
        std::string message;
        uint32_t code;
    };
    // Only EOSError survives with its type and code. The conversion error, the assertion and the
    // standard exception all come back as plain platform::Exception with their text unchanged.
    const Case cases[] = {
        {"operating-system error", [] { throw platform::EOSError(W("Отказано"), 5); }, typeid(platform::EOSError),
         W("Отказано"), 5},
        {"general class", [] { throw platform::Exception("g"); }, typeid(platform::Exception), "g", 0},
        {"conversion error", [] { throw platform::EConvertError("c"); }, typeid(platform::Exception), "c", 0},
        {"assertion", [] { throw platform::EAssertionFailed("a (U)"); }, typeid(platform::Exception), "a (U)", 0},
        {"standard exception", [] { throw std::runtime_error("r"); }, typeid(platform::Exception), "r", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        trace.clear();
        // The inner handler calls ReRaiseException while the original is still being handled, and
        // Raised then catches what leaves the lambda. The clone it returns is therefore the new
        // exception, not the one thrown by the case.
        auto e = Raised([&] {
            try {
                c.raise();
            } catch (const std::exception& original) {
                ReRaiseException(original);
            }
        });
        ASSERT_TRUE(e);
        EXPECT_EQ(typeid(*e), c.type);
        EXPECT_EQ(e->Message(), c.message);
        // Only the operating-system row reaches this check; the code 0 in the other rows is
        // filler.
        if (auto* os = dynamic_cast<platform::EOSError*>(e.get())) {
            EXPECT_EQ(os->ErrorCode(), c.code);
        }
        EXPECT_EQ(trace, std::vector<std::string>{"EXCEPTION " + c.message});
    }
}

TEST_F(ErrorUtils, TraceDebugFmtBracketsAndSwallowsFormatErrors) {
    TraceDebugFmt("%s: %d", {"count", 3});
    EXPECT_EQ(trace, std::vector<std::string>{"[count: 3]"});
    trace.clear();
    // A text given for %d and a missing second argument are both format errors: the call returns
    // normally and no partial line reaches the trace.
    EXPECT_NO_THROW(TraceDebugFmt("%d", {"not a number"}));
    EXPECT_NO_THROW(TraceDebugFmt("%s %s", {"one"}));
    EXPECT_TRUE(trace.empty());
}

TEST_F(ErrorUtils, SystemErrorTextCarriesTheLineEnd) {
    std::string text = GetSystemErrorText(5);
    std::string bare = platform::win::SystemErrorText(5);
    ASSERT_FALSE(bare.empty());
    EXPECT_EQ(text, bare + "\r\n");

    // A text longer than the limit is cut so that the line end still fits: of the 400 characters
    // 254 remain, and "\r\n" brings the total to 256.
    platform::win::RegisterErrorText(0x7EEE0001, std::string(400, 'x').c_str());
    text = GetSystemErrorText(0x7EEE0001);
    EXPECT_EQ(text.size(), 256u);
    EXPECT_EQ(text.substr(254), "\r\n");
}

TEST_F(ErrorUtils, EventLogTypeTexts) {
    struct Case {
        uint16_t type;
        uint32_t code;
        std::string typeText;
    };
    // The code is spelled out only for type 1, and only when it is not 0: type 1 with code 5 gets
    // the number and the system text, type 2 with code 5 gets neither. Types 3 and 8 fall to the
    // unknown-event text, so the type is matched as a whole value and not as a set of bits.
    const Case cases[] = {
        {0, 0, W("Успешно")},
        {1, 0, W("Ошибка")},
        {1, 5, W("Ошибка: 5 (") + GetSystemErrorText(5) + ")"},
        {2, 0, W("Предупреждение")},
        {2, 5, W("Предупреждение")},
        {4, 0, W("Информация")},
        {3, 0, W("Неизвестное событие")},
        {8, 0, W("Неизвестное событие")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.code);
        events.clear();
        // The result 0 goes with a record that reached the sink; the record keeps the numeric type
        // even when its text is the unknown one.
        EXPECT_EQ(ReportEventLog(W("Сообщение"), c.type, "src", 12, c.code), 0u);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].source, "src");
        EXPECT_EQ(events[0].type, c.type);
        EXPECT_EQ(events[0].eventId, 12u);
        EXPECT_EQ(events[0].typeText, c.typeText);
        EXPECT_EQ(events[0].message, W("Сообщение"));
    }
}

TEST_F(ErrorUtils, ReportEventErrorAndTheDefaultSource) {
    EXPECT_EQ(std::string(kEventSourceName), W("Тарвелика"));
    ReportEventError("m", kEventSourceName, 33, 5);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].source, W("Тарвелика"));
    EXPECT_EQ(events[0].type, 1);
    EXPECT_EQ(events[0].eventId, 33u);
    EXPECT_EQ(events[0].typeText, W("Ошибка: 5 (") + GetSystemErrorText(5) + ")");

    std::string program = platform::win::GetProgramFileName();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole string is
    // taken as the name.
    std::string name = program.substr(program.find_last_of('/') + 1);
    ASSERT_FALSE(name.empty());
    ReportEventLog("m", 4, "", 0, 0);
    // The first record is still in the vector, so the second report is found at index 1.
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].source, name);
}

TEST_F(ErrorUtils, ReportingNeverRaises) {
    // Replaces the fixture's capturing sink with one that throws, which makes the report itself
    // fail. The exception must be swallowed inside the routine, since these calls are made while
    // another error is being handled. TearDown removes this sink as well.
    platform::win::SetEventSinkForTests([](const platform::win::EventRecord&) { throw std::runtime_error("x"); });
    EXPECT_NO_THROW(ReportEventLog("m", 1, "s", 1, 0));
    EXPECT_NO_THROW(ReportEventError("m", "s", 1, 5));
    platform::win::SetMessageBoxSink([](void*, const std::string&, const std::string&, BoxIcon) {
        throw std::runtime_error("x");
    });
    EXPECT_NO_THROW(ShowErrorBox("m"));
    EXPECT_NO_THROW(ShowExceptionMessage(platform::EOSError("m", 2)));
}

TEST_F(ErrorUtils, MessageBoxesTakeTheirDefaultCaptionsAndIcons) {
    // Only the address of this int matters: it is passed as the owner and compared with the
    // pointer the sink recorded. The cases that use it capture by reference and run before the
    // test returns.
    int window = 0;
    struct Case {
        const char* name;
        std::function<void()> show;
        void* owner;
        std::string caption;
        BoxIcon icon;
    };
    const Case cases[] = {
        {"error", [] { ShowErrorBox("t"); }, nullptr, W("Ошибка"), BoxIcon::Error},
        {"error, caption", [] { ShowErrorBox("t", "C"); }, nullptr, "C", BoxIcon::Error},
        {"info", [] { ShowInfoBox("t"); }, nullptr, W("Информация"), BoxIcon::Information},
        {"info, caption", [] { ShowInfoBox("t", "C"); }, nullptr, "C", BoxIcon::Information},
        {"error owned", [&] { ShowErrorBoxOwned(&window, "t"); }, &window, W("Ошибка"), BoxIcon::Error},
        {"info owned", [&] { ShowInfoBoxOwned(&window, "t", "C"); }, &window, "C", BoxIcon::Information},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        c.show();
        // Must be an ASSERT: the lines below index boxes[0], which does not exist if no box was
        // shown.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].owner, c.owner);
        EXPECT_EQ(boxes[0].text, "t");
        EXPECT_EQ(boxes[0].caption, c.caption);
        EXPECT_EQ(boxes[0].icon, c.icon);
    }
}

TEST_F(ErrorUtils, ShowExceptionMessageNamesTheCodeOfOperatingSystemErrors) {
    struct Case {
        const char* name;
        std::function<void()> show;
        std::string text;
    };
    // The number is added only for EOSError: code 5 gives "Error code = 5, " before the message.
    // The other two show their message alone, and the standard exception shows its what() text.
    const Case cases[] = {
        {"operating-system error", [] { ShowExceptionMessage(platform::EOSError(W("Нет"), 5)); },
         W("Error code = 5, Нет")},
        {"general class", [] { ShowExceptionMessage(platform::Exception(W("Нет"))); }, W("Нет")},
        {"standard exception", [] { ShowExceptionMessage(std::runtime_error("r")); }, "r"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        c.show();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.text);
        EXPECT_EQ(boxes[0].caption, W("Ошибка"));
        EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
    }
}

}  // namespace
