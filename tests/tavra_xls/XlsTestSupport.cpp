/*
 * Reads exported workbooks back without the exporter's own code, so that the tests compare against
 * an independent view of the bytes. ReadCfb takes the container apart and returns its streams, and
 * Records cuts a workbook stream into records. CheckWorkbook then follows the positions stored in
 * those records to their targets. Format errors are collected as texts, not thrown, so one run can
 * report several. The remaining helpers handle files, commands and little-endian numbers.
 */
#include "XlsTestSupport.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "TempFolder.h"

namespace xlstest {

TempDir::TempDir() : m_folder(std::make_unique<TempFolder>("tavra_xls")) {}
// Defined here, where TempFolder is a complete type; the unique_ptr needs that to delete it.
TempDir::~TempDir() = default;
const std::string& TempDir::Path() const { return m_folder->Path(); }

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which ReadCfb then reports as a missing signature.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// Returns what the command writes to standard output. The status is the raw value from pclose, so
// 0 means success but an exit code of 1 is not stored as plain 1 on Linux. It is -1 when the pipe
// cannot be opened, and the pointer may be null.
std::string Run(const std::string& command, int* status) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status) *status = -1;
        return out;
    }
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), n);
    // Called after the output has been read to its end; pclose waits for the command, which could
    // otherwise block on a full pipe.
    int rc = ::pclose(pipe);
    if (status) *status = rc;
    return out;
}

// The arguments go through the shell as one piece of text, so a caller has to quote paths with
// spaces itself.
std::string RunPython(const std::string& script, const std::string& arguments, int* status) {
    std::string dir = std::string(XLS_TEST_SCRIPTS) + "/";
    return Run("/usr/bin/python3 " + dir + script + " " + arguments, status);
}

// A line break at the very end adds no empty line, but empty lines in between are kept: "a\n\nb\n"
// gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Little-endian, so B0 04 gives 0x04B0 = 1200. The uint8_t casts stop a byte such as 0xB0 from
// being sign-extended. A read past the end gives 0, so short records need no check in the callers,
// but 0 may also mean missing data.
uint16_t Get16(const std::string& b, size_t at) {
    if (at + 2 > b.size()) return 0;
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

uint32_t Get32(const std::string& b, size_t at) {
    if (at + 4 > b.size()) return 0;
    return uint32_t(Get16(b, at)) | uint32_t(Get16(b, at + 2)) << 16;
}

namespace {

// Reserved values of FAT entries: free sector, end of a chain, sector of the FAT itself and sector
// of the DIFAT. Any other entry is the number of the next sector.
constexpr uint32_t kFree = 0xFFFFFFFF, kEnd = 0xFFFFFFFE, kFatSect = 0xFFFFFFFD, kDifSect = 0xFFFFFFFC;

// Follows the FAT from start and joins the sectors. The set of used sectors is shared by all
// chains of a file, so it reveals both a loop within one chain and a sector claimed by two. A
// broken chain is reported and the data read so far is returned.
std::string Chain(Cfb& f, uint32_t start, uint32_t size, std::set<uint32_t>& used, const std::string& what) {
    std::string data;
    uint32_t s = start;
    size_t guard = 0;
    while (s != kEnd) {
        if (s >= f.fat.size()) {
            f.problems.push_back(what + ": chain leaves the FAT at " + std::to_string(s));
            break;
        }
        if (!used.insert(s).second) {
            f.problems.push_back(what + ": sector " + std::to_string(s) + " used twice");
            break;
        }
        // Sector 0 begins behind the 512-byte header, so sector s lies at (s + 1) * 512.
        size_t at = (size_t(s) + 1) * 512;
        if (at + 512 > f.bytes.size()) {
            f.problems.push_back(what + ": sector " + std::to_string(s) + " past the end of the file");
            break;
        }
        data.append(f.bytes, at, 512);
        s = f.fat[s];
        if (++guard > f.fat.size()) break;
    }
    if (data.size() < size) f.problems.push_back(what + ": chain shorter than the size");
    // The last sector may be partly filled, but a whole spare one is an error: 600 bytes need two
    // sectors (1024), and three (1536) would be reported.
    if (data.size() >= size + 512) f.problems.push_back(what + ": chain longer than the size");
    // Cuts the unused rest of the last sector; a chain that was too short is not filled up.
    data.resize(std::min<size_t>(data.size(), size));
    return data;
}

}  // namespace

// A wrong signature ends the check at once, since no other field would mean anything. Later
// problems are added to the list and reading goes on.
Cfb ReadCfb(const std::string& path) {
    Cfb f;
    f.bytes = ReadWholeFile(path);
    const std::string& b = f.bytes;
    if (b.size() < 512 || b.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0) {
        f.problems.push_back("no compound file signature");
        return f;
    }
    if (b.size() % 512 != 0) f.problems.push_back("file size not a multiple of 512");
    if (Get16(b, 26) != 3 || Get16(b, 30) != 9) f.problems.push_back("not version 3 with 512-byte sectors");
    uint32_t fatCount = Get32(b, 44);
    uint32_t dirStart = Get32(b, 48);
    uint32_t difatStart = Get32(b, 68);
    uint32_t difatCount = Get32(b, 72);
    // The header has room for 109 FAT sector numbers; the loop stops early once the stated count
    // is reached.
    for (uint32_t i = 0; i < 109 && f.fatSectors.size() < fatCount; ++i) f.fatSectors.push_back(Get32(b, 76 + 4 * i));
    uint32_t d = difatStart;
    for (uint32_t k = 0; k < difatCount; ++k) {
        f.difatSectors.push_back(d);
        size_t at = (size_t(d) + 1) * 512;
        // A DIFAT sector holds 127 more numbers, and its last 4 bytes, at 508, name the next DIFAT
        // sector.
        for (uint32_t i = 0; i < 127 && f.fatSectors.size() < fatCount; ++i) f.fatSectors.push_back(Get32(b, at + 4 * i));
        d = Get32(b, at + 508);
    }
    if (difatCount > 0 && d != kEnd && d != kFree) f.problems.push_back("last DIFAT sector does not end the chain");
    if (f.fatSectors.size() != fatCount) f.problems.push_back("FAT sector count does not match the DIFAT");
    for (uint32_t s : f.fatSectors) {
        size_t at = (size_t(s) + 1) * 512;
        if (at + 512 > b.size()) {
            f.problems.push_back("FAT sector past the end");
            continue;
        }
        // The 128 entries of each FAT sector are appended in DIFAT order, so that the index in the
        // joined table is the sector number.
        for (int i = 0; i < 128; ++i) f.fat.push_back(Get32(b, at + 4 * i));
    }
    for (uint32_t s : f.fatSectors)
        if (s >= f.fat.size() || f.fat[s] != kFatSect) f.problems.push_back("FAT sector " + std::to_string(s) + " not marked FATSECT");
    for (uint32_t s : f.difatSectors)
        if (s >= f.fat.size() || f.fat[s] != kDifSect) f.problems.push_back("DIFAT sector " + std::to_string(s) + " not marked DIFSECT");
    // Sectors inside the file must all be covered by the FAT.
    uint32_t sectorsInFile = uint32_t(b.size() / 512 - 1);
    if (f.fat.size() < sectorsInFile) f.problems.push_back("FAT does not cover the file");

    // The sectors of the FAT and DIFAT are entered first. A stream running into one of them is
    // then reported as using it twice, and the final pass finds them accounted for.
    std::set<uint32_t> used;
    for (uint32_t s : f.fatSectors) used.insert(s);
    for (uint32_t s : f.difatSectors) used.insert(s);
    // The directory is expected to fill exactly one sector, which is four entries of 128 bytes.
    std::string dir = Chain(f, dirStart, 512, used, "directory");
    for (size_t e = 0; e + 128 <= dir.size(); e += 128) {
        uint16_t nameSize = Get16(dir, e + 64);
        uint8_t type = uint8_t(dir[e + 66]);
        if (type == 0) continue;
        std::string name;
        // The size counts bytes and includes the closing zero character. "Workbook" has size 18,
        // so i runs from 0 to 14 and gives 8 characters.
        for (size_t i = 0; i + 2 < nameSize; i += 2) name.push_back(char(Get16(dir, e + i)));
        uint32_t start = Get32(dir, e + 116);
        uint32_t size = Get32(dir, e + 120);
        // Streams are followed here, the root entry is not. Sectors of a mini stream would
        // therefore show up below as marked but unused.
        if (type == 2) {
            f.starts[name] = start;
            f.streams[name] = Chain(f, start, size, used, name);
        }
    }
    // Every sector the FAT does not mark free belongs to something.
    for (uint32_t s = 0; s < f.fat.size(); ++s) {
        bool marked = f.fat[s] != kFree;
        if (marked && used.count(s) == 0) f.problems.push_back("sector " + std::to_string(s) + " marked but unused");
        if (!marked && used.count(s) != 0) f.problems.push_back("sector " + std::to_string(s) + " used but free");
        // The FAT grows by 128 entries at a time and usually reaches past the file; those surplus
        // entries have to be free.
        if (s >= sectorsInFile && marked) f.problems.push_back("sector " + std::to_string(s) + " beyond the file");
    }
    return f;
}

// Stops at the first record whose stated length runs past the end, so a cut-off tail is left out.
// Four zero bytes read as an empty record of type 0, which is how zero padding appears in the
// result.
std::vector<Record> Records(const std::string& s) {
    std::vector<Record> out;
    size_t at = 0;
    while (at + 4 <= s.size()) {
        uint16_t type = Get16(s, at);
        uint16_t length = Get16(s, at + 2);
        if (at + 4 + length > s.size()) break;
        out.push_back(Record{type, uint32_t(at), s.substr(at + 4, length)});
        at += 4 + length;
    }
    return out;
}

// Checks record lengths, the pairing of BOF and EOF, the place of CONTINUE and the stored
// positions. Positions count from the start of the given bytes, so the text must begin where the
// writer's count began. An empty result means no problem was found.
std::vector<std::string> CheckWorkbook(const std::string& s) {
    std::vector<std::string> problems;
    auto fail = [&problems](const std::string& text) {
        // Capped at 20, since one shifted position can upset a great many others.
        if (problems.size() < 20) problems.push_back(text);
    };
    std::vector<Record> records = Records(s);
    size_t total = 0;
    for (const Record& r : records) total = r.offset + 4 + r.body.size();
    // Streams are padded with zeros at the end.
    for (size_t i = total; i < s.size(); ++i)
        if (s[i] != 0) {
            fail("bytes after the last record at " + std::to_string(total));
            break;
        }
    // Maps the start of each record to its index. A stored position is right only if it hits such
    // a start exactly.
    std::map<uint32_t, size_t> byOffset;
    for (size_t i = 0; i < records.size(); ++i) byOffset[records[i].offset] = i;
    int depth = 0;
    std::vector<uint32_t> bofs;
    std::vector<uint32_t> boundSheets;
    uint16_t previous = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        if (r.body.size() > 8224) fail("record longer than 8224");
        if (r.type == 0x0809) {
            ++depth;
            bofs.push_back(r.offset);
            if (depth > 1) fail("BOF inside a substream");
        } else if (r.type == 0x000A) {
            --depth;
            if (depth < 0) fail("EOF without BOF");
        } else if (r.type == 0x003C) {
            // CONTINUE only behind records that may be continued.
            static const std::set<uint16_t> continuable = {0x00FC, 0x00EB, 0x003C};
            if (continuable.count(previous) == 0)
                fail("CONTINUE behind record 0x" + std::to_string(previous) + " at " + std::to_string(r.offset));
        } else if (r.type == 0x0085) {
            boundSheets.push_back(Get32(r.body, 0));
        }
        // CONTINUE does not replace the remembered type, so a second one in a row is still judged
        // by the record it extends.
        if (r.type != 0x003C) previous = r.type;
        if (r.type == 0x020B) {
            // INDEX: DEFCOLWIDTH and every DBCELL where it says.
            uint32_t ibXf = Get32(r.body, 12);
            auto it = byOffset.find(ibXf);
            if (it == byOffset.end() || records[it->second].type != 0x0055) fail("INDEX: no DEFCOLWIDTH at ibXF");
            // The DBCELL positions follow the 16 fixed bytes, 4 bytes each.
            for (size_t at = 16; at + 4 <= r.body.size(); at += 4) {
                uint32_t pos = Get32(r.body, at);
                auto db = byOffset.find(pos);
                if (db == byOffset.end() || records[db->second].type != 0x00D7) {
                    fail("INDEX: no DBCELL at " + std::to_string(pos));
                    continue;
                }
                // DBCELL: back to the first ROW of its block.
                uint32_t back = Get32(records[db->second].body, 0);
                // Zero stands for a block without rows, so there is no ROW to look for.
                if (back != 0) {
                    auto row = byOffset.find(pos - back);
                    if (row == byOffset.end() || records[row->second].type != 0x0208)
                        fail("DBCELL: no ROW at its offset");
                }
            }
        }
        if (r.type == 0x00FF) {
            // EXTSST: each position points at a string start inside SST/CONTINUE.
            for (size_t at = 2; at + 8 <= r.body.size(); at += 8) {
                uint32_t pos = Get32(r.body, at);
                uint16_t inRecord = Get16(r.body, at + 4);
                // upper_bound finds the first record behind the position, and one step back is the
                // record holding it. With records at 0, 100 and 300, position 150 finds 300 and
                // steps back to 100.
                auto rec = byOffset.upper_bound(pos);
                if (rec == byOffset.begin()) {
                    fail("EXTSST: position before any record");
                    continue;
                }
                --rec;
                const Record& holder = records[rec->second];
                if (holder.type != 0x00FC && holder.type != 0x003C) fail("EXTSST: position outside SST");
                // The offset in the record counts from its header, not from its body: position 150
                // in a record at 100 must give 50.
                if (pos - holder.offset != inRecord) fail("EXTSST: offset in record does not match");
            }
        }
    }
    if (depth != 0) fail("BOF and EOF do not pair");
    for (uint32_t pos : boundSheets) {
        auto it = byOffset.find(pos);
        if (it == byOffset.end() || records[it->second].type != 0x0809) fail("BOUNDSHEET does not point at a BOF");
    }
    // The workbook globals are one substream without a BOUNDSHEET, hence the plus 1.
    if (boundSheets.size() + 1 != bofs.size()) fail("sheet count and substreams differ");
    return problems;
}

}  // namespace xlstest
