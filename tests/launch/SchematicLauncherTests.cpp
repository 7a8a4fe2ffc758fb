// The launcher with a real shell: "sh launchSX.sh" starts a stand-in for the
// schematic tool (fake-tool.sh.in) that records how it was started. The
// viewpoint dialog is the real one, found by its window under Xvfb.
#include "launch/SchematicLauncher.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <dlgs.h>
#include <fcntl.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/CurrentDirectory.h"
#include "base/Environment.h"
#include "launch/ViewpointDialog.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestFiles.h"

namespace vantik {
namespace {

using test::ReadBytes;
using test::ScopedEnvironment;
using test::WithSlashes;

constexpr DWORD kToolPatience = 30000;  // a bound for waiting only
constexpr const char* kScriptExports =
    "export SXTOOL_PKGS_TO_LOAD=xprobe_sx\r\n"
    "export MOTW_SX_CROSSPROBE=TRUE\r\n"
    "export TLK_XPROBE_SX=enable\r\n";
constexpr const char* kViewpointFile = "top.Quvm_design_viewpoint.attr";

std::string CommandFileBytes(const std::string& viewpointPath, const std::string& designDirectory) {
    return "$ly_sx_set_crossprobe_viewpoint_component(\"" + viewpointPath + "\", \"" + WithSlashes(designDirectory) +
           "\");\r\n$ly_sx_enable_crossprobe();\r\n";
}

// What the stand-in recorded; the exported values keep the CR of the script's
// text-mode line ends, as the shell gives them.
std::string ToolRunBytes(const std::string& program, const std::string& exchangeExport,
                         const std::string& commandFile) {
    return "program=" + program +
           "\nSXTOOL_PKGS_TO_LOAD=xprobe_sx\r\nMOTW_SX_CROSSPROBE=TRUE\r\nTLK_XPROBE_SX=enable\r\n"
           "TLK_SX_XPROBE_DIR=" + exchangeExport + "\ninput:\n" + commandFile;
}

class SchematicLauncherTest : public ::testing::Test {
protected:
    // Design directories lie under the scratch directory, named as given.
    std::string MakeDesign(const std::string& name) const { return scratch.MakeDirectory(name); }
    LaunchRequest Request(const std::string& designDirectory, const std::string& toolName = "Design Ostrine") const {
        return {designDirectory, toolName, designDirectory + "\\", false};
    }
    // The stand-in's record, once it has written it.
    static std::string ToolRun(const std::string& designDirectory) {
        const std::string path = designDirectory + "\\tool-run.txt";
        return test::WaitForPath(path, kToolPatience) ? ReadBytes(path) : "<the tool did not run>";
    }
    std::vector<std::string> Names(const std::string& designDirectory) const {
        return scratch.Names(designDirectory.substr(scratch.Root().size()));
    }

    ScopedEnvironment toolHome{"TLK_HOME", VANTIK_FAKE_TOOL_HOME};
    ScopedEnvironment noViewpointDialog{"TLK_ENABLE_ALTVIEWPOINT", nullptr};
    ScopedEnvironment noExchangeVariable{"TLK_SX_XPROBE_DIR", nullptr};
    test::ScratchDirectory scratch;
    test::ScopedCurrentDirectory keepCurrentDirectory;
};

TEST_F(SchematicLauncherTest, EachToolNameStartsItsProgramWithBothFilesAsWritten) {
    struct Case { const char* toolName; const char* program; const char* startLine; };
    const Case cases[] = {
        {"Board Ostrine DMS", "ky_dms", "\"$TLK_HOME\"/bin/ky_dms < lycmds"},
        {"Board Ostrine", "ky", "\"$TLK_HOME\"/bin/ky < lycmds"},
        {"Design Ostrine DMS", "sx_dms", "\"$TLK_HOME\"/bin/sx_dms < lycmds"},
        {"Design Ostrine", "sx", "\"$TLK_HOME\"/bin/sx  < lycmds"},
        {"board ostrine", "sx", "\"$TLK_HOME\"/bin/sx  < lycmds"},
    };
    int index = 0;
    for (const Case& c : cases) {
        for (const bool local : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.toolName << (local ? ", local exchange" : ""));
            const std::string design = MakeDesign("board" + std::to_string(++index));
            LaunchRequest request = Request(design, c.toolName);
            request.exchangeIsLocal = local;
            request.exchangeDirectory = "C:\\Temp\\sx_xprobe\\board" + std::to_string(index) + "\\";
            const std::string exchangeExport = WithSlashes(request.exchangeDirectory);

            const LaunchOutcome outcome = LaunchSchematicTool(request);
            EXPECT_EQ(outcome.result, LaunchResult::Started);
            EXPECT_EQ(outcome.viewpointPath, WithSlashes(design) + "/pcb_design_vpt");
            EXPECT_EQ(CurrentDirectory(), design);

            const std::string script = std::string(kScriptExports) +
                                       (local ? "export TLK_SX_XPROBE_DIR=" + exchangeExport + "\r\n" : "") +
                                       c.startLine;
            const std::string commandFile = CommandFileBytes(WithSlashes(design) + "/pcb_design_vpt", design);
            EXPECT_EQ(ReadBytes(design + "\\launchSX.sh"), script);
            EXPECT_EQ(ReadBytes(design + "\\lycmds"), commandFile);
            EXPECT_EQ(ToolRun(design), ToolRunBytes(c.program, local ? exchangeExport + "\r" : "(not set)",
                                                    commandFile));
        }
    }
}

// The exported exchange directory carries the design directory's name into
// shell code: whatever that name holds, the shell sees exactly the path and
// runs nothing but the tool (which would otherwise "touch x" in the design
// directory, its current directory).
TEST_F(SchematicLauncherTest, DesignDirectoryNamesWithBlanksOrShellMetacharactersRunOnlyTheTool) {
    scratch.MakeDirectory("sx_xprobe");
    for (const char* name : {"my board", "board;touch x;", "board$(touch x)", "board`touch x`", "it's;touch x;'"}) {
        SCOPED_TRACE(name);
        const std::string design = MakeDesign(name);
        LaunchRequest request = Request(design);
        request.exchangeIsLocal = true;
        request.exchangeDirectory = scratch.MakeDirectory(std::string("sx_xprobe\\") + name) + "\\";

        EXPECT_EQ(LaunchSchematicTool(request).result, LaunchResult::Started);
        const std::string record = ToolRun(design);
        EXPECT_NE(record.find("\nTLK_SX_XPROBE_DIR=" + WithSlashes(request.exchangeDirectory) + "\r\n"),
                  std::string::npos)
            << record;
        EXPECT_EQ(Names(design), (std::vector<std::string>{"launchSX.sh", "lycmds", "tool-run.txt"}));
    }
}

TEST_F(SchematicLauncherTest, UnusableToolHomeWritesAndStartsNothing) {
    const std::string design = MakeDesign("board");
    const std::string missing = scratch.Path("no such home");
    for (const char* value : {static_cast<const char*>(nullptr), "", missing.c_str()}) {
        SCOPED_TRACE(value ? std::string("TLK_HOME=\"") + value + "\"" : std::string("TLK_HOME not set"));
        ScopedEnvironment home("TLK_HOME", value);
        const LaunchOutcome outcome = LaunchSchematicTool(Request(design));
        EXPECT_EQ(outcome.result, LaunchResult::ToolHomeUnusable);
        EXPECT_EQ(outcome.viewpointPath, std::nullopt);
        EXPECT_EQ(CurrentDirectory(), keepCurrentDirectory.Previous());
        EXPECT_TRUE(Names(design).empty());
    }
}

TEST_F(SchematicLauncherTest, FilesThatCannotBeWrittenStartNothing) {
    // A directory where the file should be: opening it for writing fails for real.
    const std::string noScript = MakeDesign("no script");
    scratch.MakeDirectory("no script\\launchSX.sh");
    const std::string noCommandFile = MakeDesign("no command file");
    scratch.MakeDirectory("no command file\\lycmds");
    for (const std::string& design : {noScript, noCommandFile}) {
        SCOPED_TRACE(design);
        const LaunchOutcome outcome = LaunchSchematicTool(Request(design));
        EXPECT_EQ(outcome.result, LaunchResult::FilesNotWritten);
        EXPECT_EQ(outcome.viewpointPath, WithSlashes(design) + "/pcb_design_vpt");
    }
    EXPECT_EQ(ReadBytes(noCommandFile + "\\launchSX.sh"),
              std::string(kScriptExports) + "\"$TLK_HOME\"/bin/sx  < lycmds");
    // Had a shell been started, the tool would have recorded its run by now.
    ::Sleep(2000);
    EXPECT_FALSE(test::FileExists(noScript + "\\tool-run.txt"));
    EXPECT_FALSE(test::FileExists(noCommandFile + "\\tool-run.txt"));
}

// A host may set the runtime's default file mode to binary; the launch files
// keep their CR LF line ends all the same.
TEST_F(SchematicLauncherTest, LaunchFilesAreWrittenInTextModeWhateverTheHostsFileMode) {
    const std::string design = MakeDesign("board");
    const int previousMode = _fmode;
    _fmode = _O_BINARY;
    const LaunchOutcome outcome = LaunchSchematicTool(Request(design));
    _fmode = previousMode;
    EXPECT_EQ(outcome.result, LaunchResult::Started);
    EXPECT_EQ(ReadBytes(design + "\\launchSX.sh"), std::string(kScriptExports) + "\"$TLK_HOME\"/bin/sx  < lycmds");
    EXPECT_EQ(ReadBytes(design + "\\lycmds"), CommandFileBytes(WithSlashes(design) + "/pcb_design_vpt", design));
}

// The launch makes the design directory current before it starts the shell:
// an "sh.exe" lying there, or below it where a relative entry of the search
// path points, must not run instead of the shell on the search path.
TEST_F(SchematicLauncherTest, ShellIsNeverTakenFromTheDesignDirectory) {
    const std::string searchPath = ReadEnvironmentVariable("PATH").value_or("");
    struct Case { const char* name; const char* plantedAt; std::string path; };
    const Case cases[] = {
        {"the design directory, current at the start", "sh.exe", searchPath},
        {"a search path beginning with \".\"", "sh.exe", ".;" + searchPath},
        {"a relative entry of the search path", "tools\\sh.exe", "tools;" + searchPath},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string design = MakeDesign("board" + std::to_string(++index));
        scratch.MakeDirectory("board" + std::to_string(index) + "\\tools");
        ASSERT_TRUE(::CopyFileA(test::TestChildPath().c_str(), (design + "\\" + c.plantedAt).c_str(), FALSE));
        ScopedEnvironment path("PATH", c.path.c_str());

        EXPECT_EQ(LaunchSchematicTool(Request(design)).result, LaunchResult::Started);
        EXPECT_EQ(ToolRun(design).rfind("program=sx\n", 0), 0u);
        EXPECT_FALSE(test::FileExists(design + "\\planted-program-ran.txt"));
    }
}

// TLK_HOME relative to the host's current directory is checked there; the
// shell, run in the design directory, must run that program too and never a
// program of the same relative name below the design directory.
TEST_F(SchematicLauncherTest, RelativeToolHomeRunsTheProgramItWasCheckedAgainst) {
    const std::string host = scratch.MakeDirectory("host");
    scratch.MakeDirectory("host\\tlkrel");
    scratch.MakeDirectory("host\\tlkrel\\bin");
    ASSERT_FALSE(scratch.MakeScript("host\\tlkrel\\bin\\sx", ReadBytes(std::string(VANTIK_FAKE_TOOL_HOME) + "/bin/sx"))
                     .empty());
    const std::string design = MakeDesign("board");
    scratch.MakeDirectory("board\\tlkrel");
    scratch.MakeDirectory("board\\tlkrel\\bin");
    ASSERT_FALSE(scratch.MakeScript("board\\tlkrel\\bin\\sx", "#!/bin/sh\ntouch planted-program-ran.txt\n").empty());
    ASSERT_EQ(::SetCurrentDirectoryA(host.c_str()), TRUE);
    ScopedEnvironment relativeHome("TLK_HOME", "tlkrel");

    EXPECT_EQ(LaunchSchematicTool(Request(design)).result, LaunchResult::Started);
    EXPECT_EQ(ToolRun(design).rfind("program=sx\n", 0), 0u);
    EXPECT_FALSE(test::FileExists(design + "\\planted-program-ran.txt"));
    // A plain value is expanded unquoted; the host keeps its own value.
    EXPECT_EQ(ReadBytes(design + "\\launchSX.sh"), std::string(kScriptExports) + "$TLK_HOME/bin/sx  < lycmds");
    EXPECT_EQ(ReadEnvironmentVariable("TLK_HOME"), "tlkrel");
}

TEST_F(SchematicLauncherTest, NoShellOnTheSearchPathLeavesBothFilesWrittenAndNothingStarted) {
    const std::string design = MakeDesign("board");
    ScopedEnvironment searchPath("PATH", "C:\\windows\\system32;C:\\windows");
    const LaunchOutcome outcome = LaunchSchematicTool(Request(design));
    EXPECT_EQ(outcome.result, LaunchResult::NotStarted);
    EXPECT_EQ(outcome.viewpointPath, WithSlashes(design) + "/pcb_design_vpt");
    EXPECT_EQ(Names(design), (std::vector<std::string>{"launchSX.sh", "lycmds"}));
}

// Finds the viewpoint dialog while the launcher shows it, notes what it
// offers, then chooses a file by name (as typed into it) or cancels.
class ViewpointDialogDriver {
public:
    // An empty file name cancels. With a folder, the dialog is first taken
    // there, as a user browses to it, then the file name is typed.
    explicit ViewpointDialogDriver(std::string fileName, std::string folder = "")
        : fileName_(std::move(fileName)), folder_(std::move(folder)), thread_([this] { Drive(); }) {}
    ~ViewpointDialogDriver() {
        stopping_ = true;
        thread_.join();
    }
    ViewpointDialogDriver(const ViewpointDialogDriver&) = delete;
    ViewpointDialogDriver& operator=(const ViewpointDialogDriver&) = delete;

    struct Seen {
        bool found = false;
        std::vector<std::string> fileTypes;
        bool readOnlyBoxShown = false;
    };
    Seen Observed() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }

private:
    void Drive() {
        ULONGLONG actedAt = 0;
        while (!stopping_) {
            if (HWND dialog = ::FindWindowA("#32770", kViewpointDialogTitle)) {
                if (actedAt == 0) {
                    ::Sleep(300);  // let it fill its controls
                    Note(dialog);
                    Act(dialog);
                    actedAt = ::GetTickCount64();
                } else if (::GetTickCount64() - actedAt > 10000) {
                    ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);  // never leave a test hanging
                }
            }
            ::Sleep(20);
        }
    }

    void Note(HWND dialog) {
        Seen seen;
        seen.found = true;
        const HWND types = ::GetDlgItem(dialog, cmb1);
        const LRESULT count = types ? ::SendMessageA(types, CB_GETCOUNT, 0, 0) : 0;
        for (LRESULT i = 0; i < count; ++i) {
            char text[256] = {};
            ::SendMessageA(types, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            seen.fileTypes.push_back(text);
        }
        const HWND readOnly = ::GetDlgItem(dialog, chx1);
        seen.readOnlyBoxShown = readOnly != nullptr && ::IsWindowVisible(readOnly);
        std::lock_guard<std::mutex> lock(mutex_);
        seen_ = seen;
    }

    void Act(HWND dialog) {
        if (fileName_.empty()) {
            ::PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return;
        }
        if (!folder_.empty()) {
            Type(dialog, folder_);
            ::Sleep(500);  // let it show the folder
        }
        Type(dialog, fileName_);
    }

    static void Type(HWND dialog, const std::string& text) {
        HWND name = ::GetDlgItem(dialog, edt1);
        if (name == nullptr) name = ::GetDlgItem(dialog, cmb13);
        ::SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
        ::PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }

    std::string fileName_;
    std::string folder_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    Seen seen_;
    std::thread thread_;
};

// Each case opens the dialog once: CTest runs each in a process of its own.
using ViewpointDialogTest = SchematicLauncherTest;

TEST_F(ViewpointDialogTest, ViewpointChosenInTheDialogGoesToTheCommandFile) {
    // Set with an empty value still counts.
    ScopedEnvironment viewpointDialog("TLK_ENABLE_ALTVIEWPOINT", "");
    const std::string design = MakeDesign("board");
    scratch.MakeFile(std::string("board\\") + kViewpointFile);

    LaunchOutcome outcome;
    ViewpointDialogDriver::Seen seen;
    {
        // The bare file name is found in the directory the dialog opened in.
        ViewpointDialogDriver driver(kViewpointFile);
        outcome = LaunchSchematicTool(Request(design));
        seen = driver.Observed();
    }
    ASSERT_TRUE(seen.found);
    EXPECT_EQ(seen.fileTypes, std::vector<std::string>{"Design Viewpoint"});
    EXPECT_FALSE(seen.readOnlyBoxShown);

    EXPECT_EQ(outcome.result, LaunchResult::Started);
    const std::string viewpointPath = WithSlashes(design) + "//top";
    EXPECT_EQ(outcome.viewpointPath, viewpointPath);
    EXPECT_EQ(ReadBytes(design + "\\lycmds"), CommandFileBytes(viewpointPath, design));
    EXPECT_EQ(CurrentDirectory(), design);
    EXPECT_NE(ToolRun(design).find("input:\n" + CommandFileBytes(viewpointPath, design)), std::string::npos);
}

// A chosen file leaves current the folder the dialog made current: where the
// design directory then cannot be made current, the launch files go there and
// the shell starts there.
TEST_F(ViewpointDialogTest, DesignDirectoryThatCannotBeEnteredLeavesTheFilesInTheChosenFilesFolder) {
    ScopedEnvironment viewpointDialog("TLK_ENABLE_ALTVIEWPOINT", "1");
    const std::string views = scratch.MakeDirectory("views");
    scratch.MakeFile(std::string("views\\") + kViewpointFile);
    const std::string missingDesign = scratch.Path("no such board");

    LaunchOutcome outcome;
    bool found = false;
    {
        ViewpointDialogDriver driver(kViewpointFile, views);
        outcome = LaunchSchematicTool(Request(missingDesign));
        found = driver.Observed().found;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(outcome.result, LaunchResult::Started);
    EXPECT_EQ(CurrentDirectory(), views);
    EXPECT_EQ(ReadBytes(views + "\\lycmds"), CommandFileBytes(WithSlashes(views) + "//top", missingDesign));
    EXPECT_EQ(ToolRun(views).rfind("program=sx\n", 0), 0u);
}

TEST_F(ViewpointDialogTest, CancelledDialogWritesNothingAndKeepsTheCurrentDirectory) {
    ScopedEnvironment viewpointDialog("TLK_ENABLE_ALTVIEWPOINT", "1");
    const std::string design = MakeDesign("board");
    scratch.MakeFile(std::string("board\\") + kViewpointFile);

    LaunchOutcome outcome;
    bool found = false;
    {
        ViewpointDialogDriver driver("");
        outcome = LaunchSchematicTool(Request(design));
        found = driver.Observed().found;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(outcome.result, LaunchResult::Cancelled);
    EXPECT_EQ(outcome.viewpointPath, std::nullopt);
    EXPECT_EQ(CurrentDirectory(), keepCurrentDirectory.Previous());
    EXPECT_EQ(Names(design), std::vector<std::string>{kViewpointFile});
}

}  // namespace
}  // namespace vantik
