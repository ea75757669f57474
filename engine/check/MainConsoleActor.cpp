/*
 * Checks the switches, opens the batch check, loads the certificate store, hands over the source
 * path and runs the check; the report modes then save their report. Two result records compete for
 * the final output: the driver's own, which carries failures of the run itself, and the first
 * document's, which counts while the own one still has rcNone. PrintFinalResult turns the chosen
 * record into console lines and the exit code, so it belongs after Run. Modes that end in
 * PrintAndExit leave through std::exit, which does not unwind the stack, so no final result
 * follows there.
 */
#include "engine/check/MainConsoleActor.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/CheckResult.h"
#include "engine/check/CheckResultEnum.h"
#include "engine/check/MainQRBActorDoc.h"
#include "engine/crypt/CryptChainEngine.h"
#include "engine/crypt/CryptObjects.h"
#include "engine/crypt/CryptoAPI20Tool.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"
#include "platform/win/SameFile.h"

namespace {

using platform::text::Format;
using namespace platform::text::literals;

// The two leading placeholders take the product name and the version, in the order UsageText
// passes them.
constexpr auto kUsage =
    "%s, v%s\r\n\r\nИспользование:\r\n\t/s:1           - тихий режим\r\n\t/f:<filename>  - "
    "документ/каталог для обработки\r\n\t[/d:[123]]  - объем информации (основная, расширенная, "
    "диагностическая) в отчете\r\n\t[/m:[0123]]  - режимы работы (0 - обычный, 1 - дата СОС ЛУРН, 2 - "
    "входной контроль, 3 - проверка ЭЦП\r\n\t[/po:<filename>]  - текстовый файл для сохранения протокола "
    "обработки\r\n\t[/o:<filename>]  - документ для сохранения результата обработки\r\n\t[/p:[0123]]  - "
    "количество информации в сводном отчете\r\n"_cp;

int32_t g_exitCode = 0;

// What a package's companions add to the main file's name, or to that name
// without its extension.
constexpr const char* kCompanionSuffixes[] = {".p7s", ".LURN.p7s", ".KV.xml", ".KV.p7s"};

// The folder part of a path ("" for a bare name) and the name part.
std::string FolderOf(const std::string& path) {
    // Trailing separators go first, so "/in/a/" gives "/in" and not the folder itself. "/a" gives
    // "/", which keeps it apart from a bare name, whose folder is empty.
    const std::string trimmed = ExcludeTrailingBackslashes(path);
    const size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : trimmed.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::string trimmed = ExcludeTrailingBackslashes(path);
    const size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}


// Report kinds of the batch check.
constexpr uint8_t kInputControlReport = 4;
// Stands in for a summary level outside 1 to 3.
constexpr uint8_t kStandardReport = 2;

}  // namespace

int32_t GetProcessExitCode() { return g_exitCode; }

void SetProcessExitCode(int32_t code) { g_exitCode = code; }

void WriteConsoleText(const std::string& text) {
    // The texts end their lines with CR LF as the files do; a terminal here wants LF.
    std::string out = platform::text::ToConsole(ReplaceAllText(text, "\r\n", "\n"));
    out += '\n';
    // Cleared so that the number reported below comes from this write and not from an earlier
    // call.
    errno = 0;
    const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
    // A buffered fwrite can succeed although the device refuses the data, which then shows in
    // fflush. The flush stands first in the condition, so it also runs after a short write.
    if (std::fflush(stdout) != 0 || !written) {
        platform::win::SetLastErrorFromErrno();
        platform::RaiseLastOSError();
    }
}

// ---- Construction ---------------------------------------------------------------

CMainConsoleActor::CMainConsoleActor(CQRBAppConfig* config) : config_(config) {
    doc_.reset(new CMainQRBActorDoc(config));
    // Both hooks capture this driver, so the batch check must not call them once the driver is
    // gone; the destructor frees it for that reason.
    doc_->OnError = [this](const Exception& e, CBaseClass*) { OnDocError(e); };
    doc_->OnProgress = [this](int32_t index, int32_t count, const std::string& fileName, CCheckResult* result) {
        OnProgress(index, count, fileName, result);
    };
    // The missing-certificates question stays unassigned: a command-line run never
    // asks and goes on with the next document.
    ownResult_ = std::make_unique<CCheckResult>(std::string(), config_->GetReportLevel(), std::string());
    // Gives the record a complete text in case nothing more exact is set later. The
    // first-generation code is not set here, because PrintFinalResult reads anything but rcNone as
    // a failure of the driver's own.
    ownResult_->SetTemplateArg(taErrorCode, "-1");
    ownResult_->SetTemplateArg(taErrorText, "Неизвестная ошибка"_cp);
    ownResult_->SetResultCode2(r2ConsultSupport);
}

CMainConsoleActor::~CMainConsoleActor() {
    if (!finalPrinted_) {
        try {
            PrintFinalResult();
        } catch (...) {
        }
    }
    // Freed after the print above, which reads both the own record and the records held by the
    // batch check.
    ownResult_.reset();
    doc_.reset();
}

// The local Freer deletes the driver on leaving the scope, also when the print raises. The object
// must therefore come from new, and the caller must not touch it afterwards.
void CMainConsoleActor::Destroy() {
    struct Freer {
        CMainConsoleActor* self;
        ~Freer() { delete self; }
    } freer{this};
    // Set before the print, so that the destructor run by Freer does not print a second time, even
    // if this print fails halfway.
    finalPrinted_ = true;
    PrintFinalResult();
}

// ---- Run --------------------------------------------------------------------------

std::string CMainConsoleActor::ValidateSwitches() {
    // Tests run from the missing path over the overwritten input to the folder, and the first that
    // fails supplies the text. Outside modes 2 and 3 the /o: value is not looked at.
    const bool reportMode = config_->Mode == 2 || config_->Mode == 3;
    if (reportMode && config_->OutputPath.empty())
        return Format("Неверное использование. Не задан параметр /%s:<имяфайла> (имя выходного файла отчета)"_cp,
                      {"o"});
    // A report or the joined protocols written over a document of the run would
    // destroy it; mode 1 ends before anything is checked or written.
    const auto refused = [](const char* name, const std::string& path) {
        return FormatEscaped("Неверное использование. Параметр /%s:<имяфайла> указывает на обрабатываемый файл [%s]"_cp,
                             {name, path});
    };
    if (reportMode && IsRunInput(config_->OutputPath)) return refused("o", config_->OutputPath);
    if (config_->Mode != 1 && !config_->JoinedProtocolPath.empty() && IsRunInput(config_->JoinedProtocolPath))
        return refused("po", config_->JoinedProtocolPath);
    // A folder cannot take a file's place; said before the run rather than as the
    // system's "access denied" after it.
    const auto folder = [](const char* name, const std::string& path) {
        return FormatEscaped("Неверное использование. Параметр /%s:<имяфайла> указывает на папку [%s]"_cp, {name, path});
    };
    if (reportMode && platform::win::DirectoryExists(config_->OutputPath)) return folder("o", config_->OutputPath);
    if (config_->Mode != 1 && !config_->JoinedProtocolPath.empty() &&
        platform::win::DirectoryExists(config_->JoinedProtocolPath))
        return folder("po", config_->JoinedProtocolPath);
    return std::string();
}

bool CMainConsoleActor::IsRunInput(const std::string& path) const {
    using platform::win::IsSameFile;
    const std::string& source = config_->SourcePath;
    // A path that does not exist yet cannot overwrite an input.
    if (path.empty() || source.empty() || !platform::win::FileExists(path)) return false;
    const std::string output = platform::win::ExpandFileName(path);
    if (platform::win::FileExists(source)) {
        if (IsSameFile(output, source)) return true;
        // Companions are looked for beside the source, so an equal name in another folder is no
        // match.
        if (!IsSameFile(FolderOf(output), FolderOf(platform::win::ExpandFileName(source)))) return false;
        const std::string name = NameOf(output);
        const std::string sourceName = NameOf(source);
        // For the source "A.xml" the bases are "A.xml" and "A", so both "A.xml.p7s" and "A.KV.xml"
        // count as inputs. Case is ignored.
        for (const std::string& base : {sourceName, ExtractFileNameNoExt(sourceName)}) {
            for (const char* suffix : kCompanionSuffixes) {
                if (platform::text::AnsiSameText(name, base + suffix)) return true;
            }
        }
        return false;
    }
    if (!platform::win::DirectoryExists(source)) return false;
    // The folder walk reads every file of the tree but the protocols it writes itself.
    if (PosText("_prot.txt", NameOf(output)) > 0) return false;
    // Climbs from the output's folder towards the root: with the source "/in", the output
    // "/in/a/r.txt" is tried as "/in/a" and then matches at "/in". The root is compared too and
    // then ends the loop, as it has no parent.
    for (std::string folder = FolderOf(output); !folder.empty(); folder = FolderOf(folder)) {
        if (IsSameFile(folder, source)) return true;
        if (folder == "/") break;
    }
    return false;
}

void CMainConsoleActor::Run() {
    const std::string usageError = ValidateSwitches();
    if (!usageError.empty()) {
        ownResult_->SetResultCode(rcUsage);
        // A usage error owes nothing to the operating system: an error left pending
        // by the start-up would only mislead the reader of the message.
        platform::win::SetLastError(0);
        ownResult_->Diag().SetMessage(usageError);
        return;
    }

    try {
        // The provider is asked for only after the batch check has opened; a failure of either
        // gives the same result.
        if (!doc_->OpenDocument(0) || !CCryptoAPI20Utils::IsGostProviderInstalled()) {
            ownResult_->SetResultCode(rcNoCryptoProvider);
            ownResult_->SetResultCode2(r2NoCryptoProvider);
            platform::win::SetLastError(0);
            ownResult_->Diag().SetMessage(std::string());
            return;
        }
    } catch (const std::exception& e) {
        ownResult_->SetResultCode(rcCheckFailed);
        ownResult_->Diag().SetMessage(ExceptionMessage(e));
        return;
    }

    try {
        // Must come before mode 1 looks for the roots, which are searched among the loaded
        // certificates.
        doc_->Verifier()->LoadStore();
        // Does not return: every branch of it ends in PrintAndExit, so the selection below is not
        // reached in mode 1.
        if (config_->Mode == 1) PrintRootCrlDate();

        // AddFile raises when no such file exists, and that is the signal to try the path as a
        // folder. If both refuse it, the usage text becomes the message.
        try {
            doc_->AddFile(config_->SourcePath);
        } catch (...) {
            try {
                doc_->AddFolder(config_->SourcePath);
            } catch (...) {
                ownResult_->SetResultCode(rcCheckFailed);
                ownResult_->SetResultCode2(r2ConsultSupport);
                ownResult_->Diag().SetMessage(UsageText(config_->ProductName, config_->ProductVersion));
                return;
            }
        }

        doc_->Run();

        if (config_->Mode == 2) {
            SaveInputControlReport();
            PrintAndExit(platform::text::EscapeControls(config_->OutputPath));
        }
        if (config_->Mode == 3) {
            SaveSummaryReport();
            PrintAndExit(platform::text::EscapeControls(config_->OutputPath));
        }
    } catch (const std::exception& e) {
        const std::string message = ExceptionMessage(e);
        ownResult_->SetTemplateArg(taErrorCode, std::to_string(platform::win::GetLastError()));
        ownResult_->SetTemplateArg(taErrorText, message);
        // Besides naming the failure, a code other than rcNone makes PrintFinalResult show this
        // record instead of the first document's.
        ownResult_->SetResultCode(rcCheckFailed);
        ownResult_->SetResultCode2(r2ConsultSupport);
        ownResult_->Diag().SetMessage(message);
    }
}

// Works on the protocol text that the batch check holds after its run, so it has to follow
// doc_->Run().
void CMainConsoleActor::SaveInputControlReport() {
    doc_->SaveReport(kInputControlReport, config_->OutputPath, doc_->XmlProtocolText());
}

void CMainConsoleActor::SaveSummaryReport() {
    const uint8_t level = config_->SummaryLevel;
    // Level 3 gives report kind 3, while level 0 falls back to kind 2.
    const uint8_t kind = level >= 1 && level <= 3 ? level : kStandardReport;
    doc_->SaveReport(kind, config_->OutputPath, doc_->XmlProtocolText());
}

// ---- Mode 1 -----------------------------------------------------------------------

void CMainConsoleActor::PrintRootCrlDate() {
    std::vector<CCryptCertificate*> roots;
    doc_->GetRootCertificates(roots);
    if (roots.empty()) PrintAndExit("Нет корневого сертификата"_cp);
    // The list the chain engine attached to a root is the newest that root issued.
    TDateTime newest = 0;
    for (CCryptCertificate* root : roots) {
        // Certificates of another class carry no attached list and are passed over.
        auto* chained = dynamic_cast<CCryptChainCertificate*>(root);
        if (chained && chained->IssuedCrl) {
            const TDateTime published = chained->IssuedCrl->ThisUpdate();
            if (published > newest) newest = published;
        }
    }
    // Zero is the starting value, so it still stands here when no root had a list with a later
    // date.
    if (newest == 0) PrintAndExit("Нет списка отозванных сертификатов"_cp);
    PrintAndExit(FormatDateTime("dd.mm.yyyy", CryptDateToFields(newest)));
}

// ---- Console ----------------------------------------------------------------------

void CMainConsoleActor::PrintFinalResult() {
    CCheckResult* record = ownResult_.get();
    if (ownResult_->GetResultCode() == rcNone) {
        if (doc_->ResultCount() == 0) {
            ownResult_->SetResultCode(rcCheckFailed);
            ownResult_->Diag().SetMessage("Ни одного файла не было обработано"_cp);
        } else {
            // The run itself went well, so the first candidate speaks for it, however many were
            // checked.
            record = doc_->GetResult(0);
        }
    }
    // Replaces an exit code that OnDocError set during the run. A value of 302 reaches a caller
    // that sees 8 bits as 302 - 256 = 46.
    SetProcessExitCode(CCheckResultEnumTool2::GetExitCode(record->GetResultCode2()));
    WriteConsoleLine(Format("%0:s\r\n%1:s\r\n%2:s\r\n",
                            {CCheckResultEnumTool2::GetBaseText(record->GetMainResult2()),
                             CCheckResultEnumTool2::GetExtText(record->GetResultCode2(), &record->TemplateArgs()),
                             ownResult_->Diag().GetMessage()}));
}

void CMainConsoleActor::OnDocError(const std::exception& e) {
    SetProcessExitCode(rcCheckFailed);
    WriteConsoleLine(FormatEscaped("Exception: %s"_cp, {ExceptionMessage(e)}));
}

void CMainConsoleActor::OnProgress(int32_t index, int32_t count, const std::string& fileName, CCheckResult*) {
    // The index counts from zero: the first of three documents is shown as 1/3.
    WriteConsoleLine(FormatEscaped("Обрабатываю файл [%s] %d/%d"_cp, {fileName, index + 1, count}));
}

void CMainConsoleActor::WriteConsoleLine(const std::string& text) {
    // Silences the text alone; exit codes are set elsewhere and stay in force.
    if (config_->Silent) return;
    WriteConsoleText(text);
}

void CMainConsoleActor::PrintAndExit(const std::string& text) {
    WriteConsoleLine(Format("Режим: %d"_cp, {int(config_->Mode)}));
    WriteConsoleLine(text);
    // Overrides a 33 left by the error hook: modes that end here report success once their output
    // is done.
    SetProcessExitCode(0);
    // The configuration is not freed on this path; its per-process temporary
    // folder would otherwise stay behind until the next start.
    DeleteFolder(config_->TempDir);
    std::fflush(stdout);
    std::exit(0);
}

std::string CMainConsoleActor::UsageText(const std::string& productName, const std::string& productVersion) {
    return Format(kUsage, {productName, productVersion});
}
