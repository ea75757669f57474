// The append-only text log: one entry is CR LF, the local date and time, ": " and
// the message. No handle is held between entries.
#pragma once

#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>

#include "Velt.Sys.Rtl/BaseClass.h"

class CLog : public CBaseClass {
public:
    explicit CLog(const std::string& fileName);

    // The configuration re-points the log before every use.
    void SetFileName(const std::string& fileName);
    std::string GetFileName() const;

    // Appends one entry; never raises (an entry that cannot be written is lost).
    // Control characters of the message become their escapes ("\r", "\n",
    // "\x1B"), so that an entry is always one line.
    void Write(const std::string& message);
    // Formats the message first; a format not fitting its arguments raises.
    void WriteFmt(std::string_view format, std::initializer_list<FormatArg> args);
    // Appends the text as it is (no line end, no date); nothing for an empty text.
    void AppendText(const std::string& text);
    // Creates the file empty when it is missing. False only when that raised.
    bool EnsureFile();

private:
    bool EnsureFileLocked();
    void AppendTextLocked(const std::string& text);

    // The loader thread logs beside the main thread: re-pointing the name and
    // each append happen under this lock, so entries neither mix nor get lost.
    mutable std::mutex mutex_;
    std::string fileName_;
    // Another program held the file's lock past the bound at the last entry.
    bool lockTimedOut_ = false;
};
