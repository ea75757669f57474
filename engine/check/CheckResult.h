// The result record of one checked document: its source, codes, dates, signer
// and document data, messages and package files; it renders itself as the text
// protocol and as the XML protocol's element, and copies or moves its files.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "Velt.Sys.Rtl/BaseClass.h"
#include "Velt.Sys.Rtl/StrArray.h"
#include "engine/check/CheckResultEnum.h"
#include "platform/win/System.h"

// Record dates; a value-initialised date (all fields 0) is "unknown".
using RecordDate = platform::win::LocalTime;
bool IsUnknownDate(const RecordDate& date);

// Title, dates and additional messages.
class CCheckResultBase : public TObject {
public:
    CCheckResultBase();

    const std::string& GetTitle() const { return title_; }
    // The document's file name; an empty title raises "Передан пустой аргумент: title".
    void SetTitle(const std::string& title);

    RecordDate CheckDate{};   // when the check ran
    RecordDate SignDate{};    // taxpayer's signing moment
    RecordDate AcceptDate{};  // acceptance by the authority

    void AddMessage(const std::string& text);
    CStrArray& Messages() { return messages_; }
    const CStrArray& Messages() const { return messages_; }

private:
    std::string title_;
    CStrArray messages_;
};

// The authority's signature under the document and its signer.
class CCheckResultExt : public TObject {
public:
    std::string Content;     // upper-case hexadecimal signature bytes
    std::string SignerDN;    // signer's distinguished name
    std::string Extensions;  // object identifiers of the signer certificate's extensions, ", "-joined
};

// The document's identifying data.
class CCheckResultInfo : public CBaseClass {
public:
    std::string Name;            // taxpayer
    std::string Inn;
    std::string Kpp;
    std::string Knd;             // form code
    std::string Year;
    std::string Period;
    std::string SignerName;      // from the document
    std::string CertSignerName;  // from the signature certificate
};

// The diagnostic message with the operating-system error pending when it was set.
class CCheckResultDiag : public TObject {
public:
    // Takes the thread's last error; a non-zero code appends its text: "%s\r\n[%s]".
    void SetMessage(const std::string& text);
    void Clear();

    const std::string& GetMessage() const { return message_; }
    uint32_t GetErrorCode() const { return errorCode_; }
    const std::string& GetErrorText() const { return errorText_; }

private:
    uint32_t errorCode_ = 0;
    std::string errorText_;
    std::string message_;
};

class CCheckResult : public CBaseClass {
public:
    // (record, target path, out skip this file, out stop all)
    using ErrorCallback = std::function<void(CCheckResult* record, const std::string& target, bool& skip, bool& stop)>;
    // (record, target path, out replacement folder, out cancel)
    using ExistsCallback = std::function<void(CCheckResult* record, const std::string& target,
                                              std::string& replacementFolder, bool& cancel)>;

    // Report level 1 basic, 2 extended, 3 diagnostic; the package folder is empty
    // or begins with "/" (relative to the selected folder).
    CCheckResult(const std::string& sourcePath, uint8_t reportLevel, const std::string& packageFolder);
    ~CCheckResult() override;

    CCheckResultBase& Base() { return *base_; }
    const CCheckResultBase& Base() const { return *base_; }
    CCheckResultExt& Signature() { return *signature_; }
    const CCheckResultExt& Signature() const { return *signature_; }
    CCheckResultInfo& Info() { return *info_; }
    const CCheckResultInfo& Info() const { return *info_; }
    CCheckResultDiag& Diag() { return *diag_; }
    const CCheckResultDiag& Diag() const { return *diag_; }

    uint8_t GetMainResult() const { return mainResult_; }
    uint8_t GetResultCode() const { return resultCode_; }
    uint8_t GetMainResult2() const { return mainResult2_; }
    int16_t GetResultCode2() const { return resultCode2_; }
    // Unknown codes raise "Неизвестный тип результата" and change nothing.
    void SetResultCode(uint8_t code);
    void SetResultCode2(int16_t code);

    // Items {value, argument number}; of two items with one number the later counts.
    CStrArray& TemplateArgs() { return *templateArgs_; }
    const CStrArray& TemplateArgs() const { return *templateArgs_; }
    void SetTemplateArg(int number, const std::string& value);

    const std::string& GetSourcePath() const { return sourcePath_; }
    const std::string& GetPackageFolder() const { return packageFolder_; }
    uint8_t GetReportLevel() const { return reportLevel_; }
    void SetReportLevel(uint8_t level) { reportLevel_ = level; }
    const std::string& GetHash() const { return hash_; }
    void SetHash(const std::string& hash) { hash_ = hash; }
    uint8_t GetInputControlState() const { return inputControlState_; }
    void SetInputControlState(uint8_t state) { inputControlState_ = state; }

    void AddFile(const std::string& path);
    CStrArray& Files() { return *files_; }
    const CStrArray& Files() const { return *files_; }

    // "<folder>/<name without extension>_prot.txt" beside the source (the current
    // folder for a bare name).
    std::string GetProtocolFileName() const;
    std::string GetProtocolText() const;
    // Writes the text protocol (1251, replacing a file) and returns its path.
    std::string SaveProtocolFile();
    // SaveProtocolFile with failures sent to the error hook ("Формирование протокола").
    void WriteProtocol();
    std::string GetXmlFragment() const;

    // Copies or moves every listed file into the destination (a subfolder per
    // package when asked); returns the number of files deleted, moved or copied.
    // The exists callback is asked once per call; a file that already lies in the
    // replacement folder it named is replaced only after a question of its own.
    // Only a successful move changes a file's entry and the source path. The
    // error callbacks are required; the exists callback may be empty (replace).
    int32_t CopyOrMoveFiles(const std::string& destination, bool move, bool perPackage,
                            const ErrorCallback& onMoveError, const ErrorCallback& onCopyError,
                            const ErrorCallback& onDeleteError, const ExistsCallback& onExists);

private:
    std::unique_ptr<CCheckResultBase> base_;
    std::unique_ptr<CCheckResultExt> signature_;
    std::unique_ptr<CCheckResultInfo> info_;
    std::unique_ptr<CCheckResultDiag> diag_;
    uint8_t mainResult_ = 0;
    uint8_t resultCode_ = 0;
    uint8_t mainResult2_ = 0;
    int16_t resultCode2_ = 0;
    std::unique_ptr<CStrArray> templateArgs_;
    std::string sourcePath_;
    std::string packageFolder_;
    uint8_t reportLevel_ = 0;
    std::string hash_;
    uint8_t inputControlState_ = 0;
    std::unique_ptr<CStrArray> files_;
};
