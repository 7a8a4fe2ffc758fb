// The doctor's command line: what it accepts, and a clear reason for what it does not.
#include "doctor/DoctorArguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantik::doctor {
namespace {

using Arguments = std::vector<std::string>;

// Each case gives a command line and the options it must produce. launch and hostBits default to
// true and Either, so only the last two cases spell them out. Options may come before or after the
// directory. A repeated --tool or --host keeps the last value: "--host 64 --host 32" gives Bits32.
TEST(DoctorArguments, AcceptedCommandLines) {
    struct Case {
        Arguments arguments;
        std::string designDirectory;
        bool preferLocal;
        bool json;
        std::string toolName;
        bool launch = true;
        HostBits hostBits = HostBits::Either;
    };
    const Case cases[] = {
        {{"C:\\work\\board"}, "C:\\work\\board", false, false, "Design Ostrine"},
        {{"--local", "C:\\work\\board", "--json"}, "C:\\work\\board", true, true, "Design Ostrine"},
        {{"C:/my board", "--tool", "Board Ostrine DMS"}, "C:/my board", false, false, "Board Ostrine DMS"},
        {{"--tool", "Design Ostrine DMS", "board"}, "board", false, false, "Design Ostrine DMS"},
        {{"--tool", "Board Ostrine", "--tool", "Design Ostrine", "b"}, "b", false, false, "Design Ostrine"},
        {{"b", "--no-launch", "--host", "64"}, "b", false, false, "Design Ostrine", false, HostBits::Bits64},
        {{"--host", "64", "--host", "32", "b"}, "b", false, false, "Design Ostrine", true, HostBits::Bits32},
    };
    for (const Case& c : cases) {
        // Every case has at least one argument, so front() is valid and names the case in a
        // failure.
        SCOPED_TRACE(c.arguments.front());
        const ParsedArguments parsed = ParseArguments(c.arguments);
        // The checks below dereference options, so an ASSERT failure ends the whole test at the
        // first refused case and prints the parser's reason.
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(parsed.options->designDirectory, c.designDirectory);
        EXPECT_EQ(parsed.options->preferLocal, c.preferLocal);
        EXPECT_EQ(parsed.options->json, c.json);
        EXPECT_EQ(parsed.options->toolName, c.toolName);
        EXPECT_EQ(parsed.options->launch, c.launch);
        EXPECT_EQ(parsed.options->hostBits, c.hostBits);
        // An accepted command line must not also set either request flag.
        EXPECT_FALSE(parsed.helpAsked);
        EXPECT_FALSE(parsed.versionAsked);
    }
}

// A refusal must leave options empty and give exactly this reason. That covers no arguments at
// all, options with no directory, and a second directory. The unknown-tool case shows that names
// differ from the known ones by letter case alone are refused, and that the reason lists every
// known tool.
TEST(DoctorArguments, RefusedCommandLinesSayWhy) {
    struct Case { Arguments arguments; const char* error; };
    const Case cases[] = {
        {{}, "no design directory given"},
        {{"--json", "--local"}, "no design directory given"},
        {{"a", "b"}, "one design directory only (a and b)"},
        {{"board", "--verbose"}, "unknown option --verbose"},
        {{"-l", "board"}, "unknown option -l"},
        {{"board", "--tool"}, "--tool needs a tool name"},
        {{"board", "--host"}, "--host needs 32 or 64"},
        {{"board", "--host", "x64"}, "--host needs 32 or 64, not x64"},
        {{"board", "--tool", "board ostrine"},
         "unknown tool \"board ostrine\" (tools: \"Design Ostrine\", \"Board Ostrine\", \"Design Ostrine DMS\", "
         "\"Board Ostrine DMS\")"},
    };
    for (const Case& c : cases) {
        // The reason names the case, since the first case has no argument to show.
        SCOPED_TRACE(c.error);
        const ParsedArguments parsed = ParseArguments(c.arguments);
        EXPECT_FALSE(parsed.options);
        EXPECT_EQ(parsed.error, c.error);
    }
}

// "/?" is the Windows way to ask, never a design directory.
TEST(DoctorArguments, HelpAndVersionWinOverEverythingElse) {
    // A help request wins even after two directories, which alone would be refused, and even when
    // --version comes first.
    for (const Arguments& arguments : {Arguments{"--help"}, Arguments{"a", "b", "-h"}, Arguments{"/?"},
                                       Arguments{"--version", "/?"}}) {
        const ParsedArguments parsed = ParseArguments(arguments);
        EXPECT_TRUE(parsed.helpAsked) << arguments.front();
        EXPECT_FALSE(parsed.options);
    }
    // In "--tool --version", --version is taken as the request and not as the tool's name. A
    // version request alone leaves helpAsked false.
    for (const Arguments& arguments : {Arguments{"--version"}, Arguments{"--tool", "--version"}}) {
        const ParsedArguments parsed = ParseArguments(arguments);
        EXPECT_TRUE(parsed.versionAsked);
        EXPECT_FALSE(parsed.helpAsked);
        EXPECT_FALSE(parsed.options);
    }
    // rfind with position 0 returns 0 only when the usage text begins with the usage line.
    EXPECT_EQ(UsageText().rfind(UsageLine(), 0), 0u);
    // The version line is the program name, the build's dotted version and a newline.
    EXPECT_EQ(VersionLine(), std::string("vantik-doctor ") + VANTIK_VERSION_DOTTED + "\n");
}

}  // namespace
}  // namespace vantik::doctor
