#pragma once
// The doctor's command line, apart from any I/O.
#include <optional>
#include <string>
#include <vector>

#include "doctor/DoctorReport.h"

namespace vantik::doctor {

struct ParsedArguments {
    std::optional<DoctorOptions> options;  // set when the arguments make sense
    bool helpAsked = false;                // --help, -h or /?, wherever it stands
    bool versionAsked = false;             // --version, wherever it stands
    std::string error;  // why they do not
};

ParsedArguments ParseArguments(const std::vector<std::string>& arguments);

// "vantik-doctor <version>", ending in a line end.
std::string VersionLine();

// The usage line, ending in a line end.
std::string UsageLine();
// The usage line and what the program and each option do.
std::string UsageText();

}  // namespace vantik::doctor
