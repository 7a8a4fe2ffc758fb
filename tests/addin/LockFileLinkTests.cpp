// Link start and end against a lock file that another process holds open for
// longer than the retry time, on the tool object linked into this test, whose
// clock lets the ten seconds of retries pass at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "tests/addin/ToolFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MessageBoxWatcher.h"

namespace vantik::test {
namespace {

std::string OwnEntry() { return "Routana " + std::to_string(::GetCurrentProcessId()) + "\r\n"; }

using LockFileLinkTest = ToolFixture;

TEST_F(LockFileLinkTest, LockFileHeldLongerThanTheRetryTimeRefusesWithMessage109) {
    WriteFileText(Exchange("sx_ly.lock"), "SX 4120 pcb_design_vpt\r\n");
    {
        ChildProcess holder("hold \"" + Exchange("sx_ly.lock") + "\" 14 \"" + Exchange("held") + "\"");
        ASSERT_TRUE(holder.Started());
        ASSERT_TRUE(WaitForPath(Exchange("held"), 10000));
        MessageBoxWatcher watcher;
        EXPECT_EQ(StartLink(link.Get(), designDirectory), E_FAIL);
        ExpectOneBox(watcher, "Unable to update locking file.", BoxIcon::Warning);
    }
    EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), "SX 4120 pcb_design_vpt\r\n");
    link->EndLink();
}

TEST_F(LockFileLinkTest, FailedLockRemovalShowsMessage105AndLosesNothing) {
    ASSERT_EQ(StartLink(link.Get(), designDirectory), S_OK);
    {
        // Held open exclusively for longer than the lock file's retry time.
        ChildProcess holder("hold \"" + Exchange("sx_ly.lock") + "\" 14 \"" + Exchange("held") + "\"");
        ASSERT_TRUE(holder.Started());
        ASSERT_TRUE(WaitForPath(Exchange("held"), 10000));
        MessageBoxWatcher watcher;
        EXPECT_EQ(link->EndLink(), S_OK);
        ExpectOneBox(watcher, "Unable to remove process id from locking file.", BoxIcon::Warning);
    }
    // Nothing was lost while the removal could not go on.
    EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")), OwnEntry());
}

}  // namespace
}  // namespace vantik::test
