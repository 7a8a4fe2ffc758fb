// The tool object's side of the launch: the viewpoint it keeps, its answer to
// link start and the message it shows for an unusable TLK_HOME.
#include <gtest/gtest.h>
#include <windows.h>

#include "tests/addin/ToolFixture.h"
#include "tests/support/MessageBoxWatcher.h"

namespace vantik::test {
namespace {

// The program carries the add-in's string table, so the texts are the add-in's.
using ToolLauncherTest = ToolFixture;

TEST_F(ToolLauncherTest, ViewpointIsKeptOnceDecidedAndTheAnswerTellsWhetherAToolWasStarted) {
    tool->designDirectory = designDirectory;
    // No shell can be found: both files are written, the viewpoint decided, nothing started.
    {
        ScopedEnvironment toolHome("TLK_HOME", scratch.Root().c_str());
        ScopedEnvironment searchPath("PATH", "C:\\windows\\system32");
        MessageBoxWatcher watcher;
        EXPECT_EQ(tool->LaunchSchematicTool(), 1);
        EXPECT_EQ(tool->viewpointPath, WithSlashes(designDirectory) + "/pcb_design_vpt");
        EXPECT_TRUE(FileExists(Exchange("lycmds")));
        EXPECT_TRUE(watcher.Boxes().empty());
    }
    // TLK_HOME unusable: message 101, which does not fail the launch, and the
    // viewpoint stays as it was.
    {
        tool->viewpointPath = "kept";
        MessageBoxWatcher watcher;
        EXPECT_EQ(tool->LaunchSchematicTool(), 0);
        EXPECT_EQ(tool->viewpointPath, "kept");
        ExpectOneBox(watcher, "TLK_HOME environment variable is not defined or does not point to a valid path.",
                     BoxIcon::Error);
    }
}

}  // namespace
}  // namespace vantik::test
