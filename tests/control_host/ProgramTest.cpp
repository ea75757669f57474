// The container program run as a child process off screen on commands and
// scripts, against the test control libraries: what it prints, the files it
// writes and its exit codes.
#include "HostRun.h"

// Each test starts the whole program as a child process and judges it from outside by its exit
// code, its two output streams and the pictures it writes. Control builds the usual command line,
// with the library registered, the control named and the commands given by -e, and passes it to
// Host; tests that need another order of arguments call Host themselves. The registry folder lies
// in the fixture's temporary folder, so runs within one test share what was registered, while a
// new test starts with none. The expected codes are 0 for success, 1 for a command that fails
// while running, 2 for a command line or script that cannot be used, and 3 for a failed
// registration or creation.
class ControlHostProgram : public HostRunFixture {
protected:
    // The windowed test control, registered in the same run.
    Result Control(std::vector<std::string> commands, std::vector<std::string> options = {}) {
        // The registration comes before the control's name, because the same run must find the
        // ProgID it is about to create. With the option pair --size 320x200 and the command get
        // Clicks, the arguments end in "--size 320x200 VeltTest.HostCtrl.1 -e", followed by "get
        // Clicks" as one single argument.
        std::vector<std::string> args{"--offscreen", "--register", HOSTCTL_LIBRARY};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("VeltTest.HostCtrl.1");
        for (const std::string& c : commands) {
            args.push_back("-e");
            args.push_back(c);
        }
        return Host(args);
    }
};

// The put text is escaped twice: the C++ literal leaves \" in the command, and the command parser
// turns that into a plain quote. The program escapes it again when printing, so the expected line
// shows \" once more. The second read asks for "caption" in lower case and still prints "Caption",
// so the case of a member's name must not matter.
TEST_F(ControlHostProgram, CreatesTheControlCallsItsMembersAndReadsBackWhatWasPut) {
    Result r = Control({"get Caption", "put Caption \"Тест \\\"1\\\"\"", "get caption", "call Add 2 -3",
                        "call Greet \"мир\" true", "call Greet \"мир\" false", "call Reset", "get Clicks"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Messages of the program carry its name in front, so a run that ends with 0 but still
    // complained is caught here. Other text on the error stream is let through.
    EXPECT_EQ(r.err.find("VeltControlHost"), std::string::npos) << r.err;
    // Whole lines are compared and other lines may stand between them. Add gives 2 + -3 = -1, and
    // Clicks stays 0 because calling members is not a click in the window.
    EXPECT_TRUE(HasLinesInOrder(r.out, {
                                           std::string("registered ") + HOSTCTL_LIBRARY,
                                           "created VeltTest.HostCtrl.1 {0391FBE2-4F83-4549-B55C-E602E62AF467} (_DHostTest)",
                                           "events _DHostTestEvents {4A620E2B-0675-4DD8-BB3E-6A9D7F14C936}",
                                           "window 800x600",
                                           "Caption -> \"Host test\"",
                                           "Caption <- \"Тест \\\"1\\\"\"",
                                           "Caption -> \"Тест \\\"1\\\"\"",
                                           "Add -> -1",
                                           "Greet -> \"ПРИВЕТ, МИР!\"",
                                           "Greet -> \"Привет, мир\"",
                                           "Reset -> (void)",
                                           "Clicks -> 0",
                                       }));
}

// The rows show the order of the event's arguments: the button (1 left, 2 right), 1 for a click or
// 2 for a double click, x, y, and the caption put before. So "click 30 40 right" must print
// Clicked(2, 1, 30, 40, ...).
TEST_F(ControlHostProgram, ClicksInTheWindowPrintTheEventsWithTheirArguments) {
    Result r = Control({"put Caption \"Ёлка\"", "click 10 20", "click 30 40 right", "dblclick 50 60", "get Clicks"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {
                                           "event Clicked(1, 1, 10, 20, \"Ёлка\")",
                                           "event Clicked(2, 1, 30, 40, \"Ёлка\")",
                                           "event Clicked(1, 2, 50, 60, \"Ёлка\")",
                                       }));
    // The double click's presses count as clicks of their own.
    EXPECT_NE(r.out.find("\nClicks -> "), std::string::npos);
    // Only the values 0 and 1 are ruled out, so the test does not depend on how many clicks a
    // double click adds. The line feed in the second search keeps a count such as 12 from matching
    // "Clicks -> 1".
    EXPECT_EQ(r.out.find("Clicks -> 0"), std::string::npos);
    EXPECT_EQ(r.out.find("Clicks -> 1\n"), std::string::npos);
}

TEST_F(ControlHostProgram, KeysAndTheWheelReachTheFocusWidget) {
    // Typed gathers the input of several commands in order: the text "ab c", then Tab and
    // Ctrl+Down by name. Tab has to arrive as a key and not be used up in moving the focus. The
    // wheel total is a signed sum, 120 - 360 = -240.
    Result r = Control({"click 5 5", "type \"ab c\"", "key Tab", "key Ctrl+Down", "wheel 10 10 120",
                        "wheel 10 10 -360", "get Typed", "get WheelTotal"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {"Typed -> \"ab c<Tab><Ctrl+Down>\"", "WheelTotal -> -240"}));
}

TEST_F(ControlHostProgram, ScreenshotsAreThePicturesOfTheWindowAndOfTheOpenFrame) {
    std::string window = folder_.Path() + "/window.png";
    std::string frame = folder_.Path() + "/frame.png";
    // The same command takes a different picture depending on what is open: first the window, in
    // the size given by --size, and after the properties verb the frame, whose 300x120 is
    // independent of that size.
    Result r = Control({"screenshot \"" + window + "\"", "verb properties", "screenshot \"" + frame + "\""},
                       {"--size", "320x200"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {"window 320x200", "screenshot " + window + " 320x200",
                                        "verb properties (frame \"General\")", "screenshot " + frame + " 300x120 (frame)"}));
    // The control fills the window with its colour.
    EXPECT_EQ(Png(window, 3, 3), "PNG (320, 200) (51, 102, 204)");
    // The last pixel is at 319,199, so this one lies as far from the bottom right corner as 3,3
    // does from the top left. Both having the control's colour shows that the control was sized to
    // the window and not left at a smaller size.
    EXPECT_EQ(Png(window, 316, 196), "PNG (320, 200) (51, 102, 204)");
    // The first 14 characters are exactly "PNG (300, 120)"; the pixel's colour is cut off and not
    // checked.
    EXPECT_EQ(Png(frame, 1, 1).substr(0, 14), "PNG (300, 120)");
}

TEST_F(ControlHostProgram, AScriptFileRunsWithItsComments) {
    std::string shot = folder_.Path() + "/s.png";
    // The script mixes full-line and trailing comments, an empty line and commands, so the reader
    // has to drop the first three without losing a command. The line after quit is well formed on
    // purpose: it passes the parser, and only quit can keep it from running.
    std::string script = File("script.txt",
                              "# the test control\n"
                              "put Caption \"из файла\"   # a comment after a command\n"
                              "\n"
                              "wait 10\n"
                              "click 1 2\n"
                              "screenshot \"" + shot + "\"\n"
                              "quit\n"
                              "get NeverReached\n");
    // Without --size the window is 800x600, which the screenshot line confirms.
    Result r = Host({"--offscreen", "--register", HOSTCTL_LIBRARY, "--script", script, "VeltTest.HostCtrl.1"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {"Caption <- \"из файла\"", "event Clicked(1, 1, 1, 2, \"из файла\")",
                                        "screenshot " + shot + " 800x600"}));
    EXPECT_EQ(r.out.find("NeverReached"), std::string::npos);
}

TEST_F(ControlHostProgram, AnObjectWithoutAWindowIsDrivenThroughDispatchAndItsEventsComeByNumber) {
    // The event line is expected before "FireTest -> true", because the event arrives while the
    // call is still running. With no type information there is no event name to print, so its
    // number stands in as #1, and the 7 given to FireTest comes back as the first argument.
    Result r = Host({"--offscreen", "--register", HOSTCTL_BARE_LIBRARY, "VeltTest.BareCtrl.1", "-e", "call FireTest 7",
                     "-e", "get Caption"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(HasLinesInOrder(
        r.out, {"events _DHostTestEvents {836BEBBB-D93B-4CD1-A5D3-24E177DDE442} (no type information: events by number)",
                "VeltTest.BareCtrl.1 is not a windowed control (no in-place activation): driven through dispatch "
                "only, without a window",
                "event #1(7, 0, -1, -1, \"Host test\")", "FireTest -> true", "Caption -> \"Host test\""}));

    // This run has no --register and relies on the registration made by the run above, kept in the
    // same registry folder. The click is valid as a command and fails only when carried out, hence
    // code 1 and not 2.
    r = Host({"--offscreen", "VeltTest.BareCtrl.1", "-e", "click 1 1"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("-e 1: VeltTest.BareCtrl.1 has no window here (not a windowed control)"), std::string::npos)
        << r.err;
}

TEST_F(ControlHostProgram, FailuresGiveTheirCodeAMessageAndStopTheRun) {
    // The second line holds the unknown command, so the message must point to ":2:". The path is
    // needed below, both as an argument and inside the expected message.
    std::string badScript = File("bad.txt", "get Caption\nfly away\n");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int code;
        // A part of the error output, not all of it. It is a std::string because one row builds it
        // at run time from the path of the bad script.
        std::string message;
    };
    // The rows differ in the stage that fails. "call Add \"x\" 1" parses and is refused by the
    // member, giving 1, while "call Add one 1" is no valid argument at all and gives 2. In an 800
    // pixel wide window x runs from 0 to 799, so a click at 800 is the first one outside.
    const std::vector<Case> cases = {
        {"unknown ProgID", {"No.Such.1"}, 3, "cannot create No.Such.1: 0x800401F3 (unknown ProgID or CLSID)"},
        {"unregistered CLSID",
         {"{00000000-0000-0000-0000-000000000001}"},
         3,
         "cannot create {00000000-0000-0000-0000-000000000001}: 0x80040154 (class not registered)"},
        {"unknown member",
         {"VeltTest.HostCtrl.1", "-e", "call Frobnicate 1"},
         1,
         "-e 1: Frobnicate: 0x80020006 (unknown name): _DHostTest has no member Frobnicate"},
        {"argument of the wrong kind",
         {"VeltTest.HostCtrl.1", "-e", "call Add \"x\" 1"},
         1,
         "Add: 0x80020005 (type mismatch): argument 1 \"x\""},
        {"argument out of range",
         {"VeltTest.HostCtrl.1", "-e", "call FireTest 70000"},
         1,
         "FireTest: 0x8002000A (out of range): argument 1 70000"},
        {"too few arguments", {"VeltTest.HostCtrl.1", "-e", "call Add 1"}, 1, "Add: 0x8002000E (wrong number of arguments): Add takes 2"},
        {"put on a read-only property",
         {"VeltTest.HostCtrl.1", "-e", "put Clicks 3"},
         1,
         "Clicks: 0x800A017F (read-only property)"},
        {"property called", {"VeltTest.HostCtrl.1", "-e", "call Caption"}, 1, "Caption is a property (get or put)"},
        {"method read", {"VeltTest.HostCtrl.1", "-e", "get Add 1 2"}, 1, "Add is a method (call)"},
        {"click outside", {"VeltTest.HostCtrl.1", "-e", "click 800 10"}, 1, "the point 800,10 is outside the window"},
        {"unknown verb", {"VeltTest.HostCtrl.1", "-e", "verb 5"}, 1, "verb 5: 0x80004001 (not implemented)"},
        {"unwritable screenshot",
         {"VeltTest.HostCtrl.1", "-e", "screenshot /nonexistent/a.png"},
         1,
         "screenshot: cannot write /nonexistent/a.png"},
        {"bad script line", {"--script", badScript, "VeltTest.HostCtrl.1"}, 2, badScript + ":2: unknown command fly"},
        {"bad argument syntax", {"VeltTest.HostCtrl.1", "-e", "call Add one 1"}, 2, "-e 1: bad argument one"},
        {"missing library",
         {"--register", "/nonexistent/lib.so"},
         3,
         "/nonexistent/lib.so: DllRegisterServer failed 0x800401F8 (library cannot be loaded)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test library is registered again for each row in the same registry folder, so
        // registering twice has to succeed. In the missing library row this first registration
        // works and the second --register fails.
        std::vector<std::string> args{"--offscreen", "--register", HOSTCTL_LIBRARY};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = Host(args);
        // EXPECT instead of ASSERT lets the remaining rows run after one fails; the trace above
        // names the row.
        EXPECT_EQ(r.code, c.code) << r.out << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

TEST_F(ControlHostProgram, TheRunStopsAtTheFirstFailedCommand) {
    // The middle command is well formed, so the failure comes during the run: the first command
    // has already printed its result, and the third must leave no "Caption <-" line.
    Result r = Control({"get Clicks", "call Nope", "put Caption \"after\""});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(HasLinesInOrder(r.out, {"Clicks -> 0"}));
    EXPECT_EQ(r.out.find("Caption <-"), std::string::npos) << r.out;
}

TEST_F(ControlHostProgram, UnregisteringRemovesTheControlAndASecondTimeFails) {
    Result r = Host({"--register", HOSTCTL_LIBRARY});
    ASSERT_EQ(r.code, 0) << r.err;
    // The whole output is compared here, so a registration alone must print this one line and
    // nothing else.
    EXPECT_EQ(r.out, std::string("registered ") + HOSTCTL_LIBRARY + "\n");
    // A new process finds the control without --register, which shows that the registration
    // outlives the run that made it.
    r = Host({"--offscreen", "VeltTest.HostCtrl.1", "-e", "get Clicks"});
    EXPECT_EQ(r.code, 0) << r.err;

    r = Host({"--unregister", HOSTCTL_LIBRARY});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, std::string("unregistered ") + HOSTCTL_LIBRARY + "\n");
    // No command is needed, since creation already fails. The code 0x800401F3 stands for an
    // unknown ProgID, so the name itself must be gone from the registry.
    r = Host({"--offscreen", "VeltTest.HostCtrl.1"});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("0x800401F3"), std::string::npos) << r.err;

    // Unregistering is not silent when there is nothing left to remove: the type library is no
    // longer registered, and the run ends with 3.
    r = Host({"--unregister", HOSTCTL_LIBRARY});
    EXPECT_EQ(r.code, 3);
    EXPECT_NE(r.err.find("DllUnregisterServer failed 0x80040200 (type library registration failed)"), std::string::npos)
        << r.err;
}

TEST_F(ControlHostProgram, HelpAndUsage) {
    Result r = Host({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("usage: VeltControlHost"), std::string::npos);
    // Asked-for help goes to the standard output with code 0, whereas an empty command line is an
    // error, reported on the error stream with code 2.
    r = Host({});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("VeltControlHost: nothing to do"), std::string::npos) << r.err;
}

TEST_F(ControlHostProgram, AModalBoxIsPrintedAndAnsweredSoTheCommandsGoOn) {
    // The box would otherwise wait for a user, and off screen there is none: the run would hang
    // until the time limit kills it. Its title and text are printed before the result of the call
    // that opened it.
    Result r = Control({"call Warn \"плохо\"", "get Clicks"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {"box \"HostTest: Исключение\": \"плохо\"", "Warn -> true", "Clicks -> 0"}));
}

TEST_F(ControlHostProgram, AScriptInCodePage1251IsTakenAsWell) {
    std::string script = File("cp1251.txt", W("put Caption \"Тест\"\nget Caption\n"));
    // No option tells the program the script's encoding, so it has to find out from the bytes. In
    // code page 1251 the word Тест is D2 E5 F1 F2, which is not valid UTF-8, as D2 would need a
    // byte from 80 to BF after it. The output is UTF-8 in either case.
    Result r = Host({"--offscreen", "--register", HOSTCTL_LIBRARY, "--script", script, "VeltTest.HostCtrl.1"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {"Caption <- \"Тест\"", "Caption -> \"Тест\""}));
}
