/*
 * Fills the configuration's inspection lists from files in the work, companion and program
 * folders. Signed certificate lists are taken one after another: each is verified, its signer
 * compared with the expected thumbprint, its header taken off and the remaining lines added. Each
 * plain list comes from a single file, the one whose first line carries the newest date. Both
 * loads clear their lists first, so a repeated load starts afresh.
 */
#include "Velt.Sys/InspectionLists.h"

#include <cstdint>

#include "Velt.Sys/QRBAppConfig.h"
#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/MapedFile.h"
#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/win/System.h"

using namespace platform::text::literals;

namespace {

// Empty once trimmed: blanks and control characters only.
bool IsBlank(const std::string& line) {
    for (const char c : line) {
        if (static_cast<unsigned char>(c) > ' ') return false;
    }
    return true;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Removes the first lines while they begin with the prefix; gives the text of the
// last one from its seventh character on.
std::string TakeHeader(CStrArray* lines, const char* prefix) {
    std::string value;
    while (lines->Count() > 0 && StartsWith(lines->GetString(0), prefix)) {
        // Six characters cover "Title:" as well as "Date: ", so "Date: 01.02.2020" leaves
        // "01.02.2020".
        value = CutHead(lines->GetString(0), 6);
        lines->Delete(0);
    }
    return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Needs a month from 1 to 12, since it indexes the table; TryStrToDate tests the month earlier in
// the same && chain.
int DaysInMonth(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// A short date of the fixed Russian settings: day, month and year separated by
// the date separator, as numbers of 1 to 4 digits; a year of one or two digits
// falls into the century window.
bool TryStrToDate(const std::string& text, int& year, int& month, int& day) {
    int parts[3] = {0, 0, 0};
    int digitCounts[3] = {0, 0, 0};
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (i >= text.size() || text[i] != RussianFormat.dateSeparator) return false;
            ++i;
        }
        // Stops after four digits. A fifth is then met where a separator or the end of the text
        // must be, and the date is refused.
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && digitCounts[part] < 4) {
            parts[part] = parts[part] * 10 + (text[i] - '0');
            ++digitCounts[part];
            ++i;
        }
        if (digitCounts[part] == 0) return false;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) return false;
    day = parts[0];
    month = parts[1];
    year = parts[2];
    if (digitCounts[2] <= 2) {
        // With a window of 50 in the year 2024 the pivot is 1974: "80" becomes 1980 and stays,
        // while "30" becomes 1930, lies below the pivot and moves on to 2030.
        const int pivot = platform::win::Now().year - RussianFormat.twoDigitYearCenturyWindow;
        year += pivot / 100 * 100;
        if (year < pivot) year += 100;
    }
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

// Blanks and control characters off both ends.
std::string Trimmed(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
    return text.substr(b, e - b);
}

// The file's lines, split at CR LF and trimmed.
void ReadLines(const std::string& path, CStrArray* lines) {
    CStrArray::SplitStr(LoadFileToString(path), "\r\n", lines);
}

}  // namespace

std::string ParseCertListHeader(CStrArray* lines) {
    // The calls follow the order of the header. Each looks only at the first line left, so a Title
    // standing after the Date would stay in the list as if it were a certificate.
    TakeHeader(lines, "Format");
    const std::string title = TakeHeader(lines, "Title");
    const std::string date = TakeHeader(lines, "Date");
    TakeHeader(lines, "Count");
    while (lines->Count() > 0 && IsBlank(lines->GetString(0))) lines->Delete(0);
    return title + " от "_cp + date;
}

bool ParseListFileDate(const std::string& firstLine, int& date) {
    // "#1.2.2020" holds a date but has only nine characters, so it is refused.
    if (firstLine.size() != 11 || firstLine[0] != '#') return false;
    int year = 0, month = 0, day = 0;
    if (!TryStrToDate(firstLine.substr(1), year, month, day)) return false;
    // 5 March 2021 gives 20210305; in this form a later date is a larger number, which
    // FindNewestListFile relies on.
    date = year * 10000 + month * 100 + day;
    return true;
}

const char kInspectionListSignerThumbprint[] = "7A3C59E1D40B86F2C5A91E07B34D6F28E5C190AB";

void CQRBAppConfig::LoadSignedInspectionCerts() {
    InspectionCerts.Clear();
    CStrArray files;
    try {
        // An unset install folder is skipped rather than read as the current folder.
        for (const std::string& folder : {WorkDir, CompanionDir, ExeDir}) {
            if (!folder.empty()) CStrArray::ListFiles(folder, "Lurn_Certs*.p7s", &files);
        }
    } catch (const std::exception& e) {
        GetLog().WriteFmt("Ошибка при получении списка файлов сертификатов инспекции: [%s]"_cp, {ExceptionMessage(e)});
        return;
    }
    for (int32_t i = 0; i < files.Count(); ++i) {
        const std::string& path = files.GetString(i);
        try {
            const std::string message = LoadFileToString(path);
            // An unset std::function throws bad_function_call when called; this test reports the
            // missing check in words instead.
            if (!SignedListVerifier) RaiseError("Проверка подписи списка недоступна"_cp);
            CSignedListSigner signer;
            const std::string content = Trimmed(SignedListVerifier(message, signer));
            // The comparison is exact, including letter case, and comes before the first Add, so a
            // list from another signer contributes nothing.
            if (signer.Thumbprint != ListSignerThumbprint)
                RaiseErrorFmt("Список сертификатов подписан неверным ключом: [%s]"_cp, {signer.SubjectDN});
            CStrArray lines;
            CStrArray::SplitStr(content, "\r\n", &lines);
            // Takes the header off lines, so it must run before the count is logged and the rest
            // is added as certificates.
            const std::string listName = ParseCertListHeader(&lines);
            GetLog().WriteFmt("Загружены сертификаты инспекций: %s - [%s] [%d шт.]"_cp,
                              {path, listName, lines.Count()});
            for (int32_t j = 0; j < lines.Count(); ++j) InspectionCerts.Add(lines.GetString(j));
            GetLog().WriteFmt("Список сертификатов инспекций подписан: [%s], Поставщик: [%s], Отпечаток: [%s]"_cp,
                              {signer.SubjectDN, signer.IssuerName, signer.Thumbprint});
        } catch (const std::exception& e) {
            // The first failing list ends the loading; what earlier lists gave stays.
            GetLog().WriteFmt("Ошибка при считывании списка сертификатов инспекции: [%s]"_cp, {ExceptionMessage(e)});
            return;
        }
    }
}

void CQRBAppConfig::LoadInspectionLists() {
    InspectionInnList.Clear();
    InspectionSha1List.Clear();
    LoadListFile(FindNewestListFile("Lurn_CertsInn_*.txt"), &InspectionInnList);
    LoadListFile(FindNewestListFile("Lurn_CertsSha1_*.txt"), &InspectionSha1List);
}

std::string CQRBAppConfig::FindNewestListFile(const std::string& mask) {
    CStrArray files;
    // An unset install folder is skipped rather than read as the current folder.
    for (const std::string& folder : {WorkDir, CompanionDir, ExeDir}) {
        if (!folder.empty()) CStrArray::ListFiles(folder, mask, &files);
    }
    int newestDate = -1;
    std::string newest;
    for (int32_t i = 0; i < files.Count(); ++i) {
        const std::string& path = files.GetString(i);
        // The try stands inside the loop: a file that cannot be read is logged and the search goes
        // on with the next, whereas a failing signed list ends its loading.
        try {
            CStrArray lines;
            ReadLines(path, &lines);
            int date = 0;
            // Strictly greater, so among files of the same date the one earlier in the list stays
            // chosen.
            if (lines.Count() > 0 && ParseListFileDate(lines.GetString(0), date) && date > newestDate) {
                newestDate = date;
                newest = path;
            }
        } catch (const std::exception& e) {
            GetLog().WriteFmt("Ошибка при получении списка ЛУРН ИНН : [%s]"_cp, {ExceptionMessage(e)});
        }
    }
    return newest;
}

void CQRBAppConfig::LoadListFile(const std::string& path, CStrArray* list) {
    // FindNewestListFile gives an empty path when no file has a valid date; the list then stays as
    // the caller cleared it.
    if (path.empty()) return;
    try {
        CStrArray lines;
        ReadLines(path, &lines);
        for (int32_t i = 0; i < lines.Count(); ++i) {
            const std::string& line = lines.GetString(i);
            // The date line begins with "#" and drops out here, as do other lines marked that way.
            if (!line.empty() && line[0] != '#') list->Add(line);
        }
    } catch (const std::exception& e) {
        GetLog().WriteFmt("Ошибка при получении списка из файла: [%s] [%s]"_cp, {path, ExceptionMessage(e)});
    }
}
