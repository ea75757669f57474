/*
 * Starts programs through one replaceable starter kept for the whole process, and falls back to a
 * detached QProcess when none is installed.
 */
#include "platform/ui/Shell.h"

#include <QProcess>
#include <QStringList>

#include "platform/win/Files.h"

namespace platform::ui {

namespace {

ProgramStarter& Starter() {
    static ProgramStarter starter;
    return starter;
}

QString SystemText(const std::string& text1251) { return QString::fromStdString(win::ToSystemPath(text1251)); }

}  // namespace

void SetProgramStarter(ProgramStarter starter) { Starter() = std::move(starter); }

bool StartProgram(const std::string& program1251, const std::vector<std::string>& args1251) {
    // An installed starter gets the 1251 strings as they came; the conversion to system paths
    // below is for the real start.
    if (Starter()) return Starter()(program1251, args1251);
    QStringList args;
    for (const std::string& arg : args1251) args << SystemText(arg);
    return QProcess::startDetached(SystemText(program1251), args);
}

bool ShellOpen(const std::string& path1251) { return StartProgram("xdg-open", {path1251}); }

}  // namespace platform::ui
