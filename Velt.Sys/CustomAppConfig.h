// Base of the programs' configuration objects: the folders a program works in
// (program, root, settings, temporary), the command-line switches, the INI file
// name, the program file's version-block strings and an opaque owner value.
//
// Construction runs in two phases. The decisions are virtual so that a subclass
// changes the folders, the INI name and the switches, but a C++ constructor does
// not reach the overrides of a subclass. So the constructor only sets empty
// fields, and every concrete class calls Initialize(owner) from its own
// constructor; Initialize runs the construction steps through the overrides of
// the class whose constructor calls it.
#pragma once

#include <string>

#include "Velt.Sys.Rtl/BaseClass.h"

class CStrArray;

class CCustomAppConfig : public CBaseClass {
public:
    ~CCustomAppConfig() override;

    // ---- Virtual operations -----------------------------------------------------
    virtual void SetOwnerValue(void* value);
    // Clears the list and adds "RD", "SETD", "TMPD", "INSTANCE".
    virtual void FillSwitchNames(CStrArray* list);
    // RD, SETD, TMPD and INSTANCE; acts only when the switch was found.
    virtual void ApplySwitch(const std::string& name, const std::string& value, bool found);
    // The program file's name with ".ini" in place of its extension.
    virtual std::string GetIniFileName();
    virtual bool UseInstanceFolders();
    virtual std::string GetDefaultSettingsDir();  // RootDir + "SET/"
    virtual std::string GetDefaultTempDir();      // RootDir + "TMP/"

    // ---- Operations ---------------------------------------------------------------
    // The switch "-name:value" or "/name:value", name without case.
    bool GetSwitch(const std::string& name, std::string& value);
    // ApplySwitch for every name in order, also for those not given.
    void ApplySwitches(CStrArray* names);
    // The five version-block strings of the file (empty when absent).
    void ReadVersionStrings(const std::string& fileName);

    // The root for a program folder: its parent when the folder is named "BIN" in
    // any case, else the folder itself.
    static std::string RootDirOf(const std::string& exeDir);

    // ---- Fields -------------------------------------------------------------------
    std::string ExeDir;       // folder of the running program file, with a final "/"
    std::string RootDir;
    std::string SettingsDir;  // with a final "/"
    std::string TempDir;      // with a final "/"
    std::string IniPath;
    std::string ProductName;
    std::string FileDescription;
    std::string ProductVersion;
    std::string FileVersion;
    std::string LegalCopyright;
    std::string InstanceName;
    void* Owner = nullptr;  // never interpreted here

protected:
    CCustomAppConfig() = default;

    // The construction steps, in order: owner, INI name, program and root folders,
    // default settings and temporary folders, switches, instance folders, INI path,
    // version strings, creation of the settings and temporary folders.
    void Initialize(void* owner);

    const std::string& IniFileName() const { return iniFileName_; }

private:
    std::string iniFileName_;
};
