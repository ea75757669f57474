// The control created by its ProgID through the registry and driven only by
// name through Invoke, as a host does.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <optional>

#include "com/RegistryFixture.h"
#include "controls/tavra/com/TavraDispatch.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registration.h"

using namespace platform::com;

namespace {

// Two sheets: FIRST with dynamic cells NAME (editable), AGE and CITY (editable),
// SECOND with one dynamic cell ONLY.
const char* const kTemplate =
    "</fonts/>\n"
    "Arial\n"
    "</FIRST/>\n"
    "28;28;28;28;0\n"
    "20;20;20\n"
    "100;100\n"
    "0000000000;000000000000;00;\n"
    "0;10;Заголовок\n"
    "0000000000;000000000000;11;NAME\n"
    "0;10;Иван\n"
    "0000000000;000000000000;10;AGE\n"
    "0;10;42\n"
    "0000000000;000000000000;00;\n"
    "0;10;\n"
    "0000000000;000000000000;11;CITY\n"
    "0;10;\n"
    "0000000000;000000000000;00;\n"
    "0;10;\n"
    "</SECOND/>\n"
    "28;28;28;28;1\n"
    "20\n"
    "100\n"
    "0000000000;000000000000;11;ONLY\n"
    "0;10;x\n"
    "</end/>\n";

// Records every event with its arguments as text.
class Sink : public Dispatch {
public:
    const TypeInfo& GetTypeInfo() const override { return TavraEventsTypeInfo(); }
    std::vector<std::string> got;

protected:
    HResult Call(const MemberInfo& m, bool, const std::vector<Variant>& args, Variant&) override {
        std::string line = m.name;
        for (const Variant& a : args) {
            line += ' ';
            line += a.type == VarType::Bstr ? "\"" + platform::text::Cp1251ToUtf8(FromBstr(a.str)) + "\""
                                             : std::to_string(a.num);
        }
        got.push_back(line);
        return kOk;
    }
};

struct Closer {
    void operator()(void* h) const { ::dlclose(h); }
};

}  // namespace

class TavraHost : public RegistryFixture {
protected:
    void SetUp() override {
        RegistryFixture::SetUp();
        const char* tmp = std::getenv("TMP");
        savedTmp_ = tmp ? std::optional<std::string>(tmp) : std::nullopt;
        ::setenv("TMP", folder_.Path().c_str(), 1);  // a print without printer goes to a PDF here
        lib_.reset(::dlopen(TAVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL));
        ASSERT_TRUE(lib_);
        auto reg = reinterpret_cast<DllRegisterServerFn>(::dlsym(lib_.get(), "DllRegisterServer"));
        ASSERT_EQ(reg(), kOk);
        Object* raw = nullptr;
        ASSERT_EQ(CreateInstance("TAVRA.TavraCtrl.1", kIidDispatch, &raw), kOk);
        obj_ = Ref<Dispatch>::Adopt(static_cast<Dispatch*>(raw));
        ASSERT_EQ(obj_->QueryInterface(kIidConnectionPointContainer, &raw), kOk);
        Ref<ConnectableDispatch> container = Ref<ConnectableDispatch>::Adopt(static_cast<ConnectableDispatch*>(raw));
        ConnectionPoint* cp = container->FindConnectionPoint(TavraEventsTypeInfo().Iid());
        ASSERT_NE(cp, nullptr);
        sink_ = MakeRef<Sink>();
        uint32_t cookie = 0;
        ASSERT_EQ(cp->Advise(sink_, cookie), kOk);
        templatePath_ = folder_.Path() + "/form.txt";
        std::ofstream(templatePath_, std::ios::binary) << W(kTemplate);
    }
    void TearDown() override {
        obj_.reset();
        if (savedTmp_) ::setenv("TMP", savedTmp_->c_str(), 1);
        else ::unsetenv("TMP");
        RegistryFixture::TearDown();
    }
    Variant Get(const char16_t* name) {
        Variant v;
        EXPECT_EQ(obj_->InvokeName(name, kPropertyGet, {}, &v), kOk);
        return v;
    }
    Variant Do(const char16_t* name, std::vector<Variant> args = {}) {
        Variant v;
        EXPECT_EQ(obj_->InvokeName(name, kMethod, args, &v), kOk);
        return v;
    }
    std::string Err() { return U(FromBstr(Do(u"GetErr").str)); }
    bool Load() { return Do(u"Load", {Variant::Text(platform::text::Utf8ToCp1251(templatePath_)), Variant::I2(100)}).num != 0; }

    std::unique_ptr<void, Closer> lib_;
    Ref<Dispatch> obj_;
    Ref<Sink> sink_;
    std::string templatePath_;
    std::optional<std::string> savedTmp_;
};

// Every member before a template is loaded: no crash, the member's kind of
// result, and a read-only property refuses a put.
TEST_F(TavraHost, EveryMemberBeforeLoadGivesItsNeutralKind) {
    for (const MemberInfo& m : TavraTypeInfo().Members()) {
        SCOPED_TRACE(m.name);
        Variant v = Variant::I4(999);
        if (m.isProperty) {
            ASSERT_EQ(obj_->Invoke(m.dispid, kPropertyGet, {}, &v), kOk);
            EXPECT_EQ(v.type, m.type);
            EXPECT_EQ(obj_->Invoke(m.dispid, kPropertyPut, {Neutral(m.type)}, nullptr),
                      m.readOnly ? kSetNotSupported : kOk);
        } else {
            std::vector<Variant> args;
            for (const ParamInfo& p : m.params) args.push_back(Neutral(p.type));
            ASSERT_EQ(obj_->Invoke(m.dispid, kMethod, args, &v), kOk);
            EXPECT_EQ(v.type, m.type == VarType::Void ? VarType::Empty : m.type);
        }
    }
    // The values a host relies on while nothing is loaded.
    struct Case {
        const char16_t* name;
        std::vector<Variant> args;
        Variant expected;
    };
    const Case cases[] = {
        {.name = u"LvLeftTop", .args = {}, .expected = Variant::I4(-1)},
        {.name = u"LvsCount", .args = {}, .expected = Variant::I2(0)},
        {.name = u"ActiveLvIndex", .args = {}, .expected = Variant::I4(1)},
        {.name = u"Version", .args = {}, .expected = Variant::Text("1.19")},
        {.name = u"SaveXlsCount", .args = {}, .expected = Variant::I2(17)},
        {.name = u"XlsMaxLvCount", .args = {}, .expected = Variant::I4(4094)},
        {.name = u"FocusText", .args = {}, .expected = Variant::Text("")},
        {.name = u"GetSubLvCount", .args = {Variant::I4(1)}, .expected = Variant::I4(1)},
        {.name = u"GetMnRowCount", .args = {Variant::I4(1), Variant::Text("A")}, .expected = Variant::I4(1)},
        {.name = u"GetActiveSubLvIndex", .args = {Variant::I4(1)}, .expected = Variant::I4(1)},
        {.name = u"GetSubLvForMnRow", .args = {Variant::I4(1), Variant::Text("A"), Variant::I4(1)}, .expected = Variant::I4(1)},
        {.name = u"Focus2Cell", .args = {Variant::I4(1)}, .expected = Variant::Bool(false)},
        {.name = u"LvActivate", .args = {Variant::Text("FIRST"), Variant::I4(-1), Variant::I4(-1), Variant::I2(1)},
         .expected = Variant::Bool(false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(U(FromBstr(c.name)));
        Variant v;
        uint16_t flags = c.args.empty() ? uint16_t(kPropertyGet | kMethod) : uint16_t(kMethod);
        ASSERT_EQ(obj_->InvokeName(c.name, flags, c.args, &v), kOk);
        EXPECT_EQ(v, c.expected);
    }
    Do(u"FocusMove", {Variant::I2(55)});  // down
    EXPECT_FALSE(Err().empty());
}

// An argument of the wrong kind (a null, or text that is no number) gives the
// type-mismatch code, the member's neutral result and a text naming the member.
TEST_F(TavraHost, WrongArgumentKindsGiveNeutralResultsAndAText) {
    ASSERT_TRUE(Load());
    for (const MemberInfo& m : TavraTypeInfo().Members()) {
        if (m.isProperty && m.readOnly) continue;
        size_t count = m.isProperty ? 1 : m.params.size();
        for (size_t bad = 0; bad < count; ++bad) {
            SCOPED_TRACE(std::string(m.name) + " argument " + std::to_string(bad + 1));
            std::vector<Variant> args;
            for (size_t i = 0; i < count; ++i) {
                VarType t = m.isProperty ? m.type : m.params[i].type;
                args.push_back(i != bad ? Neutral(t) : t == VarType::Bstr ? Variant{VarType::Null, 0, {}}
                                                                           : Variant::Str(u"abc"));
            }
            Variant v = Variant::I4(999);
            InvokeError error;
            EXPECT_EQ(obj_->Invoke(m.dispid, m.isProperty ? kPropertyPut : kMethod, args, &v, &error), kTypeMismatch);
            EXPECT_EQ(error.badArgument, int(bad));
            EXPECT_EQ(v, m.isProperty ? Variant{} : Neutral(m.type));
            EXPECT_EQ(Err(), "Параметр " + std::to_string(bad + 1) + " члена " + m.name + " имеет недопустимый тип");
        }
    }
    EXPECT_TRUE(sink_->got.empty());
}
