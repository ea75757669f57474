// Protocol files of a batch run and the HTML reports.
#include "engine/check/ProtocolFiles.h"

#include <cstddef>
#include <string_view>
#include <vector>

#include "Velt.Sys.Rtl/MapedFile.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "Velt.Sys/QRBAppConfig.h"
#include "engine/check/CheckResult.h"
#include "engine/xml/XslTransformer.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"
#include "platform/win/Exception.h"
#include "platform/win/LastError.h"

// The stylesheets' bytes, generated from engine/check/reports/*.xsl at build time.
extern const unsigned char kReportStylesheet101[];
// The arrays are declared without a bound, so sizeof cannot be used on them here and each needs
// its size beside it.
extern const std::size_t kReportStylesheet101Size;
extern const unsigned char kReportStylesheet102[];
extern const std::size_t kReportStylesheet102Size;
extern const unsigned char kReportStylesheet103[];
extern const std::size_t kReportStylesheet103Size;
extern const unsigned char kReportStylesheet104[];
extern const std::size_t kReportStylesheet104Size;

namespace {

using platform::text::Format;
using namespace platform::text::literals;

// The placeholders are numbered by argument: 3 takes the error count, 4 the unknown count and 5
// the delay count. The XML head numbers them differently, with 3 for delay and 4 for error, so the
// two argument lists are not interchangeable.
constexpr auto kSummary =
    "Проверка проведена [%0:s]\r\nДокументов:\r\n\tВсего: %1:d шт.\r\n\tиз них: \r\n"
    "\t\tУспешно:              %2:d шт.\r\n\t\tОшибочная подпись:    %3:d шт.\r\n"
    "\t\tОшибочный формат:     %4:d шт.\r\n\t\tНевозможно проверить: %5:d шт."_cp;

// The XML protocol: this head, the records' elements, the tail.
constexpr const char* kXmlProtocolHead =
    "<?xml version=\"1.0\" encoding=\"windows-1251\"?><protocol><checkDate>%0:s</checkDate>"
    "<documentCount>%1:d</documentCount><summaryResult><success>%2:d</success><delay>%3:d</delay>"
    "<error>%4:d</error><unknown>%5:d</unknown></summaryResult>"
    "<checkResultCollection>";
constexpr const char* kXmlProtocolTail = "</checkResultCollection></protocol>";

constexpr const char* kProtocolDate = "yyyy.MM.dd, hh:mm:ss";
// The highest suffix tried. With the plain name first and then "_1" to "_9999", a write makes at
// most 10000 attempts.
constexpr int kMaxProtocolNumber = 9999;

// Gives "out" for "out/a.txt", "/" for "/a.txt", and an empty string for a bare "a.txt", which
// tells the caller there is no folder to create.
std::string ParentFolder(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return std::string();
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool WriteDatedProtocol(CQRBAppConfig& config, const CStrArray& selectedFolders, const std::string& extension,
                        std::string text, const platform::win::LocalTime& now, std::string& keptText) {
    const std::string folder = GetProtocolFolder(config, selectedFolders);
    if (folder.empty()) return false;
    ForceFolders(folder);  // a folder that cannot be made fails the write below
    // Names go to the second, so runs that end together (another program on the
    // same settings folder) would take one name: a taken name gets a number.
    const std::string path = GetProtocolFilePath(folder, extension, now);
    // Cuts the extension and its dot so that a number can go between: for "xml" the last four
    // characters are dropped. This relies on the path ending in exactly a dot and that extension.
    const std::string stem = path.substr(0, path.size() - extension.size() - 1);
    std::string target = path;
    // The first pass tries the plain name. After each refusal the body prepares the next name and
    // the loop condition tries it, so "_1" is written on the second attempt.
    for (int number = 1; !SaveStringToNewFile(target, text); ++number) {
        if (number > kMaxProtocolNumber) {
            // Sets the code that the next call turns into an exception, so the error reported is
            // "file exists" and not whatever an earlier call left behind.
            platform::win::SetLastError(platform::win::kErrorFileExists);
            platform::RaiseLastOSError();
        }
        target = Format("%s_%d.%s", {stem, number, extension});
    }
    keptText = std::move(text);  // the protocol of a large run is megabytes: kept, not copied
    return true;
}

// The search is case-sensitive and resumes after the inserted text, so a replacement that contains
// the searched text is not replaced again. The searched text must not be empty: it would match at
// every position.
std::string ReplaceWithCase(std::string text, const std::string& from, const std::string& to) {
    for (size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

}  // namespace

CCheckResult* GetProtocolRecord(const CStrArray& results, int32_t index) {
    // The cast goes through TObject*, the type the pointer was stored as, so that any base-class
    // offset is applied correctly. Nothing checks the real type, and a null object stays null,
    // which is why callers test the result.
    return static_cast<CCheckResult*>(static_cast<TObject*>(results.GetObject(index)));
}

RProtocolCounts CountProtocolResults(const CStrArray& results) {
    RProtocolCounts counts;
    // Counts every item, even one without a record, so the four result counts can add up to less.
    // Five items, of which one is null, one has state 1 and three have main results 1, 2 and 7,
    // give 5 documents, 1 success, 1 error and 1 unknown.
    counts.documents = results.Count();
    for (int32_t i = 0; i < results.Count(); ++i) {
        const CCheckResult* record = GetProtocolRecord(results, i);
        if (!record || record->GetInputControlState() == 1) continue;
        switch (record->GetMainResult()) {
            case 1: ++counts.success; break;
            case 2: ++counts.error; break;
            case 3: ++counts.delay; break;
            default: ++counts.unknown; break;
        }
    }
    return counts;
}

std::string BuildXmlProtocol(const CStrArray& results, const platform::win::LocalTime& now) {
    // The records' elements are joined once into a text of the final size (the
    // protocol of a large run is megabytes; growing and copying it costs more than
    // making the elements).
    std::vector<std::string> elements;
    elements.reserve(size_t(results.Count()));
    size_t size = 0;
    for (int32_t i = 0; i < results.Count(); ++i) {
        if (const CCheckResult* record = GetProtocolRecord(results, i)) {
            // Records stopped at the input control are included here, although they add to none of
            // the four result counts. Only items without a record are left out.
            elements.push_back(record->GetXmlFragment());
            size += elements.back().size();
        }
    }
    const RProtocolCounts c = CountProtocolResults(results);
    std::string text =
        Format(kXmlProtocolHead, {FormatDateTime(kProtocolDate, now), c.documents, c.success, c.delay, c.error, c.unknown});
    const std::string_view tail = kXmlProtocolTail;
    text.reserve(text.size() + size + tail.size());
    // The elements are appended after the head has been formatted, so a percent sign inside them
    // is not taken for a placeholder.
    for (const std::string& element : elements) text += element;
    text += tail;
    return text;
}

std::string BuildSummaryProtocol(const CStrArray& results, const platform::win::LocalTime& now) {
    const RProtocolCounts c = CountProtocolResults(results);
    return Format(kSummary,
                  {FormatDateTime(kProtocolDate, now), c.documents, c.success, c.error, c.unknown, c.delay});
}

// The separator also follows the last record: "A" and "B" give "A\r\n$$$\r\nB\r\n$$$\r\n". Items
// without a record add nothing, not even a separator.
std::string BuildJoinedProtocols(const CStrArray& results) {
    std::string text;
    for (int32_t i = 0; i < results.Count(); ++i)
        if (const CCheckResult* record = GetProtocolRecord(results, i))
            text += record->GetProtocolText() + "\r\n$$$\r\n";
    return text;
}

std::string GetProtocolFolder(CQRBAppConfig& config, const CStrArray& selectedFolders) {
    // The work folder is tested before the configuration is asked for its protocol folder. If
    // either is empty, the first selected folder is used and the others are ignored.
    if (!config.WorkDir.empty()) {
        const std::string folder = config.GetProtocolDir();
        if (!folder.empty()) return folder;
    }
    return selectedFolders.Count() > 0 ? selectedFolders.GetString(0) : std::string();
}

// For the folder "out", the extension "xml" and 5 March 2024, 10:07:09, the file name is
// "lomax_protocol_20240305_100709.xml".
std::string GetProtocolFilePath(const std::string& folder, const std::string& extension,
                                const platform::win::LocalTime& now) {
    return CombinePath(folder, Format("lomax_protocol_%s.%s", {FormatDateTime("yyyyMMdd_hhmmss", now), extension}));
}

bool WriteXmlProtocol(CQRBAppConfig& config, const CStrArray& selectedFolders, const CStrArray& results,
                      std::string& keptText) {
    // The clock is read once, so the date inside the protocol and the one in the file name agree
    // even if building the text takes several seconds.
    const platform::win::LocalTime now = platform::win::Now();
    return WriteDatedProtocol(config, selectedFolders, "xml", BuildXmlProtocol(results, now), now, keptText);
}

bool WriteSummaryProtocol(CQRBAppConfig& config, const CStrArray& selectedFolders, const CStrArray& results,
                          std::string& keptText) {
    const platform::win::LocalTime now = platform::win::Now();
    // The text is built before the folder is looked up, so a run with no protocol folder still
    // does that work and then returns false.
    return WriteDatedProtocol(config, selectedFolders, "txt", BuildSummaryProtocol(results, now), now, keptText);
}

bool WriteJoinedProtocols(const std::string& path, const CStrArray& results) {
    if (path.empty()) return false;
    // A bare file name has no parent folder, so the creation step is skipped and the name is used
    // as it is.
    const std::string folder = ParentFolder(path);
    if (!folder.empty()) ForceFolders(folder);
    SaveStringToFile(path, BuildJoinedProtocols(results));
    return true;
}

// The numbers do not follow the order of the kinds: 1 maps to 102 and 2 to 101. Zero is no
// stylesheet's number, so callers can use it as the mark of an unknown kind.
int GetReportResourceId(int kind) {
    switch (kind) {
        case kReportShort: return 102;
        case kReportStandard: return 101;
        case kReportFull: return 103;
        case kReportInputControl: return 104;
        default: return 0;
    }
}

std::string_view GetReportStylesheet(int resourceId) {
    // The view points straight at the compiled-in bytes, which live as long as the program, so it
    // can be kept without copying. Its length comes from the size constant, not from a terminating
    // zero.
    auto view = [](const unsigned char* bytes, std::size_t size) {
        return std::string_view(reinterpret_cast<const char*>(bytes), size);
    };
    switch (resourceId) {
        case 101: return view(kReportStylesheet101, kReportStylesheet101Size);
        case 102: return view(kReportStylesheet102, kReportStylesheet102Size);
        case 103: return view(kReportStylesheet103, kReportStylesheet103Size);
        case 104: return view(kReportStylesheet104, kReportStylesheet104Size);
        default: return std::string_view();
    }
}

std::string RenderReport(int kind, const std::string& xmlProtocol) {
    const std::string_view stylesheet = GetReportStylesheet(GetReportResourceId(kind));
    // An unknown kind becomes resource 0, then an empty view, and stops here before the
    // transformer is called.
    if (stylesheet.empty()) return std::string();
    std::string html;
    CXslTransformer::TransformProtocol(std::string(stylesheet), xmlProtocol, html);
    // Changes the encoding name in the finished HTML and converts no bytes. Every exact "UTF-16"
    // is replaced, including one that came from the protocol's own text.
    return ReplaceWithCase(std::move(html), "UTF-16", "Windows-1251");
}

bool SaveReport(int kind, const std::string& targetFile, const std::string& xmlProtocol) {
    // Checked before writing because rendering an unknown kind gives an empty string, which would
    // otherwise replace the target with an empty file.
    if (GetReportResourceId(kind) == 0) return false;
    // Rendering comes before the write, so a transformation error leaves an existing target file
    // untouched.
    const std::string html = RenderReport(kind, xmlProtocol);
    SaveStringToFile(targetFile, html);
    return true;
}
