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
    for (const char* known : kToolNames) list += std::string(list.empty() ? "" : ", ") + "\"" + known + "\"";
    return list;
}

ParsedArguments Failure(std::string error) {
    ParsedArguments parsed;
    parsed.error = std::move(error);
    return parsed;
}

}  // namespace

ParsedArguments ParseArguments(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            ParsedArguments parsed;
            parsed.helpAsked = true;
            return parsed;
        }
    }
    DoctorOptions options;
    bool haveDirectory = false;
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (*argument == "--local") {
            options.preferLocal = true;
        } else if (*argument == "--json") {
            options.json = true;
        } else if (*argument == "--tool") {
            if (std::next(argument) == arguments.end()) return Failure("--tool needs a tool name");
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
    if (!haveDirectory) return Failure("no design directory given");
    ParsedArguments parsed;
    parsed.options = std::move(options);
    return parsed;
}

std::string UsageLine() { return "usage: vantik-doctor DESIGN_DIRECTORY [--local] [--json] [--tool NAME]\n"; }

std::string UsageText() {
    return UsageLine() +
           "Tells whether a cross-probe link started now for that design directory would be\n"
           "accepted, and why: the exchange directory, the lock file and its holders, the\n"
           "exchange files, the logs, TLK_HOME and the add-in's registration. Changes nothing.\n"
           "  --local      the layout host prefers a local exchange directory\n"
           "  --json       the same report as one JSON object\n"
           "  --tool NAME  the tool the link is for: " + ToolNameList() + "\n"
           "Exit code: 0 a link would start, 1 it would be refused, 2 bad usage.\n";
}

}  // namespace vantik::doctor
