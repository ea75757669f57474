// The Control Panel applet of the settings program: one item that starts
// VeltZQSettings from the document workstation's install folder.
//
// The applet reads only what it shows or starts: the product name and the
// registry's install folder. It never builds the checker's configuration, whose
// construction would empty the temporary folder shared with a running wizard
// and upgrade the INI file under it.
#include <cstring>
#include <exception>

#include "Velt.Sys.Rtl/ErrorUtils.h"
#include "Velt.Sys.Rtl/Utils.h"
#include "platform/text/Cp1251Literal.h"
#include "platform/win/ProgramStart.h"
#include "platform/win/Registry.h"
#include "settings_cpl/AppletErrorBox.h"
#include "settings_cpl/AppletResources.h"
#include "settings_cpl/ControlPanel.h"

using namespace platform::text::literals;
namespace win = platform::win;

namespace {

// The product-line name the checker's configuration gives as its product name.
constexpr auto kProductName = "Тарвелика"_cp;
constexpr auto kInfoPrefix = "Настройки модулей "_cp;
constexpr auto kNoRegistryEntry = "Приложение некорректно установлено! Отсутствует запись в реестре"_cp;
constexpr auto kNoProgramFile = "Приложение некорректно установлено! Не удалось найти запускаемый файл"_cp;
constexpr const char* kProgram = "EXE/VeltZQSettings";

// Copies the text into the field, cut to leave room for the terminating zero.
template <size_t N>
void CopyField(char (&field)[N], const std::string& text) {
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    field[n] = '\0';
}

void Inquire(cpl::CPLINFO* info) {
    if (info == nullptr) return;
    info->idIcon = applet::kIconItem;
    info->idName = applet::kStringName;
    info->idInfo = applet::kStringInfo;
    info->lData = 0;
}

void NewInquire(cpl::NEWCPLINFO* info) {
    if (info == nullptr) return;
    info->dwSize = sizeof(cpl::NEWCPLINFO);
    info->dwHelpContext = 0;
    info->lData = 0;
    info->hIcon = applet::ResourceIcon(applet::kIconItem);
    CopyField(info->szName, kProductName.Str());
    CopyField(info->szInfo, kInfoPrefix.Str() + kProductName.Str());
    CopyField(info->szHelpFile, std::string());
}

// Starts the settings program. A missing registry entry is told first and the
// program is looked for all the same, so a machine without one sees both
// boxes; only an absolute path to an existing program is ever started.
void Open() {
    std::string folder;
    if (!win::RegReadString(win::Hive::LocalMachine, "Software\\Lomax", "path", folder) || folder.empty()) {
        applet::ShowAppletError(kNoRegistryEntry.Str());
        folder.clear();
    }
    const std::string program = CombinePath(folder, kProgram);
    if (program.empty() || program[0] != '/' || !win::IsExecutableFile(program)) {
        applet::ShowAppletError(kNoProgramFile.Str());
        return;
    }
    win::StartProgram(program, {});
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t CPlApplet(void* window, uint32_t message,
                                                                   intptr_t parameter1, intptr_t parameter2) {
    (void)window;
    (void)parameter1;
    try {
        switch (message) {
            case cpl::CPL_INIT: return 1;
            case cpl::CPL_GETCOUNT: return 1;
            case cpl::CPL_INQUIRE: Inquire(reinterpret_cast<cpl::CPLINFO*>(parameter2)); return 0;
            case cpl::CPL_DBLCLK: Open(); return 0;
            case cpl::CPL_NEWINQUIRE: NewInquire(reinterpret_cast<cpl::NEWCPLINFO*>(parameter2)); return 0;
            default: return 0;
        }
    } catch (const std::exception& e) {
        // Nothing may leave the library into a host that knows no exceptions.
        applet::ShowAppletError(ExceptionMessage(e));
        return 0;
    }
}
