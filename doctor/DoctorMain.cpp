// vantik-doctor: tells the user of a layout host whether a cross-probe link
// started now would be accepted, and why, with the add-in's own rules.
#include <cstdio>
#include <string>
#include <vector>

#include "doctor/DoctorArguments.h"
#include "doctor/ReportFormat.h"
#include "doctor/ReportGathering.h"

namespace {

constexpr int kBadUsage = 2;

}  // namespace

int main(int argc, char** argv) {
    using namespace vantik::doctor;
    const ParsedArguments parsed = ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.helpAsked) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (!parsed.options) {
        std::fprintf(stderr, "vantik-doctor: %s\n%s", parsed.error.c_str(), UsageLine().c_str());
        return kBadUsage;
    }
    const DoctorReport report = GatherReport(*parsed.options);
    const std::string text = parsed.options->json ? FormatReportJson(report) : FormatReportText(report);
    std::fputs(text.c_str(), stdout);
    return ExitCodeOf(JudgeLink(report));
}
