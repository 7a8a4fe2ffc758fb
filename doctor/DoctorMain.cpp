// vantik-doctor: tells the user of a layout host whether a cross-probe link
// started now would work, and why not, with the add-in's own rules.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "doctor/DoctorArguments.h"
#include "doctor/ReportFormat.h"
#include "doctor/ReportGathering.h"

namespace {

constexpr int kBadUsage = 2;
constexpr int kDoctorFailed = 3;

// The whole text, whatever bytes it holds.
bool Write(const std::string& text, std::FILE* stream) {
    return std::fwrite(text.data(), 1, text.size(), stream) == text.size() && std::fflush(stream) == 0;
}

int Diagnose(const std::vector<std::string>& arguments) {
    using namespace vantik::doctor;
    const ParsedArguments parsed = ParseArguments(arguments);
    if (parsed.helpAsked) return Write(UsageText(), stdout) ? 0 : kDoctorFailed;
    if (parsed.versionAsked) return Write(VersionLine(), stdout) ? 0 : kDoctorFailed;
    if (!parsed.options) {
        Write("vantik-doctor: " + parsed.error + "\n" + UsageLine(), stderr);
        return kBadUsage;
    }
    const DoctorReport report = GatherReport(*parsed.options);
    const std::string text = parsed.options->json ? FormatReportJson(report) : FormatReportText(report);
    if (!Write(text, stdout)) return kDoctorFailed;
    return ExitCodeOf(report);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Diagnose(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "vantik-doctor: could not finish: %s\n", failure.what());
    } catch (...) {
        std::fprintf(stderr, "vantik-doctor: could not finish\n");
    }
    return kDoctorFailed;
}
