// One application object for the whole suite, on the offscreen platform. A
// suite built with VELT_FORMS_WITHOUT_GOST runs as on a machine without a GOST
// provider.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/ui/Application.h"

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
#ifdef VELT_FORMS_WITHOUT_GOST
    setenv("VELT_DISABLE_GOST", "1", 1);
#endif
    platform::ui::Application app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
