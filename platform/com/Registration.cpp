/*
 * Writes, removes and looks up class and type library keys below the classes root, and creates
 * objects from what it finds there. Creation runs as a chain: a ProgID is resolved to a CLSID, the
 * CLSID to a library path, the path to a loaded library, and the library's export to a class
 * factory that makes the object. Each step returns its own error code, so the result tells where
 * the chain broke. Loaded libraries are shared by all callers through one table under a lock.
 */
#include "platform/com/Registration.h"

#include <dlfcn.h>

#include <cstdio>

#include <map>
#include <memory>
#include <mutex>

#include "platform/win/Files.h"
#include "platform/win/Registry.h"
#include "platform/win/RegistryTree.h"

namespace platform::com {

using platform::win::Hive;

const char* const kClassesRoot = "Software\\Classes";
const char* const kDefaultValue = "@";

namespace {

std::string Key(const std::string& sub) { return std::string(kClassesRoot) + "\\" + sub; }

bool Put(const std::string& sub, const std::string& name, const std::string& value) {
    return platform::win::RegWriteString(Hive::LocalMachine, Key(sub), name, value);
}

bool Get(const std::string& sub, const std::string& name, std::string& value) {
    return platform::win::RegReadString(Hive::LocalMachine, Key(sub), name, value);
}

// Registered in the machine hive itself: the package data is never unregistered.
bool Registered(const std::string& sub) { return platform::win::RegHiveHasKey(Hive::LocalMachine, Key(sub)); }

bool DeleteTree(const std::string& sub) { return platform::win::RegDeleteTree(Hive::LocalMachine, Key(sub)); }

// Keeps the final slash: "/opt/a/b.so" gives "/opt/a/", and a bare file name gives an empty
// string.
std::string Folder(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

struct LibraryCloser {
    void operator()(void* handle) const { ::dlclose(handle); }
};
using LibraryHandle = std::unique_ptr<void, LibraryCloser>;

// Libraries loaded for created objects stay loaded for the process: objects and
// factories handed out still run their code.
void* LoadLibraryOnce(const std::string& path1251) {
    // Held across dlopen as well, so two threads asking for the same path cannot both load it and
    // add it to the table.
    static std::mutex lock;
    static std::map<std::string, LibraryHandle> loaded;
    std::lock_guard<std::mutex> guard(lock);
    auto it = loaded.find(path1251);
    if (it != loaded.end()) return it->second.get();
    // RTLD_NOW makes a library with unresolved functions fail here instead of at a later call;
    // RTLD_LOCAL keeps its symbols from being used to resolve those of other libraries.
    LibraryHandle handle(::dlopen(platform::win::ToSystemPath(path1251).c_str(), RTLD_NOW | RTLD_LOCAL));
    // A failure is not remembered, so a later call tries the path again.
    if (!handle) return nullptr;
    // Taken before the move, which leaves handle empty.
    void* raw = handle.get();
    loaded.emplace(path1251, std::move(handle));
    return raw;
}

}  // namespace

std::string ClassKey(const Guid& clsid) { return "CLSID\\" + clsid.ToString(); }

// Both numbers are written in decimal: major 1 and minor 0 end the key in "\1.0".
std::string TypeLibKey(const Guid& libid, uint16_t major, uint16_t minor) {
    return "TypeLib\\" + libid.ToString() + "\\" + std::to_string(major) + "." + std::to_string(minor);
}

// The chained && stops at the first write that fails; the values written before it are not taken
// back.
HResult RegisterClassObject(const ClassRegistration& reg) {
    const std::string cls = ClassKey(reg.clsid);
    const std::string id = reg.clsid.ToString();
    bool ok = Put(cls, kDefaultValue, reg.typeName) && Put(cls + "\\InprocServer32", kDefaultValue, reg.libraryPath) &&
              Put(cls + "\\InprocServer32", "ThreadingModel", reg.threading);
    // The link is written both ways: the class names its ProgID, and the ProgID key leads back to
    // the class through its CLSID subkey, which ClsidFromProgId reads.
    if (!reg.progId.empty()) {
        ok = ok && Put(cls + "\\ProgID", kDefaultValue, reg.progId) && Put(reg.progId, kDefaultValue, reg.typeName) &&
             Put(reg.progId + "\\CLSID", kDefaultValue, id);
    }
    // The toolbox entry joins path and number, as in "/opt/a/b.so, 1". The status bits go into the
    // subkey "1", while MiscStatus itself holds "0".
    if (reg.control) {
        ok = ok && Put(cls + "\\Control", kDefaultValue, "") &&
             Put(cls + "\\ToolboxBitmap32", kDefaultValue, reg.libraryPath + ", " + std::to_string(reg.toolboxBitmap)) &&
             Put(cls + "\\MiscStatus", kDefaultValue, "0") &&
             Put(cls + "\\MiscStatus\\1", kDefaultValue, std::to_string(reg.miscStatus)) &&
             Put(cls + "\\TypeLib", kDefaultValue, reg.libid.ToString()) &&
             Put(cls + "\\Version", kDefaultValue, reg.version);
    }
    if (reg.insertable) ok = ok && Put(cls + "\\Insertable", kDefaultValue, "");
    return ok ? kOk : kFail;
}

HResult UnregisterClassObject(const Guid& clsid, const std::string& progId) {
    bool removed = DeleteTree(ClassKey(clsid));
    // DeleteTree stands on the left of ||, so the ProgID key is removed even when the class key
    // was already found; in the other order it would be skipped. An empty ProgID is left out
    // because its path would name no key below the classes root.
    if (!progId.empty()) removed = DeleteTree(progId) || removed;
    return removed ? kOk : kFail;
}

HResult RegisterTypeLibrary(const TypeLibRegistration& reg) {
    const std::string lib = TypeLibKey(reg.libid, reg.major, reg.minor);
    char locale[16];
    // The locale is written in hexadecimal without leading zeros: 0x409 gives "409" and 0 gives
    // "0". Eight digits at most fit the buffer easily.
    std::snprintf(locale, sizeof locale, "%x", unsigned(reg.locale));
    bool ok = Put(lib, kDefaultValue, reg.name) && Put(lib + "\\" + locale + "\\linux", kDefaultValue, reg.libraryPath) &&
              Put(lib + "\\FLAGS", kDefaultValue, "0") && Put(lib + "\\HELPDIR", kDefaultValue, Folder(reg.libraryPath));
    // Must have the same form as the last part of TypeLibKey, since each interface refers to its
    // library by libid and this version.
    const std::string version = std::to_string(reg.major) + "." + std::to_string(reg.minor);
    for (const InterfaceRegistration& itf : reg.interfaces) {
        const std::string key = "Interface\\" + itf.iid.ToString();
        ok = ok && Put(key, kDefaultValue, itf.name) && Put(key + "\\TypeLib", kDefaultValue, reg.libid.ToString()) &&
             Put(key + "\\TypeLib", "Version", version);
    }
    return ok ? kOk : kFail;
}

HResult UnregisterTypeLibrary(const Guid& libid, uint16_t major, uint16_t minor,
                              const std::vector<InterfaceRegistration>& interfaces) {
    const std::string lib = TypeLibKey(libid, major, minor);
    // Checked first, so that an unknown version leaves the interface keys alone as well.
    if (!Registered(lib)) return kLibNotRegistered;
    DeleteTree(lib);
    // The results are ignored: an interface key that is already gone does not make the call fail.
    for (const InterfaceRegistration& itf : interfaces) DeleteTree("Interface\\" + itf.iid.ToString());
    return kOk;
}

HResult ClsidFromProgId(const std::string& progIdOrClsid, Guid& clsid) {
    if (Guid::Parse(progIdOrClsid, clsid)) return kOk;
    // A version-independent ProgID without a class of its own names its current
    // version under CurVer (a few steps at most, so a loop of names ends).
    std::string progId = progIdOrClsid;
    // A name "Lib.Thing" with no CLSID but with CurVer "Lib.Thing.1" is resolved in the second
    // step. Names that point at each other run out after eight steps and give kInvalidClassString.
    for (int step = 0; step < 8 && !progId.empty(); ++step) {
        std::string text;
        // A CLSID entry that is present but malformed ends the search; CurVer is not tried then.
        if (Get(progId + "\\CLSID", kDefaultValue, text)) return Guid::Parse(text, clsid) ? kOk : kInvalidClassString;
        if (!Get(progId + "\\CurVer", kDefaultValue, text)) break;
        progId = text;
    }
    return kInvalidClassString;
}

HResult InprocServerPath(const Guid& clsid, std::string& path) {
    // An empty path counts as not registered, so callers that get kOk have a path to load.
    if (!Get(ClassKey(clsid) + "\\InprocServer32", kDefaultValue, path) || path.empty()) return kClassNotRegistered;
    return kOk;
}

HResult GetClassObject(const Guid& clsid, Ref<ClassFactory>& factory) {
    std::string path;
    HResult hr = InprocServerPath(clsid, path);
    if (Failed(hr)) return hr;
    void* library = LoadLibraryOnce(path);
    if (library == nullptr) return kDllNotFound;
    // A library that loads but lacks the export is reported as kClassNotAvailable, apart from
    // kDllNotFound for one that does not load.
    auto get = reinterpret_cast<DllGetClassObjectFn>(::dlsym(library, "DllGetClassObject"));
    if (get == nullptr) return kClassNotAvailable;
    Object* object = nullptr;
    hr = get(&clsid, &kIidClassFactory, &object);
    if (Failed(hr)) return hr;
    // Guards against an export that reports success without handing out an object.
    if (object == nullptr) return kClassNotAvailable;
    // The cast relies on the request above having asked for the class factory interface.
    factory = Ref<ClassFactory>::Adopt(static_cast<ClassFactory*>(object));
    return kOk;
}

HResult CreateInstance(const Guid& clsid, const Guid& iid, Object** out) {
    // Checked before the result is cleared, so a null out is reported and not written through; on
    // every later failure up to the factory's own call the caller finds null.
    if (out == nullptr) return kPointer;
    *out = nullptr;
    Ref<ClassFactory> factory;
    HResult hr = GetClassObject(clsid, factory);
    if (Failed(hr)) return hr;
    return factory->CreateInstance(iid, out);
}

HResult CreateInstance(const std::string& progIdOrClsid, const Guid& iid, Object** out) {
    if (out == nullptr) return kPointer;
    *out = nullptr;
    Guid clsid;
    HResult hr = ClsidFromProgId(progIdOrClsid, clsid);
    if (Failed(hr)) return hr;
    return CreateInstance(clsid, iid, out);
}

}  // namespace platform::com
