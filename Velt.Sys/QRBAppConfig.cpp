/*
 * Builds the checker's configuration and serves it to the rest of the program. The constructor
 * runs the base's steps through the overrides here, gives the process its own temporary folder,
 * reads the settings, prepares the hosts file and opens the log; the destructor removes the
 * temporary folder. LoadSettings sets WorkDir, on which the log, protocol, cache and hosts paths
 * depend, so it has to come before them. Tree and form layouts are kept in the same INI file as
 * Base64 text. CheckSingleInstance stands apart and needs no configuration object.
 */
#include "Velt.Sys/QRBAppConfig.h"

#include <initializer_list>
#include <vector>

#include "Velt.Sys/Base64.h"
#include "Velt.Sys/IniFile.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/MapedFile.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/win/EventLog.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"
#include "platform/win/Registry.h"
#include "platform/win/System.h"

namespace win = platform::win;
using platform::text::Cp1251Text;
using namespace platform::text::literals;

namespace {

const char kSection[] = "ZQ";
// The host names are this installation's own choice: the authority's certificate
// server, the certification-centre network's web server, and the internal name a
// site may have mirrored the former under.
const char kLurnCaHost[] = "lurn-ca.example";
const char kKorvelHost[] = "korvel-uc.example";
const char kInternalHost[] = "lurn-ca.intranet.example";

// Written once into a new work folder; the mapped hosts follow it.
constexpr auto kHostsFileHeader =
    "; Настроечный файл для Тарвелика\r\n"
    "; Сопоставление хостов для скачивания CRL и корневых сертификатов\r\n"
    "; Формат:\r\n"
    "; <оригинальный хост><TAB><новый хост>\r\n"
    "\r\n"
    "; LURN Russia\r\n"_cp;

// The settings dump.
constexpr auto kGeneral = "\tОбщие настройки"_cp;
constexpr auto kCheck = "Проверять"_cp;
constexpr auto kNoCheck = "Не проверять"_cp;
constexpr auto kUse = "Использовать"_cp;
constexpr auto kNoUse = "Не использовать"_cp;
constexpr Cp1251Text kReportLevels[] = {"Основная"_cp, "Расширенная"_cp, "Диагностическая"_cp};

std::string JoinUrls(const std::string& host, std::initializer_list<const char*> paths) {
    std::string out;
    for (const char* path : paths) {
        if (!out.empty()) out += ',';
        out += std::string("http://") + host + path;
    }
    return out;
}

// Key/value pairs of an INI section into a root list; a key already held keeps its value.
void ReadRoots(const CIniFile& ini, const std::string& section, CVarArray& list) {
    for (const std::string& key : ini.ReadSectionKeys(section)) {
        list.AddValue(key, Variant(ini.ReadString(section, key, std::string())));
    }
}

void SortedKeepingFirst(CStrArray& list) {
    list.SetSortMode(CStrArray::smString);
    list.DuplicateRule = CStrArray::dupIgnore;
}

bool IsProcessFolderName(const std::string& name, uint32_t& pid) {
    // The largest 32-bit number, 4294967295, has ten digits. A longer name cannot be a process id,
    // and ten digits cannot overflow the 64-bit sum.
    if (name.empty() || name.size() > 10) return false;
    uint64_t value = 0;
    for (const char c : name) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint64_t(c - '0');
    }
    if (value == 0 || value > 0xFFFFFFFFu) return false;
    pid = uint32_t(value);
    return true;
}

// Folders of processes that ended without removing theirs (a crash, a kill).
void RemoveDeadProcessFolders(const std::string& sharedTempDir) {
    CStrArray folders;
    CStrArray::ListFolders(sharedTempDir, &folders, false);
    const uint32_t self = win::GetCurrentProcessId();
    for (int32_t i = 0; i < folders.Count(); ++i) {
        const std::string& path = folders.GetString(i);
        uint32_t pid = 0;
        // A folder whose name is not such a number belongs to no process and stays. For a path
        // without a slash, rfind gives npos, and npos + 1 is 0, so the whole path is taken as the
        // name.
        if (!IsProcessFolderName(path.substr(path.rfind('/') + 1), pid)) continue;
        // An id that the system has since given to another running process keeps its folder too,
        // until a later start finds that process gone.
        if (pid == self || win::IsProcessRunning(pid)) continue;
        DeleteFolder(path);
    }
}

// The low byte of a decimal number; 0 when the text is none.
uint8_t DecimalLowByte(const std::string& text) {
    const size_t digits = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    // TryStrToInt would also accept "$1F" and "0x1F"; this test limits the switches to plain
    // decimals. After it "258" gives 2 and "-1" gives 255, while a number outside 32 bits gives 0.
    if (text.size() == digits || text.find_first_not_of("0123456789", digits) != std::string::npos) return 0;
    int32_t number = 0;
    return CIniFile::TryStrToInt(text, number) ? uint8_t(number & 0xFF) : 0;
}

std::string SettingLine(const std::string& label, const std::string& value) {
    return "\t\t" + label + ": " + value;
}

// Instances exclude each other only when they arrive at the same folder, so the order of the
// search is part of the lock.
std::string LockFolder() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const std::string folder = win::GetEnv(name);
        if (!folder.empty()) return folder;
    }
    return "/tmp";
}

}  // namespace

// ---- Construction ------------------------------------------------------------------

CQRBAppConfig::CQRBAppConfig(void* owner) {
    // Has to come first: the steps below build on the TempDir, SettingsDir and IniPath it sets.
    Initialize(owner);
    // Below the shared folder, each process works in one of its own.
    const std::string sharedTempDir = TempDir;
    // Process 1234 turns "/tmp/ZQ/" into "/tmp/ZQ/1234/". The folder's name is the bare id because
    // RemoveDeadProcessFolders recognises the folders by it.
    TempDir = sharedTempDir + std::to_string(win::GetCurrentProcessId()) + "/";
    ForceFolders(TempDir);

    // Set before LoadSettings, which adds the roots: the ignore rule is what lets the first value
    // of a repeated key stand.
    SortedKeepingFirst(LurnRoots);
    SortedKeepingFirst(KorvelRoots);
    SortedKeepingFirst(InspectionCerts);
    SortedKeepingFirst(LurnSpecRoots);
    SortedKeepingFirst(InspectionSha1List);
    SortedKeepingFirst(InspectionInnList);
    for (const char* prefix : {"NO_BUH", "NO_BOUPR", "NO_NDFL3", "NO_USN", "NO_ESHN", "NO_ENVD", "NO_IMUD",
                               "NO_IMUR", "NO_BOKRO", "NO_NDS", "NO_PRIB", "NO_NDFL6", "IU_SPISOB_", "IU_SPKR_",
                               "IU_SPKRF_"}) {
        DocTypePrefixes.Add(prefix);
    }

    LoadSettings();

    // Without the registry value the folder is left empty; CompanionExe is then the bare
    // "lomax.exe", and the searches for inspection lists pass the folder over.
    if (!win::RegReadString(win::Hive::LocalMachine, "Software\\Lomax", "path", CompanionDir)) CompanionDir.clear();
    // Replaces the name that Initialize took from the program file's version strings.
    ProductName = "Тарвелика"_cp;
    CompanionExe = CompanionDir + "lomax.exe";

    HostsPath = CombinePath(WorkDir, "hosts.txt");
    if (!win::FileExists(HostsPath)) {
        // Written beside its place and renamed only when no file has the name, so
        // a program starting at the same time reads the whole file or none and
        // nobody's edited file is replaced.
        const std::string temporary = HostsPath + "." + std::to_string(win::GetCurrentProcessId()) + ".tmp";
        try {
            SaveStringToFile(temporary, kHostsFileHeader + kInternalHost + "\t" + kLurnCaHost + "\r\n");
            if (!win::MoveFile(temporary, HostsPath)) win::DeleteFile(temporary);
        } catch (...) {
            // The work folder may not exist yet; the file is written at a later start.
            win::DeleteFile(temporary);
        }
    }

    // GetLogFileName needs WorkDir, so the log cannot be made before LoadSettings. GetLog
    // dereferences this pointer, so nothing above this line may write to the log.
    Log = std::make_unique<CLog>(GetLogFileName());

    // Process ids are reused, so the folder may hold files of an earlier process that had the same
    // number.
    ClearFolder(TempDir);
    RemoveDeadProcessFolders(sharedTempDir);
}

CQRBAppConfig::~CQRBAppConfig() { DeleteFolder(TempDir); }

// ---- Overrides ---------------------------------------------------------------------

void CQRBAppConfig::FillSwitchNames(CStrArray* list) {
    CCustomAppConfig::FillSwitchNames(list);
    // Each name here has its branch in ApplySwitch; a name added in one place needs the other as
    // well.
    for (const char* name : {"s", "f", "d", "p", "m", "o", "po"}) list->Add(name);
}

void CQRBAppConfig::ApplySwitch(const std::string& name, const std::string& value, bool found) {
    CCustomAppConfig::ApplySwitch(name, value, found);
    // The base calls this for switches that were not given too. Without the return, an empty value
    // would turn Silent on and blank the paths.
    if (!found) return;
    using platform::text::AnsiSameText;
    const auto byteValue = [&value] { return DecimalLowByte(value); };
    if (AnsiSameText(name, "s")) {
        // Anything but "0" turns it on, an empty value or "no" included.
        Silent = value != "0";
    } else if (AnsiSameText(name, "f")) {
        SourcePath = value;
    } else if (AnsiSameText(name, "d")) {
        // A text that is no number gives 0, which GetReportLevel takes as no override.
        ReportLevelOverride = byteValue();
    } else if (AnsiSameText(name, "p")) {
        SummaryLevel = byteValue();
    } else if (AnsiSameText(name, "m")) {
        Mode = byteValue();
    } else if (AnsiSameText(name, "o")) {
        OutputPath = value;
    } else if (AnsiSameText(name, "po")) {
        JoinedProtocolPath = value;
    }
}

std::string CQRBAppConfig::GetIniFileName() { return "ZQ.ini"; }

bool CQRBAppConfig::UseInstanceFolders() { return false; }

std::string CQRBAppConfig::GetDefaultSettingsDir() {
    return AddTrailingBackslash(CombinePath(::GetSpecialFolder(win::kCsidlCommonAppData), "ZQ/"));
}

std::string CQRBAppConfig::GetDefaultTempDir() {
    std::string folder = win::GetEnv("TMP");
    if (folder.empty()) folder = win::GetEnv("TMPDIR");
    // From here on the folder is not empty, which front() below requires.
    if (folder.empty()) folder = "/tmp";
    // A relative temporary folder would depend on where the program was started.
    if (folder.front() != '/') folder = win::ExpandFileName(folder);
    return AddTrailingBackslash(CombinePath(folder, "ZQ/"));
}

// ---- Settings ----------------------------------------------------------------------

void CQRBAppConfig::LoadSettings() {
    // Comes before the first read, so the values below are taken from the file as the upgrade
    // leaves it.
    UpgradeIni(IniPath);
    const CIniFile ini(IniPath);
    WorkDir = ini.ReadString(kSection, "WorkDir", std::string());
    DirDone = ini.ReadString(kSection, "DirDone", std::string());
    DirError = ini.ReadString(kSection, "DirError", std::string());
    DirDelay = ini.ReadString(kSection, "DirDelay", std::string());
    ProcessUnzipped = ini.ReadBool(kSection, "ProcessUnzipped", false);
    ExtraCountHours = ini.ReadInteger(kSection, "ExtraCountHours", 11);
    CheckClientSign = ini.ReadBool(kSection, "CheckClientSign", false);
    UseLocalCrypt = ini.ReadBool(kSection, "UseLocalCrypt", false);
    // Only the low byte is kept, so 258 becomes 2. Values outside 1 to 3 are stored as they are
    // and sorted out by GetReportLevel.
    ReportLevel = uint8_t(ini.ReadInteger(kSection, "ReportLevel", 0) & 0xFF);
    CertLurnUrl = ini.ReadString(kSection, "CertLurnUrl", DefaultCertLurnUrl());
    CertLurnCrlUrl = ini.ReadString(kSection, "CertLurnCrlUrl", DefaultCertLurnCrlUrl());
    CrossP7BUrl = ini.ReadString(kSection, "CrossP7BUrl", DefaultCrossP7BUrl());
    StandAloneOperation = ini.ReadBool(kSection, "StandAloneOperation", false);
    CheckOnView = ini.ReadBool(kSection, "CheckOnView", true);

    ReadRoots(ini, "CertLurn", LurnRoots);
    ReadRoots(ini, "CertLurnSpec", LurnSpecRoots);
    ReadRoots(ini, "CertKorvel", KorvelRoots);

    // A missing WorkDir and an empty one end alike, in the settings folder; the path methods below
    // build on this value.
    if (WorkDir.empty()) WorkDir = SettingsDir;
}

CLog& CQRBAppConfig::GetLog() {
    // The name is worked out anew at each call, so a program that runs past midnight goes on in
    // the new day's file. Callers should therefore come through here for each entry rather than
    // keep the reference.
    Log->SetFileName(GetLogFileName());
    return *Log;
}

std::string CQRBAppConfig::GetLogFileName() {
    // One reading of the clock serves both the month's folder and the day's file, so they cannot
    // disagree when a month ends between two calls.
    const win::LocalTime now = win::Now();
    const std::string folder = CombinePath(WorkDir, "LOG/" + FormatDateTime("yyyy/mm", now));
    ForceFolders(folder);
    return CombinePath(folder, FormatDateTime("yyyy-mm-dd", now) + ".log");
}

std::string CQRBAppConfig::GetProtocolDir() { return CombinePath(WorkDir, "PROTOCOL/"); }

std::string CQRBAppConfig::GetCacheDir() { return CombinePath(WorkDir, "CACHE/"); }

std::string CQRBAppConfig::GetCrtCacheDir() { return CombinePath(GetCacheDir(), "crt/"); }

std::string CQRBAppConfig::GetCrlCacheDir() { return CombinePath(GetCacheDir(), "crl/"); }

// The command-line level goes before the one from the INI file, and 3 stands in when neither is in
// range. The result is thus 1 to 3, which LogSettings relies on when it indexes kReportLevels with
// the level minus one.
uint8_t CQRBAppConfig::GetReportLevel() const {
    if (ReportLevelOverride >= 1 && ReportLevelOverride <= 3) return ReportLevelOverride;
    if (ReportLevel >= 1 && ReportLevel <= 3) return ReportLevel;
    return 3;
}

std::string CQRBAppConfig::ReadTreeState(const std::string& name) const {
    return Base64Decode(CIniFile(IniPath).ReadString("TreeState", name, std::string()));
}

std::string CQRBAppConfig::ReadFormState(const std::string& name) const {
    return Base64Decode(CIniFile(IniPath).ReadString("FormState", name, std::string()));
}

void CQRBAppConfig::WriteTreeState(const std::string& name, const std::string& blob) {
    if (IniPath.empty()) return;
    try {
        // Base64 keeps a blob with line breaks or zero bytes on one line of the INI file;
        // ReadTreeState decodes it again.
        CIniFile(IniPath).WriteString("TreeState", name, Base64Encode(blob));
    } catch (...) {
        // A lost layout only costs the user the default layout next time.
    }
}

// Works like WriteTreeState but in a section of its own, so a tree and a form may use the same
// name.
void CQRBAppConfig::WriteFormState(const std::string& name, const std::string& blob) {
    if (IniPath.empty()) return;
    try {
        CIniFile(IniPath).WriteString("FormState", name, Base64Encode(blob));
    } catch (...) {
    }
}

std::string CQRBAppConfig::ReadRootTxt() {
    // Looks in the current directory rather than in WorkDir or ExeDir, so the result depends on
    // where the program was started or has moved since.
    const std::string path = CombinePath(win::GetCurrentDirectory(), "Root.txt");
    return win::FileExists(path) ? LoadFileToString(path) : std::string();
}

std::string CQRBAppConfig::MapDownloadUrl(const std::string& url) {
    if (!win::FileExists(HostsPath)) return url;
    CStrArray lines;
    // The file is read at each call, so an edited mapping takes effect without a restart.
    CStrArray::SplitStr(LoadFileToString(HostsPath), "\r\n", &lines);
    std::string result = url;
    for (int32_t i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines.GetString(i);
        if (line.empty() || line[0] == ';') continue;
        CStrArray parts;
        CStrArray::SplitChar(line, '\t', &parts);
        // A mapping needs both hosts; an empty one would only break the address.
        if (parts.Count() < 2 || parts.GetString(0).empty() || parts.GetString(1).empty()) continue;
        result = ReplaceAllText(result, "http://" + parts.GetString(0) + "/", "http://" + parts.GetString(1) + "/");
    }
    return result;
}

void CQRBAppConfig::LogSettings() {
    const auto choice = [](bool on, const std::string& yes, const std::string& no) { return on ? yes : no; };
    std::vector<std::string> lines = {
        "Модуль проверки ЭП"_cp,
        "\tДиректории для переноса файлов"_cp,
        SettingLine("Подлинные"_cp, DirDone),
        SettingLine("Неопределенные"_cp, DirDelay),
        SettingLine("Неподлинные"_cp, DirError),
        kGeneral,
        SettingLine("Рабочая директория"_cp, WorkDir),
        SettingLine("Обрабатка неупакованных файлов"_cp,
                    choice(ProcessUnzipped, "Обрабатывать"_cp, "Не обрабатывать"_cp)),
        SettingLine("Проверять подпись плательщика"_cp, choice(CheckClientSign, kCheck, kNoCheck)),
        SettingLine("Использовать хранилище операционной системы"_cp, choice(UseLocalCrypt, kUse, kNoUse)),
        SettingLine("Информация о результатах проверки"_cp, kReportLevels[GetReportLevel() - 1]),
        SettingLine("Автономная работа"_cp, choice(StandAloneOperation, kUse, kNoUse)),
        "Модуль визуализации"_cp,
        kGeneral,
        SettingLine("Проверять подлинность ЭП при просмотре документов"_cp, choice(CheckOnView, kCheck, kNoCheck)),
        "Дополнительные настройки"_cp,
        "\t" + platform::text::Format("Предельное значение часового упреждения при проверке ЭП: %d"_cp,
                                      {ExtraCountHours}),
        "\t" + platform::text::Format("Размещение корневого сертификата УЦ ЛУРН России: %s"_cp, {CertLurnUrl}),
        "\t" + platform::text::Format("Размещение списка отозванных сертификатов УЦ ЛУРН России: %s"_cp,
                                      {CertLurnCrlUrl}),
        "\t" + platform::text::Format("Размещение кросс-сертификатов сети доверенных УЦ ЛУРН России: %s"_cp,
                                      {CrossP7BUrl}),
    };
    // Appends to the captured lines, so the order of the calls below is the order of the sections
    // in the dump.
    const auto addRoots = [&](const std::string& title, CVarArray& roots) {
        lines.push_back(title);
        for (int32_t i = 0; i < roots.Count(); ++i) {
            lines.push_back(platform::text::Format("\tСерийный номер: %s, CN: %s"_cp,
                                                   {roots.GetString(i), roots.GetValue(i).ToString()}));
        }
    };
    addRoots("Корневые сертификаты УЦ ЛУРН России"_cp, LurnRoots);
    addRoots("Специализированные сертификаты"_cp, LurnSpecRoots);
    addRoots("Корневые сертификаты УЦ КОРВЕЛ ЛУРН России"_cp, KorvelRoots);

    std::string dump;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) dump += "\r\n";
        dump += lines[i];
    }
    // The dump goes in as an argument and not as the format, so a percent sign in a folder or an
    // address is not read as a format mark.
    GetLog().WriteFmt("Настройки:\r\n%s"_cp, {dump});
}

// ---- Debugger trace ----------------------------------------------------------------

bool CQRBAppConfig::Tracing() { return win::IsDebugOutputWanted(); }

void CQRBAppConfig::DoTrace(const std::string& name, const std::string& value) {
    // Tested before the text is put together, so a trace call that nobody listens to costs no
    // clock reading and no formatting.
    if (!Tracing()) return;
    win::OutputDebugString("[!]" + FormatDateTime("hh:mm:ss", win::Now()) + ", [" + name + "]=" + value);
}

void CQRBAppConfig::Trace(const std::string& name, const std::string& value) { DoTrace(name, value); }

void CQRBAppConfig::TraceInt(const std::string& name, int32_t value) { DoTrace(name, std::to_string(value)); }

// ---- Default download addresses ----------------------------------------------------

const std::string& CQRBAppConfig::DefaultCertLurnUrl() {
    // A local static is built once, at the first call, and C++ guards that against concurrent
    // callers. It lives until the program ends, so returning a reference is sound.
    static const std::string urls = JoinUrls(
        kLurnCaHost, {"/crt/CA_LURN_Russia_1.crt", "/crt/CA_LURN_Russia_2015.crt", "/crt/CA_LURN_Russia_2017.crt",
                      "/crt/CA_LURN_Russia_2018.crt", "/crt/CA_LURN_Russia_2019_IP.crt",
                      "/crt/CA_LURN_Russia_2019_UL.crt", "/crt/CA_LURN_Russia_2022.crt",
                      "/crt/CA_LURN_Russia_2022_01.crt", "/crt/CA_LURN_Russia_2022_02.crt"});
    return urls;
}

const std::string& CQRBAppConfig::DefaultCertLurnCrlUrl() {
    static const std::string urls =
        JoinUrls(kLurnCaHost, {"/cdp/C839FB419F9CE6ABD227856EDDFF9B4A28436B8C.crl",
                               "/cdp/AE7AA993C11C1E5F1AD9A85103B3DCEC5623E994.crl",
                               "/cdp/BC64474B8FCC81F0DF0FBDD365C13411D0A17CF6.crl",
                               "/cdp/8B99EB1EF7B7321ABF7056528E4E3505884FF2CD.crl",
                               "/cdp/EC97B98771F260BF874418164A832844541317D3.crl",
                               "/cdp/5A8B6817703783788701BA27B53D03035D782AC7.crl",
                               "/cdp/4772F74B6A4107D98B00223095983A66FE92D4A6.crl",
                               "/cdp/24DDC502AC8BB06CD8952E5429B13E0134B38042.crl",
                               "/cdp/5FDFCFF665FDFD1BC709F49040F7810FDF0C8D12.crl",
                               "/cdp/0312431E56045A034754C2B8A22C23D7C28DBDFB.crl", "/cdp/guc2021.crl",
                               "/cdp/guc2022.crl", "/cdp/guc_gost12.crl"});
    return urls;
}

const std::string& CQRBAppConfig::DefaultCrossP7BUrl() {
    static const std::string url = JoinUrls(kKorvelHost, {"/uc/CROSS_DUC.p7b"});
    return url;
}

// ---- Single instance ---------------------------------------------------------------

bool CheckSingleInstance() {
    // An exclusive lock on a file named after the configuration class, held by an
    // open handle that lives as long as the process: the system drops it when the
    // process ends, however it ends.
    static win::File held;
    // The user name gives each user a separate lock, so one user's instance does not keep
    // another's from starting, even where both share "/tmp".
    const std::string user = win::GetUserName();
    const std::string path = AddTrailingBackslash(LockFolder()) + "CQRBAppConfig-" + user + ".lock";
    win::File lock;
    if (lock.Open(path, win::File::kReadWrite, win::File::kShareNone, win::File::kOpenAlways)) {
        // Moves the handle into the static; left in the local variable it would be closed on
        // return, and the next instance would find the file free.
        held = std::move(lock);
        return true;
    }
    // Only a lock held by another instance refuses the start; a lock file that
    // cannot be made at all says nothing about other instances.
    if (win::GetLastError() != win::kErrorSharingViolation) return true;
    ShowInfoBox("Приложение уже запущено. Запуск второго экземпляра невозможен."_cp);
    return false;
}
