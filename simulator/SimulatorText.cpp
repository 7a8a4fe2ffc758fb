/*
 * Parses the simulator's text inputs: the scenario into ScenarioSteps, the command file into
 * CommandFileSettings, and the arguments plus environment fallbacks into SimulatorOptions. A
 * scenario line is matched on its first word against kStepSyntax, and the table's argument kind
 * says how to read the rest of the line. The first bad line empties the step list and reports its
 * line number. SplitLines is shared with Simulator, which splits the layout side's commands with
 * it. ViewpointToken and ExportedValue turn a raw path or environment value into the single-word
 * token or the value without a trailing CR.
 */
#include "simulator/SimulatorText.h"

#include "base/AsciiText.h"

#include <charconv>
#include <utility>

namespace vantik::simulator {
namespace {

// Blanks are ASCII white space only, whatever the locale.
bool IsBlank(char c) { return IsAsciiSpace(c); }

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view Trim(std::string_view text) {
    text = TrimLeft(text);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// substr stops at the end, so a text shorter than start simply compares unequal.
bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// Only a whole unsigned decimal that fits in 32 bits is accepted. "", "12x", " 5", "-1" and
// "4294967296" give nothing, and "0" gives 0. Callers therefore trim first where blanks may occur.
std::optional<std::uint32_t> ParseCount(std::string_view text) {
    std::uint32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || last != end) return std::nullopt;
    return value;
}

// The argument kind decides how ParseScenario reads the text after the keyword.
struct StepSyntax {
    std::string_view keyword;
    StepKind kind;
    enum { None, Optional, Required, Count, Stream } argument;
};

// Keywords are distinct and matched exactly, so the order here does not change the result.
constexpr StepSyntax kStepSyntax[] = {
    {"wait-for", StepKind::WaitFor, StepSyntax::Required},
    {"send", StepKind::Send, StepSyntax::Optional},
    {"append", StepKind::Append, StepSyntax::Optional},
    {"wait-taken", StepKind::WaitTaken, StepSyntax::None},
    {"stream", StepKind::Stream, StepSyntax::Stream},
    {"sleep", StepKind::Sleep, StepSyntax::Count},
    {"terminate", StepKind::Terminate, StepSyntax::None},
    {"exit", StepKind::Exit, StepSyntax::None},
};

constexpr std::pair<std::string_view, StreamWriter> kStreamWriters[] = {
    {"kept-open", StreamWriter::KeptOpen},
    {"kept-open-delete", StreamWriter::KeptOpenDelete},
    {"per-message", StreamWriter::PerMessage},
};

// The text up to the next blank, taken off the front of text.
std::string_view NextWord(std::string_view& text) {
    // This splits at a single space, so two spaces in a row give an empty word. For example, "5
    // 100" gives "5" and then "", and ParseCount refuses the empty word.
    const std::size_t blank = text.find(' ');
    const std::string_view word = text.substr(0, blank);
    text.remove_prefix(blank == std::string_view::npos ? text.size() : blank + 1);
    return word;
}

// "<count> <ms> <writer>[/<pieces>] <message>", the message verbatim to the end of the line.
bool ParseStream(std::string_view argument, ScenarioStep& step) {
    const std::optional<std::uint32_t> count = ParseCount(NextWord(argument));
    const std::optional<std::uint32_t> interval = ParseCount(NextWord(argument));
    std::string_view writer = NextWord(argument);
    // Pieces default to 1. A slash followed by no number, or by 0, fails the line.
    std::optional<std::uint32_t> pieces = 1;
    if (const std::size_t slash = writer.find('/'); slash != std::string_view::npos) {
        pieces = ParseCount(writer.substr(slash + 1));
        writer = writer.substr(0, slash);
    }
    // step is filled only once every part has passed, so an unknown writer or a bad number leaves
    // it untouched.
    if (!count || !interval || !pieces || *pieces == 0 || argument.empty()) return false;
    for (const auto& [name, kind] : kStreamWriters) {
        if (name != writer) continue;
        step.count = *count;
        step.milliseconds = *interval;
        step.writer = kind;
        step.pieces = *pieces;
        step.text = std::string(argument);
        return true;
    }
    return false;
}

const StepSyntax* FindStep(std::string_view keyword) {
    for (const StepSyntax& syntax : kStepSyntax) {
        if (syntax.keyword == keyword) return &syntax;
    }
    return nullptr;
}

// The text between the quotes of the index-th quoted argument of a command.
std::optional<std::string> QuotedArgument(std::string_view command, int index) {
    std::size_t position = 0;
    for (int i = 0;; ++i) {
        const std::size_t open = command.find('"', position);
        if (open == std::string_view::npos) return std::nullopt;
        const std::size_t close = command.find('"', open + 1);
        if (close == std::string_view::npos) return std::nullopt;
        if (i == index) return std::string(command.substr(open + 1, close - open - 1));
        position = close + 1;
    }
}

// Advancing index consumes the value, so the caller's loop skips it. At the last argument there is
// no value.
std::optional<std::string> OptionValue(const std::vector<std::string>& arguments, std::size_t& index) {
    if (index + 1 >= arguments.size()) return std::nullopt;
    return arguments[++index];
}

}  // namespace

ScenarioParseResult ParseScenario(std::string_view text) {
    ScenarioParseResult result;
    // Blank and comment lines are counted as well, so errorLine and step.lineNumber match the
    // file's own numbering.
    int lineNumber = 0;
    for (const std::string& line : SplitLines(text)) {
        ++lineNumber;
        // Only leading blanks go. Trailing blanks stay part of a send, append or wait-for text.
        const std::string_view content = TrimLeft(line);
        if (content.empty() || content.front() == '#') continue;

        // Only a space ends the keyword, so a keyword followed by a tab reads as an unknown step.
        const std::size_t blank = content.find(' ');
        const std::string_view keyword = content.substr(0, blank);
        const bool hasArgument = blank != std::string_view::npos;
        const std::string_view argument = hasArgument ? content.substr(blank + 1) : std::string_view();

        // A failure discards the steps gathered so far, so a caller never receives part of a
        // scenario.
        const auto fail = [&](std::string message) {
            result.steps.clear();
            result.error = std::move(message);
            result.errorLine = lineNumber;
            return result;
        };
        const StepSyntax* syntax = FindStep(keyword);
        if (syntax == nullptr) return fail("unknown step \"" + std::string(keyword) + "\"");

        ScenarioStep step;
        step.kind = syntax->kind;
        step.lineNumber = lineNumber;
        step.source = std::string(content);
        switch (syntax->argument) {
            case StepSyntax::None:
                // Trailing blanks are tolerated, so "exit  " is accepted.
                if (!Trim(argument).empty()) return fail(std::string(keyword) + " takes no argument");
                break;
            case StepSyntax::Optional:
                // "send" with nothing after it sends an empty line.
                step.text = std::string(argument);
                break;
            case StepSyntax::Required:
                // Only a missing or empty argument fails. "wait-for" followed by two blanks
                // passes, with one blank as the text.
                if (argument.empty()) return fail(std::string(keyword) + " needs a text");
                step.text = std::string(argument);
                break;
            case StepSyntax::Count: {
                // The argument is trimmed, so "sleep  250 " gives 250 ms.
                const std::optional<std::uint32_t> count = ParseCount(Trim(argument));
                if (!count) return fail(std::string(keyword) + " needs a number of milliseconds");
                step.milliseconds = *count;
                break;
            }
            case StepSyntax::Stream:
                if (!ParseStream(argument, step)) {
                    return fail(std::string(keyword) +
                                " needs <count> <ms> kept-open|kept-open-delete|per-message[/<pieces>] <message>");
                }
                break;
        }
        result.steps.push_back(std::move(step));
    }
    return result;
}

// Handles both LF and CR LF line ends. "a\r\nb" and "a\r\nb\r\n" both give {"a","b"}, "\n" gives
// one empty line, and an empty text gives none.
std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t lineFeed = text.find('\n');
        std::string_view line = text.substr(0, lineFeed);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        text.remove_prefix(lineFeed == std::string_view::npos ? text.size() : lineFeed + 1);
    }
    return lines;
}

// A later viewpoint command replaces the earlier values. A second quoted argument that is missing
// clears designDirectory even when an earlier command had set it.
CommandFileSettings ParseCommandFile(std::string_view text) {
    CommandFileSettings settings;
    settings.lines = SplitLines(text);
    for (const std::string& line : settings.lines) {
        const std::string_view command = TrimLeft(line);
        if (StartsWith(command, "$ly_sx_set_crossprobe_viewpoint_component(")) {
            settings.viewpointPath = QuotedArgument(command, 0);
            settings.designDirectory = QuotedArgument(command, 1);
        } else if (StartsWith(command, "$ly_sx_enable_crossprobe(")) {
            settings.crossprobeEnabled = true;
        }
    }
    return settings;
}

// For example, "C:\w\view 1\" loses its trailing separator, keeps "view 1" and becomes "view_1".
// An empty path, or one made only of separators, gives the default name.
std::string ViewpointToken(std::string_view viewpointPath) {
    while (!viewpointPath.empty() && (viewpointPath.back() == '/' || viewpointPath.back() == '\\')) {
        viewpointPath.remove_suffix(1);
    }
    const std::size_t separator = viewpointPath.find_last_of("/\\");
    std::string token(separator == std::string_view::npos ? viewpointPath : viewpointPath.substr(separator + 1));
    for (char& c : token) {
        if (IsBlank(c)) c = '_';
    }
    return token.empty() ? kDefaultViewpointName : token;
}

std::string ExportedValue(std::string_view shellValue) {
    // Only one trailing CR is removed: "C:\x\r" becomes "C:\x", while a value ending in two CRs
    // keeps one.
    if (!shellValue.empty() && shellValue.back() == '\r') shellValue.remove_suffix(1);
    return std::string(shellValue);
}

// The first error stops parsing and returns the options read so far. A repeated option keeps its
// last value. Arguments match exactly, with no "--name=value" form.
OptionsParseResult ParseOptions(const std::vector<std::string>& arguments) {
    OptionsParseResult result;
    SimulatorOptions& options = result.options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string* target = nullptr;
        if (argument == "--scenario") target = &options.scenarioPath;
        else if (argument == "--transcript") target = &options.transcriptPath;
        else if (argument == "--exchange-dir") target = &options.exchangeDirectory;

        if (target != nullptr) {
            const std::optional<std::string> value = OptionValue(arguments, i);
            if (!value) return {options, argument + " needs a value"};
            *target = *value;
        } else if (argument == "--timeout") {
            const std::optional<std::string> value = OptionValue(arguments, i);
            // A missing value and a value that is not a number give the same message.
            const std::optional<std::uint32_t> seconds = value ? ParseCount(*value) : std::nullopt;
            if (!seconds) return {options, "--timeout needs a number of seconds"};
            options.timeoutSeconds = *seconds;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--help" || argument == "-h" || argument == "/?") {
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else {
            return {options, "unknown argument \"" + argument + "\""};
        }
    }
    return result;
}

// The presence of a flag is checked, not its value, so any --scenario argument wins over
// VANTIK_SXSIM_SCENARIO. A variable that is set but empty still sets an empty path.
OptionsParseResult ParseOptions(const std::vector<std::string>& arguments, const EnvironmentLookUp& lookUp) {
    OptionsParseResult result = ParseOptions(arguments);
    if (!result.error.empty()) return result;
    SimulatorOptions& options = result.options;
    const auto fill = [&](std::string& option, const char* name, const char* flag) {
        for (const std::string& argument : arguments) {
            if (argument == flag) return;
        }
        if (const std::optional<std::string> value = lookUp(name)) option = *value;
    };
    fill(options.scenarioPath, "VANTIK_SXSIM_SCENARIO", "--scenario");
    fill(options.transcriptPath, "VANTIK_SXSIM_TRANSCRIPT", "--transcript");
    std::string timeout;
    fill(timeout, "VANTIK_SXSIM_TIMEOUT", "--timeout");
    // A time-out from the environment is trimmed, unlike --timeout, and an empty value leaves the
    // option as it was.
    if (!timeout.empty()) {
        const std::optional<std::uint32_t> seconds = ParseCount(Trim(timeout));
        if (!seconds) return {options, "VANTIK_SXSIM_TIMEOUT needs a number of seconds"};
        options.timeoutSeconds = *seconds;
    }
    return result;
}

// main prints this text to standard output for --help, and to standard error before an option
// error.
const char* UsageText() {
    return "usage: vantik_sxsim [--scenario FILE] [--transcript FILE] [--exchange-dir DIR]\n"
           "                    [--timeout SECONDS] [--quiet] < lycmds\n"
           "       vantik_sxsim --version | --help\n"
           "Plays the schematic side of the cross-probe exchange. The exchange directory is\n"
           "TLK_SX_XPROBE_DIR when set, else --exchange-dir, else the design directory of\n"
           "the command file. Leaves on $ly_sx_terminate_crossprobe() or a scenario's\n"
           "terminate or exit step.\n"
           "Started without arguments (as by the launch script), it takes the scenario,\n"
           "transcript and time-out from VANTIK_SXSIM_SCENARIO, VANTIK_SXSIM_TRANSCRIPT\n"
           "and VANTIK_SXSIM_TIMEOUT when they are set.\n"
           "Exit codes: 0 done, 1 error, 2 time-out, 3 link ended before the scenario was done.\n";
}

}  // namespace vantik::simulator
