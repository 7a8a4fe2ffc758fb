// vantik-doctor as users run it: a process of its own, against directories,
// lock files, exchange files and processes made by the test, with the
// environment set per case. Whatever it reports, it changes nothing; wherever
// the add-in would fail, it says so.
#include "base/CurrentDirectory.h"
#include "doctor/ReportGathering.h"
#include "launch/ProcessRunner.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vantik {
namespace {

using test::ChildProcess;
using test::ScopedEnvironment;

// Milliseconds allowed for a child to get ready or to end, and for a path to appear.
constexpr DWORD kChildTimeout = 30000;
constexpr const char* kSameApplication =
    "refused with message 107: Design Ostrine is already cross probing with another instance of this "
    "application.";
// The text stops at the opening parenthesis, so each case appends its own reason and the closing
// one.
constexpr const char* kLockNotUpdated = "link: refused with message 109: Unable to update locking file. (";

struct DoctorRun {
    // STILL_ACTIVE stays until LaunchRedirected stores the doctor's exit code.
    DWORD exitCode = STILL_ACTIVE;
    std::string output;              // the standard output's bytes
    std::vector<std::string> lines;  // of the standard output
    // The standard error's bytes, which every report run here expects to be empty.
    std::string error;
};

// Only a whole-line match counts; the prefix checks use LineStartingWith.
bool HasLine(const DoctorRun& run, const std::string& line) {
    return std::find(run.lines.begin(), run.lines.end(), line) != run.lines.end();
}

// The first line that begins with the text, or "" when none does.
std::string LineStartingWith(const DoctorRun& run, const std::string& start) {
    for (const std::string& line : run.lines) {
        // rfind with position 0 returns 0 only when the line begins with start.
        if (line.rfind(start, 0) == 0) return line;
    }
    return {};
}

bool HasLineStartingWith(const DoctorRun& run, const std::string& start) {
    // An empty result means absent, so a match on an empty line, which only an empty start can
    // give, also counts as absent.
    return !LineStartingWith(run, start).empty();
}

// Moves the file's last-write time back by the given hours. The backup-semantics flag lets the
// same call open a directory.
void SetWrittenHoursAgo(const std::string& path, int hours) {
    const UniqueHandle file(::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // An ASSERT failure here returns only from this helper, not from the test that called it.
    ASSERT_TRUE(file);
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{};
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    // FILETIME counts 100-nanosecond units, so one hour is 3600 × 10,000,000 = 36,000,000,000
    // units, subtracted as a 64-bit value.
    time.QuadPart -= static_cast<ULONGLONG>(hours) * 3600 * 10000000;
    const FILETIME past{time.LowPart, time.HighPart};
    ASSERT_TRUE(::SetFileTime(file.Get(), nullptr, nullptr, &past));
}

class DoctorProgramTest : public ::testing::Test {
protected:
    // One LockHolders serves every test in the suite. Its processes supply the {live} and {ended}
    // ids, and it must be ready before any test writes a lock file.
    static void SetUpTestSuite() {
        holders = std::make_unique<test::LockHolders>();
        ASSERT_TRUE(holders->Ready(kChildTimeout));
    }
    static void TearDownTestSuite() { holders.reset(); }

    // Each test gets a fresh scratch tree. It holds board as the design directory, temp, and run
    // for the doctor's own output files, which Tree leaves out.
    void SetUp() override {
        design = scratch.MakeDirectory("board");
        temp = scratch.MakeDirectory("temp");
        scratch.MakeDirectory("run");
    }

    // Starts the built doctor as a process of its own, with standard output and error sent to
    // files under run. It expects the launch call to return 0. It then reads both files back and
    // splits the output into lines.
    DoctorRun Run(const std::string& arguments) const {
        const std::string output = scratch.Path("run\\output.txt");
        const std::string error = scratch.Path("run\\error.txt");
        // The doctor's path is quoted, so a space in it does not split the command.
        const std::string command = "\"" + test::WinePathOfHostPath(VANTIK_DOCTOR_HOST_PATH) + "\" " + arguments;
        DoctorRun run;
        EXPECT_EQ(LaunchRedirected(command.c_str(), nullptr, output.c_str(), false, error.c_str(), false, false,
                                   true, run.exitCode),
                  0);
        run.output = test::ReadFileBytes(output);
        run.lines = test::Lines(run.output);
        run.error = test::ReadFileBytes(error);
        return run;
    }
    // For a host that starts its links without a launch: TLK_HOME and the
    // shell play no part.
    DoctorRun RunOnDesign(const std::string& options = "") const {
        // The design directory is quoted so that a name with spaces stays one argument.
        return Run("\"" + design + "\" --no-launch " + options);
    }
    // Without --no-launch the doctor also judges TLK_HOME, the shell and the schematic program.
    DoctorRun RunLaunching(const std::string& options = "") const { return Run("\"" + design + "\" " + options); }

    // Every directory and file the test made, with the bytes of each file; the
    // doctor's own output files left out.
    std::map<std::string, std::string> Tree(const std::string& relative = "") const {
        std::map<std::string, std::string> tree;
        for (const std::string& name : scratch.Names(relative)) {
            const std::string path = relative + name;
            // Only the top-level run directory matches here, since deeper paths carry a prefix.
            if (path == "run") continue;
            if (test::IsDirectory(scratch.Path(path))) {
                tree[path + "\\"] = "";
                // merge moves the subtree's entries in. The keys cannot collide, because each
                // carries this directory's prefix.
                tree.merge(Tree(path + "\\"));
            } else {
                tree[path] = test::ReadBytes(scratch.Path(path));
            }
        }
        return tree;
    }

    // The lock file sits in the design directory, so it moves when a test reassigns design.
    std::string LockPath() const { return design + "\\sx_ly.lock"; }
    // Placeholders are replaced with real ids before the bytes are written.
    void WriteLockFile(const std::string& text) const { ASSERT_TRUE(test::WriteBytes(LockPath(), WithIds(text))); }
    // {live} and {ended} stand for a running process and one that has ended.
    static std::string WithIds(const std::string& text) { return holders->WithIds(text); }

    // A schematic tool's home with its program, TLK_HOME set to it as the
    // build host names it, which both the add-in and the system's shell find.
    std::string MakeToolHome() const {
        // Makes tlk\bin\sx as a one-byte file; MakeFile's count is the file's size in bytes, as
        // the 7-byte log file test shows.
        scratch.MakeDirectory("tlk");
        scratch.MakeDirectory("tlk\\bin");
        scratch.MakeFile("tlk\\bin\\sx", 1);
        return scratch.Path("tlk");
    }

    // Static so that the suite's holder processes outlive each test's fixture.
    static std::unique_ptr<test::LockHolders> holders;
    test::ScratchDirectory scratch;
    std::string design;
    std::string temp;
    // Each test starts with these variables unset. A case that needs one sets it with a
    // ScopedEnvironment of its own.
    ScopedEnvironment exchangeVariable{"TLK_SX_XPROBE_DIR", nullptr};
    ScopedEnvironment loggingVariable{"TLK_ENABLE_VANTIK_LOG", nullptr};
    ScopedEnvironment notifyVariable{"VANTIK_XPROBE_NOTIFY", nullptr};
    ScopedEnvironment toolHomeVariable{"TLK_HOME", nullptr};
    ScopedEnvironment tmpdirVariable{"TMPDIR", nullptr};
    ScopedEnvironment tmpVariable{"TMP", nullptr};
};

std::unique_ptr<test::LockHolders> DoctorProgramTest::holders;

// One case of the exchange rule. It gives the variable's value, the options, the exact rule line,
// the beginning of the directory line, the exact link line and the expected exit code.
struct RuleCase {
    const char* name;
    const char* variable;  // nullptr: unset
    const char* options;
    std::string ruleLine;
    std::string directoryLine;  // the line's beginning
    std::string linkLine;
    DWORD exitCode;
};

TEST_F(DoctorProgramTest, EachRuleNamesItsDirectoryAndNothingIsMade) {
    // TEMP points into the scratch tree, so the local rule gives temp\sx_xprobe\board\, with board
    // as the design directory's last part.
    ScopedEnvironment temporaryDirectory("TEMP", temp.c_str());
    // A file named blocker makes blocker\run1 a path that cannot become a directory.
    scratch.MakeFile("blocker", 1);
    const std::string local = temp + "\\sx_xprobe\\board\\";
    // Forward slashes are given here. The rule line repeats them as they are, while the directory
    // line shows backslashes and a trailing backslash.
    const std::string path = test::WithSlashes(scratch.Path("xprobe/run1"));
    const std::string blocked = scratch.Path("blocker\\run1");
    const std::string accepted = "link: accepted";
    const std::string noDirectory =
        "link: refused with message 103: Schematic directory not set or not found. (there is no exchange directory)";
    // The shared beginning of the two rule lines for an unset variable. One ends with the design
    // directory and the other with the local directory.
    const std::string unset = "exchange rule: TLK_SX_XPROBE_DIR is not set and the host ";
    const std::string underTemp = "sx_xprobe\\<last part of the design directory> under the temporary directory";
    const RuleCase cases[] = {
        {"unset", nullptr, "", unset + "does not prefer a local directory: the design directory",
         "exchange directory: " + design + "\\ (exists, writable, ", accepted, 0},
        {"unset, local preferred", nullptr, "--local", unset + "prefers a local directory: " + underTemp,
         "exchange directory: " + local + " (missing; link start makes it)", accepted, 0},
        {"-design", "-design", "--local", "exchange rule: TLK_SX_XPROBE_DIR=-design: the design directory",
         "exchange directory: " + design + "\\ (exists, writable, ", accepted, 0},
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
         "exchange directory: the host's current directory, here " + CurrentDirectory().value_or("") +
             " (exists, writable, ",
         accepted, 0},
    };
    // Taken once, so across all the cases neither the local directory nor xprobe\run1 may be made.
    const auto before = Tree();
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A null value unsets the variable, while "" sets it to nothing. The "empty" case covers
        // the second.
        ScopedEnvironment variable("TLK_SX_XPROBE_DIR", c.variable);
        const DoctorRun run = RunOnDesign(c.options);
        // The blocked path is the only case that refuses the link and so exits with 1.
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        EXPECT_TRUE(HasLine(run, c.ruleLine)) << run.output;
        EXPECT_TRUE(HasLineStartingWith(run, c.directoryLine)) << run.output;
        EXPECT_TRUE(HasLine(run, c.linkLine)) << run.output;
        EXPECT_EQ(run.error, "");
        EXPECT_EQ(Tree(), before);
    }
}

// One lock-file case: the lock text with id placeholders, options, beginnings of expected lines
// with placeholders, and the exit code.
struct HolderCase {
    const char* name;
    const char* lockText;
    const char* options;
    std::vector<std::string> lines;  // beginnings of lines
    DWORD exitCode;
};

// Only the add-in in a live process makes a link of this tool; a process that
// merely took over an entry's id is named, with the entry it blocks.
TEST_F(DoctorProgramTest, LockHoldersAliveOrDeadDecideTheLink) {
    // A live process without the add-in still gets refusal 107, with a hint that its entry is
    // stale. Message 108 for Board Ostrine comes from a live third tool listed after a dead entry
    // with pcb_design_vpt. A live entry with another viewpoint leaves the default tool accepted.
    const HolderCase cases[] = {
        {"a live process without the add-in", "Routana {live}\r\n", "",
         {"lock entry: Routana {live}: alive, vantik_testchild.exe, started ",
          std::string("link: ") + kSameApplication + " (entry 1 \"Routana {live}\": process {live} "
                                                     "(vantik_testchild.exe) does not have the add-in loaded",
          "hint: the entry \"Routana {live}\" holds the place for a process that is gone",
          "problem: a link start is refused with message 107: entry 1 \"Routana {live}\""},
         1},
        {"one that has ended", "Routana {ended}\r\n", "", {"lock entry: Routana {ended}: dead", "link: accepted"}, 0},
        {"a live third tool after the default viewpoint", "SX {ended} pcb_design_vpt\r\nKestrel {live}\r\n",
         "--tool \"Board Ostrine\"",
         {"lock entry: SX {ended} pcb_design_vpt: dead", "lock entry: Kestrel {live}: alive, vantik_testchild.exe",
          "link: refused with message 108: Board Ostrine is already cross probing with another application. "
          "(entry 2 \"Kestrel {live}\": process {live} (vantik_testchild.exe) runs)"},
         1},
        {"a live third tool after another viewpoint", "SX {live} other_vpt\r\nKestrel {live}\r\n", "",
         {"lock entry: SX {live} other_vpt: alive", "link: accepted"}, 0},
    };
    for (const HolderCase& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLockFile(c.lockText);
        // Taken after the lock file is written, so only what the doctor does is compared.
        const auto before = Tree();
        const DoctorRun run = RunOnDesign(c.options);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& line : c.lines) {
            // Placeholders in the expected lines are replaced the same way as in the lock text.
            EXPECT_TRUE(HasLineStartingWith(run, WithIds(line))) << WithIds(line) << "\n" << run.output;
        }
        EXPECT_EQ(Tree(), before);
    }
}

// A layout process with the add-in linked through the directory: the session
// is healthy, and a file it leaves untaken there is the schematic tool's fault.
TEST_F(DoctorProgramTest, RunningLinkIsNoFaultAndItsUntakenFilesAre) {
    // A helper process that holds a link through the design directory for 120. Its lock entry is
    // "Routana" and its process id.
    ChildProcess layout(test::WinePathOfHostPath(VANTIK_REFHOST_HOST_PATH),
                        "hold-link \"" + design + "\" 120", "");
    ASSERT_TRUE(layout.Started());
    const std::string entry = "Routana " + std::to_string(layout.Id());
    ASSERT_TRUE(test::WaitForPath(LockPath(), kChildTimeout));
    // Polls for up to 400 × 50 ms = 20 s until the lock file holds exactly that one entry and its
    // CRLF.
    for (int attempt = 0; attempt < 400 && test::ReadFileBytes(LockPath()) != entry + "\r\n"; ++attempt) Sleep(50);
    ASSERT_EQ(test::ReadFileBytes(LockPath()), entry + "\r\n");

    // Not const: the same variable takes the second run after the outgoing file is written.
    DoctorRun run = RunOnDesign();
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(HasLineStartingWith(run, "lock entry: " + entry + ": alive, refhost.exe, started ")) << run.output;
    EXPECT_TRUE(HasLine(run, "link: a link of Design Ostrine runs here (entry 1 \"" + entry + "\": process " +
                                 std::to_string(layout.Id()) +
                                 " (refhost.exe) has the add-in loaded); another one is " + kSameApplication))
        << run.output;
    EXPECT_TRUE(HasLine(run, "verdict: all clear: a link of Design Ostrine runs here"));

    // "$ly_select();\n" is 14 bytes, the size the outgoing line must report.
    ASSERT_TRUE(test::WriteBytes(design + "\\ly_to_sx_pipe", "$ly_select();\n"));
    // One hour old is well past the 5 s after which, with a link running, the doctor blames the
    // schematic tool.
    SetWrittenHoursAgo(design + "\\ly_to_sx_pipe", 1);
    run = RunOnDesign();
    EXPECT_TRUE(HasLine(run, "outgoing file: " + design + "\\ly_to_sx_pipe: 14 bytes, written 1 h ago")) << run.output;
    EXPECT_TRUE(HasLine(run, "hint: the outgoing file is older than 5 s while the link runs: the schematic tool is "
                             "not taking its commands"));
    // The holder must end within the timeout once its checks are done.
    EXPECT_TRUE(layout.End(kChildTimeout));
}

TEST_F(DoctorProgramTest, LockFileHeldElsewhereIsReportedAtOnceAsRefused) {
    // The entry's process has ended, so only the open handle can make the link refuse.
    WriteLockFile("Routana {ended}\r\n");
    // The child keeps the lock file open for 120 and makes the marker once it holds it.
    ChildProcess holder("hold \"" + LockPath() + "\" 120 \"" + scratch.Path("held.marker") + "\"");
    // Waiting for the marker makes sure the doctor runs only while the lock file is held.
    ASSERT_TRUE(test::WaitForPath(scratch.Path("held.marker"), kChildTimeout));
    const DoctorRun run = RunOnDesign();
    EXPECT_EQ(run.exitCode, 1u);
    // The doctor must report at once that the file cannot be read now, and not wait for it. The
    // expected line has two backslashes before sx_ly.lock, as every lock file line in these tests
    // does.
    EXPECT_TRUE(HasLine(run, "lock file: " + design + "\\\\sx_ly.lock (there, but cannot be read now)")) << run.output;
    EXPECT_TRUE(HasLine(run, std::string(kLockNotUpdated) + "the lock file cannot be read now)")) << run.output;
}

// One file-system case. arrange gets the design directory's name relative to the scratch root.
// exchangeDirectory, when given, becomes TLK_SX_XPROBE_DIR under the scratch root.
struct WriteCase {
    const char* name;
    // Arranges the case in the design directory, whose name it is given;
    // false when the system does not allow it here.
    std::function<bool(const std::string& directory)> arrange;
    const char* exchangeDirectory;   // TLK_SX_XPROBE_DIR, relative to the scratch root; nullptr: unset
    std::vector<std::string> lines;  // beginnings of lines, {design} and {scratch} in place
    DWORD exitCode;
};

// Each case the add-in meets on the file system: the doctor says what the
// add-in will do, never all-clear where it fails and never a refusal where it
// links. Each case has a design directory of its own: what it arranges stays
// until the end of the test.
TEST_F(DoctorProgramTest, WritesAsTheAddinMeetsThem) {
    // The shared beginning of the lock file line, with two backslashes before sx_ly.lock as
    // elsewhere.
    const std::string lockFile = "lock file: {design}\\\\sx_ly.lock (";
    const WriteCase cases[] = {
        {"an immutable exchange directory", [&](const std::string& directory) {
             // MakeImmutable gets the relative name, as arrange's argument is.
             return scratch.MakeImmutable(directory);
         },
         nullptr,
         {"exchange directory: {design}\\ (exists, not writable, ",
          kLockNotUpdated + std::string("no file can be made in the exchange directory)")},
         1},
        {"an immutable lock file", [&](const std::string& directory) {
             // design has already been switched to this case's directory, so the lock file lands
             // there.
             WriteLockFile("Routana {ended}\r\n");
             return scratch.MakeImmutable(directory + "\\sx_ly.lock");
         },
         nullptr,
         {lockFile + "1 entry, written ", kLockNotUpdated + std::string("the lock file does not open for writing)")},
         1},
        {"a read-only lock file, which opens for appending here all the same, as for the add-in (root)",
         [&](const std::string&) {
             WriteLockFile("Routana {ended}\r\n");
             // With only the read-only attribute set, the doctor must agree that the lock file can
             // still be appended to, and clear the link.
             return ::SetFileAttributesA(LockPath().c_str(), FILE_ATTRIBUTE_READONLY) != FALSE;
         },
         nullptr, {lockFile + "1 entry, written ", "link: accepted", "verdict: all clear"}, 0},
        {"a full drive", [&](const std::string&) { return scratch.MakeFullDriveDirectory("full"); }, "full",
         {"exchange directory: {scratch}full\\ (exists, writable, 0 bytes free)",
          kLockNotUpdated + std::string("the exchange directory's drive is full (0 bytes free))")},
         1},
        {"a directory where the outgoing file goes",
         [&](const std::string&) { return ::CreateDirectoryA((design + "\\ly_to_sx_pipe").c_str(), nullptr) != FALSE; },
         nullptr,
         {"outgoing file: {design}\\ly_to_sx_pipe: a directory, not a file", "link: accepted",
          "problem: {design}\\ly_to_sx_pipe is a directory: the add-in cannot write its commands"},
         1},
    };
    int number = 0;
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Case numbers start at 1, giving case1, case2 and so on.
        const std::string name = "case" + std::to_string(++number);
        // Reassigning the member makes LockPath and WriteLockFile use this case's directory.
        design = scratch.MakeDirectory(name);
        // ASSERT ends the whole test when any case cannot be arranged.
        ASSERT_TRUE(c.arrange(name)) << "cannot be arranged on this system";
        // Kept in a named string so that the c_str passed below stays valid while the variable is
        // set.
        const std::string exchange = c.exchangeDirectory ? scratch.Path(c.exchangeDirectory) : "";
        ScopedEnvironment variable("TLK_SX_XPROBE_DIR", c.exchangeDirectory ? exchange.c_str() : nullptr);
        // Taken after arrange, so what the case arranged is part of the expected tree.
        const auto before = Tree();
        const DoctorRun run = RunOnDesign();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& line : c.lines) {
            // {design} is expanded first, then {scratch} becomes the scratch root.
            const std::string expected = test::Expand(test::Expand(line, "{design}", design), "{scratch}",
                                                      scratch.Root());
            EXPECT_TRUE(HasLineStartingWith(run, expected)) << expected << "\n" << run.output;
        }
        EXPECT_EQ(Tree(), before);
    }
}

TEST_F(DoctorProgramTest, ExchangeFilesLeftFromAnEarlierLinkAreNamedSoAndStayAsTheyWere) {
    // "$ly_sx_terminate_crossprobe()\r\n" is 31 bytes, and "net GND\n" below is 8.
    ASSERT_TRUE(test::WriteBytes(design + "\\ly_to_sx_pipe", "$ly_sx_terminate_crossprobe()\r\n"));
    SetWrittenHoursAgo(design + "\\ly_to_sx_pipe", 1);
    ASSERT_TRUE(test::WriteBytes(design + "\\sx_to_ly_pipe", "net GND\n"));
    const auto before = Tree();
    const DoctorRun run = RunOnDesign();
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(HasLine(run, "outgoing file: " + design + "\\ly_to_sx_pipe: 31 bytes, written 1 h ago (left from an "
                             "earlier link; the next link start deletes it)"))
        << run.output;
    EXPECT_TRUE(HasLineStartingWith(run, "incoming file: " + design + "\\sx_to_ly_pipe: 8 bytes, written "));
    // With no link running, an hour-old outgoing file is only named as left over and gives no
    // hint, unlike the running-link test.
    EXPECT_FALSE(HasLineStartingWith(run, "hint:"));
    EXPECT_EQ(Tree(), before);
}

TEST_F(DoctorProgramTest, MissingDesignDirectoryIsSaidPlainlyAndRefused) {
    const std::string missing = scratch.Path("missing");
    // The path lies under the scratch root but was never made.
    const DoctorRun run = Run("\"" + missing + "\" --no-launch");
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_TRUE(HasLine(run, "design directory: " + missing + " (not an existing directory)")) << run.output;
    EXPECT_TRUE(HasLine(run, "exchange directory: none: the design directory is not an existing directory"));
    EXPECT_TRUE(HasLineStartingWith(run, "link: refused with message 103: Schematic directory not set or not found."));
    EXPECT_EQ(run.error, "");
    // The doctor must not make the missing design directory.
    EXPECT_FALSE(test::FileExists(missing));
}

// One launch case. toolHome is called per case, and an empty result leaves TLK_HOME unset. path
// replaces PATH only when given.
struct LaunchCase {
    const char* name;
    std::function<std::string()> toolHome;  // TLK_HOME's value; nullptr result: unset
    const char* path;                       // PATH's value; nullptr: as it is
    std::vector<std::string> lines;         // beginnings of lines
    DWORD exitCode;
};

// A launch needs TLK_HOME, a shell on PATH and the program where that shell
// looks: the add-in finds a Windows path, the system's shell under Wine does
// not.
TEST_F(DoctorProgramTest, LaunchIsJudgedAsTheShellMeetsIt) {
    // home is the Windows-side path to the tool home; hostHome is the same place as a host path.
    const std::string home = MakeToolHome();
    const std::string hostHome = test::HostPathOfWinePath(home);
    // An empty host path would make the cases meaningless, so the test stops.
    ASSERT_FALSE(hostHome.empty());
    const LaunchCase cases[] = {
        {"a home both find", [&] { return hostHome; }, nullptr,
         {"TLK_HOME: " + hostHome + " (exists)", "schematic program: " + hostHome + "/bin/sx (present)",
          "shell: Z:\\bin\\sh (the system's own shell, under Wine): finds " + hostHome + "/bin/sx",
          "launch: a link start with launch runs $TLK_HOME/bin/sx  < lycmds through Z:\\bin\\sh",
          "verdict: all clear"},
         0},
        {"a Windows path, which the shell cannot use", [&] { return home; }, nullptr,
         {"TLK_HOME: " + home + " (exists)",
          "shell: Z:\\bin\\sh (the system's own shell, under Wine): finds no ",
          "problem: a link start with launch starts no schematic tool: with TLK_HOME=" + home +
              " the shell Z:\\bin\\sh looks for "},
         1},
        {"no shell on the search path", [&] { return hostHome; }, "C:\\windows\\system32;C:\\windows",
         {"shell: none: no sh.exe or sh in the directories of PATH",
          "launch: refused with message 104: Unable to launch schematic tool. (no sh.exe or sh in the directories "
          "of PATH)"},
         1},
        {"no TLK_HOME", [] { return std::string(); }, nullptr,
         {"TLK_HOME: not set",
          "problem: a link start with launch starts no schematic tool: TLK_HOME is not set"},
         1},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string toolHome = c.toolHome();
        // An empty string unsets TLK_HOME instead of setting it to nothing.
        ScopedEnvironment variable("TLK_HOME", toolHome.empty() ? nullptr : toolHome.c_str());
        std::unique_ptr<ScopedEnvironment> path;
        // The unique_ptr keeps the PATH override for this iteration only and drops it at the
        // iteration's end.
        if (c.path != nullptr) path = std::make_unique<ScopedEnvironment>("PATH", c.path);
        // Without --no-launch, so the doctor judges a link start with launch.
        const DoctorRun run = RunLaunching();
        EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
        for (const std::string& line : c.lines) {
            EXPECT_TRUE(HasLineStartingWith(run, line)) << line << "\n" << run.output;
        }
    }
}

TEST_F(DoctorProgramTest, LoggingAndTheEarlyTickOnAndTheLogs) {
    // Seven bytes, the size the log file line must report; LogLY.txt is not made and so reports
    // none.
    scratch.MakeFile("board\\LogSX.txt", 7);
    // An empty value still counts as set, for logging and the early tick alike.
    ScopedEnvironment logging("TLK_ENABLE_VANTIK_LOG", "");  // set, if empty, is on
    ScopedEnvironment notify("VANTIK_XPROBE_NOTIFY", "");
    const DoctorRun run = RunOnDesign();
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(HasLine(run, "logging: on (TLK_ENABLE_VANTIK_LOG is set)")) << run.output;
    EXPECT_TRUE(HasLine(run, "early tick: on (VANTIK_XPROBE_NOTIFY is set)")) << run.output;
    EXPECT_TRUE(HasLineStartingWith(run, "log file: " + design + "\\LogSX.txt: 7 bytes, written "));
    EXPECT_TRUE(HasLine(run, "log file: " + design + "\\LogLY.txt: none"));
}

// What the doctor prints from a file never acts on the terminal, and never
// cuts the report short: every line is there, down to the verdict.
TEST_F(DoctorProgramTest, ControlBytesInTheLockFileAreShownAndTheReportIsWhole) {
    // The text holds a NUL, an escape sequence and a BEL.
    const char lockText[] = "Rou\0tana {live}\r\nSX {ended} vp\x1b[2J\x07\r\n";
    // sizeof minus one keeps the embedded NUL and drops only the terminator. A plain C-string
    // constructor would stop at the NUL.
    WriteLockFile(std::string(lockText, sizeof lockText - 1));
    const DoctorRun run = RunOnDesign();
    // A control byte is shown as two hex digits in angle brackets, and a NUL does not end the
    // entry.
    EXPECT_TRUE(HasLineStartingWith(run, WithIds("lock entry: Rou<00>tana {live}: alive, "))) << run.output;
    EXPECT_TRUE(HasLine(run, WithIds("lock entry: SX {ended} vp<1B>[2J<07>: dead"))) << run.output;
    EXPECT_TRUE(HasLine(run, "link: accepted"));
    EXPECT_TRUE(HasLine(run, "verdict: all clear"));
    // None of the raw bytes reaches the output; the three-byte string includes the NUL.
    EXPECT_EQ(run.output.find_first_of(std::string("\0\x07\x1b", 3)), std::string::npos);
}

// However large the lock file, the doctor reads no more than the add-in
// would, and the add-in refuses one beyond that.
TEST_F(DoctorProgramTest, HugeLockFileCostsNoMemoryAndRefusesTheLink) {
    // 300 MiB = 314,572,800 bytes, far past the 16,777,216 the add-in reads.
    constexpr LONGLONG kHugeSize = 300LL * 1024 * 1024;
    {
        // CREATE_NEW fails if a lock file is already there.
        const UniqueHandle file(::CreateFileA(LockPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file);
        LARGE_INTEGER size{};
        size.QuadPart = kHugeSize;
        // Moving the pointer and setting the end gives the file its size without writing any
        // bytes. The block closes the handle before the doctor runs.
        ASSERT_TRUE(::SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN));
        ASSERT_TRUE(::SetEndOfFile(file.Get()));
    }
    const DoctorRun run = RunOnDesign();
    EXPECT_EQ(run.exitCode, 1u) << run.output << run.error;
    EXPECT_TRUE(HasLineStartingWith(run, "lock file: " + design + "\\\\sx_ly.lock (314572800 bytes, too large to be "
                                                                  "read, written "))
        << run.output;
    EXPECT_TRUE(HasLine(run, std::string(kLockNotUpdated) +
                                 "the lock file holds 314572800 bytes, more than the 16777216 the add-in reads)"));
    EXPECT_TRUE(HasLine(run, "verdict: a link would not work (1 problem)"));

    // The same look in this process, which keeps its peak working set: reading
    // the file would have taken hundreds of megabytes.
    PROCESS_MEMORY_COUNTERS before{};
    ASSERT_TRUE(::GetProcessMemoryInfo(::GetCurrentProcess(), &before, sizeof before));
    doctor::DoctorOptions options;
    options.designDirectory = design;
    const doctor::DoctorReport report = doctor::GatherReport(options);
    PROCESS_MEMORY_COUNTERS after{};
    ASSERT_TRUE(::GetProcessMemoryInfo(::GetCurrentProcess(), &after, sizeof after));
    EXPECT_EQ(report.lockState, doctor::LockFileState::TooLarge);
    // Peak working set after the call must stay below the working set before plus 32 MiB. Reading
    // the whole 300 MiB file would exceed that.
    EXPECT_LT(after.PeakWorkingSetSize, before.WorkingSetSize + 32 * 1024 * 1024);
}

TEST_F(DoctorProgramTest, JsonCarriesTheSameFindings) {
    WriteLockFile("Routana {live}\r\n");
    // With a live entry that lacks the add-in, the link is refused and the exit code is 1.
    const DoctorRun run = RunOnDesign("--json");
    EXPECT_EQ(run.exitCode, 1u);
    // The JSON report must be one line with nothing else printed.
    ASSERT_EQ(run.lines.size(), 1u) << run.output;
    const std::string& json = run.lines.front();
    for (const std::string& fragment :
         {std::string("{\"version\":\"") + VANTIK_VERSION_DOTTED + "\",\"designDirectory\":\"" +
              test::Expand(design, "\\", "\\\\") + "\",",
          WithIds(R"("entries":[{"tool":"Routana","pid":{live},"viewpoint":null,"alive":true,)"
                  R"("process":{"image":"vantik_testchild.exe",)"),
          std::string(R"("link":{"accepted":false,"message":107,"text":"Design Ostrine is already )"),
          std::string(R"("decidingEntry":1,"holder":"stale",)"), std::string(R"("exitCode":1})")}) {
        // Each fragment must appear as written, so both field order and the placeholder ids
        // matter.
        EXPECT_NE(json.find(fragment), std::string::npos) << fragment << "\nin\n" << json;
    }
}

TEST_F(DoctorProgramTest, BadUsageGivesTheUsageLineAndExitCodeTwo) {
    // The "Nobody" reason is only checked as a prefix, so a list of tools may follow it.
    struct Case { std::string arguments; const char* reason; };
    const Case cases[] = {
        {"", "no design directory given"},
        {"--json", "no design directory given"},
        {"\"" + design + "\" --verbose", "unknown option --verbose"},
        {"a b", "one design directory only (a and b)"},
        {"\"" + design + "\" --tool", "--tool needs a tool name"},
        {"\"" + design + "\" --tool Nobody", "unknown tool \"Nobody\""},
        {"\"" + design + "\" --host 48", "--host needs 32 or 64, not 48"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const DoctorRun run = Run(c.arguments);
        // Exit code 2 marks bad usage, apart from 1 for a link that would not work.
        EXPECT_EQ(run.exitCode, 2u);
        // Nothing goes to standard output; the reason and the usage line go to standard error
        // only.
        EXPECT_TRUE(run.lines.empty()) << run.output;
        // rfind with position 0 returns 0 only when standard error begins with the program name
        // and the reason.
        EXPECT_EQ(run.error.rfind(std::string("vantik-doctor: ") + c.reason, 0), 0u) << run.error;
        EXPECT_NE(run.error.find("usage: vantik-doctor DESIGN_DIRECTORY [--local] [--json] [--tool NAME] "
                                 "[--no-launch] [--host 32|64]"),
                  std::string::npos);
    }
}

// Run after this build's add-in was registered with regsvr32, for hosts of
// this build's bitness; hosts of the other see no server of their own.
TEST_F(DoctorProgramTest, RegisteredAddinPointsAtThisBuildsDll) {
#ifdef _WIN64
    // own is this build's bitness and other the opposite one; the doctor is asked about each in
    // turn.
    const std::string own = "64", other = "32";
#else
    const std::string own = "32", other = "64";
#endif
    DoctorRun run = RunOnDesign("--host " + own);
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(HasLine(run, "registration, " + own + "-bit hosts: Vantik.SX -> {1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A} "
                             "-> " + test::WinePathOfHostPath(VANTIK_REGISTERED_DLL) + " (exists, " + own +
                             "-bit): hosts can create the add-in"))
        << run.output;
    // For hosts of the other bitness the doctor must report a problem and exit with 1.
    run = RunOnDesign("--host " + other);
    EXPECT_EQ(run.exitCode, 1u) << run.output;
    EXPECT_TRUE(HasLineStartingWith(run, "problem: a " + other + "-bit host cannot create the add-in: "));
}

}  // namespace
}  // namespace vantik
