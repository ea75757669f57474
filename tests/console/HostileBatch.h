// A batch whose names and fields were written by an attacker (certificate names,
// file names, ".zip" entry names, tax document fields holding line breaks and
// protocol lines, terminal escapes, NUL, a right-to-left mark, 64 KB, markup,
// "%4:s"), run through a program of the checker family, and what every output
// of such a run must be: protocols that parse into exactly their records with the
// real result codes, a standard output of its own lines only, a log of one line
// per entry, every report written.
#pragma once

#include <string>
#include <vector>

#include "ConsoleRun.h"

namespace console_test {

// One record of a text protocol (report level 3), split into its lines.
struct ProtocolRecord {
    std::string text;                // the record's bytes, without the "$$$" separator
    std::string packageLine;         // value of "ИМЯПАКЕТА: " (1251)
    std::string extraLine;           // value of "ДОПОЛНИТЕЛЬНОЕ: " (1251)
    int code = 0;                    // value of "КОДВОЗВРАТА: "
};

// Parses a text protocol of report level 3: one record, or, when joined, records
// each followed by CR LF, "$$$" and CR LF. False, with the reason, when the text
// is not exactly such records: a line that is not the format's own, a line break
// other than CR LF, a control character inside a line, a missing or second
// "КОДВОЗВРАТА" line.
bool ParseProtocols(const std::string& text, bool joined, std::vector<ProtocolRecord>& records, std::string& why);

// The resultCode2 of every record of an XML protocol, in record order.
std::vector<int> XmlProtocolCodes(const std::string& xml);

// Where a check of a run failed; empty when it passed.
std::string CheckStdout(const std::string& out, int mode, size_t records);
std::string CheckLog(const std::string& log);
std::string CheckReport(const std::string& html);

class HostileBatchTest : public ConsoleTest {
protected:
    // The settings (StandAloneOperation off so that addresses are tried and
    // logged, the taxpayer's signature checked) and the batch: the hostile
    // packages of the test PKI and packages whose file names are hostile.
    void MakeHostileBatch();

    // Runs the program over the batch with report level 3 and the joined
    // protocol file, plus the extra switches, and checks every output. A silent
    // run prints nothing at all.
    void RunAndCheck(int mode, const std::vector<std::string>& extra, bool silent);

    std::string JoinedPath() const { return Path("joined.txt"); }
    std::string ReportPath() const { return Path("report.htm"); }
};

}  // namespace console_test
