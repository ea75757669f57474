// The protocols of a batch run (XML protocol, summary text protocol, joined text
// protocols) and the HTML reports rendered from the XML protocol with the four
// compiled-in report stylesheets.
//
// The records of a run are the batch check's results list: each item's object
// is a CCheckResult stored as TObject*.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "Velt.Sys.Rtl/StrArray.h"
#include "platform/win/System.h"

class CCheckResult;
class CQRBAppConfig;

// The record of an item of the results list.
CCheckResult* GetProtocolRecord(const CStrArray& results, int32_t index);

// Counts of a run. A record stopped at the input control (state 1) counts only
// in documents.
struct RProtocolCounts {
    int32_t documents = 0;
    int32_t success = 0;  // main result 1
    int32_t delay = 0;    // main result 3
    int32_t error = 0;    // main result 2
    int32_t unknown = 0;  // any other main result
};
RProtocolCounts CountProtocolResults(const CStrArray& results);

// ---- Texts ---------------------------------------------------------------------

// The one-line XML protocol (1251), dated now.
std::string BuildXmlProtocol(const CStrArray& results, const platform::win::LocalTime& now);
// The summary text protocol, dated now.
std::string BuildSummaryProtocol(const CStrArray& results, const platform::win::LocalTime& now);
// Every record's text protocol followed by "\r\n$$$\r\n".
std::string BuildJoinedProtocols(const CStrArray& results);

// ---- Files -----------------------------------------------------------------------

// The folder of the XML and summary protocols: the configuration's protocol
// folder, else the first selected folder, else empty (nothing is written). A
// configuration without a work folder has no protocol folder.
std::string GetProtocolFolder(CQRBAppConfig& config, const CStrArray& selectedFolders);
// "lomax_protocol_yyyyMMdd_hhmmss.<extension>" in the folder.
std::string GetProtocolFilePath(const std::string& folder, const std::string& extension,
                                const platform::win::LocalTime& now);

// Build the protocol, create the folder, write the file and only then hand the
// text to keptText. A name already taken (another run in the same second) is
// never overwritten: the file gets "_1", "_2", ... before its extension. False, with nothing
// written and keptText unchanged, when there is no protocol folder; a failed
// write raises.
bool WriteXmlProtocol(CQRBAppConfig& config, const CStrArray& selectedFolders, const CStrArray& results,
                      std::string& keptText);
bool WriteSummaryProtocol(CQRBAppConfig& config, const CStrArray& selectedFolders, const CStrArray& results,
                          std::string& keptText);
// Writes the joined text protocols to the file (its folder created, the file
// replaced); false and nothing written for an empty path. A failed write raises.
bool WriteJoinedProtocols(const std::string& path, const CStrArray& results);

// ---- Reports ---------------------------------------------------------------------

enum : int {
    kReportShort = 1,         // "Краткий отчёт"
    kReportStandard = 2,      // "Стандартный отчёт"
    kReportFull = 3,          // "Полный отчёт"
    kReportInputControl = 4,  // "Протокол входного контроля"
};

// The stylesheet resource of a report kind (102, 101, 103, 104); 0 for any other kind.
int GetReportResourceId(int kind);
// The stylesheet text of resource 101 to 104; empty for any other number.
std::string_view GetReportStylesheet(int resourceId);
// The HTML report of the kind made from the XML protocol text (1251); empty for
// an unknown kind. A transformation error raises.
std::string RenderReport(int kind, const std::string& xmlProtocol);
// Renders the report and writes it to the target file; an unknown kind writes
// nothing and gives false. Failures raise.
bool SaveReport(int kind, const std::string& targetFile, const std::string& xmlProtocol);
