// Base64 with the standard alphabet, "=" padding and no line breaks (the layout
// blobs kept in the INI file).
#pragma once

#include <string>

std::string Base64Encode(const std::string& bytes);
// Characters outside the alphabet (line breaks, blanks) are skipped; decoding
// ends at the first "=".
std::string Base64Decode(const std::string& text);
