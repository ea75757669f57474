#include "platform/com/ServerLibrary.h"

#include <dlfcn.h>

#include <memory>

#include "platform/win/Files.h"

namespace platform::com {

namespace {
struct LibraryCloser {
    void operator()(void* handle) const { ::dlclose(handle); }
};
}  // namespace

HResult CallServerRegistration(const std::string& libraryPath1251, bool unregister, std::string* loaderError) {
    // The full path, so the library registers the path it can be found by
    // from any folder; RTLD_NODELETE keeps its code for objects made later.
    std::string path = platform::win::ToSystemPath(platform::win::ExpandFileName(libraryPath1251));
    std::unique_ptr<void, LibraryCloser> library(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
    if (!library) {
        const char* text = ::dlerror();
        if (loaderError) *loaderError = text ? text : "";
        return kDllNotFound;
    }
    const char* name = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto call = reinterpret_cast<DllRegisterServerFn>(::dlsym(library.get(), name));
    if (call == nullptr) return kProcNotFound;
    return call();
}

}  // namespace platform::com
