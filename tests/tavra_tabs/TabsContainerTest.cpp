// The test container with the tab strip: created by ProgID after the library
// registered itself, tabs added by name, its events printed by name as the
// container clicks on a tab.
#include <gtest/gtest.h>

#include "control_host/HostRun.h"

class TabsContainer : public HostRunFixture {};

TEST_F(TabsContainer, AddsTabsAndPrintsTheClickOnTheSecondTab) {
    const std::string png = folder_.Path() + "/tabs.png";
    Result r = Host({"--offscreen", "--register", TAVRATABS_LIBRARY, "--size", "400x28",
                     "-e", "call TabsAdd 1 \"a\" \"Раздел 1\" \"\" \"\" 0 24",
                     "-e", "call TabsAdd 2 \"b\" \"Раздел 2\" \"\" \"\" 1 25",
                     // No key given: refused in a box the container answers.
                     "-e", "call TabsAdd 3 \"c\" \"Лист\" \"\" \"\" 0 8",
                     "-e", "get TabsCount", "-e", "click 100 10", "-e", "get SiCaption", "-e", "get SiIndex",
                     "-e", "screenshot " + png, "TAVRATABS.TavraTabsCtrl.1"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {
                                           "events _DTavraTabsEvents {E36280E5-F21F-4C26-A6BF-1EC68BC4C230}",
                                           "TabsAdd -> 1",
                                           "TabsAdd -> 2",
                                           "box \"TavraTabs: Исключение\": \"TabsAdd: не указан ключ\"",
                                           "TabsAdd -> 0",
                                           "TabsCount -> 2",
                                           "event TabClick(1, 0, 100, 10)",
                                           "event MouseUp(1, 0, 100, 10)",
                                           "SiCaption -> \"Раздел 2\"",
                                           "SiIndex -> 2",
                                           "screenshot " + png + " 400x28",
                                       }));
}
