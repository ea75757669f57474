// The container on the sheet-form control: the sample template loaded, the
// focus moved, all sheets exported to .xls (read back by xlrd) and printed on
// a PDF print queue (pages counted by pdfinfo), through the control's members
// by name only.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "CupsServer.h"
#include "HostRun.h"
#include "TestData.h"

namespace {

std::string SampleTemplate() {
    return TestDataDir() + "/tavra/sample.txt";
}

}  // namespace

class ControlHostTavra : public HostRunFixture {
protected:
    // The commands that export every sheet of the loaded template to path.
    static std::string ExportScript(const std::string& path) {
        std::string s = "call BeginExport2Xls \"" + path + "\" \"VeltControlHost\" \"Тест\" 1 0\n"
                        "get LvsCount\n"
                        "call ExportLv2Xls 1 \"Справка\"\n";
        for (int i = 0; i < 17; ++i) s += "call SaveXls\n";
        return s + "call EndExport2Xls\ncall GetErr\n";
    }
};

// The workbook's path holds characters that code page 1251 lacks: the file is
// written at exactly that path.
TEST_F(ControlHostTavra, LoadsTheSampleMovesTheFocusExportsAndPrints) {
    CupsServer printServer;
    ASSERT_TRUE(printServer.Ready()) << printServer.Log();
    ASSERT_TRUE(printServer.AddQueue("pdf", true)) << printServer.Log();
    const std::string xls = folder_.Path() + "/日本-é.xls";
    const std::string script = File("tavra.txt",
                                    "call Load \"" + SampleTemplate() + "\" 100\n"
                                    "call SetState 1 \"\"\n"
                                    "get LvId\n"
                                    "call FocusMove 57\n"
                                    "get FocusId\n"
                                    "call FocusMove 50\n"
                                    "get FocusId\n"
                                    "put FocusText \"12 345\"\n"
                                    "get FocusText\n"
                                    "call FocusMove 300\n"
                                    "call GetErr\n" +
                                        ExportScript(xls) +
                                        "call SetState 0 \"\"\n"  // printing needs state 0
                                        "call PrintBegin 1\n"
                                        "call LvPrintBegin\n"
                                        "call LvPrint\n"
                                        "call LvPrintEnd\n"
                                        "call EndDoc\n"
                                        "call PrintEnd 0\n");
    Result r = Host({"--offscreen", "--register", TAVRA_LIBRARY, "--script", script, "TAVRA.TavraCtrl.1"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {
                                           "created TAVRA.TavraCtrl.1 {5DA1FD6D-105F-495E-8F99-5B881F962A85} (_DTavra)",
                                           "events _DTavraEvents {D39BB69E-D5B5-437C-AEDE-55A5761B1751}",
                                           "Load -> true",
                                           "LvId -> \"SPRAVKA\"",
                                           "event OnFocusMove(0, 0, 0, 0)",
                                           "FocusMove -> true",
                                           "FocusId -> \"FIO\"",
                                           "event OnFocusMove(0, 0, 0, 0)",
                                           "FocusMove -> true",
                                           "FocusId -> \"SUM\"",
                                           "FocusText <- \"12 345\"",
                                           "FocusText -> \"12 345\"",
                                           "FocusMove -> false",
                                           "GetErr -> \"Метод FocusMove был вызван с неверным параметром\"",
                                           "BeginExport2Xls -> true",
                                           "LvsCount -> 1",
                                           "ExportLv2Xls -> true",
                                           "EndExport2Xls -> true",
                                           "GetErr -> \"\"",
                                           "PrintBegin -> true",
                                           "LvPrint -> true",
                                           "PrintEnd -> true",
                                       }));
    EXPECT_EQ(Python("import sys, xlrd\n"
                     "book = xlrd.open_workbook(sys.argv[1])\n"
                     "sheet = book.sheet_by_index(0)\n"
                     "print(book.nsheets, sheet.name, sheet.cell_value(0, 0), '|'.join(\n"
                     "    str(sheet.cell_value(r, c)) for r in range(sheet.nrows) for c in range(sheet.ncols) if sheet.cell_value(r, c)))\n",
                     {xls}),
              "1 Справка Справка о доходах Справка о доходах|Ф.И.О.:|2026|Сумма; руб.:|12 345|Подпись|Подпись|Подпись");
    EXPECT_FALSE(std::filesystem::exists(folder_.Path() + "/?" "?-?.xls"));
    ASSERT_TRUE(printServer.WaitUntilIdle());
    EXPECT_EQ(Pages(printServer.Output("pdf")), 1);
}

// In the container's window: a click places the focus and reports the mouse,
// an edit typed into the in-place editor comes back with OnFocusDone, the
// wheel and keys reach the control, and the window is pictured at its size.
TEST_F(ControlHostTavra, TheWindowTakesClicksKeysAndInPlaceEditing) {
    const std::string shot = folder_.Path() + "/edit.png";
    const std::string script = File("window.txt",
                                    "call Load \"" + SampleTemplate() + "\" 100\n"
                                    "call SetState 1 \"\"\n"
                                    "click 200 60\n"   // the SUM field
                                    "get FocusId\n"
                                    "call FocusMove 57\n"
                                    "call FocusEdit \"Петров\" 256 \" \"\n"
                                    "type \" П.П.\"\n"
                                    "screenshot \"" + shot + "\"\n"
                                    "key Return\n"
                                    "call FocusEdit \"\" 256 \" \"\n"
                                    "type \"x\"\n"
                                    "key Escape\n"
                                    "key Down\n"
                                    "dblclick 200 60\n");
    Result r = Host({"--offscreen", "--register", TAVRA_LIBRARY, "--size", "560x300", "--script", script,
                     "TAVRA.TavraCtrl.1"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {
                                           "window 560x300",
                                           "event OnFocusMove(1, 0, 200, 60)",
                                           "event MouseUp(1, 0, 200, 60)",
                                           "FocusId -> \"SUM\"",
                                           "FocusEdit -> true",
                                           "screenshot " + shot + " 560x300",
                                           "event OnFocusDone(\"Петров П.П.\", 13, 0)",
                                           "event OnFocusDone(\"x\", 27, 0)",
                                           "event OnKeyDown(40, 0, 0)",
                                           "event DblClick()",
                                       }));
    // The editor (yellow) is open over the FIO field right of its caption.
    EXPECT_EQ(Png(shot, 300, 38), "PNG (560, 300) (255, 255, 153)");
}

// Keys of a Russian keyboard typed on the sheet through the container: the
// control reports the virtual key of each key's place with its 1251
// character, Ctrl+С as the C key with the Ctrl state, the keypad's 5 as
// VK_NUMPAD5, and nothing for Ctrl's own key or for Alt, a system key.
TEST_F(ControlHostTavra, RussianKeysReachTheSheetByTheirPlaces) {
    const std::string script = File("keys.txt",
                                    "call Load \"" + SampleTemplate() + "\" 100\n"
                                    "call SetState 1 \"\"\n"
                                    "click 200 60\n"
                                    "key ф\n"
                                    "key Ctrl+С\n"
                                    "key .\n"
                                    "key Num+5\n"
                                    "key Alt\n"
                                    "key Shift+Ж\n");
    Result r = Host({"--offscreen", "--register", TAVRA_LIBRARY, "--size", "560x300", "--script", script,
                     "TAVRA.TavraCtrl.1"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {
                                           "event MouseUp(1, 0, 200, 60)",
                                           "event OnKeyDown(65, 0, 244)",
                                           "event OnKeyDown(67, 2, 0)",
                                           "event OnKeyDown(190, 0, 46)",
                                           "event OnKeyDown(101, 0, 53)",
                                           "event OnKeyDown(186, 1, 198)",
                                       }));
    for (const char* none : {"OnKeyDown(17,", "OnKeyDown(18,", "OnKeyDown(16,"})
        EXPECT_EQ(r.out.find(none), std::string::npos) << none << "\n" << r.out;
}

// The properties verb opens the control's modal property frame: the commands
// go on inside it, picture it and close it with Escape.
TEST_F(ControlHostTavra, ThePropertyFrameIsPicturedAndClosed) {
    const std::string frame = folder_.Path() + "/frame.png";
    const std::string after = folder_.Path() + "/after.png";
    Result r = Host({"--offscreen", "--register", TAVRA_LIBRARY, "--size", "400x200", "TAVRA.TavraCtrl.1", "-e",
                     "verb properties", "-e", "screenshot \"" + frame + "\"", "-e", "key Escape", "-e", "wait 10", "-e",
                     "screenshot \"" + after + "\"", "-e", "get Version"});
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {"modal window \"Tavra 1.19 Properties\" open: the commands go on inside it",
                                        "verb properties (its modal window closed)", "screenshot " + after + " 400x200",
                                        "Version -> \"1.19\""}));
    // The frame's picture: its tab, page and buttons, wider than the page alone.
    const size_t at = r.out.find("screenshot " + frame + " ");
    ASSERT_NE(at, std::string::npos) << r.out;
    int width = 0, height = 0;
    ASSERT_EQ(std::sscanf(r.out.c_str() + at + 12 + frame.size(), "%dx%d (frame)", &width, &height), 2);
    EXPECT_NE(r.out.find(" (frame)", at), std::string::npos);
    EXPECT_GT(width, 250);
    EXPECT_GT(height, 62);
    const std::string size = "PNG (" + std::to_string(width) + ", " + std::to_string(height) + ")";
    EXPECT_EQ(Png(frame, 0, 0).substr(0, size.size()), size);

    // Commands that end while the frame is open still end the run, without failure.
    r = Host({"--offscreen", "TAVRA.TavraCtrl.1", "-e", "verb properties", "-e", "get Version"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(HasLinesInOrder(r.out, {"modal window \"Tavra 1.19 Properties\" open: the commands go on inside it",
                                        "Version -> \"1.19\""}));
    EXPECT_EQ(r.out.find("closed"), std::string::npos) << r.out;
}
