// Code page 1251 text: conversion at the edges, case mapping and the user
// locale's (Russian) comparison. Every narrow string inside the system is 1251.
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// 1251 <-> UTF-8; a character 1251 cannot hold becomes "?".
std::string Cp1251ToUtf8(std::string_view text);
std::string Utf8ToCp1251(std::string_view text);
// 1251 <-> UTF-16 (host byte order).
std::u16string Cp1251ToUtf16(std::string_view text);
std::string Utf16ToCp1251(std::u16string_view text);
// UTF-8 text decoded only when it is valid UTF-8; false otherwise.
bool IsValidUtf8(std::string_view text);

// Case of 1251 text: Latin a..z and Cyrillic (incl. Ё/ё and the other 1251 letters).
char AnsiUpperChar(char c);
char AnsiLowerChar(char c);
std::string AnsiUpperCase(std::string_view text);
std::string AnsiLowerCase(std::string_view text);
// Latin letters only (what byte-wise "ignore case" compares do).
std::string AsciiUpperCase(std::string_view text);

// Byte-wise comparisons: <0, 0, >0.
int CompareStr(std::string_view a, std::string_view b);    // case-sensitive
int CompareText(std::string_view a, std::string_view b);   // ignoring Latin a..z case only
// The user locale's (Russian) collation of 1251 text.
int AnsiCompareStr(std::string_view a, std::string_view b);   // with case
int AnsiCompareText(std::string_view a, std::string_view b);  // without case
bool AnsiSameText(std::string_view a, std::string_view b);

// Outside text (a certificate name, a file or entry name, a document field, a
// server's answer) made safe to put into a line-based text, the terminal or the
// log: every control byte (0x00-0x1F but TAB, 0x7F, and 0x98, which 1251 leaves
// unassigned) becomes a visible escape: "\r", "\n", else "\x" and two upper-case
// hex digits ("\x1B", "\x00"). Everything else, the 1251 letters and punctuation
// of 0x80-0x9F included, stays. Apply it to each value, never to a finished line,
// so a format's own CR LF stays exact.
std::string EscapeControls(std::string_view text);
// True when EscapeControls would change the text.
bool HasControls(std::string_view text);

// Text for the console: 1251 converted to the terminal's encoding (the locale's codeset).
std::string ToConsole(std::string_view text);

}  // namespace platform::text
