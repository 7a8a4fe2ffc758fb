// What the schematic tool simulator reads: its scenario, the command file and
// the viewpoint token it registers in the lock file, from any text. Lines are
// the text's bytes, a scenario understood once is understood the same from its
// own steps, a viewpoint path written into the command file is read back, and
// the token made of it reads back from the lock file as the simulator writes it.

#include "coordination/LockFileText.h"
#include "simulator/SimulatorText.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>

namespace vantik::fuzz {
namespace {

using namespace vantik::simulator;

// The six characters that std::isspace accepts in the C locale, tested directly so that the result
// does not depend on the current locale.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; }

// Rebuilds the text from SplitLines by ending each line with LF and removing the last LF when the
// text did not end in one, then compares it with the text after CR LF is collapsed to LF and a
// lone final CR is dropped.
void CheckLines(std::string_view text) {
    const std::vector<std::string> lines = SplitLines(ExactBytes(text).view());
    std::string joined;
    for (const std::string& line : lines) {
        Require(line.find('\n') == std::string::npos, "a line holds no line feed");
        joined += line + "\n";
    }
    // For "a\r\nb\r" the lines are "a" and "b", so joined is "a\nb\n"; the text ends in CR, not
    // LF, so the last LF goes and "a\nb" remains.
    if (!text.empty() && text.back() != '\n') joined.pop_back();
    std::string expected = ReplaceAll(text, "\r\n", "\n");
    // Continuing the example, ReplaceAll gives "a\nb\r", and dropping the final CR makes it equal
    // to "a\nb".
    if (!text.empty() && text.back() == '\r') expected.pop_back();
    Require(joined == expected, "the lines are the text's bytes, CR LF read as LF, a CR at the very end dropped");
}

// The four-iterator std::equal also requires equal lengths. lineNumber is left out because the
// rewritten text keeps only the lines that produced steps, so step numbers shift.
bool SameSteps(const std::vector<ScenarioStep>& left, const std::vector<ScenarioStep>& right) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(), [](const auto& a, const auto& b) {
        return a.kind == b.kind && a.text == b.text && a.milliseconds == b.milliseconds && a.count == b.count &&
               a.writer == b.writer && a.source == b.source;
    });
}

void CheckScenario(std::string_view text) {
    const ScenarioParseResult result = ParseScenario(ExactBytes(text).view());
    // Counted on the text itself, so an error line or step line must fall within the input's own
    // lines.
    const int lineCount = static_cast<int>(SplitLines(text).size());
    if (!result.error.empty()) {
        Require(result.steps.empty() && result.errorLine >= 1 && result.errorLine <= lineCount,
                "a scenario not understood has no steps and names a line of its own");
        return;
    }
    std::string rewritten;
    int previousLine = 0;
    for (const ScenarioStep& step : result.steps) {
        // The strictly increasing numbers allow at most one step per line.
        Require(step.lineNumber > previousLine && step.lineNumber <= lineCount, "steps keep the order of their lines");
        previousLine = step.lineNumber;
        Require(step.text.find('\n') == std::string::npos, "a step's text is one line");
        if (step.kind == StepKind::WaitFor || step.kind == StepKind::Send || step.kind == StepKind::Append) {
            const std::size_t blank = step.source.find(' ');
            // For "Send  hi" the first blank is at index 4, so the text is " hi" with its second
            // blank kept; a source without a blank gives an empty text.
            Require(step.text == (blank == std::string::npos ? "" : step.source.substr(blank + 1)),
                    "a step's text runs verbatim from the blank after its keyword to the end of its line");
        }
        // CR LF line ends are used on purpose, because the parser reads them as LF.
        rewritten += step.source + "\r\n";
    }
    const ScenarioParseResult again = ParseScenario(rewritten);
    Require(again.error.empty() && SameSteps(again.steps, result.steps),
            "a scenario written back from its steps is understood the same");
}

// Without its quotes and line feeds, any line can be a path in the command file.
std::string Unquoted(std::string text) {
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '"' || c == '\n'; }), text.end());
    return text;
}

// First parses the raw input and only checks the shape of its arguments, then builds a command
// file from the input's first two lines and checks that both paths read back.
void CheckCommandFile(std::string_view text) {
    const CommandFileSettings read = ParseCommandFile(ExactBytes(text).view());
    for (const std::optional<std::string>& argument : {read.viewpointPath, read.designDirectory}) {
        Require(!argument || argument->find_first_of("\"\n") == std::string::npos,
                "a command's argument is what stands between its quotes");
    }
    const std::vector<std::string> lines = SplitLines(text);
    // A missing line gives an empty path, so empty arguments are checked as well.
    const std::string viewpoint = Unquoted(lines.empty() ? "" : lines[0]);
    const std::string design = Unquoted(lines.size() < 2 ? "" : lines[1]);
    // Mirrors CommandFileText, but with CR LF ends and no slash conversion, so any backslashes
    // must come back exactly as written.
    const std::string written = "$ly_sx_set_crossprobe_viewpoint_component(\"" + viewpoint + "\", \"" + design +
                                "\");\r\n$ly_sx_enable_crossprobe();\r\n";
    const CommandFileSettings settings = ParseCommandFile(written);
    // An optional compares equal to a string only when it holds a value equal to that string.
    Require(settings.viewpointPath == viewpoint && settings.designDirectory == design && settings.crossprobeEnabled,
            "the viewpoint command's paths are read back as written");
}

void CheckViewpointToken(std::string_view viewpointPath) {
    const std::string token = ViewpointToken(viewpointPath);
    Require(!token.empty() && std::none_of(token.begin(), token.end(),
                                           [](char c) { return IsBlank(c) || c == '/' || c == '\\'; }),
            "a viewpoint token is one non-empty token without separators");
    // Tokens longer than kMaxViewpointTokenLength skip the lock-file round trip and get only the
    // shape check above.
    if (token.size() > kMaxViewpointTokenLength) return;
    const LockEntry entry{kSchematicToolToken, 4120, token};
    // One formatted entry must parse back as exactly one equal entry.
    Require(ParseLockEntries(FormatLockEntry(entry)) == LockEntries{entry},
            "the simulator's lock-file entry reads back with its viewpoint");
}

}  // namespace
}  // namespace vantik::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantik::fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The checks run in this order on the same bytes, and the return value is always 0.
    CheckLines(text);
    CheckScenario(text);
    CheckCommandFile(text);
    CheckViewpointToken(text);
    return 0;
}
