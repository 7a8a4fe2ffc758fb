#pragma once
// What the launcher writes and starts, as text: the launch script, the command
// file, the viewpoint path and the start line of the schematic tool. Pure
// functions, no file or system call.
#include <string>
#include <string_view>

namespace vantik {

constexpr const char* kLaunchScriptName = "launchSX.sh";
constexpr const char* kCommandFileName = "lycmds";
constexpr const char* kLaunchCommandLine = "sh launchSX.sh";

// The tools a link may be started for, by the names the host passes; the
// default one first, which a link uses when the host names none.
constexpr const char* kDefaultToolName = "Design Ostrine";
constexpr const char* kToolNames[] = {kDefaultToolName, "Board Ostrine", "Design Ostrine DMS", "Board Ostrine DMS"};

// What the launcher reads of the link.
struct LaunchRequest {
    std::string designDirectory;    // backslash separators
    std::string toolName;
    std::string exchangeDirectory;  // ends in a backslash
    bool exchangeIsLocal = false;   // then the script passes exchangeDirectory on
};

// A copy with every backslash turned into a slash: the paths the schematic tool
// gets. Only whole characters of the runtime's multibyte code page count: the
// second byte of a double-byte character stays as it is, even when it is 0x5C.
std::string ToForwardSlashes(std::string_view text);

// The word after "/bin/" in the start line, by the tool name compared exactly;
// every other name takes "sx " (with its blank).
std::string ExecutableWord(const std::string& toolName);

// The program the start line runs, as the shell finds it: the TLK_HOME value,
// "/bin/" and the executable word without the blank the default one carries.
std::string ToolProgramPath(const std::string& toolHome, const std::string& toolName);

// A shell word that stands for exactly this text, whatever blanks or shell
// metacharacters it holds: single quotes, each quote inside written as '\''.
std::string ShellQuoted(std::string_view text);

// The text holds only characters that the shell takes literally wherever they
// stand in a word, in an assignment and in the result of an expansion: ASCII
// letters and digits and / . _ - + : @ % , =. Blanks, quotes, $, `, \, ;,
// glob and redirection characters, ~ (expanded after = and :), # (a comment at
// the start of a word) and every byte from 0x80 up are not.
bool IsShellLiteral(std::string_view text);

// The text as one shell word: itself when the shell takes it literally, else ShellQuoted.
std::string ShellWord(std::string_view text);

// $TLK_HOME/bin/<executable word> < lycmds, with the expansion double-quoted
// when toolHome (the value the shell will expand) is not all literal
// characters: an install path with blanks or glob characters stays one word.
std::string StartLine(const std::string& toolName, std::string_view toolHome);

// The launch script, with "\n" line ends (the file is written in text mode)
// and none after the start line; toolHome is the TLK_HOME value the shell gets.
std::string LaunchScriptText(const LaunchRequest& request, std::string_view toolHome);

// The command file: the viewpoint command and the enabling of cross-probing.
std::string CommandFileText(const std::string& viewpointPath, const std::string& designDirectory);

// The viewpoint without the dialog: the design directory's own.
std::string DefaultViewpointPath(const std::string& designDirectory);

// The viewpoint of a file chosen in the dialog: the directory part of its path
// (keeping its separator), "/" and the viewpoint name, which is the file name
// without its last extension cut before its last "." (empty without one).
std::string ChosenViewpointPath(const std::string& chosenFile);

}  // namespace vantik
