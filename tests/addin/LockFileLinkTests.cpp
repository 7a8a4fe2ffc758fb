// Link start and end against a lock file that another process holds open for
// longer than the retry time, on the tool object linked into this test, whose
// clock lets the ten seconds of retries pass at once.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "coordination/LockFile.h"
#include "tests/addin/ToolFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MessageBoxWatcher.h"

namespace vantik::test {
namespace {

std::string OwnEntry() { return "Routana " + std::to_string(::GetCurrentProcessId()) + "\r\n"; }

using LockFileLinkTest = ToolFixture;

// A lock file that cannot be read refuses the link with one box; the refused
// process touches neither the exchange files nor the lock file, and its link
// end sends nothing.
TEST_F(LockFileLinkTest, UnreadableLockFileRefusesWithMessage109AndTouchesNothing) {
    const std::string lock = "SX 4120 pcb_design_vpt\r\n";
    struct Case {
        const char* name;
        std::int64_t size;  // 0: as written, and held by another process
    };
    const Case cases[] = {{"held longer than the retry time", 0}, {"beyond its size limit", kMaxLockFileBytes + 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileText(Exchange("sx_ly.lock"), lock);
        if (c.size > 0) {
            ASSERT_TRUE(SetFileSize(Exchange("sx_ly.lock"), c.size));
        }
        WriteFileText(Exchange("sx_to_ly_pipe"), "instance S I9\n");
        {
            std::unique_ptr<ChildProcess> holder;
            if (c.size == 0) {
                holder = std::make_unique<ChildProcess>("hold \"" + Exchange("sx_ly.lock") + "\" 14 \"" +
                                                        Exchange("held") + "\"");
                ASSERT_TRUE(holder->Started());
                ASSERT_TRUE(WaitForPath(Exchange("held"), 10000));
            }
            MessageBoxWatcher watcher;
            EXPECT_EQ(StartLink(link.Get(), designDirectory), E_FAIL);
            ExpectOneBox(watcher, "Unable to update locking file.", BoxIcon::Warning);
        }
        link->EndLink();
        EXPECT_EQ(ReadFileBytes(Exchange("sx_ly.lock")).substr(0, lock.size()), lock);
        EXPECT_EQ(ReadFileBytes(Exchange("sx_to_ly_pipe")), "instance S I9\n");
        EXPECT_FALSE(FileExists(Exchange("ly_to_sx_pipe")));
    }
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
