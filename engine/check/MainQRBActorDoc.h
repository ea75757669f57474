// The batch check: turns a selection of files and folders into candidate
// documents with one result record each, checks them one after another on the
// caller's thread (loose packages, ".zip" packages), reports progress, asks what
// to do when certificates or revocation lists were not obtained, and writes the
// protocols at the end of a run. It owns the signature verifier.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys/Document.h"
#include "engine/check/CheckResult.h"

class CQRBAppConfig;
class CQRBCryptManager3Doc;
class CPacketContentDoc;
class CCryptCertificate;

class CMainQRBActorDoc : public CDocument {
public:
    // (index of the record just checked, number of records, its file name, the record)
    using ProgressCallback =
        std::function<void(int32_t index, int32_t count, const std::string& fileName, CCheckResult* record)>;
    // Answers to the question asked when certificates or revocation lists are missing.
    enum MissingCertificatesAnswer : uint8_t {
        maStop = 0,         // stop the run
        maRetry = 1,        // check this document again
        maContinue = 2,     // go on with the next document
        maContinueAll = 3,  // go on without asking again
    };
    using QuestionCallback = std::function<uint8_t()>;

    // Signature kinds handed to the verifier.
    enum : uint8_t { kSignTaxpayer = 0, kSignAuthorityOnDocument = 1, kSignAuthorityOnReceipt = 2 };

    explicit CMainQRBActorDoc(CQRBAppConfig* config);

    // Opens the verifier (its in-memory store); the result is kept as "opened".
    bool OpenDocument(int32_t parameter) override;
    // Clears the selection and the results.
    bool CloseDocument() override;
    bool IsDocumentOpened() override { return opened_; }

    // ---- Selection and results -----------------------------------------------------
    // An existing file ("Файл не существует: [%s]" otherwise; a folder is no file).
    void AddFile(const std::string& path);
    // An existing folder ("Каталог не существует: [%s]" otherwise).
    void AddFolder(const std::string& path);
    void Clear();
    int32_t ResultCount() const { return results_.Count(); }
    // The record at index 0..count-1; another index raises the range error.
    CCheckResult* GetResult(int32_t index) const;
    CQRBAppConfig* Config() const;
    CQRBCryptManager3Doc* Verifier() const { return verifier_.get(); }
    const CStrArray& SelectedFiles() const { return files_; }
    const CStrArray& SelectedFolders() const { return folders_; }

    // ---- The run ---------------------------------------------------------------------
    // Collects the candidates, checks them, writes the protocols. No candidate:
    // "Ни одного подходящего пакета либо документа для обработки не найдено".
    // A running loader of the store is waited for; a store still not loaded is
    // loaded before the first check (its failure raises).
    void Run();
    // Appends every certificate of the verifier's collection that is an entry
    // of the authority root list (serial number and common name), in list order.
    void GetRootCertificates(std::vector<CCryptCertificate*>& list);

    ProgressCallback OnProgress;
    QuestionCallback OnMissingCertificates;

    // ---- Protocol files and reports (defined with the protocol writers) ------------
    void WriteXmlProtocol();
    void WriteSummaryProtocol();
    void WriteJoinedProtocols();
    void SaveReport(int32_t kind, const std::string& targetFile, const std::string& xmlProtocol);
    // Texts of the last written protocols.
    const std::string& SummaryProtocolText() const { return summaryText_; }
    const std::string& XmlProtocolText() const { return xmlText_; }

    // ---- One candidate and one package (public for the tests and the wizard) -------
    // Dispatches by extension: ".zip" package, ".xml" package (ProcessUnzipped on),
    // anything else "Неверный формат файла" (416).
    void CheckOne(CCheckResult* record);
    void CheckZipPackage(CCheckResult* record);
    // The whole check of one package; the closing steps (check date, text
    // protocol, file list) run on every path.
    void CheckPackage(CCheckResult* record, const std::string& mainFile, bool recordFiveFiles);
    bool CheckComposition(CPacketContentDoc* package, CCheckResult* record);
    bool CheckDeclarationContent(CCheckResult* record, const std::string& mainFile);
    bool CheckAnswerContent(CCheckResult* record, const std::string& mainFile, RecordDate& answerDate);
    // Receipt dates: submission moment (A) and acceptance date (B).
    void CheckReceipt(CCheckResult* record, const std::string& receiptFile, RecordDate& accepted,
                      RecordDate& submitted);
    // The verifier's outcome for one detached signature over the period
    // [start, end]; reads both files whole ("Файл не найден: [%s]").
    virtual int32_t CheckSignature(uint8_t kind, CCheckResult* record, const RecordDate& start,
                                   const RecordDate& end, const std::string& signatureFile,
                                   const std::string& signedFile);
    // The document's signer name against the certificate's (Cyrillic letters only, no case).
    bool CheckSignerName(CCheckResult* record);
    // Folds the three signature outcomes into result code 2 (and 11 on success).
    void FoldOutcomes(CCheckResult* record, int32_t taxpayer, int32_t authorityOnDocument,
                      int32_t authorityOnReceipt);
    void RecordPackageFiles(CCheckResult* record, CPacketContentDoc* package, bool fiveFiles);

    // The letters that take part in the signer-name comparison, upper-cased.
    static std::string SignerNameLetters(const std::string& name);

    // Bound of the bytes one ".zip" package may unpack to.
    static constexpr uint64_t kMaxUnpackedBytes = 512ull * 1024 * 1024;

protected:
    ~CMainQRBActorDoc() override;

private:
    void CollectCandidates();
    void FilterFolderNames(CStrArray& names) const;
    bool IsMainDocumentName(const std::string& name) const;
    // Why a package did not unpack: temporaryFolder when the unpack folder could
    // not be made or written (a full disk), so the package itself is not at
    // fault; the operating-system error and the message of the failure.
    struct RUnpackFailure {
        bool temporaryFolder = false;
        uint32_t code = 0;
        std::string message;
    };
    bool Unpack(CCheckResult* record, const std::string& packageCopy, RUnpackFailure& failure);
    // A package that could not be put into the temporary folder: the checker's
    // failure (302) with the code and text of what failed.
    void MarkTemporaryFolderFailure(CCheckResult* record, uint32_t code, const std::string& message);
    void DropUnpackFolder();
    std::string FindZipMainFile() const;
    void MarkProtocolFailure(const std::string& what, const std::exception& e);
    // The bytes of a file of the package being checked. While CheckPackage runs,
    // a small file is read once and kept for the other steps that need it (the
    // hash, the content and the signature all read the main document); a large
    // one is read into the holder each time, so that one copy at a time is held.
    const std::string& PackageFileText(const std::string& path, std::string& holder);

    CStrArray files_;
    CStrArray folders_;
    CStrArray results_;  // package folder + path -> CCheckResult (owned)
    std::string unpackFolder_;
    bool opened_ = false;
    DocPtr<CQRBCryptManager3Doc> verifier_;
    std::string summaryText_;
    std::string xmlText_;
    struct RKeptFile {
        std::string path;
        std::string bytes;
    };
    std::deque<RKeptFile> keptFiles_;  // references stay valid while it grows
    bool keepFiles_ = false;
};
