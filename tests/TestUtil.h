// Helpers shared by the suites.
#pragma once

#include <string>

#include "platform/text/CodePage.h"

// 1251 bytes from readable (UTF-8) test text.
inline std::string W(const char* utf8) { return platform::text::Utf8ToCp1251(utf8); }
inline std::string U(const std::string& cp1251) { return platform::text::Cp1251ToUtf8(cp1251); }
