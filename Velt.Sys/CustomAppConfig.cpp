/*
 * Works out the program's folders, INI path and version texts at startup. Initialize drives it
 * all: it derives defaults from the program file's location, lets command-line switches override
 * them, adds the instance folder, and only then builds the INI path and creates the folders.
 * Folder values carry a trailing "/", so paths are made by plain concatenation.
 */
#include "Velt.Sys/CustomAppConfig.h"

#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "platform/text/CodePage.h"
#include "platform/win/System.h"

namespace {

// Keeps the final "/", which RootDirOf needs for its suffix test; a path without a slash gives an
// empty folder.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The owner is only forgotten here, not deleted.
CCustomAppConfig::~CCustomAppConfig() { Owner = nullptr; }

void CCustomAppConfig::SetOwnerValue(void* value) { Owner = value; }

// A name added here also needs a branch in ApplySwitch, which ignores names it does not know.
void CCustomAppConfig::FillSwitchNames(CStrArray* list) {
    list->Clear();
    list->Add("RD");
    list->Add("SETD");
    list->Add("TMPD");
    list->Add("INSTANCE");
}

void CCustomAppConfig::ApplySwitch(const std::string& name, const std::string& value, bool found) {
    if (!found) return;
    using platform::text::AnsiSameText;
    if (AnsiSameText(name, "RD")) {
        RootDir = AddTrailingBackslash(value);
    } else if (AnsiSameText(name, "SETD")) {
        SettingsDir = AddTrailingBackslash(value);
    } else if (AnsiSameText(name, "TMPD")) {
        // The given folder is a parent: "TMP/" is added below it, unlike SETD, which is used as
        // given.
        TempDir = AddTrailingBackslash(value) + "TMP/";
    } else if (AnsiSameText(name, "INSTANCE")) {
        InstanceName = value;
    }
}

std::string CCustomAppConfig::GetIniFileName() {
    // Program files here usually have no extension: ".ini" is then appended.
    return ExtractFileNameNoExt(NameOf(platform::win::GetProgramFileName())) + ".ini";
}

bool CCustomAppConfig::UseInstanceFolders() { return true; }

std::string CCustomAppConfig::GetDefaultSettingsDir() { return RootDir + "SET/"; }

std::string CCustomAppConfig::GetDefaultTempDir() { return RootDir + "TMP/"; }

bool CCustomAppConfig::GetSwitch(const std::string& name, std::string& value) {
    // The colon is part of the searched name, so "-INSTANCE:test" or "/instance:test" yields
    // "test".
    return GetSwitchValue(name + ":", "-/", value, true);
}

void CCustomAppConfig::ApplySwitches(CStrArray* names) {
    for (int32_t i = 0; i < names->Count(); ++i) {
        const std::string name = names->GetString(i);
        std::string value;
        const bool found = GetSwitch(name, value);
        ApplySwitch(name, value, found);
    }
}

void CCustomAppConfig::ReadVersionStrings(const std::string& fileName) {
    CStrArray info;
    CStrArray::ReadVersionInfo(fileName, &info);
    ProductName = info.ValueOfName("ProductName");
    FileDescription = info.ValueOfName("FileDescription");
    ProductVersion = info.ValueOfName("ProductVersion");
    FileVersion = info.ValueOfName("FileVersion");
    LegalCopyright = info.ValueOfName("LegalCopyright");
}

std::string CCustomAppConfig::RootDirOf(const std::string& exeDir) {
    static const std::string kBin = "/BIN/";
    if (exeDir.size() >= kBin.size() &&
        platform::text::AnsiSameText(exeDir.substr(exeDir.size() - kBin.size()), kBin)) {
        // Drops only the 4 characters of "BIN/" and keeps the slash before them: "C:/App/Bin/"
        // becomes "C:/App/". Any other folder is its own root.
        return exeDir.substr(0, exeDir.size() - 4);
    }
    return exeDir;
}

void CCustomAppConfig::Initialize(void* owner) {
    Owner = owner;
    iniFileName_ = GetIniFileName();
    const std::string programFile = platform::win::GetProgramFileName();
    ExeDir = FolderOf(programFile);
    RootDir = RootDirOf(ExeDir);
    // Both defaults are built from RootDir, so it must be set by now, and they must precede the
    // switches, which would otherwise be overwritten.
    SettingsDir = GetDefaultSettingsDir();
    TempDir = GetDefaultTempDir();

    CStrArray switchNames;
    FillSwitchNames(&switchNames);
    ApplySwitches(&switchNames);

    if (UseInstanceFolders()) {
        // InstanceName itself stays empty when no instance was given; only the folder is called
        // "default".
        const std::string instance = InstanceName.empty() ? std::string("default") : InstanceName;
        SettingsDir += instance + "/";
        TempDir += instance + "/";
    }
    // SettingsDir must be final here, with switch and instance folder applied, because IniPath is
    // a copy that does not follow later changes.
    IniPath = SettingsDir + iniFileName_;
    ReadVersionStrings(programFile);
    // Not reported here: later file operations in these folders fail instead.
    ForceFolders(SettingsDir);
    ForceFolders(TempDir);
}
