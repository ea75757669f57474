// One application object for the whole suite, on the offscreen platform.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    platform::ui::Application app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
