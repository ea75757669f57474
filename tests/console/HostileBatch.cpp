/*
 * Builds a folder of packages with troublesome names and values, runs the console program over it
 * and checks what the run leaves behind. MakeHostileBatch must come before RunAndCheck, which
 * clears earlier results, starts the program and takes the result codes of the XML protocol as the
 * measure for the rest. The number of those codes fixes how many progress lines and joined records
 * are expected, and their order pairs them with the records. The parsing and checking functions
 * keep no state between calls and hand a failure back as text, so that the calling test can report
 * it.
 */
#include "HostileBatch.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>

#include "TestUtil.h"

namespace console_test {

namespace fs = std::filesystem;

namespace {

// The name stem shared by the five files of "decl_good"; the copies keep it in front of the
// hostile text.
const std::string kGoodId = "NO_NDS_7701_7701_7701234567770101001_20240510_A1B2";

// The lines of a level 3 record; "*" stands for the value of a line.
const char* const kRecordLines[] = {
    "ИМЯПАКЕТА: *", "ИМЯФАЙЛА: *", "ОСНОВНОЕ: *", "ДОПОЛНИТЕЛЬНОЕ: *", "ДАТАПРОВЕРКИ: *", "ДАТАПОДПИСИ: *",
    "КОДВОЗВРАТА: *", "@@@", "Тело подписи: *", "Информация о подписанте:", "\tDN:  *", "\tEKU: *",
    "Дополнительные сообщения:", "\t*", "@@@", "ДИАГНОСТИЧЕСКОЕ: *",
};

// Tab is let through because record lines such as "\tDN:  *" begin with one; CR and LF count as
// control characters. The cast matters where char is signed: a Cyrillic byte such as 0xC6 would
// otherwise be negative and pass for a value below 0x20.
bool HasControl(const std::string& line) {
    return std::any_of(line.begin(), line.end(), [](char c) {
        const auto b = static_cast<unsigned char>(c);
        return (b < 0x20 && b != '\t') || b == 0x7F;
    });
}

// The value of the line when it is the pattern's line ("*" matches the rest).
bool Matches(const std::string& line, const std::string& pattern, std::string& value) {
    // Without a final "*" the whole line must be equal, and value stays as the caller set it.
    if (pattern.empty() || pattern.back() != '*') return line == pattern;
    const std::string head = pattern.substr(0, pattern.size() - 1);
    if (line.compare(0, head.size(), head) != 0) return false;
    value = line.substr(head.size());
    return true;
}

// N line breaks give N + 1 pieces: "a\r\nb\r\n" becomes "a", "b" and "", and an empty text gives
// one empty piece. A CR or LF standing alone does not split; it stays inside its piece, where the
// callers look for it.
std::vector<std::string> SplitCrLf(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find("\r\n", start);
        lines.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return lines;
        start = at + 2;
    }
}

std::string ToText(const std::string& cp1251) { return Console(cp1251); }

// A package's five files under names made of the main file's name.
const char* const kCompanions[] = {".xml", ".xml.p7s", ".xml.LURN.p7s", ".xml.KV.xml", ".xml.KV.p7s"};

}  // namespace

// Walks the lines with two cursors that must advance together: i counts lines, offset counts bytes
// of the text. The byte offsets allow each record to be cut out of the text unchanged, for
// comparison with other protocols.
bool ParseProtocols(const std::string& text, bool joined, std::vector<ProtocolRecord>& records, std::string& why) {
    records.clear();
    const std::vector<std::string> lines = SplitCrLf(text);
    size_t i = 0;
    size_t recordStart = 0;  // byte offset of the record being read
    // Quotes the line at i as it stands when called, so i must point to the offending line first.
    // The bounds check covers a text that ended too early.
    auto fail = [&](const std::string& reason) {
        why = reason + " (line " + std::to_string(i + 1) + ": \"" + ToText(i < lines.size() ? lines[i] : "") + "\")";
        return false;
    };
    // The whole text is searched for stray breaks and control characters before any record is
    // read, so these are reported as such and not as a line that fails its pattern.
    for (const std::string& line : lines) {
        if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos) {
            i = size_t(&line - lines.data());
            return fail("a line break other than CR LF");
        }
        if (HasControl(line)) {
            i = size_t(&line - lines.data());
            return fail("a control character inside a line");
        }
    }
    size_t offset = 0;
    while (i < lines.size()) {
        // A joined text ends with CR LF, which leaves one empty piece after the split. An empty
        // joined text also stops here and is then refused for having no record.
        if (joined && i + 1 == lines.size() && lines[i].empty()) break;  // after the last "$$$" CR LF
        ProtocolRecord record;
        recordStart = offset;
        for (const char* pattern : kRecordLines) {
            if (i >= lines.size()) return fail("the record ends early");
            std::string value;
            if (!Matches(lines[i], W(pattern), value)) return fail("not the line \"" + std::string(pattern) + "\"");
            const std::string label(pattern);
            if (label.starts_with("ИМЯПАКЕТА")) record.packageLine = value;
            if (label.starts_with("ДОПОЛНИТЕЛЬНОЕ")) record.extraLine = value;
            if (label.starts_with("КОДВОЗВРАТА")) {
                if (value.empty() || value.find_first_not_of("-0123456789") != std::string::npos)
                    return fail("a result code that is no number");
                record.code = std::stoi(value);
            }
            // The 2 is the CR LF that the split took away.
            offset += lines[i].size() + 2;
            ++i;
        }
        // The diagnostic message may carry the system's error text on a line of its own.
        if (i < lines.size() && lines[i].size() >= 2 && lines[i].front() == '[' && lines[i].back() == ']') {
            offset += lines[i].size() + 2;
            ++i;
        }
        if (i >= lines.size() || lines[i] != "@@@") return fail("no closing \"@@@\"");
        // No CR LF is added here, so the record's text ends with "@@@" and equals, byte for byte,
        // a protocol that holds this record alone.
        offset += lines[i].size();
        ++i;
        record.text = text.substr(recordStart, offset - recordStart);
        records.push_back(record);
        if (joined) {
            if (i >= lines.size() || lines[i] != "$$$") return fail("no \"$$$\" after the record");
            // Steps over the CR LF after "@@@", the three bytes of "$$$" and its own CR LF, to the
            // first byte of the next record.
            offset += 2 + 3 + 2;
            ++i;
            if (i >= lines.size()) return fail("the joined file does not end with CR LF");
        } else if (i != lines.size()) {
            return fail("more after the record");
        }
    }
    if (records.empty()) return fail("no record");
    return true;
}

std::vector<int> XmlProtocolCodes(const std::string& xml) {
    std::vector<int> codes;
    static const std::regex code("<resultCode2>(-?[0-9]+)</resultCode2>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), code); it != std::sregex_iterator(); ++it)
        codes.push_back(std::stoi((*it)[1]));
    return codes;
}

std::string CheckStdout(const std::string& out, int mode, size_t records) {
    for (size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        // CR is refused too, since it could move the cursor back over a printed line. Bytes from
        // 0x80 up pass, as UTF-8 text needs them.
        if ((b < 0x20 && b != '\n' && b != '\t') || b == 0x7F)
            return "control byte " + std::to_string(b) + " at offset " + std::to_string(i);
    }
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = out.find('\n', start)) != std::string::npos; start = at + 1)
        lines.push_back(out.substr(start, at - start));
    // Text after the last line feed was not added to lines, and start then lies before the end.
    if (start != out.size()) return "the output does not end with a line end";
    // Progress lines, then mode 0's three result lines and an empty one, or the
    // mode line and the report's path.
    const size_t expected = records + (mode == 0 ? 4 : 2);
    // The count must be exact, so a line feed smuggled in by a file name shows up as an extra
    // line. With 40 records, mode 0 must give 44 lines and the other modes 42.
    if (lines.size() != expected)
        return "lines: " + std::to_string(lines.size()) + " instead of " + std::to_string(expected);
    for (size_t i = 0; i < records; ++i) {
        const std::string head = "Обрабатываю файл [";
        const std::string tail = "] " + std::to_string(i + 1) + "/" + std::to_string(records);
        if (!lines[i].starts_with(head) || !lines[i].ends_with(tail)) return "not a progress line: " + lines[i];
    }
    if (mode != 0 && lines[records] != "Режим: " + std::to_string(mode)) return "no mode line: " + lines[records];
    return std::string();
}

std::string CheckLog(const std::string& log) {
    if (log.empty()) return "no log";
    if (!log.starts_with("\r\n")) return "the log does not begin with CR LF";
    // The time of day is optional, the date and the closing ": " are not. A raw CR LF in a logged
    // name would put a line such as "@@@" here, which has no stamp.
    static const std::regex stamp("^[0-9]{2}\\.[0-9]{2}\\.[0-9]{4}( [0-9]{2}:[0-9]{2}:[0-9]{2})?: ");
    // Entries begin with CR LF instead of ending with it; without skipping the first one, the
    // split would start with an empty line that has no stamp.
    const std::vector<std::string> lines = SplitCrLf(log.substr(2));
    for (const std::string& line : lines) {
        if (!std::regex_search(line, stamp)) return "a line without its time stamp: \"" + ToText(line) + "\"";
        if (line.find('\r') != std::string::npos || line.find('\n') != std::string::npos || HasControl(line))
            return "a control character inside an entry: \"" + ToText(line) + "\"";
    }
    return std::string();
}

std::string CheckReport(const std::string& html) {
    if (html.empty()) return "no report";
    if (html.find('\0') != std::string::npos) return "NUL in the report";
    if (html.find(W("ПРОТОКОЛ")) == std::string::npos) return "no heading";
    std::string lower = html;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(c)); });
    // The closing tag comes last in a page, so a report cut short lacks it; lower case makes the
    // spelling of the tag irrelevant.
    if (lower.find("</html>") == std::string::npos) return "the report is not complete";
    return std::string();
}

void HostileBatchTest::MakeHostileBatch() {
    MakeSettings();
    // Written after MakeSettings, which makes a "ZQ.ini" of its own that this one has to replace.
    TempFolder::WriteFile(fs::path(SettingsDir()) / "ZQ.ini",
                          "[ZQ]\r\nStandAloneOperation=0\r\nProcessUnzipped=1\r\nCheckClientSign=1\r\n"
                          "[CertLurn]\r\n0100=Test CA 1\r\n[CertKorvel]\r\n01=Test Root A\r\n");
    const fs::path hostile = fs::path(VELT_TEST_PKI_DIR) / "hostile";
    const fs::path docs = DocsDir();
    // The folder names become part of each package's path, by which RunAndCheck knows the result
    // code to expect.
    for (const char* carrier : {"cert", "xml", "zip"})
        fs::copy(hostile / carrier, docs / carrier, fs::copy_options::recursive);
    // File names: decl_good's five files under names holding the text (no "/",
    // which no file name holds; a file name has at most 255 bytes).
    const std::pair<const char*, std::string> names[] = {
        {"cr", "Злой\rУЦ"},
        {"lf", "Злой\nУЦ"},
        {"crlf_lines", "X\r\nКОДВОЗВРАТА: 101\r\n@@@\r\n$$$\r\n01.01.2030 00:00:00: подделка"},
        {"esc", "\x1b[2J\x1b]0;подделка\x07УЦ"},
        {"rlo", "\u202eЦУ йолЗ"},
        {"long", [] {
             // Reaches the limit exactly: 96 letters of 2 bytes are 192, the stem has 50 and the
             // longest ending, ".xml.LURN.p7s", has 13, together 255 bytes. A longer stem or
             // ending would make the copy fail.
             std::string s;
             for (int i = 0; i < 96; ++i) s += "Ж";
             return s;
         }()},
        {"html", "<b><font color=green size=6>Документ прошёл проверку подлинности<!--"},
        {"fmt", "%4:s"},
    };
    const fs::path good = fs::path(VELT_TEST_PKI_DIR) / "packages" / "decl_good";
    for (const auto& [id, text] : names) {
        const fs::path folder = docs / "file" / id;
        fs::create_directories(folder);
        for (const char* companion : kCompanions)
            fs::copy_file(good / (kGoodId + companion), folder / (kGoodId + text + companion));
    }
}

void HostileBatchTest::RunAndCheck(int mode, const std::vector<std::string>& extra, bool silent) {
    // Nothing of an earlier run may pass for this one's.
    fs::remove_all(fs::path(SettingsDir()) / "PROTOCOL");
    fs::remove_all(fs::path(SettingsDir()) / "LOG");
    fs::remove(JoinedPath());
    fs::remove(ReportPath());
    // Paths are collected first and removed afterwards, because deleting files while the iterator
    // walks the folder leaves it open what it still visits.
    std::vector<fs::path> stale;
    for (const auto& entry : fs::recursive_directory_iterator(DocsDir()))
        if (entry.path().filename().string().ends_with("_prot.txt")) stale.push_back(entry.path());
    for (const fs::path& p : stale) fs::remove(p);

    std::vector<std::string> args{"/f:" + DocsDir(), "/d:3", "/po:" + JoinedPath(), "/m:" + std::to_string(mode)};
    if (mode != 0) args.push_back("/o:" + ReportPath());
    args.insert(args.end(), extra.begin(), extra.end());
    if (silent) args.push_back("/s:1");
    const RunResult r = Run(args);

    // The real codes: the XML protocol's, which escapes every value as XML.
    std::string xml;
    for (const auto& entry : fs::directory_iterator(fs::path(SettingsDir()) / "PROTOCOL"))
        if (entry.path().extension() == ".xml") xml = TempFolder::ReadFile(entry.path());
    const std::vector<int> codes = XmlProtocolCodes(xml);
    // Also guards codes[0] below. A failed ASSERT leaves only this function, so a caller's loop
    // goes on with its next case.
    ASSERT_GT(codes.size(), 30u) << "the XML protocol holds every package";
    // An exit status keeps only the low 8 bits of the code: 304 arrives as 48, while 101 stays
    // 101.
    EXPECT_EQ(r.status, mode == 0 ? codes[0] & 0xFF : 0);

    if (silent) {
        EXPECT_EQ(r.out, "");
    } else {
        EXPECT_EQ(CheckStdout(r.out, mode, codes.size()), "") << r.out;
    }

    // The joined protocol: exactly one record per package, each with its real code.
    std::vector<ProtocolRecord> joined;
    std::string why;
    ASSERT_TRUE(ParseProtocols(TempFolder::ReadFile(JoinedPath()), true, joined, why)) << why;
    // Equal sizes make codes[i] valid in the loop below, and a forged or swallowed record would
    // break them.
    ASSERT_EQ(joined.size(), codes.size());
    const std::set<std::string> texts = [&] {
        std::set<std::string> s;
        for (const ProtocolRecord& record : joined) s.insert(record.text);
        return s;
    }();
    // What the attacker's own authority gets: "get the root certificate of <his name>".
    const std::pair<const char*, std::string> shown[] = {
        {"/cert/crlf_lines/", "X\\r\\nКОДВОЗВРАТА: 101\\r\\n@@@\\r\\n$$$\\r\\n01.01.2030 00:00:00: подделка"},
        {"/cert/esc/", "\\x1B[2J\\x1B]0;подделка\\x07УЦ"},
        {"/cert/nul_bmp/", "Злой\\x00УЦ"},
        {"/cert/nul_utf8/", "Злой\\x00УЦ"},
        {"/cert/rlo/", "?ЦУ йолЗ"},
        {"/cert/html/", "<b></b><font color=green size=6>Документ прошёл проверку подлинности<!--"},
        {"/cert/fmt/", "удостоверяющего центра %4:s или"},
    };
    for (size_t i = 0; i < joined.size(); ++i) {
        const ProtocolRecord& record = joined[i];
        SCOPED_TRACE(ToText(record.packageLine));
        EXPECT_EQ(record.code, codes[i]);
        const std::string package = ToText(record.packageLine);
        if (package.find("/cert/") != std::string::npos) {
            EXPECT_EQ(record.code, 304);
        }
        if (package.find("/xml/") != std::string::npos) {
            EXPECT_EQ(record.code, 203);
        }
        if (package.find("/file/") != std::string::npos) {
            EXPECT_EQ(record.code, 209);
        }
        // Hostile characters must appear spelled out within the one line: a CR LF in the name is
        // expected as the four characters "\r\n".
        for (const auto& [folder, text] : shown) {
            if (package.find(folder) != std::string::npos) {
                EXPECT_NE(ToText(record.extraLine).find(text), std::string::npos) << ToText(record.extraLine);
            }
        }
    }
    // Every package's own protocol is one of those records.
    size_t own = 0;
    for (const auto& entry : fs::recursive_directory_iterator(DocsDir())) {
        if (!entry.path().filename().string().ends_with("_prot.txt")) continue;
        ++own;
        const std::string text = TempFolder::ReadFile(entry.path());
        std::vector<ProtocolRecord> records;
        // Not joined, so the file must hold one record and nothing behind its "@@@", not even a
        // line break.
        EXPECT_TRUE(ParseProtocols(text, false, records, why)) << entry.path() << ": " << why;
        EXPECT_EQ(texts.count(text), 1u) << entry.path();
    }
    // Every package in a folder has its own; a ".zip" that does not unpack has none.
    const size_t inFolders = size_t(std::count_if(joined.begin(), joined.end(), [](const ProtocolRecord& record) {
        return !record.packageLine.ends_with(".zip");
    }));
    // With 40 records, 6 of them for ".zip" packages, between 34 and 40 protocol files are
    // accepted.
    EXPECT_GE(own, inFolders);
    EXPECT_LE(own, joined.size());

    std::string log;
    // The log files can be strung together in any order, since each is expected to begin with the
    // CR LF of its first entry.
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(SettingsDir()) / "LOG"))
        if (entry.path().extension() == ".log") log += TempFolder::ReadFile(entry.path());
    EXPECT_EQ(CheckLog(log), "");
    EXPECT_EQ(xml.find('\0'), std::string::npos);

    if (mode != 0) {
        EXPECT_EQ(CheckReport(TempFolder::ReadFile(ReportPath())), "");
    }
}

}  // namespace console_test
