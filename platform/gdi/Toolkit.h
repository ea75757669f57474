// The toolkit's application object as the user's desktop expects it: the
// toolkit's own dialogs and buttons speak the language of the user's messages
// locale, and numbers are read and written without the locale. Every program
// with windows, and the off-screen application a program without one gets,
// goes through here once its application object exists.
#pragma once

#include <string>

namespace platform::gdi {

// Installs the toolkit's translations for the user's messages locale (when
// there are any) into the running application object, once per object, and
// puts LC_NUMERIC back to "C", which the object's creation took from the
// environment. Without an application object only the latter is done.
void AdaptToolkitToUser();

// The messages locale the environment gives (LC_ALL, LC_MESSAGES, then LANG,
// the first that is set and not empty); "C" when none is.
std::string UserMessagesLocale();

// A program without an application object gets an off-screen one, adapted as
// above (fonts and the printer plug-in need one); with one, nothing happens.
void EnsureApplication();

}  // namespace platform::gdi
