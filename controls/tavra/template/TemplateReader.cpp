/*
 * Reads a template in 64 KB chunks, cuts it into lines, and turns lines into fields and numbers.
 * ReadLine draws on the unread bytes between pos_ and len_ and calls Fill when none are left;
 * without an open file it reports the end at once. The parsing functions at the bottom keep no
 * state and report no errors: text they cannot read gives 0. SplitFields returns views into the
 * caller's line, so that text must outlive them.
 */
#include "controls/tavra/template/TemplateReader.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/text/CodePage.h"

namespace {
constexpr size_t kChunk = 64 * 1024;

std::string_view SkipNumberPrefix(std::string_view s, bool& negative) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r' ||
                            s[i] == '\v' || s[i] == '\f'))
        ++i;
    negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        negative = s[i] == '-';
        ++i;
    }
    return s.substr(i);
}
}  // namespace

bool CTemplateReader::Open(const std::string& path) {
    Close();
    error_.clear();
    // Only a regular file: a folder or a device would fail or block on reading.
    if (!platform::win::FileExists(path) ||
        !file_.Open(path, platform::win::File::kRead, platform::win::File::kShareRead,
                    platform::win::File::kOpenExisting)) {
        error_ = platform::text::Utf8ToCp1251("Невозможно открыть файл ") + path;
        return false;
    }
    chunk_.resize(kChunk);
    pos_ = len_ = 0;
    eof_ = false;
    return true;
}

void CTemplateReader::Close() {
    file_.Close();
    chunk_.clear();
    chunk_.shrink_to_fit();
    pos_ = len_ = 0;
    eof_ = true;
}

// Called once every byte of the chunk is used up, since the read overwrites it. A failed read
// counts as the end of the file, and eof_ then stops further reads.
bool CTemplateReader::Fill() {
    if (eof_ || !file_.IsOpen()) return false;
    size_t done = 0;
    if (!file_.Read(chunk_.data(), chunk_.size(), done) || done == 0) {
        eof_ = true;
        return false;
    }
    pos_ = 0;
    len_ = done;
    return true;
}

bool CTemplateReader::IsTagLine(std::string_view line) {
    return line.size() > 4 && line.substr(0, 2) == "</" && line.substr(line.size() - 2) == "/>";
}

int CTemplateReader::ReadLine(std::string& buffer) {
    buffer.clear();
    bool any = false;
    for (;;) {
        if (pos_ >= len_ && !Fill()) break;
        any = true;
        const char* start = chunk_.data() + pos_;
        const void* lf = std::memchr(start, '\n', len_ - pos_);
        if (lf) {
            size_t n = size_t(static_cast<const char*>(lf) - start);
            buffer.append(start, n);
            pos_ += n + 1;
            break;
        }
        // No line end in the rest of the chunk: keep this piece and go on in the next chunk, so a
        // line may be longer than a chunk.
        buffer.append(start, len_ - pos_);
        pos_ = len_;
    }
    // Holds only when not one byte was left. A last line without LF is returned first, and the end
    // comes with the next call.
    if (!any) {
        buffer = "end";
        return kTagLine;
    }
    // CR LF and a CR before the end of the file end the line as LF does.
    if (!buffer.empty() && buffer.back() == '\r') buffer.pop_back();
    if (IsTagLine(buffer)) {
        buffer = buffer.substr(2, buffer.size() - 4);
        return kTagLine;
    }
    return kDataLine;
}

namespace {
int BandCode(std::string& name, char first, char second) {
    if (name.size() != 3) return 0;
    name = platform::text::AnsiLowerCase(name);
    if (name[0] != first || name[1] != second || name[2] < '1' || name[2] > '9') return 0;
    return name[2] - '0';
}
}  // namespace

int CTemplateReader::RowBandCode(std::string& name) { return BandCode(name, 'l', 'd'); }
int CTemplateReader::ColumnBandCode(std::string& name) { return BandCode(name, 'c', 'd'); }

double TemplateNumber(std::string_view field) {
    bool negative = false;
    std::string_view s = SkipNumberPrefix(field, negative);
    // One sign was taken already; from_chars would accept a second minus, so "--5" is turned away
    // here and reads as 0.
    if (s.empty() || s[0] == '+' || s[0] == '-') return 0;
    double v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        // Too large or too small for a double: the nearest value that is.
        bool tiny = false;
        for (const char* p = r.ptr - 1; p >= s.data(); --p)
            if (*p == 'e' || *p == 'E') { tiny = p + 1 < r.ptr && p[1] == '-'; break; }
        // from_chars leaves v alone on a range error: 1e-999 becomes 0 here and 1e999 the largest
        // finite double.
        v = tiny ? 0.0 : std::numeric_limits<double>::max();
    } else if (r.ec != std::errc()) {
        return 0;
    }
    if (!std::isfinite(v)) return 0;  // "inf", "nan"
    return negative ? -v : v;
}

long long TemplateInteger(std::string_view field) {
    bool negative = false;
    std::string_view s = SkipNumberPrefix(field, negative);
    size_t i = 0;
    long long v = 0;
    const long long limit = std::numeric_limits<long long>::max();
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        int d = s[i] - '0';
        // The test is v * 10 + d > limit, rearranged so that it cannot overflow. Once at the limit
        // v stays there, and its negation still fits.
        v = v > (limit - d) / 10 ? limit : v * 10 + d;
        ++i;
    }
    return negative ? -v : v;
}

std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (;;) {
        size_t p = line.find(';', start);
        if (p == std::string_view::npos) {
            out.push_back(line.substr(start));
            return out;
        }
        out.push_back(line.substr(start, p - start));
        start = p + 1;
    }
}

CPageSetup ParsePageLine(std::string_view line) {
    CPageSetup page;
    auto f = SplitFields(line);
    // A line with too few fields reads as if the rest were empty, so missing margins are 0.
    auto at = [&](size_t i) { return i < f.size() ? f[i] : std::string_view(); };
    page.leftMargin = TemplateNumber(at(0));
    page.rightMargin = TemplateNumber(at(1));
    page.topMargin = TemplateNumber(at(2));
    page.bottomMargin = TemplateNumber(at(3));
    std::string_view o = at(4);
    page.orientation = o.empty() ? 0 : (unsigned char)o[0] - '0';
    return page;
}
