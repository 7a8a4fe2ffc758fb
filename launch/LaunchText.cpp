/*
 * Turns the link's settings into the texts the launcher writes. Tool names map to executable
 * words, and Windows paths become forward-slash paths by a scan that respects multibyte
 * characters. Words are shell-quoted only when the shell would not take them literally.
 * LaunchScriptText combines the export lines with StartLine, and CommandFileText and the viewpoint
 * functions produce what the schematic tool reads.
 */
#include "launch/LaunchText.h"

#include "fsutil/MultiByteScan.h"
#include "fsutil/PathString.h"

namespace vantik {
namespace {

constexpr const char* kDefaultViewpointName = "pcb_design_vpt";

struct ExecutableRow {
    const char* toolName;
    const char* executableWord;
};

// Names are compared exactly, so every other name falls through to kOtherExecutableWord, including
// kDefaultToolName.
constexpr ExecutableRow kExecutables[] = {
    {"Board Ostrine DMS", "ky_dms"},
    {"Board Ostrine", "ky"},
    {"Design Ostrine DMS", "sx_dms"},
};
// The default tool's word keeps its blank: two of them stand before the "<".
constexpr const char* kOtherExecutableWord = "sx ";

}  // namespace

std::string ToForwardSlashes(std::string_view text) {
    // Each search restarts after the slash just written, and FindFirstBackslash steps over
    // double-byte characters whole.
    std::string copy(text);
    // The scan stops at a NUL; a path holds none, and what would follow one stays as it is.
    for (char* backslash = const_cast<char*>(FindFirstBackslash(copy.c_str())); backslash != nullptr;
         backslash = const_cast<char*>(FindFirstBackslash(backslash + 1))) {
        *backslash = '/';
    }
    return copy;
}

std::string ExecutableWord(const std::string& toolName) {
    for (const ExecutableRow& row : kExecutables) {
        if (toolName == row.toolName) return row.executableWord;
    }
    return kOtherExecutableWord;
}

std::string ToolProgramPath(const std::string& toolHome, const std::string& toolName) {
    std::string word = ExecutableWord(toolName);
    // Strips trailing blanks, so "sx " becomes "sx": find_last_not_of gives 1, and erasing from 2
    // removes the blank.
    word.erase(word.find_last_not_of(' ') + 1);
    return toolHome + "/bin/" + word;
}

// For it's the result is 'it'\''s': the quoted part is closed, an escaped quote is added, and the
// quoted part is reopened.
std::string ShellQuoted(std::string_view text) {
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

bool IsShellLiteral(std::string_view text) {
    for (const char c : text) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && std::string_view("/._-+:@%,=").find(c) == std::string_view::npos) return false;
    }
    return true;
}

std::string ShellWord(std::string_view text) { return IsShellLiteral(text) ? std::string(text) : ShellQuoted(text); }

std::string StartLine(const std::string& toolName, std::string_view toolHome) {
    // A home such as "C:/Program Files" holds a blank, so the expansion is double-quoted and stays
    // one word after expansion.
    const char* home = IsShellLiteral(toolHome) ? "$TLK_HOME" : "\"$TLK_HOME\"";
    return home + ("/bin/" + ExecutableWord(toolName)) + " < " + kCommandFileName;
}

std::string LaunchScriptText(const LaunchRequest& request, std::string_view toolHome) {
    std::string script =
        "export SXTOOL_PKGS_TO_LOAD=xprobe_sx\n"
        "export MOTW_SX_CROSSPROBE=TRUE\n"
        "export TLK_XPROBE_SX=enable\n";
    if (request.exchangeIsLocal) {
        // The directory is written only for a local exchange, with slashes and quotes only if
        // needed.
        script += "export TLK_SX_XPROBE_DIR=" + ShellWord(ToForwardSlashes(request.exchangeDirectory)) + "\n";
    }
    return script + StartLine(request.toolName, toolHome);
}

std::string CommandFileText(const std::string& viewpointPath, const std::string& designDirectory) {
    // The viewpoint path goes in as given; only the design directory is converted here.
    return "$ly_sx_set_crossprobe_viewpoint_component(\"" + viewpointPath + "\", \"" +
           ToForwardSlashes(designDirectory) + "\");\n$ly_sx_enable_crossprobe();\n";
}

std::string DefaultViewpointPath(const std::string& designDirectory) {
    return ToForwardSlashes(designDirectory + "/" + kDefaultViewpointName);
}

std::string ChosenViewpointPath(const std::string& chosenFile) {
    const PathString path(chosenFile);
    const std::string title = path.GetBaseName();
    const std::size_t lastDot = title.rfind('.');
    // "board.vpt.bak" gives "board.vpt", and a title without a dot gives an empty name.
    const std::string viewpointName = lastDot == std::string::npos ? std::string() : title.substr(0, lastDot);
    return ToForwardSlashes(path.DirectoryPart() + "/" + viewpointName);
}

}  // namespace vantik
