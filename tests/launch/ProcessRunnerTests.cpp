// The process runner with real child processes (the helper program
// vantik_testchild), real files and the settings the children report back.
#include "launch/ProcessRunner.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestFiles.h"

namespace vantik {
namespace {

using test::ReadBytes;
using test::TestChildPath;

constexpr DWORD kChildPatience = 30000;  // a bound for waiting only
constexpr DWORD kUntouched = 12345;
constexpr const char* kMissingProgram = "vantik_no_such_program_anywhere.exe";

std::string Child(const std::string& arguments) { return "\"" + TestChildPath() + "\" " + arguments; }

// What the child's "report" mode wrote: its process id, current directory,
// startup flags and show state.
std::map<std::string, std::string> ReadReport(const std::string& path) {
    std::map<std::string, std::string> report;
    if (!test::WaitForPath(path, kChildPatience)) return report;
    const std::string text = ReadBytes(path);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) report[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return report;
}

// True when nothing keeps the file open any more: it can be deleted.
bool Deletable(const std::string& path) { return ::DeleteFileA(path.c_str()) != 0; }

class ProcessRunnerTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return scratch.Path(name); }

    test::ScratchDirectory scratch;
    test::ScopedCurrentDirectory keepCurrentDirectory;
};

TEST_F(ProcessRunnerTest, DetachedChildRunsInTheCallersNewCurrentDirectoryShownOrHidden) {
    const std::string work = scratch.MakeDirectory("work");
    ASSERT_TRUE(::SetCurrentDirectoryA(work.c_str()));
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        const std::string reportPath = Path(hidden ? "hidden.txt" : "shown.txt");
        DWORD processId = kUntouched;
        ASSERT_EQ(LaunchDetached(Child("report \"" + reportPath + "\"").c_str(), processId, hidden), 0);
        std::map<std::string, std::string> report = ReadReport(reportPath);
        EXPECT_EQ(report["process"], std::to_string(processId));
        EXPECT_EQ(report["directory"], work);
        EXPECT_EQ(report["flags"], "0x1");  // STARTF_USESHOWWINDOW
        EXPECT_EQ(report["show"], hidden ? "0" : "10");
    }
}

TEST_F(ProcessRunnerTest, WaitingChildGivesItsExitCodeAndRunsHiddenInTheCurrentDirectory) {
    EXPECT_EQ(LaunchAndWait(Child("exit 3").c_str()), 3);

    const std::string work = scratch.MakeDirectory("work");
    ASSERT_TRUE(::SetCurrentDirectoryA(work.c_str()));
    const std::string reportPath = Path("report.txt");
    ASSERT_EQ(LaunchAndWait(Child("report \"" + reportPath + "\"").c_str()), 0);
    // Already there: the call returned only after the child had ended.
    ASSERT_TRUE(test::FileExists(reportPath));
    std::map<std::string, std::string> report = ReadReport(reportPath);
    EXPECT_EQ(report["directory"], work);
    EXPECT_EQ(report["flags"], "0x1");
    EXPECT_EQ(report["show"], "0");
}

// How many handles this process holds open. The system hands them out as
// multiples of four, and Wine answers 0 to GetProcessHandleCount, so each
// value is asked about in turn.
std::size_t OpenHandleCount() {
    std::size_t count = 0;
    for (ULONG_PTR value = 4; value <= 0x40000; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

// The host keeps nothing of the children it starts: each call closes the
// process and thread handles the system returned for its child.
TEST_F(ProcessRunnerTest, DetachedAndWaitingLaunchesLeaveNoHandleOfTheirChildrenOpen) {
    const std::string child = Child("exit 0");
    const auto launchDetached = [&] {
        DWORD processId = 0;
        return LaunchDetached(child.c_str(), processId, true);
    };
    const auto launchAndWait = [&] { return LaunchAndWait(child.c_str()); };
    struct Case {
        const char* name;
        std::function<int()> launch;
    };
    const Case cases[] = {{"detached", launchDetached}, {"waited for", launchAndWait}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Whatever the system opens once for the first child is not the runner's.
        ASSERT_EQ(c.launch(), 0);
        const std::size_t before = OpenHandleCount();
        for (int round = 0; round < 10; ++round) ASSERT_EQ(c.launch(), 0);
        EXPECT_EQ(OpenHandleCount(), before);
    }
}

TEST_F(ProcessRunnerTest, CommandLinesThatStartNothingFailAndLeaveTheProcessIdAlone) {
    const std::string missing = kMissingProgram;
    // The copied command line holds at most 2047 characters; the child's
    // arguments end at the padding blanks, so the longest one still runs.
    const std::string exitThree = Child("exit 3");
    const std::string longest = exitThree + std::string(kMaxDetachedCommandLine - exitThree.size(), ' ');
    const std::string tooLong = longest + " ";
    struct Case { const char* label; const char* commandLine; };
    const Case cases[] = {
        {"no command line", nullptr},
        {"empty", ""},
        {"missing executable", missing.c_str()},
        {"one character too long", tooLong.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DWORD processId = kUntouched;
        EXPECT_EQ(LaunchDetached(c.commandLine, processId, false), -1);
        EXPECT_EQ(processId, kUntouched);
        EXPECT_EQ(LaunchAndWait(c.commandLine), -1);
    }
    EXPECT_EQ(LaunchAndWait(longest.c_str()), 3);
}

TEST_F(ProcessRunnerTest, RedirectedOutputAndErrorGoToTheirFiles) {
    DWORD exitCode = kUntouched;
    ASSERT_EQ(LaunchRedirected(Child("write OUT ERR").c_str(), nullptr, Path("out.txt").c_str(), false,
                               Path("err.txt").c_str(), false, false, true, exitCode),
              0);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(ReadBytes(Path("out.txt")), "OUT");
    EXPECT_EQ(ReadBytes(Path("err.txt")), "ERR");
    // Closed by the runner: the inherited handles went with the child.
    EXPECT_TRUE(Deletable(Path("out.txt")));
    EXPECT_TRUE(Deletable(Path("err.txt")));
}

TEST_F(ProcessRunnerTest, RedirectedFilesAreTruncatedOrAppendedTo) {
    struct Case { bool appendOutput; bool appendError; const char* output; const char* error; };
    const Case cases[] = {
        {false, false, "OUT", "ERR"},
        {true, false, "old output\r\nOUT", "ERR"},
        {false, true, "OUT", "old error\r\nERR"},
        {true, true, "old output\r\nOUT", "old error\r\nERR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "append output " << c.appendOutput << ", error " << c.appendError);
        ASSERT_TRUE(test::WriteBytes(Path("out.txt"), "old output\r\n"));
        ASSERT_TRUE(test::WriteBytes(Path("err.txt"), "old error\r\n"));
        DWORD exitCode = kUntouched;
        ASSERT_EQ(LaunchRedirected(Child("write OUT ERR").c_str(), nullptr, Path("out.txt").c_str(), c.appendOutput,
                                   Path("err.txt").c_str(), c.appendError, false, true, exitCode),
                  0);
        EXPECT_EQ(ReadBytes(Path("out.txt")), c.output);
        EXPECT_EQ(ReadBytes(Path("err.txt")), c.error);
    }
    // Appending creates a missing file.
    DWORD exitCode = kUntouched;
    ASSERT_EQ(LaunchRedirected(Child("write OUT ERR").c_str(), nullptr, Path("new-out.txt").c_str(), true,
                               Path("new-err.txt").c_str(), true, false, true, exitCode),
              0);
    EXPECT_EQ(ReadBytes(Path("new-out.txt")), "OUT");
    EXPECT_EQ(ReadBytes(Path("new-err.txt")), "ERR");
}

TEST_F(ProcessRunnerTest, EqualOutputAndErrorNamesShareOneOpenFile) {
    // One handle, one file pointer: the error follows the output. The append
    // flag of the error stream has no say then.
    const std::string shared = Path("both.txt");
    ASSERT_TRUE(test::WriteBytes(shared, "old\r\n"));
    DWORD exitCode = kUntouched;
    ASSERT_EQ(LaunchRedirected(Child("write OUT ERR").c_str(), nullptr, shared.c_str(), false, shared.c_str(), true,
                               false, true, exitCode),
              0);
    EXPECT_EQ(ReadBytes(shared), "OUTERR");
    EXPECT_TRUE(Deletable(shared));
}

TEST_F(ProcessRunnerTest, NamesDifferingOnlyInCaseOpenTheFileTwiceAndTheSecondOpenIsRefused) {
    // The output is opened sharing reading only, so the second open of the
    // same file for writing fails: no child, and the first handle is closed.
    const std::string output = Path("Log.txt");
    const std::string error = Path("log.txt");
    DWORD exitCode = kUntouched;
    EXPECT_EQ(LaunchRedirected(Child("write OUT ERR").c_str(), nullptr, output.c_str(), false, error.c_str(), false,
                               false, true, exitCode),
              -1);
    EXPECT_EQ(exitCode, kUntouched);
    EXPECT_EQ(ReadBytes(output), "");
    EXPECT_TRUE(Deletable(output));
}

TEST_F(ProcessRunnerTest, RedirectedInputComesFromTheFile) {
    const std::string input = Path("in.txt");
    ASSERT_TRUE(test::WriteBytes(input, "line one\r\nline two\r\n"));
    DWORD exitCode = kUntouched;
    ASSERT_EQ(LaunchRedirected(Child("copy-input").c_str(), input.c_str(), Path("out.txt").c_str(), false, nullptr,
                               false, false, true, exitCode),
              0);
    EXPECT_EQ(exitCode, 0u);
    EXPECT_EQ(ReadBytes(Path("out.txt")), "line one\r\nline two\r\n");
    EXPECT_TRUE(Deletable(input));
}

TEST_F(ProcessRunnerTest, RedirectedCallsThatCannotStartFailAndOpenNothingOrCloseWhatTheyOpened) {
    const std::string missingInput = Path("missing.txt");
    const std::string missingProgram = kMissingProgram;
    const std::string echo = Child("write OUT ERR");
    struct Case { const char* label; const char* commandLine; const char* input; bool outputStaysAbsent; };
    const Case cases[] = {
        {"no command line", nullptr, nullptr, true},
        {"empty command line", "", nullptr, true},
        {"missing input file", echo.c_str(), missingInput.c_str(), true},
        {"missing executable", missingProgram.c_str(), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string output = Path("out.txt");
        DWORD exitCode = kUntouched;
        EXPECT_EQ(LaunchRedirected(c.commandLine, c.input, output.c_str(), false, nullptr, false, false, true,
                                   exitCode),
                  -1);
        EXPECT_EQ(exitCode, kUntouched);
        if (c.outputStaysAbsent) {
            EXPECT_FALSE(test::FileExists(output));
        } else {
            EXPECT_EQ(ReadBytes(output), "");
            EXPECT_TRUE(Deletable(output));
        }
    }
}

TEST_F(ProcessRunnerTest, RedirectedChildGetsStandardHandlesAndShowStateAndTheCallersDirectory) {
    const std::string work = scratch.MakeDirectory("work");
    ASSERT_TRUE(::SetCurrentDirectoryA(work.c_str()));
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        const std::string reportPath = Path(hidden ? "hidden.txt" : "shown.txt");
        DWORD exitCode = kUntouched;
        ASSERT_EQ(LaunchRedirected(Child("report \"" + reportPath + "\"").c_str(), nullptr, nullptr, false, nullptr,
                                   false, false, hidden, exitCode),
                  0);
        std::map<std::string, std::string> report = ReadReport(reportPath);
        EXPECT_EQ(report["directory"], work);
        EXPECT_EQ(report["flags"], "0x101");  // STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW
        EXPECT_EQ(report["show"], hidden ? "0" : "1");
    }
}

TEST_F(ProcessRunnerTest, RedirectedWaitEndsWithTheExitCodeEvenWhenItIsStillActive) {
    for (const DWORD code : {DWORD{3}, DWORD{STILL_ACTIVE}}) {
        SCOPED_TRACE(code);
        DWORD exitCode = kUntouched;
        ASSERT_EQ(LaunchRedirected(Child("exit " + std::to_string(code)).c_str(), nullptr, nullptr, false, nullptr,
                                   false, false, true, exitCode),
                  0);
        EXPECT_EQ(exitCode, code);
    }
}

TEST_F(ProcessRunnerTest, NoWaitReturnsWhileTheChildRunsAndLeavesTheExitCodeAlone) {
    // The child holds a file exclusively for a while: still held after the
    // call returned, it was not waited for.
    const std::string held = Path("held.txt");
    const std::string marker = Path("held.marker");
    DWORD exitCode = kUntouched;
    ASSERT_EQ(LaunchRedirected(Child("hold \"" + held + "\" 5 \"" + marker + "\"").c_str(), nullptr, nullptr,
                               false, nullptr, false, true, true, exitCode),
              0);
    EXPECT_EQ(exitCode, kUntouched);
    ASSERT_TRUE(test::WaitForPath(marker, kChildPatience));
    EXPECT_FALSE(test::ReadFileIfPresent(held)) << "the child had already ended";
}

TEST_F(ProcessRunnerTest, WaitEndsWhenTheExitStatusCannotBeAsked) {
    // A handle that may be waited on but not asked for the exit status.
    test::ChildProcess child("sleep 0.5");
    ASSERT_TRUE(child.Started());
    const UniqueHandle waitOnly(::OpenProcess(SYNCHRONIZE, FALSE, child.Id()));
    ASSERT_TRUE(waitOnly);
    EXPECT_EQ(WaitForChildEnd(waitOnly.Get()), std::nullopt);
    EXPECT_TRUE(child.WaitForExit(0)) << "the wait ended before the child did";

    // One that tells nothing at all.
    test::ChildProcess sleeper("sleep 30");
    ASSERT_TRUE(sleeper.Started());
    const UniqueHandle useless(::OpenProcess(PROCESS_TERMINATE, FALSE, sleeper.Id()));
    ASSERT_TRUE(useless);
    EXPECT_EQ(WaitForChildEnd(useless.Get()), std::nullopt);
}

}  // namespace
}  // namespace vantik
