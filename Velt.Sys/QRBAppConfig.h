// The one configuration object of every program of the checker family: folders,
// command-line switches, the settings of "ZQ.ini" (upgraded first), the log, the
// trusted-root and inspection lists and the paths derived from the work folder.
// Created first by a program, handed by reference to everything else, freed last.
//
// Temporary folder: programs of the family run side by side, so each process
// works in a folder of its own below the shared one ("<TMP>/ZQ/<process id>/").
// TempDir names that folder; it is emptied at construction and removed at
// destruction, and construction also removes the folders of processes that no
// longer run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Velt.Sys/CustomAppConfig.h"
#include "Velt.Sys/InspectionLists.h"
#include "Velt.Sys.Rtl/Log.h"
#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys.Rtl/VarArray.h"

class CQRBAppConfig : public CCustomAppConfig {
public:
    // Constructs in full (folders, switches, settings, registry, "hosts.txt", log,
    // temporary folder). An INI file that the upgrade cannot write raises
    // "Unable to write to %s".
    explicit CQRBAppConfig(void* owner = nullptr);
    ~CQRBAppConfig() override;

    // ---- Overrides ----------------------------------------------------------------
    void FillSwitchNames(CStrArray* list) override;  // base names, then s f d p m o po
    void ApplySwitch(const std::string& name, const std::string& value, bool found) override;
    std::string GetIniFileName() override;            // "ZQ.ini"
    bool UseInstanceFolders() override;               // false
    std::string GetDefaultSettingsDir() override;     // common application data + "ZQ/"
    std::string GetDefaultTempDir() override;         // TMP (TMPDIR, "/tmp") + "ZQ/"

    // ---- Settings -----------------------------------------------------------------
    // Upgrades the INI file, then reads section "ZQ" and the three root sections.
    // Root keys already held keep their first value.
    void LoadSettings();
    // Brings the INI file to settings version 11, step by step.
    void UpgradeIni(const std::string& iniFile);
    // Writes the settings of section "ZQ" that the settings program edits, as one
    // whole update of the file that keeps every other key and section as it is.
    // Raises "Unable to write to %s" when the file cannot be written.
    void WriteSettings();

    // The log, re-pointed at the day's file (whose folder is created).
    CLog& GetLog();
    std::string GetLogFileName();    // WorkDir + "LOG/yyyy/mm/yyyy-mm-dd.log"
    std::string GetProtocolDir();    // WorkDir + "PROTOCOL/"
    std::string GetCacheDir();       // WorkDir + "CACHE/"
    std::string GetCrtCacheDir();    // cache + "crt/"
    std::string GetCrlCacheDir();    // cache + "crl/"
    // The effective report level, 1..3.
    uint8_t GetReportLevel() const;

    // Layout blobs of section "TreeState" / "FormState"; empty when there is none.
    std::string ReadTreeState(const std::string& name) const;
    std::string ReadFormState(const std::string& name) const;
    // Stored Base64-encoded; nothing without an INI path; failures are ignored.
    void WriteTreeState(const std::string& name, const std::string& blob);
    void WriteFormState(const std::string& name, const std::string& blob);

    // "Root.txt" of the current folder, or empty when there is none.
    std::string ReadRootTxt();
    // The address after the host mapping of "hosts.txt" (read anew every call);
    // an error reading an existing file reaches the caller.
    std::string MapDownloadUrl(const std::string& url);
    // One log entry with the settings dump.
    void LogSettings();

    // ---- Inspection lists -------------------------------------------------------------
    // Empties InspectionCerts and loads the signed lists "Lurn_Certs*.p7s" of the
    // work, install and program folders into it. A list counts only when its
    // signature verifies (SignedListVerifier) and its signer is the authority's
    // list-signing certificate. Never raises: the first failure is logged and ends
    // the loading, entries of the lists before it stay.
    void LoadSignedInspectionCerts();
    // Reloads InspectionInnList and InspectionSha1List from the newest list files.
    void LoadInspectionLists();
    // The newest list file of the mask (work, install, program folder), or empty.
    std::string FindNewestListFile(const std::string& mask);
    // Adds the file's entries to the list; nothing for an empty path; never raises.
    void LoadListFile(const std::string& path, CStrArray* list);

    // ---- Debugger trace -----------------------------------------------------------------
    // "[!]<time>, [name]=value" to the debugger output.
    static void DoTrace(const std::string& name, const std::string& value);
    static void Trace(const std::string& name, const std::string& value);
    static void TraceInt(const std::string& name, int32_t value);
    // Whether a trace goes anywhere: a caller may skip composing a costly value.
    static bool Tracing();

    // ---- Default download addresses ------------------------------------------------------
    static const std::string& DefaultCertLurnUrl();     // the authority's root certificates
    static const std::string& DefaultCertLurnCrlUrl();  // the authority's revocation lists
    static const std::string& DefaultCrossP7BUrl();     // the cross-certificate bundle

    // ---- Fields ---------------------------------------------------------------------
    CVarArray LurnRoots;       // section "CertLurn"
    CVarArray KorvelRoots;     // section "CertKorvel"
    CStrArray InspectionCerts;
    CVarArray LurnSpecRoots;   // section "CertLurnSpec"
    CStrArray InspectionSha1List;
    CStrArray InspectionInnList;
    CStrArray DocTypePrefixes;  // file-name prefixes of main documents
    std::string WorkDir;
    std::string DirDone;
    std::string DirError;
    std::string DirDelay;
    std::string HostsPath;
    bool ProcessUnzipped = false;
    int32_t ExtraCountHours = 11;
    bool Silent = false;
    std::string SourcePath;
    std::string CompanionDir;  // install folder of the document workstation
    std::string CompanionExe;
    bool CheckClientSign = false;
    bool UseLocalCrypt = false;
    std::string LastBrowseFolder;
    uint8_t ReportLevel = 0;
    uint8_t ReportLevelOverride = 0;
    std::string CertLurnUrl;
    std::string CertLurnCrlUrl;
    std::string CrossP7BUrl;
    uint8_t Mode = 0;
    std::string JoinedProtocolPath;
    std::string OutputPath;
    uint8_t SummaryLevel = 1;
    bool StandAloneOperation = false;
    bool CheckOnView = true;
    // Checks the signature of a signed list; set by the signature-check engine.
    // While unset, every signed list is refused (and logged).
    SignedMessageVerifier SignedListVerifier;

private:
    // The tests' access to the expected list signer; defined only in the test
    // support code, so no program can change it.
    friend class CQRBAppConfigTestSeam;

    std::unique_ptr<CLog> Log;
    std::string ListSignerThumbprint = kInspectionListSignerThumbprint;
};

// The single-instance test of the wizard: true for the only instance (which then
// holds the lock until it ends); otherwise shows "Приложение уже запущено. Запуск
// второго экземпляра невозможен." and gives false.
bool CheckSingleInstance();
