// The tool object's side of the launch: the viewpoint it keeps, its answer to
// link start and the message it shows for an unusable TLK_HOME.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>

#include "addin/ToolLauncher.h"
#include "tests/addin/ToolFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MessageBoxWatcher.h"

namespace vantik::test {
namespace {

constexpr DWORD kShellPatience = 30000;  // a bound for waiting only

TEST(LaunchResultTest, OnlyAToolThatWasNotStartedRefusesTheLink) {
    struct Case {
        const char* name;
        LaunchResult result;
        bool refusesLink;
    };
    const Case cases[] = {
        {"started", LaunchResult::Started, false},
        {"TLK_HOME unusable", LaunchResult::ToolHomeUnusable, false},
        {"viewpoint dialog cancelled", LaunchResult::Cancelled, true},
        {"files not written", LaunchResult::FilesNotWritten, true},
        {"no process created", LaunchResult::NotStarted, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RefusesLink(c.result), c.refusesLink);
    }
}

// The program carries the add-in's string table, so the texts are the add-in's.
using ToolLauncherTest = ToolFixture;

TEST_F(ToolLauncherTest, ViewpointIsKeptOnceDecidedAndTheAnswerTellsWhetherAToolWasStarted) {
    tool->designDirectory = designDirectory;
    // No shell can be found: both files are written, the viewpoint decided, nothing started.
    {
        ScopedEnvironment toolHome("TLK_HOME", scratch.Root().c_str());
        ScopedEnvironment searchPath("PATH", "C:\\windows\\system32");
        MessageBoxWatcher watcher;
        EXPECT_EQ(tool->LaunchSchematicTool(), LaunchResult::NotStarted);
        EXPECT_EQ(tool->viewpointPath, WithSlashes(designDirectory) + "/pcb_design_vpt");
        EXPECT_TRUE(FileExists(Exchange("lycmds")));
        EXPECT_TRUE(watcher.Boxes().empty());
    }
    // TLK_HOME unusable: message 101, which does not fail the launch, and the
    // viewpoint stays as it was.
    {
        tool->viewpointPath = "kept";
        MessageBoxWatcher watcher;
        EXPECT_EQ(tool->LaunchSchematicTool(), LaunchResult::ToolHomeUnusable);
        EXPECT_EQ(tool->viewpointPath, "kept");
        ExpectOneBox(watcher, "TLK_HOME environment variable is not defined or does not point to a valid path.",
                     BoxIcon::Error);
    }
}

// A directory where the launch script goes makes it unwritable for real. The
// shell found on the search path only notes that it was started, so a launch
// that starts nothing can be told from one whose shell failed.
TEST_F(ToolLauncherTest, LaunchScriptThatCannotBeWrittenStartsNothingAndRefusesTheLink) {
    ScopedEnvironment toolHome("TLK_HOME", scratch.Root().c_str());
    const std::string searchPath = WinePathOfHostPath(VANTIK_SHELL_STAND_IN_DIRECTORY) + ";C:\\windows\\system32";
    ScopedEnvironment searchPathVariable("PATH", searchPath.c_str());
    const std::string blocked = scratch.MakeDirectory("blocked board");
    scratch.MakeDirectory("blocked board\\launchSX.sh");
    struct Case {
        const char* name;
        std::string designDirectory;
        LaunchResult result;
        bool shellStarted;
    };
    const Case cases[] = {
        // The stand-in does note a start, where the files can be written.
        {"files written", designDirectory, LaunchResult::Started, true},
        {"a directory named launchSX.sh", blocked, LaunchResult::FilesNotWritten, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tool->designDirectory = c.designDirectory;
        MessageBoxWatcher watcher;
        EXPECT_EQ(tool->LaunchSchematicTool(), c.result);
        const std::string started = c.designDirectory + "\\shell-started";
        // Had a shell been started, it would have noted it long before this.
        EXPECT_EQ(WaitForPath(started, c.shellStarted ? kShellPatience : 3000), c.shellStarted);
        EXPECT_TRUE(watcher.Boxes().empty());
    }
}

}  // namespace
}  // namespace vantik::test
