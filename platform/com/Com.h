// The component model of the controls: GUIDs, result codes, 16-bit strings and
// variants of the dispatch boundary, reference-counted objects, class factories.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform::com {

using HResult = int32_t;

constexpr HResult Code(uint32_t value) { return static_cast<HResult>(value); }
constexpr HResult kOk = 0;
constexpr HResult kFalse = 1;
constexpr HResult kNotImpl = Code(0x80004001);
constexpr HResult kNoInterface = Code(0x80004002);
constexpr HResult kPointer = Code(0x80004003);
constexpr HResult kFail = Code(0x80004005);
constexpr HResult kInvalidArg = Code(0x80070057);
constexpr HResult kOutOfMemory = Code(0x8007000E);
constexpr HResult kNoAggregation = Code(0x80040110);
constexpr HResult kClassNotAvailable = Code(0x80040111);
constexpr HResult kClassNotRegistered = Code(0x80040154);
constexpr HResult kInvalidClassString = Code(0x800401F3);
constexpr HResult kDllNotFound = Code(0x800401F8);
constexpr HResult kMemberNotFound = Code(0x80020003);
constexpr HResult kTypeMismatch = Code(0x80020005);
constexpr HResult kUnknownName = Code(0x80020006);
constexpr HResult kOverflow = Code(0x8002000A);
constexpr HResult kBadParamCount = Code(0x8002000E);
constexpr HResult kConnectNoConnection = Code(0x80040200);
constexpr HResult kSetNotSupported = Code(0x800A017F);
constexpr HResult kLibNotRegistered = Code(0x8002801D);
constexpr HResult kSelfRegTypeLib = Code(0x80040200);
constexpr HResult kSelfRegClass = Code(0x80040201);

inline bool Succeeded(HResult hr) { return hr >= 0; }
inline bool Failed(HResult hr) { return hr < 0; }

struct Guid {
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    uint8_t data4[8] = {};

    bool operator==(const Guid&) const = default;
    bool IsNull() const { return *this == Guid{}; }
    // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case.
    std::string ToString() const;
    // Takes the braced form (any case); false for anything else.
    static bool Parse(std::string_view text, Guid& out);
    // For constants known to be valid; a malformed text gives the null GUID.
    static Guid From(std::string_view text);
};

// Interfaces every object may be asked for.
extern const Guid kIidUnknown;
extern const Guid kIidDispatch;
extern const Guid kIidClassFactory;
extern const Guid kIidConnectionPointContainer;

// Text of the dispatch boundary.
using Bstr = std::u16string;
Bstr ToBstr(std::string_view cp1251);
std::string FromBstr(std::u16string_view text);
// A file path of the boundary: its 1251 form, through which the file layer
// reaches exactly the path given (characters 1251 lacks included).
std::string FromBstrPath(std::u16string_view text);

// Counts live objects and server locks of one module (each library links its
// own copy of this layer, so the count is per library).
struct ModuleCounter {
    static std::atomic<long>& Count();
    static bool CanUnload() { return Count().load() == 0; }
};

// A reference-counted object. Reference starts at 0; Ref<> takes the first.
class Object {
public:
    Object() { ++ModuleCounter::Count(); }
    virtual ~Object() { --ModuleCounter::Count(); }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    long AddRef() { return ++refs_; }
    long Release() {
        long left = --refs_;
        if (left == 0) delete this;
        return left;
    }
    // The object itself (with a reference added) when it offers the interface.
    virtual HResult QueryInterface(const Guid& iid, Object** out);

protected:
    // Whether the object offers an interface besides IUnknown.
    virtual bool Supports(const Guid& iid) const { (void)iid; return false; }

private:
    std::atomic<long> refs_{0};
};

// An owning reference to an Object (or a class derived from it).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* p) : p_(p) { if (p_) p_->AddRef(); }  // NOLINT: implicit by design
    Ref(const Ref& o) : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    template <class U>
    Ref(const Ref<U>& o) : Ref(o.get()) {}  // NOLINT
    ~Ref() { reset(); }
    Ref& operator=(Ref o) {
        std::swap(p_, o.p_);
        return *this;
    }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }
    // Takes over a reference already counted (an out-parameter's).
    static Ref Adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

template <class T, class... A>
Ref<T> MakeRef(A&&... args) {
    return Ref<T>(new T(std::forward<A>(args)...));
}

// Creates the objects of one class.
class ClassFactory : public Object {
public:
    virtual HResult CreateInstance(const Guid& iid, Object** out) = 0;
    // Keeps the module loaded while locked.
    virtual HResult LockServer(bool lock) {
        if (lock) ++ModuleCounter::Count(); else --ModuleCounter::Count();
        return kOk;
    }

protected:
    bool Supports(const Guid& iid) const override { return iid == kIidClassFactory; }
};

// The exports every component library offers, looked up by these names.
using DllGetClassObjectFn = HResult (*)(const Guid* clsid, const Guid* iid, Object** out);
using DllCanUnloadNowFn = HResult (*)();
using DllRegisterServerFn = HResult (*)();

}  // namespace platform::com
