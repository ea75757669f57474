// One application object for the whole suite, on the offscreen platform, with
// the main-thread poster a window program installs. A suite built with
// VELT_FORMS_WITHOUT_GOST runs as on a machine without a GOST provider.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Velt.Sys/SimpleThread.h"
#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifdef VELT_FORMS_WITHOUT_GOST
    setenv("VELT_DISABLE_GOST", "1", 1);
#endif
    platform::ui::Application app(argc, argv);
    SetMainThreadPoster([](std::function<void()> task) { platform::ui::PostToMainThread(std::move(task)); });
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    SetMainThreadPoster(nullptr);
    return result;
}
