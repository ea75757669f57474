// The suite runs as a program started on an operator's Russian desktop: the
// environment says ru_RU.UTF-8 for everything before the application object
// exists, which takes its locale from there.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    setenv("LC_ALL", "ru_RU.UTF-8", 1);
    unsetenv("LANGUAGE");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::ui::Application app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
