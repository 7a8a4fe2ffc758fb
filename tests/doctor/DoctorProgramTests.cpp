// vantik-doctor as users run it: a process of its own, against directories,
// lock files, exchange files and processes made by the test, with the
// environment set per case. Whatever it reports, it changes nothing.
#include "launch/ProcessRunner.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantik {
namespace {

using test::ChildProcess;
using test::ScopedEnvironment;

constexpr DWORD kChildTimeout = 30000;
constexpr const char* kSameApplication =
    "link: refused with message 107: Design Ostrine is already cross probing with another instance of this "
    "application.";

struct DoctorRun {
    DWORD exitCode = STILL_ACTIVE;
    std::vector<std::string> lines;  // of the standard output
    std::string error;
};

bool HasLine(const DoctorRun& run, const std::string& line) {
    return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
}

// The first line that begins with the text, or "" when none does.
std::string LineStartingWith(const DoctorRun& run, const std::string& start) {
    for (const std::string& line : run.lines) {
        if (line.rfind(start, 0) == 0) return line;
    }
    return {};
}

std::string Output(const DoctorRun& run) {
    std::string text;
    for (const std::string& line : run.lines) text += line + "\n";
    return text;
}

void SetWrittenHoursAgo(const std::string& path, int hours) {
    const UniqueHandle file(
        ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{};
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= static_cast<ULONGLONG>(hours) * 3600 * 10000000;
    const FILETIME past{time.LowPart, time.HighPart};
    ASSERT_TRUE(::SetFileTime(file.Get(), nullptr, nullptr, &past));
}

class DoctorProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        holders = std::make_unique<test::LockHolders>();
        ASSERT_TRUE(holders->Ready(kChildTimeout));
    }
    static void TearDownTestSuite() { holders.reset(); }

    void SetUp() override {
        design = scratch.MakeDirectory("board");
        temp = scratch.MakeDirectory("temp");
        scratch.MakeDirectory("run");
    }

    DoctorRun Run(const std::string& arguments) const {
        const std::string output = scratch.Path("run\\output.txt");
        const std::string error = scratch.Path("run\\error.txt");
        const std::string command = "\"" + test::WinePathOfHostPath(VANTIK_DOCTOR_HOST_PATH) + "\" " + arguments;
        DoctorRun run;
        EXPECT_EQ(LaunchRedirected(command.c_str(), nullptr, output.c_str(), false, error.c_str(), false, false,
                                   true, run.exitCode),
                  0);
        run.lines = test::Lines(test::ReadFileBytes(output));
        run.error = test::ReadFileBytes(error);
        return run;
    }
    DoctorRun RunOnDesign(const std::string& options = "") const { return Run("\"" + design + "\" " + options); }

    // Every directory and file the test made, with the bytes of each file; the
    // doctor's own output files left out.
    std::map<std::string, std::string> Tree(const std::string& relative = "") const {
        std::map<std::string, std::string> tree;
        for (const std::string& name : scratch.Names(relative)) {
            const std::string path = relative + name;
            if (path == "run") continue;
            if (test::IsDirectory(scratch.Path(path))) {
                tree[path + "\\"] = "";
                tree.merge(Tree(path + "\\"));
            } else {
                tree[path] = test::ReadBytes(scratch.Path(path));
            }
        }
        return tree;
    }

    void WriteLockFile(const std::string& text) const {
        ASSERT_TRUE(test::WriteBytes(design + "\\sx_ly.lock", WithIds(text)));
    }
    // {live} and {ended} stand for a running process and one that has ended.
    static std::string WithIds(const std::string& text) { return holders->WithIds(text); }

    static std::unique_ptr<test::LockHolders> holders;
    test::ScratchDirectory scratch;
    std::string design;
    std::string temp;
    ScopedEnvironment exchangeVariable{"TLK_SX_XPROBE_DIR", nullptr};
    ScopedEnvironment loggingVariable{"TLK_ENABLE_VANTIK_LOG", nullptr};
    ScopedEnvironment toolHomeVariable{"TLK_HOME", nullptr};
    ScopedEnvironment tmpdirVariable{"TMPDIR", nullptr};
    ScopedEnvironment tmpVariable{"TMP", nullptr};
};

std::unique_ptr<test::LockHolders> DoctorProgramTest::holders;

struct RuleCase {
    const char* name;
    const char* variable;  // nullptr: unset
    const char* options;
    std::string ruleLine;
    std::string directoryLine;
    std::string linkLine;
    DWORD exitCode;
};

TEST_F(DoctorProgramTest, EachRuleNamesItsDirectoryAndNothingIsMade) {
    ScopedEnvironment temporaryDirectory("TEMP", temp.c_str());
    scratch.MakeFile("blocker", 1);
    const std::string local = temp + "\\sx_xprobe\\board\\";
    const std::string path = test::WithSlashes(scratch.Path("xprobe/run1"));
    const std::string blocked = scratch.Path("blocker\\run1");
    const std::string accepted = "link: accepted";
    const std::string noDirectory = "link: refused with message 103: Schematic directory not set or not found.";
    const std::string unset = "exchange rule: TLK_SX_XPROBE_DIR is not set and the host ";
    const std::string underTemp = "sx_xprobe\\<last part of the design directory> under the temporary directory";
    const RuleCase cases[] = {
        {"unset", nullptr, "", unset + "does not prefer a local directory: the design directory",
         "exchange directory: " + design + "\\ (exists, writable)", accepted, 0},
        {"unset, local preferred", nullptr, "--local", unset + "prefers a local directory: " + underTemp,
         "exchange directory: " + local + " (missing; link start makes it)", accepted, 0},
        {"-design", "-design", "--local", "exchange rule: TLK_SX_XPROBE_DIR=-design: the design directory",
         "exchange directory: " + design + "\\ (exists, writable)", accepted, 0},
        {"-local", "-local", "", "exchange rule: TLK_SX_XPROBE_DIR=-local: " + underTemp,
         "exchange directory: " + local + " (missing; link start makes it)", accepted, 0},
        {"a path", path.c_str(), "", "exchange rule: TLK_SX_XPROBE_DIR=" + path + ": that directory",
         "exchange directory: " + scratch.Path("xprobe\\run1\\") + " (missing; link start makes it)", accepted, 0},
        {"a path with a file in the way", blocked.c_str(), "",
         "exchange rule: TLK_SX_XPROBE_DIR=" + blocked + ": that directory",
         "exchange directory: " + blocked + "\\ (missing, and link start cannot make it)", noDirectory, 1},
        {"empty", "", "",
         "exchange rule: TLK_SX_XPROBE_DIR is set to nothing: the exchange files go under their bare names into "
         "the host's current directory",
         "exchange directory: the host's current directory, here " + test::CurrentDirectory() +
             " (exists, writable)",
         accepted, 0},
    };
    const auto before = Tree();
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment variable("TLK_SX_XPROBE_DIR", c.variable);
        const DoctorRun run = RunOnDesign(c.options);
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(HasLine(run, c.ruleLine)) << Output(run);
        EXPECT_TRUE(HasLine(run, c.directoryLine)) << Output(run);
        EXPECT_TRUE(HasLine(run, c.linkLine)) << Output(run);
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(Tree(), before);
    }
}

struct HolderCase {
    const char* name;
    const char* lockText;
    const char* options;
    std::vector<std::string> lines;
    DWORD exitCode;
};

TEST_F(DoctorProgramTest, LockHoldersAliveOrDeadDecideTheLink) {
    const HolderCase cases[] = {
        {"a live layout process", "Routana {live}\r\n", "",
         {"lock entry: Routana {live}: alive", kSameApplication}, 1},
        {"one that has ended", "Routana {ended}\r\n", "", {"lock entry: Routana {ended}: dead", "link: accepted"}, 0},
        {"a live third tool after the default viewpoint", "SX {ended} pcb_design_vpt\r\nKestrel {live}\r\n",
         "--tool \"Board Ostrine\"",
         {"lock entry: SX {ended} pcb_design_vpt: dead", "lock entry: Kestrel {live}: alive",
          "link: refused with message 108: Board Ostrine is already cross probing with another application."},
         1},
        {"a live third tool after another viewpoint", "SX {live} other_vpt\r\nKestrel {live}\r\n", "",
         {"lock entry: SX {live} other_vpt: alive", "link: accepted"}, 0},
    };
    for (const HolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLockFile(c.lockText);
        const auto before = Tree();
        const DoctorRun run = RunOnDesign(c.options);
        EXPECT_EQ(run.exitCode, c.exitCode);
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(HasLine(run, WithIds(line))) << WithIds(line) << "\n" << Output(run);
        }
        EXPECT_EQ(Tree(), before);
    }
}

TEST_F(DoctorProgramTest, LockFileHeldElsewhereIsReportedAtOnceAsRefused) {
    const std::string lockPath = design + "\\sx_ly.lock";
    WriteLockFile("Routana {ended}\r\n");
    ChildProcess holder("hold \"" + lockPath + "\" 120 \"" + scratch.Path("held.marker") + "\"");
    ASSERT_TRUE(test::WaitForPath(scratch.Path("held.marker"), kChildTimeout));
    const DoctorRun run = RunOnDesign();
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(HasLine(run, "lock file: " + design + "\\\\sx_ly.lock (there, but cannot be read now)")) << Output(run);
    EXPECT_TRUE(HasLine(run, "link: refused with message 109: Unable to update locking file.")) << Output(run);
}

TEST_F(DoctorProgramTest, ReadOnlyLockFileRefusesTheLink) {
    WriteLockFile("Routana {ended}\r\n");
    ASSERT_TRUE(::SetFileAttributesA((design + "\\sx_ly.lock").c_str(), FILE_ATTRIBUTE_READONLY));
    const DoctorRun run = RunOnDesign();
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(HasLine(run, "lock file: " + design + "\\\\sx_ly.lock (1 entry, not writable)")) << Output(run);
    EXPECT_TRUE(HasLine(run, "link: refused with message 109: Unable to update locking file.")) << Output(run);
}

TEST_F(DoctorProgramTest, StaleOutgoingFileGetsItsHintAndStaysAsItWas) {
    ASSERT_TRUE(test::WriteBytes(design + "\\ly_to_sx_pipe", "$ly_select();\n"));
    SetWrittenHoursAgo(design + "\\ly_to_sx_pipe", 1);
    ASSERT_TRUE(test::WriteBytes(design + "\\sx_to_ly_pipe", "net GND\n"));
    const auto before = Tree();
    const DoctorRun run = RunOnDesign();
    EXPECT_EQ(run.exitCode, 0u) << "a stale file is a warning, not a refusal";
    const std::string outgoing =
        LineStartingWith(run, "outgoing file: " + design + "\\ly_to_sx_pipe: 14 bytes, written ");
    ASSERT_FALSE(outgoing.empty()) << Output(run);
    const long long age = std::stoll(outgoing.substr(outgoing.rfind("written ") + 8));
    EXPECT_GE(age, 3600);
    EXPECT_TRUE(
        HasLine(run, "hint: the outgoing file is older than 5 s: the schematic tool is not taking its commands"));
    EXPECT_FALSE(LineStartingWith(run, "incoming file: " + design + "\\sx_to_ly_pipe: 8 bytes, written ").empty())
        << Output(run);
    EXPECT_EQ(Tree(), before);
}

TEST_F(DoctorProgramTest, MissingDesignDirectoryIsSaidPlainlyAndRefused) {
    const std::string missing = scratch.Path("missing");
    const DoctorRun run = Run("\"" + missing + "\"");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(HasLine(run, "design directory: " + missing + " (not an existing directory)")) << Output(run);
    EXPECT_TRUE(HasLine(run, "exchange directory: none: the design directory is not an existing directory"));
    EXPECT_TRUE(HasLine(run, "link: refused with message 103: Schematic directory not set or not found."));
    EXPECT_EQ(run.error, "");
    EXPECT_FALSE(test::FileExists(missing));
}

TEST_F(DoctorProgramTest, LoggingAndTheSchematicToolsHome) {
    const std::string home = scratch.MakeDirectory("tlk");
    scratch.MakeDirectory("tlk\\bin");
    scratch.MakeFile("tlk\\bin\\sx", 1);
    scratch.MakeFile("board\\LogSX.txt", 7);
    ScopedEnvironment logging("TLK_ENABLE_VANTIK_LOG", "");  // set, if empty, is on
    ScopedEnvironment toolHome("TLK_HOME", home.c_str());

    DoctorRun run = RunOnDesign();
    EXPECT_EQ(run.exitCode, 0u);
    EXPECT_TRUE(HasLine(run, "logging: on (TLK_ENABLE_VANTIK_LOG is set)")) << Output(run);
    EXPECT_FALSE(LineStartingWith(run, "log file: " + design + "\\LogSX.txt: 7 bytes, written ").empty());
    EXPECT_TRUE(HasLine(run, "log file: " + design + "\\LogLY.txt: none"));
    EXPECT_TRUE(HasLine(run, "TLK_HOME: " + home + " (exists)"));
    EXPECT_TRUE(HasLine(run, "schematic program: " + home + "/bin/sx (present)"));

    run = RunOnDesign("--tool \"Board Ostrine DMS\"");
    EXPECT_TRUE(HasLine(run, "schematic program: " + home + "/bin/ky_dms (missing)")) << Output(run);

    ScopedEnvironment noLogging("TLK_ENABLE_VANTIK_LOG", nullptr);
    ScopedEnvironment noHome("TLK_HOME", nullptr);
    run = RunOnDesign();
    EXPECT_EQ(run.exitCode, 0u) << "a missing TLK_HOME is a warning, not a refusal";
    EXPECT_TRUE(HasLine(run, "logging: off (TLK_ENABLE_VANTIK_LOG is not set)")) << Output(run);
    EXPECT_TRUE(HasLine(run, "TLK_HOME: not set (a link start with launch starts no schematic tool)"));
}

TEST_F(DoctorProgramTest, JsonCarriesTheSameFindings) {
    WriteLockFile("Routana {live}\r\n");
    const DoctorRun run = RunOnDesign("--json");
    EXPECT_EQ(run.exitCode, 1u);
    ASSERT_EQ(run.lines.size(), 1u) << Output(run);
    const std::string& json = run.lines.front();
    for (const std::string& fragment :
         {std::string("{\"designDirectory\":\"") + test::Expand(design, "\\", "\\\\") + "\",",
          WithIds(R"("entries":[{"tool":"Routana","pid":{live},"viewpoint":null,"alive":true}])"),
          std::string(R"("link":{"accepted":false,"message":107,"text":"Design Ostrine is already )"),
          std::string(R"("exitCode":1})")}) {
        EXPECT_NE(json.find(fragment), std::string::npos) << fragment << "\nin\n" << json;
    }
}

TEST_F(DoctorProgramTest, BadUsageGivesTheUsageLineAndExitCodeTwo) {
    struct Case { std::string arguments; const char* reason; };
    const Case cases[] = {
        {"", "no design directory given"},
        {"--json", "no design directory given"},
        {"\"" + design + "\" --verbose", "unknown option --verbose"},
        {"a b", "one design directory only (a and b)"},
        {"\"" + design + "\" --tool", "--tool needs a tool name"},
        {"\"" + design + "\" --tool Nobody", "unknown tool \"Nobody\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const DoctorRun run = Run(c.arguments);
        EXPECT_EQ(run.exitCode, 2u);
        EXPECT_TRUE(run.lines.empty()) << Output(run);
        EXPECT_EQ(run.error.rfind(std::string("vantik-doctor: ") + c.reason, 0), 0u) << run.error;
        EXPECT_NE(run.error.find("usage: vantik-doctor DESIGN_DIRECTORY [--local] [--json] [--tool NAME]"),
                  std::string::npos);
    }
}

#ifdef VANTIK_REGISTERED_DLL
// Run apart, after this build's add-in was registered with regsvr32.
TEST_F(DoctorProgramTest, RegisteredAddinPointsAtThisBuildsDll) {
    const DoctorRun run = RunOnDesign();
    EXPECT_TRUE(HasLine(run, "registration: Vantik.SX -> {1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A} -> " +
                                 test::WinePathOfHostPath(VANTIK_REGISTERED_DLL) + " (exists)"))
        << Output(run);
}
#endif

}  // namespace
}  // namespace vantik
