// The last error of the tab strip: its text, kept for the control, and shown
// to the user in a message box when the error is one the host must hear of.
#pragma once

#include <optional>
#include <string>

class CControlError {
public:
    // The caption of the boxes (1251).
    static const std::string& Caption();

    // Every engine operation starts by forgetting the previous error.
    void Clear() { text_.reset(); }
    // Keeps a copy of the message (1251) and, when show is set, shows it in a
    // box without owner with the error icon.
    void Set(const std::string& message, bool show);

    bool HasError() const { return text_.has_value(); }
    // The kept text, "" when there is none.
    std::string Text() const { return text_.value_or(std::string()); }

private:
    std::optional<std::string> text_;
};
