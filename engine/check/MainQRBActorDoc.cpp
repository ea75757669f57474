// The batch check: selection, candidate collection, the run loop with its
// progress and question, ".zip" packages and the authority's root certificates.
#include "engine/check/MainQRBActorDoc.h"

#include <exception>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys.Rtl/ValueCheckTool.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/PacketContentDoc.h"
#include "engine/check/ProtocolFiles.h"
#include "engine/crypt/QRBChainEngine.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"
#include "platform/zip/Zip.h"

namespace {

using platform::text::Format;
using namespace platform::text::literals;

// Paired with the error code "-1" in records that have no result yet.
constexpr auto kUnknownError = "Неизвестная ошибка"_cp;
constexpr auto kBadFormat = "Неверный формат файла"_cp;
constexpr auto kUnpackFailed = "Не удалось распаковать архив"_cp;
// Takes the temporary folder first and the system's reason second.
constexpr auto kCopyFailed = "Не удалось скопировать архив во временную папку [%s]: [%s]"_cp;
constexpr auto kFolderFailed = "Не удалось создать папку [%s]: [%s]"_cp;

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension with its dot ("" when the name has none).
std::string ExtensionOf(const std::string& path) {
    // The dot is searched in the name alone, so "/a.b/file" has no extension.
    const std::string name = NameOf(path);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// PosText takes the part first and the text second; a result above zero means found.
bool ContainsText(const std::string& text, const std::string& part) { return PosText(part, text) > 0; }

bool IsSignatureOrReceiptName(const std::string& name) {
    // The marks may stand anywhere in the name, so "a.p7s.bak" counts as a signature too.
    return ContainsText(name, ".KV.xml") || ContainsText(name, ".p7s");
}

// Runs the action when the scope ends, however it ends.
template <class F>
struct AtExit {
    F action;
    // Failures are swallowed because the destructor may run while another exception unwinds the
    // stack, where a second one would end the process.
    ~AtExit() {
        try {
            action();
        } catch (...) {
        }
    }
};
// Lets AtExit guard{lambda} deduce its type; C++17 does not deduce it for an aggregate without
// this guide.
template <class F>
AtExit(F) -> AtExit<F>;

}  // namespace

CMainQRBActorDoc::CMainQRBActorDoc(CQRBAppConfig* config)
    : CDocument(config), verifier_(new CQRBCryptManager3Doc(config)) {
    // The same path may be selected twice, and both entries need their own record.
    results_.DuplicateRule = CStrArray::dupAccept;
    // Leaves the records to the list: no code here deletes one itself.
    results_.OwnershipMode = CStrArray::owObject;
}

CMainQRBActorDoc::~CMainQRBActorDoc() {
    verifier_.reset();
    results_.Clear();
    folders_.Clear();
    files_.Clear();
}

// The cast holds because the constructor hands the base class a CQRBAppConfig.
CQRBAppConfig* CMainQRBActorDoc::Config() const { return static_cast<CQRBAppConfig*>(AppConfig()); }

bool CMainQRBActorDoc::OpenDocument(int32_t parameter) {
    CDocument::OpenDocument(parameter);
    // The verifier's answer decides the result; the console driver reports false as a missing
    // crypto provider.
    opened_ = verifier_->OpenDocument(0);
    return opened_;
}

bool CMainQRBActorDoc::CloseDocument() {
    CDocument::CloseDocument();
    files_.Clear();
    folders_.Clear();
    results_.Clear();
    return true;
}

// ---- Selection and results ---------------------------------------------------------------

void CMainQRBActorDoc::AddFile(const std::string& path) {
    CValueCheckTool::CheckNotEmpty(path, "filename");
    // Callers may rely on this exception: the console driver tries the path as a folder after it.
    if (!platform::win::FileExists(path)) RaiseErrorFmt("Файл не существует: [%s]"_cp, {path});
    files_.Add(path);
}

void CMainQRBActorDoc::AddFolder(const std::string& path) {
    CValueCheckTool::CheckNotEmpty(path, "directory");
    if (!platform::win::DirectoryExists(path)) RaiseErrorFmt("Каталог не существует: [%s]"_cp, {path});
    // Only the path is stored; the folder is walked when the run starts, so files added until then
    // still take part.
    folders_.Add(path);
}

void CMainQRBActorDoc::Clear() {
    // Pointers obtained from GetResult must not be used after this.
    results_.Clear();
    files_.Clear();
    folders_.Clear();
}

CCheckResult* CMainQRBActorDoc::GetResult(int32_t index) const {
    const int32_t count = results_.Count();
    if (index < 0 || index >= count)
        RaiseErrorFmt("Значение параметра %0:s (%1:d) должно находиться в интервале от %2:d до %3:d"_cp,
                      {"ResultIndex", index, 0, count - 1});
    // Goes back through TObject*, the type under which the record was given to the list.
    return static_cast<CCheckResult*>(static_cast<TObject*>(results_.GetObject(index)));
}

// ---- Candidates ------------------------------------------------------------------------------

bool CMainQRBActorDoc::IsMainDocumentName(const std::string& name) const {
    // A name without an extension is taken as a main document; otherwise it must end in ".xml" and
    // contain a configured prefix anywhere, ignoring case. With the prefix "ABC", "1_abc_2.xml"
    // qualifies and "1_abc_2.txt" does not. A receipt such as "abc.KV.xml" passes this test as
    // well, which FilterFolderNames has to cope with.
    const std::string extension = ExtensionOf(name);
    if (extension.empty()) return true;
    if (!platform::text::AnsiSameText(extension, ".xml")) return false;
    const std::string lower = platform::text::AnsiLowerCase(name);
    const CStrArray& prefixes = Config()->DocTypePrefixes;
    for (int32_t i = 0; i < prefixes.Count(); ++i) {
        if (lower.find(platform::text::AnsiLowerCase(prefixes.GetString(i))) != std::string::npos) return true;
    }
    return false;
}

void CMainQRBActorDoc::FilterFolderNames(CStrArray& names) const {
    // One pass removes every signature and receipt name and no name is added
    // later, so further main documents have nothing left to remove: the pass
    // runs once, which keeps a folder of many packages linear.
    bool purged = false;
    // Without a main document in the folder, signatures and receipts stay in the list and become
    // candidates of their own.
    int32_t i = 0;
    while (i < names.Count()) {
        const std::string name = names.GetString(i);
        if (IsMainDocumentName(name)) {
            // A main document stays, whatever else its name contains.
            if (purged) {
                ++i;
                continue;
            }
            // A folder with a main document: its signatures and receipts belong to packages.
            purged = true;
            bool removed = false;
            // Runs backwards so that a deletion does not shift names still to be tested. It may
            // remove the very name that started it, as a receipt can pass for a main document.
            for (int32_t j = names.Count() - 1; j >= 0; --j) {
                if (IsSignatureOrReceiptName(names.GetString(j))) {
                    names.Delete(j);
                    removed = true;
                }
            }
            // After deletions the index no longer fits: with "a.p7s" and "abc.xml" the purge
            // starts at 1 and leaves "abc.xml" at 0. The scan starts over, and since purged is set
            // the second pass does not purge again.
            i = removed ? 0 : i + 1;
        } else if (ContainsText(name, "_prot.txt")) {
            // The index stays, because the next name has moved into this place.
            names.Delete(i);
        } else {
            ++i;
        }
    }
}

void CMainQRBActorDoc::CollectCandidates() {
    results_.Clear();
    CQRBAppConfig* config = Config();
    // Creates the record of one candidate with a failure result in place, so that a check that
    // ends early still leaves a code and a text. Run repeats the same settings for a retried
    // record, so both places must change together.
    auto add = [&](const std::string& path, const std::string& packageFolder) {
        auto* record = new CCheckResult(path, config->GetReportLevel(), packageFolder);
        results_.AddObject(CombinePath(packageFolder, path), static_cast<TObject*>(record));
        record->SetTemplateArg(taErrorCode, "-1");
        record->SetTemplateArg(taErrorText, kUnknownError);
        record->SetResultCode2(r2ConsultSupport);
        record->OnError = OnError;
    };
    // Single files come before folders, so the first selected file is record 0, the one whose
    // result the console prints.
    for (int32_t i = 0; i < files_.Count(); ++i) add(files_.GetString(i), std::string());
    for (int32_t i = 0; i < folders_.Count(); ++i) {
        const std::string selected = ExcludeTrailingBackslashes(folders_.GetString(i));
        CStrArray folders;
        // The selected folder is entered itself, so that files lying directly in it are candidates
        // too.
        folders.Add(selected);
        CStrArray::ListFolders(selected, &folders, true);
        for (int32_t f = 0; f < folders.Count(); ++f) {
            const std::string folder = folders.GetString(f);
            // Keeps the part below the selected folder: "/in/a" under "/in" gives "/a", and "/in"
            // itself gives an empty string. The min keeps substr from raising if a listed path
            // were shorter.
            const std::string packageFolder = folder.substr(std::min(folder.size(), selected.size()));
            CStrArray names;
            CStrArray::ListFileNames(folder, "*.*", 39, &names);
            FilterFolderNames(names);
            // A listed name is joined as it is: a name may begin or end with a blank.
            for (int32_t n = 0; n < names.Count(); ++n)
                add(JoinListedName(folder, names.GetString(n)), packageFolder);
        }
    }
}

// ---- The run -------------------------------------------------------------------------------------

void CMainQRBActorDoc::Run() {
    summaryText_.clear();
    // Rebuilds the records from the current selection, so results of an earlier run are gone from
    // here on.
    CollectCandidates();
    if (results_.Count() == 0) {
        // Nothing failed in the system: an error left by the folder walk would
        // only mislead the reader of the message.
        platform::win::SetLastError(0);
        RaiseError("Ни одного подходящего пакета либо документа для обработки не найдено"_cp);
    }

    // A background load must have ended before IsLoaded is asked and the verifier's lists are
    // cleared.
    verifier_->WaitForLoader();
    // A store that no one loaded, or whose background load failed, holds no
    // certificate at all: every document would come out as not checkable. It is
    // loaded here, and a load that raises ends the run before any check.
    if (!verifier_->IsLoaded()) verifier_->LoadStore();
    verifier_->FailedUrls()->Clear();
    verifier_->Signers()->Clear();

    CQRBAppConfig* config = Config();
    config->GetLog().Write("Началась проверка файлов"_cp);
    config->LoadSignedInspectionCerts();
    config->LoadInspectionLists();

    // Can be read once, because a retry replaces a record and does not add one.
    const int32_t count = results_.Count();
    bool retryPending = false;
    bool askMore = true;
    bool stopped = false;
    int32_t i = 0;
    for (; i < count; ++i) {
        CCheckResult* record = GetResult(i);
        auto progress = [&] {
            // A retried document has been announced already, so its second attempt stays silent.
            // The title is preferred to the source path because for an archive it names the main
            // file found inside.
            if (retryPending || !OnProgress) return;
            const std::string& title = record->Base().GetTitle();
            OnProgress(i, count, NameOf(title.empty() ? record->GetSourcePath() : title), record);
        };
        try {
            CheckOne(record);
            progress();
        } catch (const std::exception& e) {
            // A failed document is announced as well, before its failure code is set. The
            // exception ends here, so the batch goes on with the next candidate.
            progress();
            record->SetResultCode(rcCheckFailed);
            record->Diag().SetMessage(ExceptionMessage(e));
        }
        // Cleared only after the progress call, so the silence covers exactly the repeated
        // attempt.
        retryPending = false;

        const uint8_t code = record->GetResultCode();
        // The question is put for outdated revocation lists (34) and a missing root (35) alone,
        // and not when working stand-alone, after "continue all" or without a handler.
        if (config->StandAloneOperation || !askMore || !OnMissingCertificates || (code != rcCrlOutdated && code != rcRootCertificate))
            continue;
        switch (OnMissingCertificates()) {
            case maStop:
                // The break leaves only the switch, so this flag carries the stop out to the loop.
                stopped = true;
                break;
            case maRetry: {
                // The record is checked again from scratch: a fresh record, so
                // nothing of the first attempt (codes, messages, files) stays.
                auto* fresh = new CCheckResult(record->GetSourcePath(), record->GetReportLevel(),
                                               record->GetPackageFolder());
                fresh->SetTemplateArg(taErrorCode, "-1");
                fresh->SetTemplateArg(taErrorText, kUnknownError);
                fresh->SetResultCode2(r2ConsultSupport);
                fresh->OnError = OnError;
                // Takes the place of the old record, so the pointer record must not be used from
                // here on.
                results_.PutObject(i, static_cast<TObject*>(fresh));
                // Cancels the loop's increment, so the next pass works on the same index.
                --i;
                verifier_->FailedUrls()->Clear();
                retryPending = true;
                break;
            }
            case maContinue:
                verifier_->FailedUrls()->Clear();
                break;
            case maContinueAll:
                // Later documents with these codes then pass without a question.
                askMore = false;
                break;
            default:
                break;
        }
        if (stopped) break;
    }

    config->GetLog().Write(stopped ? "Проверка прервана пользователем"_cp : "Проверка завершена"_cp);
    if (stopped) {
        // Drops the candidates that were not reached, so the protocols list checked documents
        // only. With five candidates and a stop at index 1, records 4, 3 and 2 go.
        for (int32_t j = results_.Count() - 1; j > i; --j) results_.Delete(j);
    }

    // The three protocols are guarded one by one, so that a failure of one does not keep the
    // others from being written.
    try {
        WriteXmlProtocol();
    } catch (const std::exception& e) {
        MarkProtocolFailure("xml-протокол"_cp, e);
    }
    // A single document gets no summary.
    if (results_.Count() > 1) {
        try {
            WriteSummaryProtocol();
        } catch (const std::exception& e) {
            MarkProtocolFailure("текстовый протокол"_cp, e);
        }
    }
    try {
        WriteJoinedProtocols();
    } catch (const std::exception& e) {
        MarkProtocolFailure("общий текстовый протокол"_cp, e);
    }
}

void CMainQRBActorDoc::MarkProtocolFailure(const std::string& what, const std::exception& e) {
    // Read before the message is built, since later calls could change the last error.
    const std::string errorNumber = std::to_string(platform::win::GetLastError());
    const std::string message = FormatEscaped("При сохранении %0:s [%1:s]"_cp, {what, ExceptionMessage(e)});
    // The failure concerns the run as a whole, so all records get it. It replaces their
    // second-generation code, while the first-generation code stays as the check left it.
    for (int32_t i = 0; i < results_.Count(); ++i) {
        CCheckResult* record = GetResult(i);
        record->SetTemplateArg(taErrorCode, errorNumber);
        record->SetTemplateArg(taErrorText, message);
        record->SetResultCode2(r2ConsultSupport);
    }
}

// ---- Protocol files and reports -------------------------------------------------------------

void CMainQRBActorDoc::WriteXmlProtocol() { ::WriteXmlProtocol(*Config(), folders_, results_, xmlText_); }

// The leading :: reaches the free function of the same name; without it the lookup would stop at
// this member.
void CMainQRBActorDoc::WriteSummaryProtocol() {
    ::WriteSummaryProtocol(*Config(), folders_, results_, summaryText_);
}

void CMainQRBActorDoc::WriteJoinedProtocols() { ::WriteJoinedProtocols(Config()->JoinedProtocolPath, results_); }

void CMainQRBActorDoc::SaveReport(int32_t kind, const std::string& targetFile, const std::string& xmlProtocol) {
    ::SaveReport(kind, targetFile, xmlProtocol);
}

// ---- One candidate --------------------------------------------------------------------------

void CMainQRBActorDoc::CheckOne(CCheckResult* record) {
    record->Base().CheckDate = platform::win::Now();
    const std::string& source = record->GetSourcePath();
    const std::string extension = ExtensionOf(source);
    // Archives are accepted whatever ProcessUnzipped says; a bare ".xml" needs that switch and
    // otherwise falls through to the unknown format.
    if (platform::text::AnsiSameText(extension, ".zip")) {
        CheckZipPackage(record);
        return;
    }
    record->Base().SetTitle(NameOf(source));
    if (platform::text::AnsiSameText(extension, ".xml") && Config()->ProcessUnzipped) {
        CheckPackage(record, source, true);
        return;
    }
    record->SetResultCode2(r2ArchiveUnreadable);
    record->SetResultCode(rcUnknownFormat);
    // State 1 says that the document was stopped at the input control.
    record->SetInputControlState(1);
    record->Diag().SetMessage(kBadFormat);
}

void CMainQRBActorDoc::CheckZipPackage(CCheckResult* record) {
    const std::string copy = JoinListedName(Config()->TempDir, NameOf(record->GetSourcePath()));
    // Set up before the copy is made, so that a partly written copy is removed too.
    AtExit removeCopy{[&] { platform::win::DeleteFile(copy); }};
    // Makes sure that the code read after a failure belongs to this copy.
    platform::win::SetLastError(0);
    if (!platform::win::CopyFile(record->GetSourcePath(), copy, false)) {
        // Without its copy the package would look like no archive at all; a full
        // temporary folder is the workstation's failure, not the package's.
        const uint32_t code = platform::win::GetLastError();
        // The trailing line break of the system's text is cut off below, because the text is
        // placed inside brackets.
        std::string reason = GetSystemErrorText(code);
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
        const std::string message = FormatEscaped(kCopyFailed, {Config()->TempDir, reason});
        record->Base().AddMessage(FormatEscaped("При распаковке документа: %s"_cp, {message}));
        record->SetResultCode(rcCheckFailed);
        record->Diag().SetMessage(message);
        MarkTemporaryFolderFailure(record, code, message);
        return;
    }

    platform::win::SetLastError(0);
    RUnpackFailure failure;
    // On failure Unpack has already set code 33 and removed its folder. What remains is to tell a
    // failure of the temporary folder (302 with its reason) from an archive that cannot be read
    // (416).
    if (!Unpack(record, copy, failure)) {
        if (failure.temporaryFolder) {
            MarkTemporaryFolderFailure(record, failure.code, failure.message);
            return;
        }
        record->SetResultCode2(r2ArchiveUnreadable);
        record->Diag().SetMessage(kUnpackFailed);
        record->Base().AddMessage(kUnpackFailed);
        return;
    }
    // Set up only after a successful unpacking, and it covers both the package check and the
    // search below.
    AtExit dropFolder{[&] { DropUnpackFolder(); }};

    const std::string mainFile = FindZipMainFile();
    if (!mainFile.empty()) {
        record->Base().SetTitle(NameOf(mainFile));
        CheckPackage(record, mainFile, false);
        return;
    }

    // Reached when the archive holds no main file or more than one. The receipts then decide: none
    // gives 415 if there are other files and 416 if it is empty, exactly one gives 406. With more
    // than one, neither a message nor a new second-generation code is set here.
    record->SetResultCode(rcCheckFailed);
    CStrArray receipts;
    const CStrArray& prefixes = Config()->DocTypePrefixes;
    for (int32_t i = 0; i < prefixes.Count(); ++i)
        CStrArray::ListFiles(unpackFolder_, prefixes.GetString(i) + "*.KV.xml", &receipts);
    std::string message;
    if (receipts.Count() == 0) {
        CStrArray all;
        // Cleared before and after the listing, so that an error number left by it is not taken
        // for the cause of this result.
        platform::win::SetLastError(0);
        CStrArray::ListFiles(unpackFolder_, "*.*", &all);
        platform::win::SetLastError(0);
        message = all.Count() > 0 ? "Главный файл набора, а также квитанция не найдены"_cp : kBadFormat;
        record->SetResultCode2(all.Count() > 0 ? r2NoDocumentAndReceipt : r2ArchiveUnreadable);
    } else if (receipts.Count() == 1) {
        message = "Главный файл набора не найден"_cp;
        record->SetResultCode2(r2NoDocument);
    }
    if (!message.empty()) {
        record->Diag().SetMessage(message);
        record->Base().AddMessage(message);
    }
    // CheckPackage is not called on this path, so the protocol is written here.
    record->WriteProtocol();
}

std::string CMainQRBActorDoc::FindZipMainFile() const {
    CStrArray found;
    const CStrArray& prefixes = Config()->DocTypePrefixes;
    for (int32_t i = 0; i < prefixes.Count(); ++i) {
        CStrArray matches;
        // Here the prefix must begin the file name, while the folder filter accepts it anywhere.
        CStrArray::ListFiles(unpackFolder_, prefixes.GetString(i) + "*", &matches);
        for (int32_t m = 0; m < matches.Count(); ++m) {
            const std::string& path = matches.GetString(m);
            if (path.find(".KV.xml") != std::string::npos || path.find(".p7s") != std::string::npos) continue;
            // A name that two prefixes match is still one file.
            bool known = false;
            for (int32_t k = 0; k < found.Count() && !known; ++k) known = found.GetString(k) == path;
            if (!known) found.Add(path);
        }
    }
    // Two main files are as useless as none, because the choice would be arbitrary; both cases
    // give an empty string.
    return found.Count() == 1 ? found.GetString(0) : std::string();
}

void CMainQRBActorDoc::MarkTemporaryFolderFailure(CCheckResult* record, uint32_t code, const std::string& message) {
    // The code comes from the caller, who read it at the point of failure; by now the last error
    // may be another one.
    record->SetTemplateArg(taErrorCode, std::to_string(code));
    record->SetTemplateArg(taErrorText, message);
    record->SetResultCode2(r2ConsultSupport);
}

bool CMainQRBActorDoc::Unpack(CCheckResult* record, const std::string& packageCopy, RUnpackFailure& failure) {
    failure = RUnpackFailure();
    unpackFolder_.clear();
    std::string folder;
    // Draws a new name until it meets no existing folder, so the unpacked files do not mix with
    // others.
    do {
        folder = CombinePath(Config()->TempDir, CreateGuidStr());
    } while (platform::win::DirectoryExists(folder));
    try {
        if (!ForceFolders(folder)) {
            failure.temporaryFolder = true;
            // Taken before the message is formatted, which could change the last error.
            failure.code = platform::win::GetLastError();
            RaiseError(FormatEscaped(kFolderFailed, {folder, GetLastErrorText()}));
        }
        // Set once the folder exists; from here on DropUnpackFolder knows what to remove, and
        // after a true result the caller has to call it.
        unpackFolder_ = folder;
        // Lives inside the try block, so the archive is destroyed before the handler deletes the
        // folder.
        platform::zip::ZipArchive archive;
        platform::zip::ZipError error;
        // Entries that are absolute or climb out with ".." and archives that
        // unpack beyond the bound are refused by the layer before anything is written.
        if (!archive.Open(packageCopy, error) || !archive.ExtractAll(folder, error, kMaxUnpackedBytes)) {
            // A file of the unpack folder that cannot be written (a full disk) is
            // the temporary folder's failure; the message names the file and why.
            failure.temporaryFolder = error.code == platform::zip::ZipError::kWrite;
            failure.code = platform::win::GetLastError();
            // Raised to the handler below, so that both kinds of failure share one path for
            // messages and removal.
            RaiseError(error.message);
        }
        return true;
    } catch (const std::exception& e) {
        const std::string message = ExceptionMessage(e);
        failure.message = message;
        record->Base().AddMessage(FormatEscaped("При распаковке документа: %s"_cp, {message}));
        record->SetResultCode(rcCheckFailed);
        record->Diag().SetMessage(message);
        // Creating the folder failed, perhaps after some of its parts were made; the name is
        // filled in so that the removal still tries it.
        if (unpackFolder_.empty()) unpackFolder_ = folder;
        DropUnpackFolder();
        return false;
    }
}

void CMainQRBActorDoc::DropUnpackFolder() {
    // Without a folder there is nothing to do, which makes a repeated call harmless and keeps an
    // empty path from the deletions below.
    if (unpackFolder_.empty()) return;
    CStrArray::DeleteFiles(unpackFolder_, "*.*");
    DeleteFolderTree(unpackFolder_);
    unpackFolder_.clear();
}

// ---- Root certificates ------------------------------------------------------------------

void CMainQRBActorDoc::GetRootCertificates(std::vector<CCryptCertificate*>& list) {
    // The names of this list are serial numbers and its values the common names that belong to
    // them.
    CVarArray& roots = Config()->LurnRoots;
    CCryptCollection* certificates = verifier_->Certificates();
    for (int32_t r = 0; r < roots.Count(); ++r) {
        const std::string serial = roots.GetString(r);
        const std::string commonName = roots.GetValue(r).ToString();
        for (int32_t c = 0; c < certificates->Count(); ++c) {
            auto* certificate = dynamic_cast<CCryptCertificate*>(certificates->Item(c));
            // Entries of another class and certificates without a context are skipped before their
            // fields are read.
            if (!certificate || !certificate->HasContext()) continue;
            // A serial number is unique only within one issuer, so the common name must match as
            // well. Matches are appended to what the caller's list already holds, as pointers to
            // certificates of the verifier's collection; the caller must not free them.
            if (certificate->SerialNumber() == serial && certificate->SubjectNameInfo()->CommonName() == commonName)
                list.push_back(certificate);
        }
    }
}
