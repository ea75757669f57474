// The check of one document package: composition and hash, the tax documents
// against the file names, up to three detached signatures, the signer's name,
// and the fold of the signature outcomes into the record's codes.
#include <exception>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/MapedFile.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/MainQRBActorDoc.h"
#include "engine/check/PacketContentDoc.h"
#include "engine/crypt/CryptoAPI20Tool.h"
#include "engine/crypt/QRBCryptManager3Doc.h"
#include "engine/xml/XMLDekl.h"
#include "engine/xml/XMLIu.h"
#include "engine/xml/XMLKV.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/win/CivilDate.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"

namespace {

using platform::text::Format;
using platform::win::CivilFromDays;
using platform::win::DaysFromCivil;
using namespace platform::text::literals;

// Shared by the hash step and the table of missing files in CheckComposition, so the main document
// is called the same in either case.
constexpr auto kPartMain = "декларация"_cp;

// Detached signatures and receipts are a few kilobytes: a file far larger is no
// signature or receipt, and is refused before it is read whole.
constexpr uint64_t kMaxSignatureFile = uint64_t(4) << 20;
constexpr uint64_t kMaxReceiptFile = uint64_t(4) << 20;
// Package files up to this size are read once per package and kept for its
// other steps; a declaration above it is read again by each step instead, so
// that no more than one copy of it is held at a time.
constexpr size_t kMaxKeptFile = size_t(1) << 20;
constexpr auto kFileTooLarge = "Файл [%s] слишком велик: %s байт, допустимо не более %s байт"_cp;

// The refusal text when the file is larger than the bound, else empty.
std::string SizeRefusal(const std::string& path, uint64_t bound) {
    // A size equal to the bound passes. A file whose size cannot be obtained is not refused here
    // either; the read that follows deals with it.
    uint64_t size = 0;
    if (!platform::win::GetFileSize(path, size) || size <= bound) return std::string();
    return FormatEscaped(kFileTooLarge, {path, std::to_string(size), std::to_string(bound)});
}

// Only '/' separates folders. "/tmp/p/a.xml" gives "/tmp/p", "/a.xml" gives "/" and a bare "a.xml"
// gives an empty string.
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The same moment one day later; an unknown date stays unknown.
RecordDate NextDay(const RecordDate& date) {
    if (IsUnknownDate(date)) return date;
    RecordDate next = date;
    // Counting in days lets month and year ends roll over by themselves: 2023-12-31 becomes
    // 2024-01-01. The time of day was copied with the date and stays as it is.
    const int64_t days = DaysFromCivil(date.year, date.month, date.day) + 1;
    CivilFromDays(days, next.year, next.month, next.day);
    // Sunday is 0, so day 0 gives 11 % 7 = 4, a Thursday. Adding 11 rather than 4 keeps the sum
    // positive for days before 1970, where days % 7 can be as low as -6: day -1 gives 10 % 7 = 3,
    // a Wednesday.
    next.dayOfWeek = int(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    return next;
}

// The verifier's date-time value (days since 1899-12-30); an unknown date is 0.
TDateTime ToDateTime(const RecordDate& date) {
    if (IsUnknownDate(date)) return 0;
    // 25569 is the number of days from 1899-12-30 to 1970-01-01. The time of day becomes the
    // fraction: 1970-01-02 12:00 is 1 + 25569 plus 43200000 / 86400000, that is 25570.5.
    const int64_t days = DaysFromCivil(date.year, date.month, date.day) + 25569;
    const double ms = ((date.hour * 60.0 + date.minute) * 60.0 + date.second) * 1000.0 + date.millisecond;
    return double(days) + ms / 86400000.0;
}

// A copy of a kept file's text for a reader that keeps its own; a large file's
// text, read into the holder, is handed over instead of copied.
std::string TextToKeep(const std::string& text, std::string& holder) {
    // The address tells where PackageFileText put the bytes. If it returned the holder, nobody
    // else uses them and they can be moved out; a kept file must be copied, because later steps of
    // the same package still read it.
    if (&text == &holder) return std::move(holder);
    return text;
}

// Works on code page 1251 bytes: the letters А to я fill 0xC0 to 0xFF, while Ё (0xA8) and ё (0xB8)
// lie outside that range and need their own tests.
bool IsCyrillicLetter(unsigned char c) { return c == 0xA8 || c == 0xB8 || c >= 0xC0; }

// Only a success code 2 makes a document authentic; a first-generation code
// of main result 1 left behind by a partial success (a signature check that
// passed after another one failed) must not claim it.
void KeepAuthenticOnlyWithSuccess(CCheckResult* record) {
    if (record->GetMainResult() == mrAuthentic && record->GetMainResult2() != mrAuthentic) record->SetResultCode(rcCheckFailed);
}

// Result code 2 of one fold column, 0 for "no change".
int16_t FoldColumn(int column, int32_t outcome) {
    // taxpayer, authority on document, authority on receipt
    static constexpr int16_t kUnreadable[] = {r2PayerSignatureUnreadable, r2AuthoritySignatureUnreadable, r2ReceiptSignatureUnreadable};
    static constexpr int16_t kNoCertificate[] = {r2PayerSignatureWithoutCertificate, r2AuthoritySignatureWithoutCertificate, r2ReceiptSignatureWithoutCertificate};
    static constexpr int16_t kChanged[] = {r2DocumentChangedAfterPayer, r2DocumentChanged, r2ReceiptChanged};
    // Both authority columns share one code here, so this code alone does not tell whether the
    // document's or the receipt's signature was meant.
    static constexpr int16_t kExpired[] = {r2PayerCertificateExpired, r2OfficialCertificateExpired, r2OfficialCertificateExpired};
    static constexpr int16_t kUntrustedIssuer[] = {r2DocumentCaUntrusted, r2DocumentSignerNotOfficial, r2ReceiptSignerNotOfficial};
    // The outcome picks the table and the column picks the entry: ocSignatureMismatch in column 1
    // gives r2DocumentChanged, in column 2 r2ReceiptChanged.
    switch (outcome) {
        case CQRBCryptManager3Doc::ocBadSignature: return kUnreadable[column];
        case CQRBCryptManager3Doc::ocNoSignerCertificate: return kNoCertificate[column];
        case CQRBCryptManager3Doc::ocSignatureMismatch: return kChanged[column];
        // A missing chain and the revocation list outcomes below give the same code in each
        // column, as they concern the certificate store and not one particular signature.
        case CQRBCryptManager3Doc::ocNoChain: return r2InstallRoot;
        case 7: return column == 0 ? r2InstallRoot : 0;  // an outcome this verifier never gives
        case CQRBCryptManager3Doc::ocNoCrl:
        case CQRBCryptManager3Doc::ocCrlNotActual: return r2UpdateCrl;
        case CQRBCryptManager3Doc::ocRevokedInChain:
        case CQRBCryptManager3Doc::ocRevoked:
        case CQRBCryptManager3Doc::ocOutsideValidity: return kExpired[column];
        case CQRBCryptManager3Doc::ocUntrustedIssuer: return kUntrustedIssuer[column];
        // CheckPackage also uses 0 and 1 as presets for signatures it does not check, so such a
        // column leaves the record as it was.
        default: return 0;  // 0, 1, 3, 14 and above
    }
}

// These two codes still leave room for a more precise one. Any other code 2 counts as settled, and
// FoldOutcomes neither replaces it nor adds an acceptance to it.
bool StillOpen(const CCheckResult* record) {
    return record->GetResultCode2() == r2ConsultSupport || record->GetResultCode2() == r2None;
}

}  // namespace

// Runs in stages: composition, content and dates, signatures, fold. Each stage leaves its findings
// in the record, and the early returns rely on the two guard objects below to finish the work.
// Locals are destroyed in reverse order: the kept files go first, then the closing steps run, and
// the package goes last because the closing steps still use it.
void CMainQRBActorDoc::CheckPackage(CCheckResult* record, const std::string& mainFile, bool recordFiveFiles) {
    record->SetInputControlState(1);
    DocPtr<CPacketContentDoc> package(new CPacketContentDoc(FolderOf(mainFile), mainFile));
    CQRBAppConfig* config = Config();

    // The closing steps run however the check ends, so that the text protocol
    // carries what the check found, signatures included.
    struct Closing {
        CMainQRBActorDoc* self;
        CCheckResult* record;
        CPacketContentDoc* package;
        bool fiveFiles;
        ~Closing() {
            // The order matters: the main result is corrected and the check date set before the
            // protocol is written from the record, and the file list comes last. An exception in
            // one step skips the steps after it; letting it leave a destructor would end the
            // program.
            try {
                KeepAuthenticOnlyWithSuccess(record);
                record->Base().CheckDate = platform::win::Now();
                record->WriteProtocol();
                self->RecordPackageFiles(record, package, fiveFiles);
            } catch (...) {
                // Destruction cannot report; the record keeps what it had.
            }
        }
    } closing{this, record, package.get(), recordFiveFiles};

    // The package's files are kept only while this package is checked.
    struct KeptFiles {
        CMainQRBActorDoc* self;
        explicit KeptFiles(CMainQRBActorDoc* doc) : self(doc) {
            // Kept files are found by path alone, so bytes left over from another package could be
            // taken for this one's. The list is therefore emptied at both ends, and the destructor
            // does it on early returns and exceptions too.
            self->keptFiles_.clear();
            self->keepFiles_ = true;
        }
        ~KeptFiles() {
            self->keepFiles_ = false;
            self->keptFiles_.clear();
        }
    } keptFiles(this);

    RecordDate submitted{};  // A: the taxpayer's signing moment
    RecordDate accepted{};   // B: acceptance by the authority
    const bool answer = package->IsAnswer();
    if (!CheckComposition(package.get(), record)) {
        record->Diag().SetMessage("Ошибка проверки состава комплекта"_cp);
    } else if (answer) {
        RecordDate answerDate{};
        if (!CheckAnswerContent(record, mainFile, answerDate)) {
            record->SetResultCode(rcCheckFailed);
            record->Diag().SetMessage("Ошибка проверки содержимого ответа"_cp);
        }
        // An answer has no receipt, so its own date serves as both the submission and the
        // acceptance moment.
        submitted = accepted = answerDate;
    } else if (CheckDeclarationContent(record, mainFile)) {
        CheckReceipt(record, package->ReceiptFile(), accepted, submitted);
    } else {
        record->SetResultCode(rcCheckFailed);
        record->Diag().SetMessage("Ошибка проверки содержимого декларации"_cp);
    }

    // Main result 2 of the record decides whether the signatures are checked, not the return
    // values above. A step that must stop the check therefore has to set a result code 2 that
    // leads to one of these two results.
    if (record->GetMainResult2() == mrInputControl || record->GetMainResult2() == mrNotAuthentic) return;

    // Reached only when the input control has let the package through; a record that returned
    // above keeps the state 1 set at the start.
    record->SetInputControlState(3);
    record->Base().SignDate = submitted;
    record->Base().AcceptDate = accepted;

    // Presets for signatures that are not checked. With CheckClientSign off, taxpayer stays 1,
    // which passes the test below, so the authority's signatures are still checked.
    int32_t taxpayer = 1;
    int32_t onDocument = 0;
    int32_t onReceipt = 0;
    if (answer) {
        // The answer's single signature covers the main document, so its outcome goes into the
        // document column, the one from which FoldOutcomes decides acceptance. The period runs one
        // day from the acceptance moment: 31 March 14:00 to 1 April 14:00.
        onDocument = CheckSignature(kSignAuthorityOnReceipt, record, accepted, NextDay(accepted),
                                    package->AuthoritySignatureFile(), package->MainFile());
        onReceipt = 1;
    } else {
        if (config->CheckClientSign) {
            // The taxpayer's signature is checked for one moment, so the period starts and ends at
            // the submission time, unlike the one-day period of the authority's signatures.
            taxpayer = CheckSignature(kSignTaxpayer, record, submitted, submitted, package->TaxpayerSignatureFile(),
                                      package->MainFile());
            // Names are compared only after the signature has passed, meaning an outcome below
            // ocBadSignature or ocKorvelTrusted. On a mismatch CheckSignerName has already set the
            // code, so the return skips the authority's signatures and the fold, but not the
            // closing steps.
            if ((taxpayer < CQRBCryptManager3Doc::ocBadSignature || taxpayer == CQRBCryptManager3Doc::ocKorvelTrusted) && !CheckSignerName(record)) return;
        }
        // When the taxpayer's signature failed, the other two outcomes stay 0 and the fold reports
        // the taxpayer's failure alone.
        if (taxpayer < CQRBCryptManager3Doc::ocBadSignature || taxpayer == CQRBCryptManager3Doc::ocKorvelTrusted) {
            onDocument = CheckSignature(kSignAuthorityOnDocument, record, accepted, NextDay(accepted),
                                        package->AuthoritySignatureFile(), package->MainFile());
            onReceipt = CheckSignature(kSignAuthorityOnReceipt, record, accepted, NextDay(accepted),
                                       package->ReceiptSignatureFile(), package->ReceiptFile());
        }
    }
    FoldOutcomes(record, taxpayer, onDocument, onReceipt);
}

// Returns whether all files of the package were found, not whether they are good. The main
// document is hashed even in an incomplete package, so that the record carries its hash. For an
// incomplete package the names of the absent parts are gathered into one message.
bool CMainQRBActorDoc::CheckComposition(CPacketContentDoc* package, CCheckResult* record) {
    const bool complete = package->OpenDocument(0);
    CStrArray parts;
    const std::string mainFile = package->MainFile();
    // A complete package has its main document: it was just found.
    if (complete || platform::win::FileExists(mainFile)) {
        try {
            CCryptoAPI20Tool tool;
            std::string hash, holder;
            tool.HashHex(PackageFileText(mainFile, holder), hash);
            record->SetHash(hash);
        } catch (const std::exception&) {
            // This does not make a complete package incomplete: the function still returns true
            // for it, and the failure is carried by the code. In an incomplete package the
            // unreadable document joins the list of parts, since the table below passes over a
            // file that exists.
            record->SetResultCode2(r2DocumentUnreadable);
            parts.Add(kPartMain);
        }
    }
    if (complete) return true;

    using platform::win::FileExists;
    if (package->IsAnswer()) {
        if (!FileExists(package->AuthoritySignatureFile())) {
            parts.Add("ЭЦП налогового органа под ответом"_cp);
            record->SetResultCode(rcNoAuthoritySignature);
            record->SetResultCode2(r2NoAuthoritySignature);
        }
    } else {
        // Result code 1 follows from the receipt and the authority's signatures: no receipt gives
        // rcNoReceipt, a receipt lacking either signature gives rcNoAuthoritySignature. With all
        // three present, rcCheckFailed is set, and what is absent is the declaration or the
        // taxpayer's signature.
        if (FileExists(package->ReceiptFile())) {
            if (FileExists(package->AuthoritySignatureFile()) && FileExists(package->ReceiptSignatureFile())) {
                record->SetResultCode(rcCheckFailed);
                record->SetResultCode2(r2ConsultSupport);
            } else {
                record->SetResultCode(rcNoAuthoritySignature);
                record->SetResultCode2(r2NoReceiptSignature);
            }
        } else {
            record->SetResultCode(rcNoReceipt);
            record->SetResultCode2(r2NoReceipt);
        }
        const struct {
            std::string file;
            const std::string& part;
            int16_t code;
        } files[] = {
            {package->MainFile(), kPartMain, r2DocumentUnreadable},
            {package->TaxpayerSignatureFile(), "ЭЦП налогоплательщика под декларацией"_cp, r2NoPayerSignature},
            {package->AuthoritySignatureFile(), "ЭЦП налогового органа под декларацией"_cp, r2NoAuthoritySignature},
            {package->ReceiptFile(), "квитанция о приеме налоговой декларации"_cp, r2NoReceipt},
            {package->ReceiptSignatureFile(), "ЭЦП налогового органа под квитанцией"_cp, r2NoReceiptSignature},
        };
        // Goes through the table in order, so the parts are named in that order and SetResultCode2
        // is called once for each absent file.
        for (const auto& f : files) {
            if (FileExists(f.file)) continue;
            parts.Add(f.part);
            record->SetResultCode2(f.code);
        }
    }
    // One part takes the singular wording, several the plural. With both authority signatures
    // absent, their two names appear in one message, separated by a comma.
    record->Diag().SetMessage(
        Format(parts.Count() == 1 ? "В пакете отсутствует: %s"_cp : "В пакете отсутствуют: %s"_cp, {parts.Join(", ")}));
    return false;
}

// Returns false with a code 2 and a message already in the record. An exception from reading or
// parsing ends here as r2DocumentUnreadable, so a damaged declaration does not break off the run.
bool CMainQRBActorDoc::CheckDeclarationContent(CCheckResult* record, const std::string& mainFile) {
    try {
        CXMLDekl dekl;
        std::string holder;
        dekl.LoadFromText(TextToKeep(PackageFileText(mainFile, holder), holder));
        dekl.Read();
        const std::string name = ExtractFileNameNoExt(mainFile);
        // A declaration without an identifier is accepted. Otherwise it must equal the file name
        // without its extension, and this is tested before Info is filled, so a mismatched
        // document leaves no taxpayer data in the record.
        if (!dekl.FileId().empty() && !platform::text::AnsiSameText(dekl.FileId(), name)) {
            record->SetResultCode2(r2ReceiptMismatch);
            record->Base().AddMessage(FormatEscaped(
                "Несоответствие имени файла (%s) и идентификатора файла из декларации (%s)"_cp, {name, dekl.FileId()}));
            return false;
        }
        CCheckResultInfo& info = record->Info();
        info.Name = dekl.TaxpayerName();
        info.Inn = dekl.INN();
        info.Kpp = dekl.KPP();
        info.Knd = dekl.FormCode();
        info.Year = dekl.Year();
        info.Period = dekl.Period();
        // CheckSignerName later compares this name with the one from the certificate, so the
        // content check has to come before the signature check.
        info.SignerName = dekl.SignerName();
        return true;
    } catch (const std::exception& e) {
        record->Base().AddMessage(FormatEscaped("При проверке декларации: %s"_cp, {ExceptionMessage(e)}));
        record->SetResultCode2(r2DocumentUnreadable);
        return false;
    }
}

// Follows the same steps as CheckDeclarationContent, but also yields the date used for the
// signature period. No signer name is taken, as CheckPackage does not compare names for an answer.
bool CMainQRBActorDoc::CheckAnswerContent(CCheckResult* record, const std::string& mainFile, RecordDate& answerDate) {
    try {
        CXMLIu iu;
        std::string holder;
        iu.LoadFromText(TextToKeep(PackageFileText(mainFile, holder), holder));
        iu.Read();
        const std::string name = ExtractFileNameNoExt(mainFile);
        if (!iu.FileId().empty() && !platform::text::AnsiSameText(iu.FileId(), name)) {
            record->SetResultCode2(r2ReceiptMismatch);
            record->Base().AddMessage(FormatEscaped("Несоответствие имени файла (%s) и идентификатора файла из ответа (%s)"_cp,
                                                    {name, iu.FileId()}));
            return false;
        }
        CCheckResultInfo& info = record->Info();
        info.Name = iu.TaxpayerName();
        info.Inn = iu.INN();
        info.Kpp = iu.KPP();
        info.Knd = iu.FormCode();
        // An answer without a document date is dated by its state date.
        answerDate = iu.DocumentDateText().empty() ? RecordDate{} : iu.DocumentDate();
        // Also catches a date text that is present but yields an unknown date.
        if (IsUnknownDate(answerDate)) answerDate = iu.StateDate();
        return true;
    } catch (const std::exception& e) {
        record->Base().AddMessage(FormatEscaped("При проверке ответа: %s"_cp, {ExceptionMessage(e)}));
        record->SetResultCode2(r2DocumentUnreadable);
        return false;
    }
}

// Ends in one of three ways: the document is listed in the receipt and both dates are set; it is
// not listed, and the dates stay as the caller passed them; or the receipt cannot be read, and
// both dates become the current time.
void CMainQRBActorDoc::CheckReceipt(CCheckResult* record, const std::string& receiptFile, RecordDate& accepted,
                                    RecordDate& submitted) {
    try {
        CXMLKV kv;
        // Tested before the file is read into memory. The error raised is caught below, so an
        // oversized receipt is reported as an unreadable one, with the size in the message.
        if (const std::string refusal = SizeRefusal(receiptFile, kMaxReceiptFile); !refusal.empty())
            RaiseError(refusal);
        std::string holder;
        kv.LoadFromText(TextToKeep(PackageFileText(receiptFile, holder), holder));
        kv.Read();
        const std::string title = ExtractFileNameNoExt(record->Base().GetTitle());
        CStrArray& names = kv.ProcessedFiles();
        // A receipt may list several files; the first name equal to the record's title without
        // extension is enough.
        for (int32_t i = 0; i < names.Count(); ++i) {
            if (platform::text::AnsiSameText(names.GetString(i), title)) {
                submitted = kv.Submission();
                accepted = kv.Accepted();
                return;
            }
        }
        record->SetResultCode2(r2ReceiptMismatch);
        const std::string message =
            FormatEscaped("Имя файла из квитанции [%s] не соответствует представленному файлу декларации [%s]"_cp,
                          {names.Join(", "), title});
        record->Base().AddMessage(message);
        record->Diag().SetMessage(message);
    } catch (const std::exception& e) {
        record->SetResultCode2(r2ReceiptUnreadable);
        const std::string message = FormatEscaped("Ошибка при выделении даты из квитанции: %s"_cp, {ExceptionMessage(e)});
        record->Base().AddMessage(message);
        record->Diag().SetMessage(message);
        // Without this the dates would stay unknown, and ToDateTime would hand the verifier 0
        // instead of a real moment.
        submitted = accepted = platform::win::Now();
    }
}

// Refuses an oversized signature, otherwise loads both files and passes them to the verifier with
// the period turned into its date values.
int32_t CMainQRBActorDoc::CheckSignature(uint8_t kind, CCheckResult* record, const RecordDate& start,
                                         const RecordDate& end, const std::string& signatureFile,
                                         const std::string& signedFile) {
    CQRBAppConfig::Trace("CheckSignature", signedFile);
    // The refusal counts as ocBadSignature. For the taxpayer's signature this means that
    // CheckPackage skips the authority's signatures and the fold chooses
    // r2PayerSignatureUnreadable.
    if (const std::string refusal = SizeRefusal(signatureFile, kMaxSignatureFile); !refusal.empty()) {
        // Told apart from a signature that is damaged only by its text.
        platform::win::SetLastError(0);
        record->SetResultCode(rcNoCertificateInfo);
        record->Diag().SetMessage(refusal);
        return CQRBCryptManager3Doc::ocBadSignature;
    }
    // Each file needs its own holder: for a large file the returned reference points into the
    // holder, and reading the second file into the same one would overwrite the first.
    std::string dataHolder, signatureHolder;
    const std::string& data = PackageFileText(signedFile, dataHolder);
    const std::string& signature = PackageFileText(signatureFile, signatureHolder);
    return verifier_->CheckSignature(static_cast<enSignType>(kind), record, data, signature, ToDateTime(start),
                                     ToDateTime(end));
}

// Callers must use the returned reference and not the holder, which has been emptied by the move
// when the file was kept. The reference lasts as long as the holder for a large file, and until
// the end of the package check for a kept one.
const std::string& CMainQRBActorDoc::PackageFileText(const std::string& path, std::string& holder) {
    if (keepFiles_) {
        for (const RKeptFile& kept : keptFiles_)
            if (kept.path == path) return kept.bytes;
    }
    // Within a package check every file read was just found by the composition check.
    holder = keepFiles_ ? LoadFoundFileToString(path) : LoadFileToString(path);
    // A file of exactly kMaxKeptFile bytes is still kept. Outside CheckPackage nothing is kept, so
    // the file is read anew each time.
    if (!keepFiles_ || holder.size() > kMaxKeptFile) return holder;
    // Adding to the end of a deque leaves references to its elements valid. CheckSignature depends
    // on this, as it holds the signed data while the signature is being added; a vector could move
    // its elements.
    keptFiles_.push_back(RKeptFile{path, std::move(holder)});
    return keptFiles_.back().bytes;
}

std::string CMainQRBActorDoc::SignerNameLetters(const std::string& name) {
    std::string letters;
    // Spaces, dots, hyphens and Latin letters drop out, so "Иванов И.И." and "ИВАНОВ И И" both
    // become "ИВАНОВИИ".
    for (const char c : name) {
        if (IsCyrillicLetter(static_cast<unsigned char>(c))) letters += platform::text::AnsiUpperChar(c);
    }
    return letters;
}

// Only the letters are compared, but the template arguments and the message receive both names as
// they were written, so the user can see the difference.
bool CMainQRBActorDoc::CheckSignerName(CCheckResult* record) {
    const CCheckResultInfo& info = record->Info();
    if (SignerNameLetters(info.SignerName) == SignerNameLetters(info.CertSignerName)) return true;
    record->SetResultCode2(r2PayerDataMismatch);
    record->SetTemplateArg(taMismatchField, Format("%0:s/%1:s", {info.Inn, info.Kpp}));
    record->SetTemplateArg(taMismatchDocument, info.SignerName);
    record->SetTemplateArg(taMismatchSignature, info.CertSignerName);
    record->Diag().SetMessage(
        FormatEscaped("Ошибка проверки соответствия ФИО подписанта из декларации (%0:s) и из сертификата ЭП (%1:s)"_cp,
                      {info.SignerName, info.CertSignerName}));
    return false;
}

void CMainQRBActorDoc::FoldOutcomes(CCheckResult* record, int32_t taxpayer, int32_t authorityOnDocument,
                                    int32_t authorityOnReceipt) {
    const int32_t outcomes[] = {taxpayer, authorityOnDocument, authorityOnReceipt};
    for (int column = 0; column < 3; ++column) {
        // The first finding wins, in the order taxpayer, document, receipt. If the taxpayer's
        // outcome is ocNoCrl and the document's is ocSignatureMismatch, r2UpdateCrl is set and the
        // mismatch is not folded in.
        if (!StillOpen(record)) break;
        if (const int16_t code = FoldColumn(column, outcomes[column])) record->SetResultCode2(code);
    }
    // Acceptance needs all three columns to have found nothing, and the signature on the document
    // to lead to one of the two accepted origins. The receipt's signature can prevent acceptance
    // but cannot bring it about.
    if (StillOpen(record) && (authorityOnDocument == CQRBCryptManager3Doc::ocLurnRoot || authorityOnDocument == CQRBCryptManager3Doc::ocInspectionList)) {
        // The codes that name the taxpayer's signature as established need its check to have passed.
        const bool client = Config()->CheckClientSign && taxpayer == CQRBCryptManager3Doc::ocKorvelTrusted;
        // With ocLurnRoot, a taxpayer outcome of ocKorvelTrusted and CheckClientSign on, code 2
        // becomes r2ByAuthorityRootAndPayer; with the client check off it is r2ByAuthorityRoot.
        record->SetResultCode(rcAccepted);
        if (authorityOnDocument == CQRBCryptManager3Doc::ocLurnRoot)
            record->SetResultCode2(client ? r2ByAuthorityRootAndPayer : r2ByAuthorityRoot);
        else
            record->SetResultCode2(client ? r2ByTrustedCaAndPayer : r2ByTrustedCa);
    }
    // Takes back an authentic main result 1 if a column has just recorded a failure. The closing
    // steps of CheckPackage repeat this for the paths that return before the fold.
    KeepAuthenticOnlyWithSuccess(record);
}

// Lists either the five files of the package or, when fiveFiles is false, just the source path of
// the record. The protocol's name is added last in both cases.
void CMainQRBActorDoc::RecordPackageFiles(CCheckResult* record, CPacketContentDoc* package, bool fiveFiles) {
    if (fiveFiles) {
        // The names are passed on without testing here that the files exist, so an incomplete
        // package goes through the same five calls.
        record->AddFile(package->MainFile());
        record->AddFile(package->TaxpayerSignatureFile());
        record->AddFile(package->AuthoritySignatureFile());
        record->AddFile(package->ReceiptFile());
        record->AddFile(package->ReceiptSignatureFile());
    } else {
        record->AddFile(record->GetSourcePath());
    }
    record->AddFile(record->GetProtocolFileName());
}
