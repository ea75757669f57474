// UTF-16 text at the edges (the dispatch boundary's strings) beside code page 1251.
#pragma once

#include <string>
#include <string_view>

namespace platform::text {

// UTF-16 -> UTF-8 (a lone surrogate becomes U+FFFD).
std::string Utf16ToUtf8(std::u16string_view text);
// The first character of the text that 1251 cannot hold; false when there is none.
bool FindCharOutside1251(std::u16string_view text, char32_t& cp);

}  // namespace platform::text
