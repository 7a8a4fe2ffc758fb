/*
 * Turns the doctor's command-line words into a ParsedArguments without any I/O, and builds the
 * version and usage texts that answer them. ParseArguments makes two passes: the first looks
 * anywhere for a help or version request, which wins over everything else, and the second reads
 * the options and the one design directory in order, stopping at the first mistake with a Failure
 * that carries only the error. Tool names are checked against kToolNames, and the same list feeds
 * both the error text and the usage text, so they always name the same tools.
 */
#include "doctor/DoctorArguments.h"

#include <iterator>

namespace vantik::doctor {
namespace {

bool IsToolName(const std::string& name) {
    for (const char* known : kToolNames) {
        if (name == known) return true;
    }
    return false;
}

std::string ToolNameList() {
    std::string list;
    // Quotes each name and separates them with commas: for names a and b the result is "a", "b"
    // with their quotes; it is empty when the list is empty.
    for (const char* known : kToolNames) list += std::string(list.empty() ? "" : ", ") + "\"" + known + "\"";
    return list;
}

// Leaves options unset, which is how the caller tells a failure from parsed options.
ParsedArguments Failure(std::string error) {
    ParsedArguments parsed;
    parsed.error = std::move(error);
    return parsed;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
    ParsedArguments asked;
    for (const std::string& argument : arguments) {
        asked.helpAsked = asked.helpAsked || argument == "--help" || argument == "-h" || argument == "/?";
        asked.versionAsked = asked.versionAsked || argument == "--version";
    }
    // Answered before any other check, so "--tool bogus --help" prints help rather than an
    // unknown-tool error.
    if (asked.helpAsked || asked.versionAsked) return asked;
    DoctorOptions options;
    bool haveDirectory = false;
    // An iterator rather than a range loop, because --host and --tool consume the word after them.
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (*argument == "--local") {
            options.preferLocal = true;
        } else if (*argument == "--json") {
            options.json = true;
        } else if (*argument == "--no-launch") {
            options.launch = false;
        } else if (*argument == "--host") {
            // Checked before stepping, so a trailing --host gets its own error instead of a read
            // past the end.
            if (std::next(argument) == arguments.end()) return Failure("--host needs 32 or 64");
            ++argument;
            if (*argument == "32") {
                options.hostBits = HostBits::Bits32;
            } else if (*argument == "64") {
                options.hostBits = HostBits::Bits64;
            } else {
                return Failure("--host needs 32 or 64, not " + *argument);
            }
        } else if (*argument == "--tool") {
            if (std::next(argument) == arguments.end()) return Failure("--tool needs a tool name");
            // A later --tool replaces an earlier one; the flag options can likewise be repeated
            // without error.
            options.toolName = *++argument;
            if (!IsToolName(options.toolName)) {
                return Failure("unknown tool \"" + options.toolName + "\" (tools: " + ToolNameList() + ")");
            }
        } else if (!argument->empty() && argument->front() == '-') {
            return Failure("unknown option " + *argument);
        } else if (haveDirectory) {
            return Failure("one design directory only (" + options.designDirectory + " and " + *argument + ")");
        } else {
            options.designDirectory = *argument;
            haveDirectory = true;
        }
    }
    // Options alone are not enough: a run without a directory word fails here.
    if (!haveDirectory) return Failure("no design directory given");
    ParsedArguments parsed;
    parsed.options = std::move(options);
    return parsed;
}

std::string VersionLine() { return std::string("vantik-doctor ") + VANTIK_VERSION_DOTTED + "\n"; }

std::string UsageLine() {
    return "usage: vantik-doctor DESIGN_DIRECTORY [--local] [--json] [--tool NAME] [--no-launch] [--host 32|64]\n"
           "       vantik-doctor --version | --help\n";
}

std::string UsageText() {
    return UsageLine() +
           "Tells whether a cross-probe link started now for that design directory would\n"
           "work, and why not: the exchange directory, the lock file and the processes\n"
           "behind its entries, the exchange files, the logs, the launch (TLK_HOME and sh)\n"
           "and the add-in's registration for 32-bit and 64-bit hosts. Changes nothing.\n"
           "  --local      the layout host prefers a local exchange directory\n"
           "  --json       the same report as one JSON object\n"
           "  --tool NAME  the tool the link is for: " + ToolNameList() + "\n"
           "  --no-launch  the host starts its links without starting the schematic tool\n"
           "  --host 32|64 the layout host is a 32-bit or a 64-bit program (default: either)\n"
           "Exit code: 0 a link would work (or one of this tool is running here),\n"
           "1 it would be refused or would not work, 2 bad usage.\n";
}

}  // namespace vantik::doctor
