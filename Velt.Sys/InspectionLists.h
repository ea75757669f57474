// The inspection lists of the work folder: plain list files chosen by the date in
// their first line, and the header of the signed certificate lists.
#pragma once

#include <string>

class CStrArray;

// Removes the header lines ("Format", "Title", "Date", "Count", then empty lines,
// each kind only at the top) from the split content of a signed list and returns
// the list's name: the title, " от " and the date.
std::string ParseCertListHeader(CStrArray* lines);

// The date of a list file's first line "#dd.mm.yyyy" as yyyymmdd; false when the
// line is not exactly such a line with a valid date.
bool ParseListFileDate(const std::string& firstLine, int& date);
