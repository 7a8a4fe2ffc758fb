// The doctor's command line: what it accepts, and a clear reason for what it does not.
#include "doctor/DoctorArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantik::doctor {
namespace {

using Arguments = std::vector<std::string>;

TEST(DoctorArguments, AcceptedCommandLines) {
    struct Case {
        Arguments arguments;
        std::string designDirectory;
        bool preferLocal;
        bool json;
        std::string toolName;
    };
    const Case cases[] = {
        {{"C:\\work\\board"}, "C:\\work\\board", false, false, "Design Ostrine"},
        {{"--local", "C:\\work\\board", "--json"}, "C:\\work\\board", true, true, "Design Ostrine"},
        {{"C:/my board", "--tool", "Board Ostrine DMS"}, "C:/my board", false, false, "Board Ostrine DMS"},
        {{"--tool", "Design Ostrine DMS", "board"}, "board", false, false, "Design Ostrine DMS"},
        {{"--tool", "Board Ostrine", "--tool", "Design Ostrine", "b"}, "b", false, false, "Design Ostrine"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const ParsedArguments parsed = ParseArguments(c.arguments);
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(parsed.options->designDirectory, c.designDirectory);
        EXPECT_EQ(parsed.options->preferLocal, c.preferLocal);
        EXPECT_EQ(parsed.options->json, c.json);
        EXPECT_EQ(parsed.options->toolName, c.toolName);
        EXPECT_FALSE(parsed.helpAsked);
    }
}

TEST(DoctorArguments, RefusedCommandLinesSayWhy) {
    struct Case { Arguments arguments; const char* error; };
    const Case cases[] = {
        {{}, "no design directory given"},
        {{"--json", "--local"}, "no design directory given"},
        {{"a", "b"}, "one design directory only (a and b)"},
        {{"board", "--verbose"}, "unknown option --verbose"},
        {{"-l", "board"}, "unknown option -l"},
        {{"board", "--tool"}, "--tool needs a tool name"},
        {{"board", "--tool", "board ostrine"},
         "unknown tool \"board ostrine\" (tools: \"Design Ostrine\", \"Board Ostrine\", \"Design Ostrine DMS\", "
         "\"Board Ostrine DMS\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const ParsedArguments parsed = ParseArguments(c.arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(DoctorArguments, HelpWinsOverEverythingElse) {
    for (const Arguments& arguments : {Arguments{"--help"}, Arguments{"a", "b", "-h"}}) {
        const ParsedArguments parsed = ParseArguments(arguments);
        EXPECT_TRUE(parsed.helpAsked);
        EXPECT_FALSE(parsed.options);
    }
    EXPECT_EQ(UsageText().rfind(UsageLine(), 0), 0u);
}

}  // namespace
}  // namespace vantik::doctor
