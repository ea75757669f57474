// A counter object: property Value, method Add(n) -> new value, read-only Twice.
#include "TestServer.h"

using namespace platform::com;

namespace {

const TypeInfo& CounterType() {
    // Built on first use and shared by all counters. Call switches on these ids, so the two must
    // be changed together.
    static const TypeInfo info(testserver::kIid, "_DCounter",
                               {
                                   {1, "Value", true, VarType::I4, {}},
                                   {2, "Twice", true, VarType::I4, {}, true},
                                   {3, "Add", false, VarType::I4, {{"n", VarType::I4}}},
                               });
    return info;
}

class Counter : public Dispatch {
public:
    const TypeInfo& GetTypeInfo() const override { return CounterType(); }

protected:
    HResult Call(const MemberInfo& m, bool put, const std::vector<Variant>& args, Variant& result) override {
        switch (m.dispid) {
            case 1:
                if (put) value_ = args[0].num;
                else result = Variant::I4(value_);
                return kOk;
            // Needs no branch for a put: the table marks Twice read-only, and Invoke answers
            // kSetNotSupported.
            case 2: result = Variant::I4(value_ * 2); return kOk;
            case 3:
                value_ += args[0].num;
                result = Variant::I4(value_);
                return kOk;
        }
        return kMemberNotFound;
    }

private:
    int32_t value_ = 0;
};

class Factory : public ClassFactory {
public:
    HResult CreateInstance(const Guid& iid, Object** out) override {
        Ref<Counter> c = MakeRef<Counter>();
        // QueryInterface gives the caller a reference of its own, so the counter outlives c. If
        // the interface is refused, releasing c destroys the counter.
        return c->QueryInterface(iid, out);
    }
};

}  // namespace

// Has C linkage and default visibility so that it can be found by name in the loaded library. The
// output is cleared before the class is checked, so an unknown class leaves null.
extern "C" __attribute__((visibility("default"))) HResult DllGetClassObject(const Guid* clsid, const Guid* iid,
                                                                            Object** out) {
    if (out == nullptr) return kPointer;
    *out = nullptr;
    if (clsid == nullptr || *clsid != testserver::kClsid) return kClassNotAvailable;
    Ref<Factory> f = MakeRef<Factory>();
    return f->QueryInterface(*iid, out);
}

extern "C" __attribute__((visibility("default"))) HResult DllCanUnloadNow() {
    // A refusal is kFalse, an answer and not an error.
    return ModuleCounter::CanUnload() ? kOk : kFalse;
}
