// What the window-host control tests share: a host's event sink that writes
// each event as a line, the registry read back as keys and values, and a
// control library loaded with its four exports.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "com/RegistryFixture.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Registration.h"
#include "platform/win/IniText.h"
#include "platform/win/Registry.h"

namespace wndtest {

using namespace platform::com;

// Records every event as "Name arg arg ..." by the event table it is given.
class Sink : public Dispatch {
public:
    explicit Sink(const TypeInfo& events) : events_(events) {}
    const TypeInfo& GetTypeInfo() const override { return events_; }
    std::vector<std::string> got;

    // The lines that start with the text.
    std::vector<std::string> Starting(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& line : got)
            if (line.rfind(prefix, 0) == 0) out.push_back(line);
        return out;
    }

protected:
    HResult Call(const MemberInfo& m, bool, const std::vector<Variant>& args, Variant&) override {
        std::string line = m.name;
        for (const Variant& a : args) line += ' ' + std::to_string(a.num);
        got.push_back(line);
        return kOk;
    }

private:
    const TypeInfo& events_;
};

inline std::string Read(const std::string& key, const std::string& value = kDefaultValue) {
    std::string out;
    if (!platform::win::RegReadString(platform::win::Hive::LocalMachine, std::string(kClassesRoot) + "\\" + key, value,
                                      out))
        return "<absent>";
    return out;
}

inline bool KeyExists(const std::string& key) {
    return platform::win::RegKeyExists(platform::win::Hive::LocalMachine, std::string(kClassesRoot) + "\\" + key);
}

// The hive's keys (upper case) with their values, whatever the order in the file.
using HiveContent = std::map<std::string, std::map<std::string, std::string>>;
inline HiveContent Content(const std::string& hiveText) {
    platform::win::ini::IniText text(hiveText);
    HiveContent out;
    for (const std::string& section : text.SectionNames()) {
        auto& values = out[platform::text::AsciiUpperCase(section)];
        for (const auto& [name, value] : text.Entries(section)) values[name] = value;
    }
    return out;
}

inline std::string RealPath(const char* path) {
    char* real = ::realpath(path, nullptr);
    std::string out = real ? real : "";
    ::free(real);
    return out;
}

struct LibraryCloser {
    void operator()(void* h) const { ::dlclose(h); }
};

// A control library opened directly, for its exports.
struct Library {
    explicit Library(const char* path) : handle(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        if (!handle) return;
        reg = Sym<DllRegisterServerFn>("DllRegisterServer");
        unreg = Sym<DllRegisterServerFn>("DllUnregisterServer");
        get = Sym<DllGetClassObjectFn>("DllGetClassObject");
        canUnload = Sym<DllCanUnloadNowFn>("DllCanUnloadNow");
    }
    bool Complete() const { return handle && reg && unreg && get && canUnload; }
    template <class F>
    F Sym(const char* name) {
        return reinterpret_cast<F>(::dlsym(handle.get(), name));
    }
    std::unique_ptr<void, LibraryCloser> handle;
    DllRegisterServerFn reg = nullptr, unreg = nullptr;
    DllGetClassObjectFn get = nullptr;
    DllCanUnloadNowFn canUnload = nullptr;
};

}  // namespace wndtest
