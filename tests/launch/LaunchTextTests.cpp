// What the launcher writes, as text: every byte of the launch script and the
// command file, and the paths the schematic tool is given.
#include "launch/LaunchText.h"

#include <gtest/gtest.h>
#include <mbctype.h>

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

// The second byte of a double-byte character may be 0x5C: under code page 932
// it is no backslash, and the character reaches the schematic tool whole.
TEST(LaunchTextTest, ForwardSlashesTurnOnlyWholeCharactersUnderADoubleByteCodePage) {
    const int saved = _getmbcp();
    struct Case { int codePage; const char* text; const char* slashes; };
    const Case cases[] = {
        {932, "C:\\work\\\x83\x5C\\board", "C:/work/\x83\x5C/board"},
        {932, "C:\\\x83\x5C\x83\x5C\\", "C:/\x83\x5C\x83\x5C/"},
        // A lead byte cut off by the end stands alone.
        {932, "C:\\a\x83", "C:/a\x83"},
        // The same bytes in a single-byte code page are two characters, the second a backslash.
        {1252, "C:\\work\\\x83\x5C\\board", "C:/work/\x83//board"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.codePage << ": " << c.text);
        ASSERT_EQ(_setmbcp(c.codePage), 0);
        EXPECT_EQ(ToForwardSlashes(c.text), c.slashes);
    }
    _setmbcp(saved);
}

TEST(LaunchTextTest, ToolNameChoosesTheStartLineExactly) {
    struct Case { const char* toolName; const char* startLine; };
    const Case cases[] = {
        {"Board Ostrine DMS", "$TLK_HOME/bin/ky_dms < lycmds"},
        {"Board Ostrine", "$TLK_HOME/bin/ky < lycmds"},
        {"Design Ostrine DMS", "$TLK_HOME/bin/sx_dms < lycmds"},
        // Everything else takes "sx " with its blank: two blanks before the "<".
        {"Design Ostrine", "$TLK_HOME/bin/sx  < lycmds"},
        {"board ostrine", "$TLK_HOME/bin/sx  < lycmds"},
        {"Board Ostrine ", "$TLK_HOME/bin/sx  < lycmds"},
        {"", "$TLK_HOME/bin/sx  < lycmds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("tool name \"") + c.toolName + "\"");
        EXPECT_EQ(StartLine(c.toolName, "/opt/tlk"), c.startLine);
    }
}

// $TLK_HOME is quoted only when its value would not stay one word with every
// character as it is.
TEST(LaunchTextTest, ToolHomeExpansionIsQuotedOnlyWhenItsValueNeedsIt) {
    struct Case { const char* toolHome; const char* startLine; };
    const Case cases[] = {
        {"/opt/tlk", "$TLK_HOME/bin/sx  < lycmds"},
        {"/opt/tlk-2.1_x+y/a@b%c,d=e:f", "$TLK_HOME/bin/sx  < lycmds"},
        {"/opt/tlk home", "\"$TLK_HOME\"/bin/sx  < lycmds"},
        {"/opt/tlk*", "\"$TLK_HOME\"/bin/sx  < lycmds"},
        {"C:\\tlk", "\"$TLK_HOME\"/bin/sx  < lycmds"},
        {"/opt/t\xE9lk", "\"$TLK_HOME\"/bin/sx  < lycmds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toolHome);
        EXPECT_EQ(StartLine("Design Ostrine", c.toolHome), c.startLine);
    }
}

TEST(LaunchTextTest, ShellLiteralCharactersAreLettersDigitsAndAFewSigns) {
    EXPECT_TRUE(IsShellLiteral(""));
    EXPECT_TRUE(IsShellLiteral("azAZ09/._-+:@%,="));
    // Each of these changes what the shell makes of a word somewhere in it.
    for (const char c : std::string(" \t\n\"'`$\\;&|<>()*?[]{}~#!^\x80\xE9\xFF")) {
        SCOPED_TRACE(testing::Message() << "byte " << static_cast<int>(static_cast<unsigned char>(c)));
        EXPECT_FALSE(IsShellLiteral(std::string("a") + c + "b"));
    }
    EXPECT_FALSE(IsShellLiteral(std::string("a\0b", 3)));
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
        const std::string startLine = StartLine(c.toolName, c.toolHome);
        EXPECT_EQ(startLine.substr(startLine.find("/bin/")).rfind(belowHome + " ", 0), 0u);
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
    EXPECT_EQ(LaunchScriptText(request, "/opt/tlk"), std::string(kExports) + "$TLK_HOME/bin/ky < lycmds");

    // A plain value as it is; anything else quoted, so it runs nothing.
    struct Case { const char* exchangeDirectory; const char* exported; };
    const Case cases[] = {
        {"C:\\Temp\\sx_xprobe\\board\\", "C:/Temp/sx_xprobe/board/"},
        {"C:\\Temp\\sx_xprobe\\my board\\", "'C:/Temp/sx_xprobe/my board/'"},
        {"C:\\Temp\\sx_xprobe\\it's;touch x\\", "'C:/Temp/sx_xprobe/it'\\''s;touch x/'"},
        {"C:\\Temp\\sx_xprobe\\$(touch x)\\", "'C:/Temp/sx_xprobe/$(touch x)/'"},
        {"C:\\Temp\\sx_xprobe\\~board\\", "'C:/Temp/sx_xprobe/~board/'"},
    };
    request.exchangeIsLocal = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exchangeDirectory);
        request.exchangeDirectory = c.exchangeDirectory;
        EXPECT_EQ(LaunchScriptText(request, "/opt/tlk"),
                  std::string(kExports) + "export TLK_SX_XPROBE_DIR=" + c.exported + "\n$TLK_HOME/bin/ky < lycmds");
    }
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
