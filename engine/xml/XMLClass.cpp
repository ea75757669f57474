/*
 * Parses dotted dates and times and runs a derived reader over a loaded text. LoadFromText puts
 * the text into the reader this object owns, and Read() then passes that reader to the derived
 * class's Read(reader), so loading has to come first. Dates and times share one splitter and are
 * checked for range afterwards, because the splitter only tells numbers from other text.
 */
#include "engine/xml/XMLClass.h"

#include <cstdlib>
#include <vector>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/text/Format.h"

namespace {

using namespace platform::text::literals;

constexpr auto kBadDate = "Неверный формат даты [%s]"_cp;

// The first three parts of a text split at "."; false when there are fewer.
// A part that is no number counts 0.
bool SplitNumbers(const std::string& text, int (&parts)[3]) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        size_t dot = text.find('.', start);
        pieces.push_back(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (pieces.size() < 3) return false;
    for (int i = 0; i < 3; ++i) {
        const std::string& piece = pieces[size_t(i)];
        // Nine digits at most keep atoi within int; a longer part, a sign or a blank makes the
        // part 0. "12.ab.2024" gives 12, 0 and 2024, and parts after the third are ignored.
        bool digits = !piece.empty() && piece.size() <= 9;
        for (char c : piece) digits = digits && c >= '0' && c <= '9';
        parts[i] = digits ? std::atoi(piece.c_str()) : 0;
    }
    return true;
}

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap only when divisible by 400: February has 28 days in 1900 and 29 in
    // 2000. month must be 1 to 12, as it indexes the table.
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

int DayOfWeek(int year, int month, int day) {
    static const int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so a leap day takes effect from March on.
    // For 01.03.2024 the sum is 2024 + 506 - 20 + 5 + 2 + 1 = 2518, and 2518 % 7 = 5, a Friday,
    // with Sunday as 0.
    if (month < 3) --year;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

}  // namespace

CXMLClass::CXMLClass() : writer_(std::make_unique<CXMLTextWriter>()), reader_(std::make_unique<CXMLTextReader>()) {}

CXMLTextWriter& CXMLClass::Writer() {
    if (!writerCreated_) {
        writer_->Create();
        writerCreated_ = true;
    }
    return *writer_;
}

CXMLClass::~CXMLClass() = default;

void CXMLClass::LoadFromText(std::string text) {
    reader_->Reset();
    reader_->LoadText(std::move(text));
}

void CXMLClass::Read() {
    try {
        Read(*reader_);
    } catch (const std::exception& e) {
        HandleException(e, std::string());
    }
}

platform::win::LocalTime CXMLClass::ParseTime(const std::string& text) {
    int parts[3];
    // Upper bounds are enough: the splitter gives no negative part.
    if (!SplitNumbers(text, parts) || parts[0] > 23 || parts[1] > 59 || parts[2] > 59)
        RaiseErrorFmt("Неверный формат времени [%s]"_cp, {text});
    platform::win::LocalTime time{};
    time.hour = parts[0];
    time.minute = parts[1];
    time.second = parts[2];
    return time;
}

platform::win::LocalTime CXMLClass::ParseDateText(const std::string& text) {
    int parts[3];
    if (!SplitNumbers(text, parts)) RaiseErrorFmt(kBadDate, {text});
    platform::win::LocalTime date{};
    // Tested before the ranges, which day 0 and month 0 would fail.
    if (parts[0] == 0 && parts[1] == 0 && parts[2] == 0) return date;
    int day = parts[0], month = parts[1], year = parts[2];
    // The month is checked before DaysInMonth uses it as an index.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        RaiseErrorFmt(kBadDate, {text});
    date.year = year;
    date.month = month;
    date.day = day;
    date.dayOfWeek = DayOfWeek(year, month, day);
    return date;
}

std::string CXMLClass::CorrectionKindOf(const std::string& number) {
    if (number.empty()) return "0";
    return number == "0" ? "1" : "2";
}

std::string CXMLClass::FullName(CXMLTextReader& reader) {
    return platform::text::Format("%s %s %s", {reader.GetAttribute("Фамилия"_cp), reader.GetAttribute("Имя"_cp),
                                               reader.GetAttribute("Отчество"_cp)});
}

void CXMLClass::RaiseNotForWriting() { RaiseError("Класс не предназначен для записи"_cp); }

void CXMLClass::RaiseNoFormCode() { RaiseError("Не удалось определить КНД"_cp); }
