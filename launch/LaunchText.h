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

// A copy with every backslash turned into a slash: the paths the schematic tool gets.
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

// "$TLK_HOME"/bin/<executable word> < lycmds: the shell expands TLK_HOME as
// one word, so an install path with blanks stays whole.
std::string StartLine(const std::string& toolName);

// The launch script, with "\n" line ends (the file is written in text mode)
// and none after the start line.
std::string LaunchScriptText(const LaunchRequest& request);

// The command file: the viewpoint command and the enabling of cross-probing.
std::string CommandFileText(const std::string& viewpointPath, const std::string& designDirectory);

// The viewpoint without the dialog: the design directory's own.
std::string DefaultViewpointPath(const std::string& designDirectory);

// The viewpoint of a file chosen in the dialog: the directory part of its path
// (keeping its separator), "/" and the viewpoint name, which is the file name
// without its last extension cut before its last "." (empty without one).
std::string ChosenViewpointPath(const std::string& chosenFile);

}  // namespace vantik
