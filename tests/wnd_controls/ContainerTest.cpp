// The test container with each window-host control: created by ProgID after
// the library registered itself, its events printed by name as the container
// clicks, types and turns the wheel over it.
#include <gtest/gtest.h>

#include <regex>

#include "control_host/HostRun.h"

class WndContainer : public HostRunFixture {};

TEST_F(WndContainer, ShowsKvelwndAndItsMouseAndKeyEvents) {
    Result r = Host({"--offscreen", "--register", KVELWND_LIBRARY, "--size", "300x200", "-e", "click 10 20 left", "-e",
                     "click 30 40 right", "-e", "dblclick 5 5", "-e", "key A", "-e", "key Tab", "-e", "key Enter",
                     "-e", "screenshot " + folder_.Path() + "/kvelwnd.png", "KVELWND.KvelwndCtrl.1"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {
                                           "created KVELWND.KvelwndCtrl.1 {95567F03-E7EB-4CF1-AE75-38BFA4A3EB3C} (_DKvelwnd)",
                                           "events _DKvelwndEvents {B477BF31-086A-4423-B975-5A10B53CFBE5}",
                                           "event OnMouseDown(1, 0, 10, 20)",
                                           "event OnMouseUp(1, 0, 10, 20)",
                                           "event OnMouseDown(2, 0, 30, 40)",
                                           "event OnMouseUp(2, 0, 30, 40)",
                                           "event OnDblClick()",
                                           "event OnKeyDown(65, 0, 97)",
                                           "event OnKeyUp(65, 0)",
                                           "event OnKeyDown(9, 0, 0)",
                                           "event OnKeyUp(9, 0)",
                                           "event OnKeyDown(13, 0, 0)",
                                           "event OnKeyUp(13, 0)",
                                       }));
    // The window property is the control window's handle: a number, never empty.
    r = Host({"--offscreen", "-e", "get hWnd", "KVELWND.KvelwndCtrl.1"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::smatch handle;
    ASSERT_TRUE(std::regex_search(r.out, handle, std::regex(R"(\nhWnd -> (\d+)\n)"))) << r.out;
    EXPECT_NE(handle[1], "0");
    // The property is read-only for the container too.
    r = Host({"--offscreen", "-e", "put hWnd 5", "KVELWND.KvelwndCtrl.1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("0x800A017F"), std::string::npos) << r.err;
}

// The container's key command with the keys of a Russian keyboard: kvelwnd
// reports the virtual key of each key's place, Ctrl+С as the C key with Ctrl
// (after Ctrl's own key), the keypad's 5 as VK_NUMPAD5, and nothing for Alt.
TEST_F(WndContainer, KvelwndReportsRussianKeysByTheirPlaces) {
    Result r = Host({"--offscreen", "--register", KVELWND_LIBRARY, "--size", "300x200", "-e", "key ф", "-e",
                     "key Ctrl+С", "-e", "key .", "-e", "key /", "-e", "key Num+5", "-e", "key Alt", "-e", "key Ж",
                     "KVELWND.KvelwndCtrl.1"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {
                                           "event OnKeyDown(65, 0, 244)",
                                           "event OnKeyUp(65, 0)",
                                           "event OnKeyDown(17, 2, 0)",
                                           "event OnKeyDown(67, 2, 0)",
                                           "event OnKeyUp(67, 2)",
                                           "event OnKeyUp(17, 0)",
                                           "event OnKeyDown(190, 0, 46)",
                                           "event OnKeyUp(190, 0)",
                                           "event OnKeyDown(191, 0, 47)",
                                           "event OnKeyUp(191, 0)",
                                           "event OnKeyDown(101, 0, 53)",
                                           "event OnKeyUp(101, 0)",
                                           "event OnKeyDown(186, 0, 230)",
                                           "event OnKeyUp(186, 0)",
                                       }));
    EXPECT_EQ(r.out.find("(18, "), std::string::npos) << r.out;
}

// A modifier key alone is a key of its own: down with its own flag held,
// up without it; after Shift, Ctrl goes down with both held.
TEST_F(WndContainer, KvelwndReportsAModifierKeyAlone) {
    Result r = Host({"--offscreen", "--register", KVELWND_LIBRARY, "--size", "300x200", "-e", "key Ctrl", "-e",
                     "key Shift+Ctrl", "KVELWND.KvelwndCtrl.1"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    const size_t first = r.out.find("event ");
    ASSERT_NE(first, std::string::npos) << r.out;
    EXPECT_EQ(r.out.substr(first), "event OnKeyDown(17, 2, 0)\n"
                                   "event OnKeyUp(17, 0)\n"
                                   "event OnKeyDown(16, 1, 0)\n"
                                   "event OnKeyDown(17, 3, 0)\n"
                                   "event OnKeyUp(17, 1)\n"
                                   "event OnKeyUp(16, 0)\n");
}

TEST_F(WndContainer, ShowsKvelWndByItsVersionIndependentNameAndItsWheelEvents) {
    Result r = Host({"--offscreen", "--register", KVELWND_ATL_LIBRARY, "--size", "300x200", "-e", "wheel 10 20 120",
                     "-e", "wheel 10 20 -120", "KvelWnd.KvelWndControl"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(HasLinesInOrder(
        r.out, {"created KvelWnd.KvelWndControl {7146136D-9DF9-4FA3-A839-2A1B6BDD7ADE} (IKvelWndControl)",
                "events _IKvelWndControlEvents {0788DF85-5DB4-4F06-8281-C27321F118E8}"}));
    // One event per turn, the same screen position whatever the direction.
    const std::regex universal(R"(event Universal\((-?\d+)\))");
    std::vector<std::string> values;
    for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), universal); it != std::sregex_iterator(); ++it)
        values.push_back((*it)[1]);
    ASSERT_EQ(values.size(), 2u) << r.out;
    EXPECT_EQ(values[0], values[1]);
    EXPECT_NE(values[0], "0");
}
