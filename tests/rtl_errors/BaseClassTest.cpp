// The context-prefixing handler of the non-visual classes and its error hook.
#include <functional>
#include <typeinfo>

#include "Capture.h"
#include "TestUtil.h"
#include "Velt.Sys.Rtl/BaseClass.h"

namespace {

// Handle separates the two outcomes of HandleException for the tests: a returned exception means
// one escaped to the caller, while null means the call came back normally and its return value was
// written to result.
class BaseClass : public CaptureTest {
protected:
    // Runs HandleException on an exception of the given kind, as an engine class's handler would.
    template <class Raise>
    static std::unique_ptr<platform::Exception> Handle(CBaseClass& object, Raise raise, const std::string& context,
                                                       bool* result = nullptr) {
        return Raised([&] {
            try {
                // Raising inside the try means HandleException runs from within a catch block,
                // with the exception still active. Catching by reference keeps its dynamic type.
                raise();
            } catch (const std::exception& e) {
                bool r = object.HandleException(e, context);
                if (result) *result = r;
            }
        });
    }
};

TEST_F(BaseClass, DefaultHookLetsThePrefixedCopyReachTheCaller) {
    const std::string stage = W("Ошибка при обработке");
    struct Case {
        const char* name;
        std::function<void()> raise;
        std::string context;
        // type_info cannot be copied, so the row holds a reference; typeid results live until the
        // program ends.
        const std::type_info& type;
        std::string message;
        uint32_t code;
    };
    // The operating-system error keeps its class and code, while the conversion error and the
    // standard exception come out as platform::Exception. With a context the message becomes
    // "Read: ['x' is not]"; an empty context adds neither prefix nor brackets.
    const Case cases[] = {
        {"general class with context", [] { throw platform::Exception(W("Файл не найден")); }, stage,
         typeid(platform::Exception), W("Ошибка при обработке: [Файл не найден]"), 0},
        {"empty context leaves the message", [] { throw platform::Exception("plain"); }, "",
         typeid(platform::Exception), "plain", 0},
        {"operating-system error keeps its code", [] { throw platform::EOSError("denied", 5); }, stage,
         typeid(platform::EOSError), stage + ": [denied]", 5},
        {"conversion error becomes the general class", [] { throw platform::EConvertError("'x' is not"); }, "Read",
         typeid(platform::Exception), "Read: ['x' is not]", 0},
        {"standard exception", [] { throw std::out_of_range("range"); }, "S", typeid(platform::Exception),
         "S: [range]", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBaseClass object;
        auto e = Handle(object, c.raise, c.context);
        ASSERT_TRUE(e);
        // typeid compares the exact dynamic class, so a derived exception slipping through where
        // the general one is expected would fail.
        EXPECT_EQ(typeid(*e), c.type);
        EXPECT_EQ(e->Message(), c.message);
        if (auto* os = dynamic_cast<platform::EOSError*>(e.get())) {
            EXPECT_EQ(os->ErrorCode(), c.code);
        }
    }
    EXPECT_TRUE(boxes.empty());
}

// One call traces the original message first and the prefixed one second, so the prefixed copy is
// traced in its own right.
TEST_F(BaseClass, EachPassTracesTwice) {
    CBaseClass object;
    auto e = Handle(object, [] { throw platform::Exception("m"); }, "C");
    ASSERT_TRUE(e);
    EXPECT_EQ(trace, (std::vector<std::string>{"EXCEPTION m", "EXCEPTION C: [m]"}));
}

TEST_F(BaseClass, OwnHookReceivesThePrefixedExceptionAndTheCallReturns) {
    CBaseClass object;
    std::unique_ptr<platform::Exception> received;
    CBaseClass* sender = nullptr;
    object.OnError = [&](const Exception& e, CBaseClass* s) {
        // Clone keeps the derived class and its error code, and the copy can still be examined
        // after the hook has returned.
        received = e.Clone();
        sender = s;
    };
    // Starting from true makes the later false meaningful: it can only have been written after
    // HandleException returned.
    bool result = true;
    auto escaped = Handle(object, [] { throw platform::EOSError("io", 5); }, W("Ошибка при обработке"), &result);
    EXPECT_FALSE(escaped);
    EXPECT_FALSE(result);
    ASSERT_TRUE(received);
    EXPECT_EQ(typeid(*received), typeid(platform::EOSError));
    EXPECT_EQ(received->Message(), W("Ошибка при обработке: [io]"));
    EXPECT_EQ(static_cast<platform::EOSError&>(*received).ErrorCode(), 5u);
    EXPECT_EQ(sender, &object);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BaseClass, WithoutHookTheExceptionIsShown) {
    CBaseClass object;
    // A null hook differs from the default one: the exception is shown in a message box and does
    // not reach the caller.
    object.OnError = nullptr;
    bool result = true;
    auto escaped = Handle(object, [] { throw platform::EOSError("io", 5); }, "Stage", &result);
    EXPECT_FALSE(escaped);
    EXPECT_FALSE(result);
    ASSERT_EQ(boxes.size(), 1u);
    // For an operating-system error the code comes before the prefixed message: code 5 with
    // context "Stage" and message "io" gives this text.
    EXPECT_EQ(boxes[0].text, "Error code = 5, Stage: [io]");
    EXPECT_EQ(boxes[0].caption, W("Ошибка"));
}

TEST_F(BaseClass, DefaultOnErrorReRaisesACopy) {
    CBaseClass object;
    // The hook is called here with no exception in flight, so it has to throw from its argument; a
    // bare rethrow would terminate the program. The argument is a temporary, so what arrives must
    // be a copy, with class and code intact.
    auto e = Raised([&] { CBaseClass::DefaultOnError(platform::EOSError("x", 3), &object); });
    ASSERT_TRUE(e);
    EXPECT_EQ(typeid(*e), typeid(platform::EOSError));
    EXPECT_EQ(static_cast<platform::EOSError&>(*e).ErrorCode(), 3u);
}

}  // namespace
