// Message boxes through a replaceable sink: standard error for console programs,
// the Qt dialog for window programs (installed by them).
#pragma once

#include <functional>
#include <string>

namespace platform::win {

enum class BoxIcon { Error, Information, Warning, Question };

using MessageBoxSink = std::function<void(void* owner, const std::string& text1251,
                                          const std::string& caption1251, BoxIcon icon)>;

void ShowMessageBox(void* owner, const std::string& text, const std::string& caption, BoxIcon icon);
// nullptr restores the default (standard error, converted for the console).
void SetMessageBoxSink(MessageBoxSink sink);

}  // namespace platform::win
