// Run-time utilities of the checker family: switch lookup, string and hexadecimal
// helpers, paths and folders, system information, GUID texts and the fixed
// Russian format settings. Narrow strings are 1251; paths use "/".
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "Velt.Sys.Rtl/StrArray.h"
#include "Velt.Sys.Rtl/Variant.h"
#include "platform/text/Format.h"
#include "platform/win/System.h"

// ---- Command line -------------------------------------------------------------

// Looks through parameters 1..n for "<prefix><name><value>"; the first match gives
// its value (possibly empty) and true. An empty prefix set accepts any first
// character. Without a match: false and an empty value.
bool GetSwitchValue(const std::string& name, const std::string& prefixChars, std::string& value,
                    bool ignoreCase);

// ---- Strings (positions from 1) -------------------------------------------------

// Every occurrence of the pattern replaced, case ignored (1251 letters included).
std::string ReplaceAllText(const std::string& text, const std::string& pattern,
                           const std::string& replacement);
// Padding modes: 0 text to the right, 1 centred (the odd fill after), 2 text to the left.
// A text longer than the width is cut to its first width characters.
std::string PadStr(const std::string& text, int32_t width, char fill, int mode);
void PadStrInPlace(std::string& text, int32_t width, char fill, int mode);
std::string CopyHead(const std::string& text, int32_t n);
std::string CopyTail(const std::string& text, int32_t n);
std::string CutHead(const std::string& text, int32_t n);
std::string CutTail(const std::string& text, int32_t n);
// Characters from position "from" to position "to", both included.
std::string CopyRange(const std::string& text, int32_t from, int32_t to);
// Prefix tests by the user locale's comparison, with and without case.
bool StartsWithStr(const std::string& text, const std::string& prefix);
bool StartsWithText(const std::string& text, const std::string& prefix);
// Position of part in text, case ignored; 0 when absent.
int32_t PosText(const std::string& part, const std::string& text);
// 1251 text made ready for the console.
std::string StrToOem(const std::string& text);
// The format filled with every text argument escaped (platform::text::EscapeControls):
// for messages that carry outside values (names, paths, addresses, document
// fields). The format's own line breaks and tabs stay as they are.
std::string FormatEscaped(std::string_view format, std::initializer_list<platform::text::FormatArg> args);
// False when the types differ; otherwise the values compared.
bool VarIsEqual(const Variant& a, const Variant& b);

// ---- Hexadecimal ----------------------------------------------------------------

// "0x" + two upper-case digits per byte; empty input gives "".
std::string StrToHexWithPrefix(const std::string& bytes);
std::string StrToHex(const std::string& bytes);
// Two upper-case digits per byte into target (2 * count chars, no terminator).
void BinToHexBuf(const void* source, char* target, int32_t count);
// Decodes length/2 digit pairs into the start of the same buffer (no validation);
// returns the number of bytes written.
int32_t HexToBinInPlace(char* buffer, int32_t length);
int HexDigitValue(char c);

// ---- Paths and folders ----------------------------------------------------------

std::string AddTrailingBackslash(const std::string& path);  // appends "/"
std::string ExcludeTrailingBackslashes(const std::string& path);
// Joins with exactly one "/" at the seam and resolves "." and ".." parts. An
// empty folder keeps the name as given (an absolute name stays absolute). Both
// are trimmed first: for configured and typed paths.
std::string CombinePath(const std::string& folder, const std::string& name);
// The folder joined with a name read from the file system or an archive (a
// listed file, a package's companion, an unpacked entry): the name's bytes are
// kept exactly, leading and trailing blanks included; one "/" at the seam.
std::string JoinListedName(const std::string& folder, const std::string& name);
std::string ExtractFileNameNoExt(const std::string& path);
bool IsDirectory(const std::string& path);
// Creates the folder and its missing parents; false when any level fails.
bool ForceFolders(const std::string& path);
bool ChangeFileAttributes(const std::string& path, uint32_t bits, bool set);
// Recursive delete that clears read-only attributes first and reports each entry
// that could not be deleted to the callback; true only when everything went.
bool DeleteFolderContents(const std::string& path, bool removeRoot, const CStrArray::FailureCallback& onFailure,
                          void* userData);
bool DeleteFolder(const std::string& path, const CStrArray::FailureCallback& onFailure = nullptr,
                  void* userData = nullptr);
bool ClearFolder(const std::string& path, const CStrArray::FailureCallback& onFailure = nullptr,
                 void* userData = nullptr);
// Best-effort recursive delete: read-only entries stay, failures are ignored.
void DeleteFolderTree(const std::string& path);
std::string GetSpecialFolder(int csidl);
// The file of the module holding this code (the shared library when loaded in one).
std::string GetModuleFileNameStr();
// The file of the module holding the address; the running program for nullptr.
std::string GetModuleFileNameOf(const void* module);

// ---- System information ---------------------------------------------------------

std::string GetWindowsVersion();
// "0x%08X (%u): <system text>" for the thread's last error.
std::string GetLastErrorText();

struct VersionTranslation {
    uint16_t language;
    uint16_t codePage;
};
// Language and code page as eight upper-case hexadecimal digits ("041904E3").
std::string TranslationToStr(const VersionTranslation& translation);

// ---- GUIDs ----------------------------------------------------------------------

platform::win::Guid CreateGuid();           // raises "Guid не создан"
std::string CreateGuidStr();                // "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"
std::string CreateGuidStrNoBraces();        // the 36 characters inside the braces
std::string CreateGuidHex();                // 32 lower-case digits

// ---- Fixed Russian format settings and date texts --------------------------------

struct FormatSettings {
    char decimalSeparator;
    char thousandSeparator;  // '\0': none
    char dateSeparator;
    char timeSeparator;
    char listSeparator;
    std::string_view shortDateFormat;
    std::string_view longDateFormat;
    std::string_view shortTimeFormat;
    std::string_view longTimeFormat;
    std::string_view currencyString;
    uint8_t currencyFormat;
    uint8_t negCurrFormat;
    uint8_t currencyDecimals;
    uint16_t twoDigitYearCenturyWindow;
    std::array<std::string_view, 12> shortMonthNames;
    std::array<std::string_view, 12> longMonthNames;
    std::array<std::string_view, 7> shortDayNames;  // Sunday first
    std::array<std::string_view, 7> longDayNames;
    std::string_view timeAMString;
    std::string_view timePMString;
};

// Texts in 1251 ("\xE3" = "г", "\xF0" = "р"); no month or day names.
inline constexpr FormatSettings RussianFormat{
    ',', '\0', '.', ':', ';',
    "dd.mm.yyyy", "d MMMM yyyy \xE3.", "h:mm", "hh:mm:ss",
    "\xF0.", 1, 5, 2,
    50,
    {}, {}, {}, {},
    {}, {},
};

// Formats a local time by a pattern of letters (either case):
//   d dd         day (ddd/dddd day names, ddddd short date, dddddd long date)
//   m mm         month, or minutes right after an h/hh (mmm/mmmm month names)
//   yy yyyy      year in two or four digits
//   h hh n nn s ss z zzz   hour, minute, second, millisecond
//   c            short date + " " + long time, the time left out at 00:00:00
//   t tt         short or long time
//   "..." '...'  literal text; ":" is the time separator
// Any other character is copied; "/" stays "/" because it is the path separator
// here. An empty format means "c".
std::string FormatDateTime(std::string_view format, const platform::win::LocalTime& time,
                           const FormatSettings& settings = RussianFormat);
// The default form: "dd.mm.yyyy hh:mm:ss", or the date alone at 00:00:00.
std::string DateTimeToStr(const platform::win::LocalTime& time,
                          const FormatSettings& settings = RussianFormat);
