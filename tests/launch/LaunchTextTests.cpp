// What the launcher writes, as text: every byte of the launch script and the
// command file, and the paths the schematic tool is given.
#include "launch/LaunchText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vantik {
namespace {

constexpr const char* kExports =
    "export SXTOOL_PKGS_TO_LOAD=xprobe_sx\n"
    "export MOTW_SX_CROSSPROBE=TRUE\n"
    "export TLK_XPROBE_SX=enable\n";

TEST(LaunchTextTest, ForwardSlashesReplaceEveryBackslashAndNothingElse) {
    struct Case { const char* text; const char* slashes; };
    const Case cases[] = {
        {"", ""},
        {"C:\\work\\board", "C:/work/board"},
        {"\\\\server\\share\\", "//server/share/"},
        {"mixed/already\\\\double", "mixed/already//double"},
        {"no separators", "no separators"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string original = c.text;
        EXPECT_EQ(ToForwardSlashes(original), c.slashes);
        EXPECT_EQ(original, c.text);
    }
}

TEST(LaunchTextTest, ToolNameChoosesTheStartLineExactly) {
    struct Case { const char* toolName; const char* startLine; };
    const Case cases[] = {
        {"Board Ostrine DMS", "\"$TLK_HOME\"/bin/ky_dms < lycmds"},
        {"Board Ostrine", "\"$TLK_HOME\"/bin/ky < lycmds"},
        {"Design Ostrine DMS", "\"$TLK_HOME\"/bin/sx_dms < lycmds"},
        // Everything else takes "sx " with its blank: two blanks before the "<".
        {"Design Ostrine", "\"$TLK_HOME\"/bin/sx  < lycmds"},
        {"board ostrine", "\"$TLK_HOME\"/bin/sx  < lycmds"},
        {"Board Ostrine ", "\"$TLK_HOME\"/bin/sx  < lycmds"},
        {"", "\"$TLK_HOME\"/bin/sx  < lycmds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("tool name \"") + c.toolName + "\"");
        EXPECT_EQ(StartLine(c.toolName), c.startLine);
    }
}

TEST(LaunchTextTest, ProgramPathIsTheStartLinesProgramUnderTheToolHome) {
    struct Case { const char* toolHome; const char* toolName; const char* program; };
    const Case cases[] = {
        {"/opt/tlk", "Design Ostrine", "/opt/tlk/bin/sx"},
        {"/opt/tlk", "Board Ostrine", "/opt/tlk/bin/ky"},
        {"/opt/tlk", "Design Ostrine DMS", "/opt/tlk/bin/sx_dms"},
        {"C:\\tlk home", "Board Ostrine DMS", "C:\\tlk home/bin/ky_dms"},
        {"/opt/tlk", "someone else", "/opt/tlk/bin/sx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolName);
        EXPECT_EQ(ToolProgramPath(c.toolHome, c.toolName), c.program);
        // The start line runs exactly that program below "$TLK_HOME".
        const std::string belowHome = c.program + std::strlen(c.toolHome);
        EXPECT_EQ(StartLine(c.toolName).rfind("\"$TLK_HOME\"" + belowHome + " ", 0), 0u);
    }
}

TEST(LaunchTextTest, ShellQuotingKeepsEveryCharacterLiteral) {
    struct Case { const char* text; const char* quoted; };
    const Case cases[] = {
        {"", "''"},
        {"C:/Temp/sx_xprobe/board/", "'C:/Temp/sx_xprobe/board/'"},
        {"my board", "'my board'"},
        {"board;touch x", "'board;touch x'"},
        {"$(touch x)`touch y`\"z\"\\*", "'$(touch x)`touch y`\"z\"\\*'"},
        {"it's", "'it'\\''s'"},
        {"''", "''\\'''\\'''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ShellQuoted(c.text), c.quoted);
    }
}

TEST(LaunchTextTest, LaunchScriptHasFourLinesOrFiveWithTheLocalExchangeDirectory) {
    LaunchRequest request{"C:\\work\\board", "Board Ostrine", "C:\\Temp\\sx_xprobe\\board\\", false};
    EXPECT_EQ(LaunchScriptText(request), std::string(kExports) + "\"$TLK_HOME\"/bin/ky < lycmds");

    request.exchangeIsLocal = true;
    EXPECT_EQ(LaunchScriptText(request), std::string(kExports) +
                                             "export TLK_SX_XPROBE_DIR='C:/Temp/sx_xprobe/board/'\n"
                                             "\"$TLK_HOME\"/bin/ky < lycmds");

    request.exchangeDirectory = "C:\\Temp\\sx_xprobe\\it's;touch x\\";
    EXPECT_EQ(LaunchScriptText(request), std::string(kExports) +
                                             "export TLK_SX_XPROBE_DIR='C:/Temp/sx_xprobe/it'\\''s;touch x/'\n"
                                             "\"$TLK_HOME\"/bin/ky < lycmds");
}

TEST(LaunchTextTest, CommandFileNamesTheViewpointAndTheDesignDirectoryThenEnablesCrossProbing) {
    EXPECT_EQ(CommandFileText("C:/work/board//top", "C:\\work\\board"),
              "$ly_sx_set_crossprobe_viewpoint_component(\"C:/work/board//top\", \"C:/work/board\");\n"
              "$ly_sx_enable_crossprobe();\n");
}

TEST(LaunchTextTest, ViewpointPaths) {
    EXPECT_EQ(DefaultViewpointPath("C:\\work\\board"), "C:/work/board/pcb_design_vpt");
    EXPECT_EQ(DefaultViewpointPath("C:\\work\\board\\"), "C:/work/board//pcb_design_vpt");

    // The chosen file's directory part keeps its separator, and "/" follows it.
    struct Case { const char* chosenFile; const char* viewpointPath; };
    const Case cases[] = {
        {"C:\\work\\board\\top.Quvm_design_viewpoint.attr", "C:/work/board//top"},
        {"C:\\work\\board\\a.b.Quvm_design_viewpoint.attr", "C:/work/board//a.b"},
        // A title without a "." gives an empty viewpoint name.
        {"C:\\work\\board\\top.attr", "C:/work/board//"},
        {"C:\\work\\board\\top", "C:/work/board//"},
        {"C:\\my.designs\\top.Quvm_design_viewpoint.attr", "C:/my.designs//top"},
        {"C:top.Quvm_design_viewpoint.attr", "C://top"},
        {"\\\\server\\share\\top.Quvm_design_viewpoint.attr", "//server/share//top"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosenFile);
        EXPECT_EQ(ChosenViewpointPath(c.chosenFile), c.viewpointPath);
    }
}

}  // namespace
}  // namespace vantik
