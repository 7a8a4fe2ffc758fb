/*
 * Covers the text the simulator reads before it touches any file. The scenario script becomes
 * numbered steps or a single error with its line. The command file yields the viewpoint, the
 * design directory, the enable flag and the token registered under. Shell-exported values and
 * text-mode lines have their carriage returns trimmed, and the command line is read with
 * environment variables filling only the options it leaves out. Every test feeds literal strings
 * and compares parsed fields, so no files or processes are involved.
 */
#include "simulator/SimulatorText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantik::simulator {
namespace {

TEST(ParseScenario, EveryStepKindWithCommentsBlankLinesAndLineEnds) {
    const std::string text =
        "# answer a selection\r\n"
        "\r\n"
        "wait-for $ly_sx_action([[@select, @instance, [\"U1\"\r\n"
        "  send instance S U1\n"
        "send  net\tS GND \n"
        "send\n"
        "append pin S U7-A-3\n"
        "wait-taken\n"
        "sleep 250\n"
        "terminate\n"
        "exit\n"
        "stream 2000 2 kept-open instance S M\n"
        "stream 5 0 kept-open-delete net S  N\n"
        "stream 1 10 per-message x\n"
        "stream 7 2 kept-open-delete/3 instance S P";
    const ScenarioParseResult result = ParseScenario(text);
    // Checked before the steps, since a parse error leaves the step list empty.
    ASSERT_EQ(result.error, "");

    // Fields after line default to what a non-stream step carries: count 0, the per-message writer
    // and one piece.
    struct Expected {
        StepKind kind; std::string text; std::uint32_t milliseconds; int line;
        std::uint32_t count = 0; StreamWriter writer = StreamWriter::PerMessage; std::uint32_t pieces = 1;
    };
    // For stream steps the first number is the count and the second goes into milliseconds; a /3
    // after the writer sets pieces to 3, otherwise pieces stays 1.
    const Expected expected[] = {
        {StepKind::WaitFor, "$ly_sx_action([[@select, @instance, [\"U1\"", 0, 3},
        {StepKind::Send, "instance S U1", 0, 4},
        {StepKind::Send, " net\tS GND ", 0, 5},  // verbatim after the one separating blank
        {StepKind::Send, "", 0, 6},
        {StepKind::Append, "pin S U7-A-3", 0, 7},
        {StepKind::WaitTaken, "", 0, 8},
        {StepKind::Sleep, "", 250, 9},
        {StepKind::Terminate, "", 0, 10},
        {StepKind::Exit, "", 0, 11},
        {StepKind::Stream, "instance S M", 2, 12, 2000, StreamWriter::KeptOpen},
        {StepKind::Stream, "net S  N", 0, 13, 5, StreamWriter::KeptOpenDelete},
        {StepKind::Stream, "x", 10, 14, 1, StreamWriter::PerMessage},
        {StepKind::Stream, "instance S P", 2, 15, 7, StreamWriter::KeptOpenDelete, 3},
    };
    ASSERT_EQ(result.steps.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(result.steps[i].source);
        EXPECT_EQ(result.steps[i].kind, expected[i].kind);
        EXPECT_EQ(result.steps[i].text, expected[i].text);
        EXPECT_EQ(result.steps[i].milliseconds, expected[i].milliseconds);
        EXPECT_EQ(result.steps[i].lineNumber, expected[i].line);
        EXPECT_EQ(result.steps[i].count, expected[i].count);
        EXPECT_EQ(result.steps[i].writer, expected[i].writer);
        EXPECT_EQ(result.steps[i].pieces, expected[i].pieces);
    }
}

constexpr const char* kStreamUsage =
    "stream needs <count> <ms> kept-open|kept-open-delete|per-message[/<pieces>] <message>";

// Any mistake yields the error and its line and no steps at all. Step words are case-sensitive,
// and sleep refuses signs, units and values beyond 32 bits such as 99999999999.
TEST(ParseScenario, MistakesAreReportedWithTheirLine) {
    struct Case { const char* text; int line; const char* error; };
    const Case cases[] = {
        {"send a\nsned b\n", 2, "unknown step \"sned\""},
        {"wait-for\n", 1, "wait-for needs a text"},
        {"wait-for \n", 1, "wait-for needs a text"},
        {"sleep\n", 1, "sleep needs a number of milliseconds"},
        {"sleep 1s\n", 1, "sleep needs a number of milliseconds"},
        {"sleep -5\n", 1, "sleep needs a number of milliseconds"},
        {"sleep 99999999999\n", 1, "sleep needs a number of milliseconds"},
        {"# fine\n\nterminate now\n", 3, "terminate takes no argument"},
        {"exit 0\n", 1, "exit takes no argument"},
        {"Send a\n", 1, "unknown step \"Send\""},
        {"stream 10 2 kept-open\n", 1, kStreamUsage},
        {"stream 10 2 kept-closed x\n", 1, kStreamUsage},
        {"stream ten 2 per-message x\n", 1, kStreamUsage},
        {"stream 10\n", 1, kStreamUsage},
        {"stream 10 2 per-message/0 x\n", 1, kStreamUsage},
        {"stream 10 2 per-message/ x\n", 1, kStreamUsage},
        {"stream 10 2 kept-open/two x\n", 1, kStreamUsage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ScenarioParseResult result = ParseScenario(c.text);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.errorLine, c.line);
        EXPECT_TRUE(result.steps.empty());
    }
}

// A script of only comments and blank lines is valid and does nothing.
TEST(ParseScenario, EmptyScenarioHasNoSteps) {
    const ScenarioParseResult result = ParseScenario("# nothing to do\n\n");
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.steps.empty());
}

// A carriage return is dropped only right before a line feed; a final line feed adds no empty
// line, and empty text gives no lines.
TEST(SplitLines, CarriageReturnBeforeLineFeedIsDropped) {
    struct Case { const char* label; std::string text; std::vector<std::string> lines; };
    const Case cases[] = {
        {"empty", "", {}},
        {"text-mode lines", "a\r\nb\r\n", {"a", "b"}},
        {"last line without end", "a\nb", {"a", "b"}},
        {"empty line inside", "a\n\nb\n", {"a", "", "b"}},
        {"lone carriage return kept inside", "a\rb\n", {"a\rb"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SplitLines(c.text), c.lines);
    }
}

// The viewpoint command's first quoted argument is the viewpoint path and the second the design
// directory. The enable command sets the flag, and both input lines are kept.
TEST(ParseCommandFile, ViewpointDesignDirectoryAndEnable) {
    const CommandFileSettings settings = ParseCommandFile(
        "$ly_sx_set_crossprobe_viewpoint_component(\"C:/work/board/pcb_design_vpt\", \"C:/work/board\");\r\n"
        "$ly_sx_enable_crossprobe();\r\n");
    EXPECT_EQ(settings.lines.size(), 2u);
    EXPECT_EQ(settings.viewpointPath, "C:/work/board/pcb_design_vpt");
    EXPECT_EQ(settings.designDirectory, "C:/work/board");
    EXPECT_TRUE(settings.crossprobeEnabled);
}

TEST(ParseCommandFile, MissingCommandsLeaveTheirSettingsEmpty) {
    const CommandFileSettings empty = ParseCommandFile("");
    EXPECT_FALSE(empty.viewpointPath.has_value());
    EXPECT_FALSE(empty.designDirectory.has_value());
    EXPECT_FALSE(empty.crossprobeEnabled);

    const CommandFileSettings oneArgument =
        ParseCommandFile("$ly_sx_set_crossprobe_viewpoint_component(\"C:/b/top\");\n");
    EXPECT_EQ(oneArgument.viewpointPath, "C:/b/top");
    EXPECT_FALSE(oneArgument.designDirectory.has_value());
    EXPECT_FALSE(oneArgument.crossprobeEnabled);
}

// The token is the last non-empty path component after either slash kind, with spaces turned into
// underscores. With no component at all, pcb_design_vpt is used.
TEST(ViewpointToken, LastComponentOfTheViewpointPath) {
    struct Case { const char* path; const char* token; };
    const Case cases[] = {
        {"C:/work/board/pcb_design_vpt", "pcb_design_vpt"},
        {"C:/work/board//top", "top"},
        {"C:\\work\\board\\top", "top"},
        {"top", "top"},
        {"C:/work/board//", "board"},
        {"C:/work/my board/my vpt", "my_vpt"},
        {"", "pcb_design_vpt"},
        {"//", "pcb_design_vpt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ViewpointToken(c.path), c.token);
    }
}

// Only one CR at the very end is removed; a CR inside the value, or a second one before the last,
// stays.
TEST(ExportedValue, OneTrailingCarriageReturnIsDropped) {
    struct Case { const char* shellValue; const char* value; };
    const Case cases[] = {
        {"xprobe_sx\r", "xprobe_sx"},
        {"C:/Temp/sx_xprobe/my board/\r", "C:/Temp/sx_xprobe/my board/"},
        {"enable", "enable"},
        {"in\rside", "in\rside"},
        {"two\r\r", "two\r"},
        {"\r", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shellValue);
        EXPECT_EQ(ExportedValue(c.shellValue), c.value);
    }
}

TEST(ParseOptions, EveryOptionAndTheMistakes) {
    const OptionsParseResult all = ParseOptions({"--scenario", "s.txt", "--transcript", "t.txt",
                                                 "--exchange-dir", "C:/x", "--timeout", "30", "--quiet"});
    ASSERT_EQ(all.error, "");
    EXPECT_EQ(all.options.scenarioPath, "s.txt");
    EXPECT_EQ(all.options.transcriptPath, "t.txt");
    EXPECT_EQ(all.options.exchangeDirectory, "C:/x");
    EXPECT_EQ(all.options.timeoutSeconds, 30u);
    EXPECT_TRUE(all.options.quiet);
    EXPECT_FALSE(all.options.help);
    EXPECT_FALSE(all.options.version);
    // Help is recognized in three spellings, even after other options.
    for (const char* help : {"--help", "-h", "/?"}) EXPECT_TRUE(ParseOptions({"--quiet", help}).options.help) << help;
    EXPECT_TRUE(ParseOptions({"--version"}).options.version);

    struct Case { std::vector<std::string> arguments; const char* error; };
    // A missing or non-numeric value is reported by option name, and a bare word is an unknown
    // argument rather than a scenario path.
    const Case cases[] = {
        {{"--scenario"}, "--scenario needs a value"},
        {{"--timeout", "soon"}, "--timeout needs a number of seconds"},
        {{"--timeout"}, "--timeout needs a number of seconds"},
        {{"scenario.txt"}, "unknown argument \"scenario.txt\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(ParseOptions(c.arguments).error, c.error);
    }
}

// Variables fill only the options absent from the command line. Here --scenario and --timeout 0
// win, with zero accepted as a time-out, while the transcript still comes from the environment.
TEST(ParseOptions, EnvironmentFillsOnlyWhatTheCommandLineLeavesOut) {
    const auto environment = [](const char* name) -> std::optional<std::string> {
        const std::string variable = name;
        if (variable == "VANTIK_SXSIM_SCENARIO") return std::string("env-scenario.txt");
        if (variable == "VANTIK_SXSIM_TRANSCRIPT") return std::string("env-transcript.txt");
        if (variable == "VANTIK_SXSIM_TIMEOUT") return std::string("45");
        return std::nullopt;
    };
    const OptionsParseResult launched = ParseOptions({}, environment);
    ASSERT_EQ(launched.error, "");
    EXPECT_EQ(launched.options.scenarioPath, "env-scenario.txt");
    EXPECT_EQ(launched.options.transcriptPath, "env-transcript.txt");
    EXPECT_EQ(launched.options.timeoutSeconds, 45u);

    const OptionsParseResult given = ParseOptions({"--scenario", "s.txt", "--timeout", "0"}, environment);
    ASSERT_EQ(given.error, "");
    EXPECT_EQ(given.options.scenarioPath, "s.txt");
    EXPECT_EQ(given.options.transcriptPath, "env-transcript.txt");
    EXPECT_EQ(given.options.timeoutSeconds, 0u);

    const auto badTimeout = [](const char* name) -> std::optional<std::string> {
        if (std::string(name) == "VANTIK_SXSIM_TIMEOUT") return std::string("later");
        return std::nullopt;
    };
    // A bad variable value is reported under the variable's name.
    EXPECT_EQ(ParseOptions({}, badTimeout).error, "VANTIK_SXSIM_TIMEOUT needs a number of seconds");
}

}  // namespace
}  // namespace vantik::simulator
