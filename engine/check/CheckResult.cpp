// Result record: codes, text protocol, XML element and the copy or move of its files.
#include "engine/check/CheckResult.h"

#include <set>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/MapedFile.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys.Rtl/ValueCheckTool.h"
#include "engine/check/CheckResultEnum.h"
#include "platform/text/CodePage.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/win/Files.h"
#include "platform/win/LastError.h"

namespace {

using platform::text::Format;
using namespace platform::text::literals;

// Each report level adds its lines to those of the level below; the values go
// between these pieces in the order of the lines.
constexpr auto kPackageLine = "ИМЯПАКЕТА: "_cp;
constexpr auto kFileLine = "\r\nИМЯФАЙЛА: "_cp;
constexpr auto kMainLine = "\r\nОСНОВНОЕ: "_cp;
constexpr auto kExtraLine = "\r\nДОПОЛНИТЕЛЬНОЕ: "_cp;
constexpr auto kCheckDateLine = "\r\nДАТАПРОВЕРКИ: "_cp;
constexpr auto kSignDateLine = "\r\nДАТАПОДПИСИ: "_cp;
constexpr auto kCodeLine = "\r\nКОДВОЗВРАТА: "_cp;
constexpr auto kSignatureLine = "\r\nТело подписи: "_cp;
constexpr auto kSignerLines = "\r\nИнформация о подписанте:\r\n\tDN:  "_cp;
constexpr auto kMessagesLine = "\r\nДополнительные сообщения:\r\n\t"_cp;
constexpr auto kDiagnosticLine = "\r\nДИАГНОСТИЧЕСКОЕ: "_cp;

std::string ExtractFileName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder without its final "/", except for the root itself.
std::string ExtractFileDir(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string DateText(const RecordDate& date) {
    return IsUnknownDate(date) ? "[неизвестно]"_cp : FormatDateTime("yyyy.MM.dd, hh:mm", date);
}

// Element values are escaped so that no name or message can break the XML protocol;
// control characters that XML cannot carry at all, and the one byte that code page
// 1251 leaves undefined (0x98, which no XML parser can decode), become "?".
void AppendXmlText(std::string& out, const std::string& value) {
    for (char c : value) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            default:
                if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\r' && c != '\n') ||
                    static_cast<unsigned char>(c) == 0x98)
                    out += '?';
                else
                    out += c;
        }
    }
}

bool SamePath(const std::string& a, const std::string& b) {
    return ExcludeTrailingBackslashes(platform::win::ExpandFileName(a)) ==
           ExcludeTrailingBackslashes(platform::win::ExpandFileName(b));
}

// Repeats a file operation until it succeeds or the callback answers skip or stop.
// True when the operation succeeded.
template <class Op>
bool Attempt(Op op, CCheckResult* record, const std::string& target, const CCheckResult::ErrorCallback& onError,
             bool& stop) {
    while (!op()) {
        bool skip = false;
        onError(record, target, skip, stop);
        if (stop || skip) return false;
    }
    return true;
}

}  // namespace

bool IsUnknownDate(const RecordDate& date) {
    return date.year == 0 && date.month == 0 && date.day == 0 && date.hour == 0 && date.minute == 0 &&
           date.second == 0 && date.millisecond == 0;
}

// ---- CCheckResultBase ----------------------------------------------------------

CCheckResultBase::CCheckResultBase() = default;

void CCheckResultBase::SetTitle(const std::string& title) {
    CValueCheckTool::CheckNotEmpty(title, "title");
    title_ = title;
}

void CCheckResultBase::AddMessage(const std::string& text) { messages_.Add(text); }

// ---- CCheckResultDiag ----------------------------------------------------------

void CCheckResultDiag::SetMessage(const std::string& text) {
    errorCode_ = platform::win::GetLastError();
    errorText_ = GetLastErrorText();
    message_ = errorCode_ != 0 ? Format("%s\r\n[%s]", {text, errorText_}) : text;
}

void CCheckResultDiag::Clear() {
    message_.clear();
    errorCode_ = 0;
    errorText_.clear();
}

// ---- CCheckResult --------------------------------------------------------------

CCheckResult::CCheckResult(const std::string& sourcePath, uint8_t reportLevel, const std::string& packageFolder)
    : base_(std::make_unique<CCheckResultBase>()),
      signature_(std::make_unique<CCheckResultExt>()),
      info_(std::make_unique<CCheckResultInfo>()),
      diag_(std::make_unique<CCheckResultDiag>()),
      templateArgs_(std::make_unique<CStrArray>()),
      sourcePath_(sourcePath),
      packageFolder_(packageFolder),
      reportLevel_(reportLevel),
      files_(std::make_unique<CStrArray>()) {
    templateArgs_->DuplicateRule = CStrArray::dupAccept;
}

CCheckResult::~CCheckResult() = default;

void CCheckResult::SetResultCode(uint8_t code) {
    mainResult_ = CCheckResultEnumTool::GetBaseCode(code);
    resultCode_ = code;
}

void CCheckResult::SetResultCode2(int16_t code) {
    const uint8_t base = CCheckResultEnumTool2::GetBaseCode(code);
    const uint8_t state = CCheckResultEnumTool2::GetInputControlState(code);
    mainResult2_ = base;
    resultCode2_ = code;
    inputControlState_ = state;
}

void CCheckResult::SetTemplateArg(int number, const std::string& value) {
    templateArgs_->AddObject(value, reinterpret_cast<CStrArray::Object>(static_cast<intptr_t>(number)));
}

void CCheckResult::AddFile(const std::string& path) { files_->Add(path); }

std::string CCheckResult::GetProtocolFileName() const {
    CValueCheckTool::CheckNotEmpty(sourcePath_, "source filename");
    std::string folder = ExtractFileDir(sourcePath_);
    if (folder.empty()) folder = platform::win::GetCurrentDirectory();
    return Format("%s%s%s_prot.txt",
                  {folder, folder.ends_with('/') ? "" : "/", ExtractFileNameNoExt(sourcePath_)});
}

std::string CCheckResult::GetProtocolText() const {
    if (reportLevel_ < 1 || reportLevel_ > 3) return std::string();
    // Appended piece by piece: one protocol per package of a run.
    std::string out;
    out.reserve(512 + sourcePath_.size() + (reportLevel_ >= 2 ? signature_->Content.size() : 0));
    auto line = [&out](std::string_view label, std::string_view value) {
        out.append(label);
        out.append(value);
    };
    // Names, paths and messages come from outside: each value goes in with its
    // control characters escaped, so that the lines are the format's own. The
    // result text escapes its arguments itself; the diagnostic message carries
    // its own line break before the system's error text, its values were escaped
    // where they entered it.
    using platform::text::EscapeControls;
    line(kPackageLine, EscapeControls(sourcePath_));
    line(kFileLine, EscapeControls(ExtractFileName(base_->GetTitle())));
    line(kMainLine, CCheckResultEnumTool2::GetBaseText(mainResult2_));
    line(kExtraLine, CCheckResultEnumTool2::GetExtText(resultCode2_, templateArgs_.get()));
    line(kCheckDateLine, DateText(base_->CheckDate));
    line(kSignDateLine, DateText(base_->SignDate));
    line(kCodeLine, std::to_string(int(resultCode2_)));
    out += "\r\n@@@";
    if (reportLevel_ >= 2) {
        line(kSignatureLine, EscapeControls(signature_->Content));
        line(kSignerLines, EscapeControls(signature_->SignerDN));
        line("\r\n\tEKU: ", EscapeControls(signature_->Extensions));
        out.append(kMessagesLine);
        const CStrArray& messages = base_->Messages();
        for (int32_t i = 0; i < messages.Count(); ++i) {
            if (i > 0) out += "; ";
            out += EscapeControls(messages.GetString(i));
        }
        out += "\r\n@@@";
    }
    if (reportLevel_ >= 3) {
        line(kDiagnosticLine, diag_->GetMessage());
        out += "\r\n@@@";
    }
    return out;
}

std::string CCheckResult::SaveProtocolFile() {
    const std::string fileName = GetProtocolFileName();
    CValueCheckTool::CheckNotEmpty(fileName, "ProtocolFilename");
    SaveStringToFile(fileName, GetProtocolText());
    return fileName;
}

void CCheckResult::WriteProtocol() {
    try {
        SaveProtocolFile();
    } catch (const std::exception& e) {
        HandleException(e, "Формирование протокола"_cp);
    }
}

std::string CCheckResult::GetXmlFragment() const {
    // Written element by element into one text: a run's protocol has thousands of
    // these, each with a signature of a few kilobytes in hexadecimal.
    const CCheckResultInfo& info = *info_;
    std::string out;
    out.reserve(1024 + 2 * sourcePath_.size() + signature_->Content.size() + signature_->SignerDN.size() +
                signature_->Extensions.size());
    auto element = [&out](const char* open, const std::string& value, const char* close) {
        out += open;
        AppendXmlText(out, value);
        out += close;
    };
    element("<checkResult><packageFullName>", sourcePath_, "</packageFullName>");
    element("<packageName>", ExtractFileName(sourcePath_), "</packageName>");
    element("<path>", ExtractFileDir(sourcePath_), "</path>");
    element("<fileName>", ExtractFileName(base_->GetTitle()), "</fileName>");
    element("<hash>", hash_, "</hash>");
    element("<mainResult>", mainResult_ != 0 ? CCheckResultEnumTool::GetBaseText(mainResult_) : std::string(),
            "</mainResult>");
    element("<mainResult2>", CCheckResultEnumTool2::GetBaseText(mainResult2_), "</mainResult2>");
    element("<extResult>", resultCode_ != 0 ? CCheckResultEnumTool::GetExtText(resultCode_) : std::string(),
            "</extResult>");
    element("<extResult2>", CCheckResultEnumTool2::GetExtText(resultCode2_, templateArgs_.get()), "</extResult2>");
    element("<additionalResult>", diag_->GetMessage(), "</additionalResult>");
    element("<checkDate>", DateText(base_->CheckDate), "</checkDate>");
    element("<signDate>", DateText(base_->SignDate), "</signDate>");
    out += "<inputControl>" + std::to_string(inputControlState_) + "</inputControl>";
    out += "<resultCode>" + std::to_string(resultCode_ != 0 ? int(resultCode_) : -1) + "</resultCode>";
    out += "<resultCode2>" + std::to_string(int(resultCode2_)) + "</resultCode2>";
    element("<sign><content>", signature_->Content, "</content>");
    element("<DN>", signature_->SignerDN, "</DN>");
    element("<EKU>", signature_->Extensions, "</EKU></sign><additionalMessageCollection>");
    const CStrArray& list = base_->Messages();
    for (int32_t i = 0; i < list.Count(); ++i) element("<additionalMessage>", list.GetString(i), "</additionalMessage>");
    element("</additionalMessageCollection><info><name>", info.Name, "</name>");
    element("<inn>", info.Inn, "</inn>");
    element("<kpp>", info.Kpp, "</kpp>");
    element("<knd>", info.Knd, "</knd>");
    element("<year>", info.Year, "</year>");
    element("<period>", info.Period, "</period></info><files>");
    // The record's own text protocol is not part of the package.
    for (int32_t i = 0; i < files_->Count(); ++i) {
        const std::string name = ExtractFileName(files_->GetString(i));
        if (name.size() >= 9 && name.ends_with("_prot.txt")) continue;
        element("<file>", name, "</file>");
    }
    out += "</files></checkResult>";
    return out;
}

int32_t CCheckResult::CopyOrMoveFiles(const std::string& destination, bool move, bool perPackage,
                                      const ErrorCallback& onMoveError, const ErrorCallback& onCopyError,
                                      const ErrorCallback& onDeleteError, const ExistsCallback& onExists) {
    using namespace platform::win;
    if (!onMoveError) CValueCheckTool::CheckNotEmpty(std::string(), "OnMoveError");
    if (!onCopyError) CValueCheckTool::CheckNotEmpty(std::string(), "OnCopyError");
    if (!onDeleteError) CValueCheckTool::CheckNotEmpty(std::string(), "OnDeleteError");

    const std::string folder = perPackage ? CombinePath(destination, packageFolder_) : destination;
    int32_t count = 0;
    bool asked = false;
    bool stop = false;
    std::string replacement;  // the folder the exists callback named for clashing files

    for (int32_t i = 0; i < files_->Count(); ++i) {
        const std::string source = files_->GetString(i);
        const std::string name = ExtractFileName(source);
        std::string target = JoinListedName(folder, name);

        // A file copied or moved onto itself would be deleted first and lost.
        if (SamePath(source, target)) continue;
        // The list names a package's five files whether present or not (an answer
        // has no receipt): one the package never had has nothing to copy. A
        // missing main document is still tried, so its failure is reported.
        if (!FileExists(source) && !SamePath(source, sourcePath_)) continue;

        bool skipFile = false;
        if (FileExists(target)) {
            if (onExists && !asked) {
                asked = true;
                std::string answer;
                bool cancel = false;
                onExists(this, target, answer, cancel);
                if (cancel) return count;
                replacement = answer;
            }
            if (!replacement.empty()) {
                target = JoinListedName(replacement, name);
                // The operator agreed to replace files at the first target only;
                // one already lying in the other folder needs its own answer.
                std::set<std::string> tried{ExcludeTrailingBackslashes(ExpandFileName(replacement)),
                                            ExcludeTrailingBackslashes(ExpandFileName(folder))};
                while (FileExists(target) && !SamePath(source, target)) {
                    std::string answer;
                    bool cancel = false;
                    onExists(this, target, answer, cancel);
                    if (cancel) return count;
                    if (answer.empty()) break;  // replace this one
                    if (!tried.insert(ExcludeTrailingBackslashes(ExpandFileName(answer))).second) {
                        skipFile = true;  // the same folder again: keep the file there
                        break;
                    }
                    replacement = answer;
                    target = JoinListedName(replacement, name);
                }
                if (SamePath(source, target)) skipFile = true;
            }
            if (skipFile) continue;
            if (FileExists(target)) {
                if (!Attempt([&] { return DeleteFile(target); }, this, target, onDeleteError, stop)) {
                    if (stop) return count;
                    continue;
                }
                ++count;
            }
        }

        ForceFolders(ExtractFileDir(target));
        if (move) {
            if (!Attempt([&] { return MoveFile(source, target); }, this, target, onMoveError, stop)) {
                if (stop) return count;
                continue;  // the file stays where it is, and so does its entry
            }
            ++count;
            files_->SetString(i, target);
            if (source == sourcePath_) sourcePath_ = target;
        } else {
            if (!Attempt([&] { return CopyFile(source, target, false); }, this, target, onCopyError, stop)) {
                if (stop) return count;
                continue;
            }
            ++count;
        }
    }
    return count;
}
