#include "coordination/LockFile.h"

#include "tests/support/TestFiles.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestClock.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <functional>
#include <memory>

namespace vantik {
namespace {

using test::ChildProcess;

constexpr DWORD kChildTimeout = 30000;

std::int32_t OwnProcessId() { return static_cast<std::int32_t>(::GetCurrentProcessId()); }

// A directory of its own per test, named as link start passes it: with a
// trailing backslash, so the lock path holds two in a row.
class LockFileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        holders = std::make_unique<test::LockHolders>();
        ASSERT_TRUE(holders->Ready(kChildTimeout));
    }
    static void TearDownTestSuite() { holders.reset(); }

    void SetUp() override {
        exchangeDirectory = scratch.Root();
        directory = exchangeDirectory.substr(0, exchangeDirectory.size() - 1);
    }

    std::string LockPath() const { return directory + "\\sx_ly.lock"; }
    std::string BackupPath() const { return directory + "\\sx_ly.bck"; }

    // {self}, {live} and {ended} stand for this process and the two children.
    static std::string WithIds(const std::string& text) {
        return holders->WithIds(test::Expand(text, "{self}", std::to_string(OwnProcessId())));
    }

    // A child that holds the file with share mode 0; returns once it holds it.
    std::unique_ptr<ChildProcess> HoldExclusively(const std::string& path, double seconds) const {
        const std::string marker = directory + "\\held.marker";
        auto holder = std::make_unique<ChildProcess>("hold \"" + path + "\" " + std::to_string(seconds) +
                                                     " \"" + marker + "\"");
        EXPECT_TRUE(holder->Started());
        EXPECT_TRUE(test::WaitForPath(marker, kChildTimeout)) << "the child never held " << path;
        return holder;
    }

    static std::unique_ptr<test::LockHolders> holders;
    test::ScratchDirectory scratch;
    std::string directory;
    std::string exchangeDirectory;
};

std::unique_ptr<test::LockHolders> LockFileTest::holders;

TEST(LockFilePaths, AlwaysAddBackslashBeforeTheName) {
    EXPECT_EQ(LockFilePath("C:\\x\\"), "C:\\x\\\\sx_ly.lock");
    EXPECT_EQ(LockFilePath("C:\\x"), "C:\\x\\sx_ly.lock");
    EXPECT_EQ(LockFilePath(""), "\\sx_ly.lock");
    EXPECT_EQ(LockBackupPath("C:\\x\\"), "C:\\x\\\\sx_ly.bck");
    EXPECT_EQ(LockBackupPath(""), "\\sx_ly.bck");
}

TEST_F(LockFileTest, ProcessLivenessFromRealProcesses) {
    EXPECT_TRUE(IsProcessAlive(OwnProcessId()));
    EXPECT_TRUE(IsProcessAlive(static_cast<std::int32_t>(holders->live.Id())));
    EXPECT_FALSE(IsProcessAlive(static_cast<std::int32_t>(holders->ended.Id())));
    EXPECT_FALSE(IsProcessAlive(0));
    EXPECT_FALSE(IsProcessAlive(-1));

    // An exit code equal to STILL_ACTIVE must not make an ended process look alive.
    ChildProcess endedWith259("exit 259");
    ASSERT_TRUE(endedWith259.WaitForExit(kChildTimeout));
    ASSERT_EQ(endedWith259.ExitCode(), 259u);
    EXPECT_FALSE(IsProcessAlive(static_cast<std::int32_t>(endedWith259.Id())));
}

// One directory holds one lock file however its name is spelled; a missing
// directory shares nothing.
TEST_F(LockFileTest, SameLockFileOnlyForTheSameDirectoryWhateverItsSpelling) {
    const std::string board = scratch.MakeDirectory("board");
    const std::string other = scratch.MakeDirectory("other");
    const bool linked = scratch.MakeDirectoryLink("board link", "board");
    std::string upperCase = board;
    for (char& c : upperCase) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    char current[MAX_PATH] = {};
    ASSERT_NE(::GetCurrentDirectoryA(MAX_PATH, current), 0u);
    const std::string currentRoot = std::string(current, 2) + "\\";
    struct Case {
        std::string first;
        std::string second;
        bool same;
    };
    const Case cases[] = {
        {board + "\\", board + "\\", true},
        {board + "\\", board, true},
        {board + "\\", upperCase + "\\", true},
        {board + "\\", linked ? scratch.Path("board link\\") : board, true},
        {"", currentRoot, true},  // an empty directory is the root of the current drive
        {board + "\\", other + "\\", false},
        {board + "\\", scratch.Path("missing\\"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first + " and " + c.second);
        EXPECT_EQ(SameLockFile(c.first, c.second), c.same);
        EXPECT_EQ(SameLockFile(c.second, c.first), c.same);
    }
    EXPECT_TRUE(linked) << "no directory link could be made here";
}

struct RegistrationCase {
    const char* name;
    const char* before;  // nullptr: no lock file
    int expected;
    const char* after;   // nullptr: unchanged
};

TEST_F(LockFileTest, RegistersAgainstRealProcesses) {
    const RegistrationCase cases[] = {
        {"no lock file", nullptr, 0, "Routana {self}\r\n"},
        {"empty lock file", "", 0, "Routana {self}\r\n"},
        {"own entry, then a live conflict", "Routana {self}\r\nroutana {live}\r\n", 0, nullptr},
        {"live other process in lower case", "routana {live}\r\n", 1, nullptr},
        {"live other process before own entry", "Routana {live}\r\nRoutana {self}\r\n", 1, nullptr},
        {"ended other process", "Routana {ended}\r\n", 0, "Routana {ended}\r\nRoutana {self}\r\n"},
        {"only SX entries", "SX {live} pcb_design_vpt\r\nSX {ended} board_vpt\r\n", 0,
         "SX {live} pcb_design_vpt\r\nSX {ended} board_vpt\r\nRoutana {self}\r\n"},
        {"default viewpoint, then a live third tool", "SX {ended} pcb_design_vpt\r\nQuill {live}\r\n", 2, nullptr},
        {"live third tool, then default viewpoint", "Quill {live}\r\nSX {ended} pcb_design_vpt\r\n", 0,
         "Quill {live}\r\nSX {ended} pcb_design_vpt\r\nRoutana {self}\r\n"},
        {"other viewpoint, then a live third tool", "SX {live} board_vpt\r\nQuill {live}\r\n", 0,
         "SX {live} board_vpt\r\nQuill {live}\r\nRoutana {self}\r\n"},
        {"final live line without line end", "Routana {live}", 1, nullptr},
        // Appending straight after the last digit would glue both entries into one.
        {"final ended line without line end", "Routana {ended}", 0, "Routana {ended}\r\nRoutana {self}\r\n"},
        {"entry spread over lines", "  Routana\t\r\n\r\n{live}  ", 1, nullptr},
        {"malformed pid, then a live entry", "Routana x{live}\r\nRoutana {live}\r\n", 1, nullptr},
        {"SX without viewpoint, then a live entry", "SX {ended}\r\nRoutana {live}\r\n", 1, nullptr},
        // A byte that ends a text-mode stream must not hide the entries after it.
        {"0x1A before a live entry", "Routana {ended}\r\n\x1a\r\nRoutana {live}\r\n", 1, nullptr},
        {"live entry appended straight after a last line", "Routana {ended}Routana {live}", 1, nullptr},
    };
    for (const RegistrationCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileA(LockPath().c_str());
        if (c.before != nullptr) {
            ASSERT_TRUE(test::WriteBytes(LockPath(), WithIds(c.before)));
        }
        EXPECT_EQ(RegisterLockEntry(kLayoutToolToken, OwnProcessId(), exchangeDirectory),
                  static_cast<LockRegistration>(c.expected));
        EXPECT_EQ(test::ReadBytes(LockPath()), WithIds(c.after != nullptr ? c.after : c.before));
    }
}

struct RemovalCase {
    const char* name;
    const char* lockBefore;    // nullptr: no lock file
    const char* backupBefore;  // nullptr: no backup
    const char* lockAfter;
};

TEST_F(LockFileTest, RemovesEveryEntryOfTheProcess) {
    const RemovalCase cases[] = {
        {"pid on two lines", "SX 4120 pcb_design_vpt\r\nRoutana 777\r\nRoutana 3376\r\nQuill 777\r\nSX 4121 board_vpt\r\n",
         nullptr, "SX 4120 pcb_design_vpt\r\nRoutana 3376\r\nSX 4121 board_vpt\r\n"},
        {"stale backup is replaced first", "Routana 777\r\nRoutana 3376\r\n", "Routana 1111\r\n", "Routana 3376\r\n"},
        {"pid not in the file, last line without line end", "SX 4120 pcb_design_vpt\r\nRoutana 3376", nullptr,
         "SX 4120 pcb_design_vpt\r\nRoutana 3376"},
        {"empty lock file", "", nullptr, ""},
        {"malformed content stays", "Routana abc\r\nRoutana 3376\r\nSX 4120\r\nQuill 777\r\n", nullptr,
         "Routana abc\r\nRoutana 3376\r\nSX 4120\r\n"},
        {"viewpoint on the line after its SX entry stays", "SX 4120\r\npcb_design_vpt\r\nRoutana 777\r\n", nullptr,
         "SX 4120\r\npcb_design_vpt\r\n"},
        {"no lock file, old backup", nullptr, "Routana 777\r\nSX 4120 pcb_design_vpt\r\nRoutana 3376\r\n",
         "SX 4120 pcb_design_vpt\r\nRoutana 3376\r\n"},
        {"entries after a 0x1A stay", "Routana 777\r\n\x1a\r\nSX 4120 pcb_design_vpt\r\nRoutana 3376\r\n", nullptr,
         "\x1a\r\nSX 4120 pcb_design_vpt\r\nRoutana 3376\r\n"},
        {"entry appended straight after a last line", "Routana 3376Routana 777Routana 12", nullptr,
         "Routana 3376Routana 12"},
    };
    for (const RemovalCase& c : cases) {
        SCOPED_TRACE(c.name);
        ::DeleteFileA(LockPath().c_str());
        ::DeleteFileA(BackupPath().c_str());
        if (c.lockBefore != nullptr) {
            ASSERT_TRUE(test::WriteBytes(LockPath(), c.lockBefore));
        }
        if (c.backupBefore != nullptr) {
            ASSERT_TRUE(test::WriteBytes(BackupPath(), c.backupBefore));
        }
        EXPECT_TRUE(RemoveLockEntry(777, exchangeDirectory));
        EXPECT_EQ(test::ReadBytes(LockPath()), c.lockAfter);
        EXPECT_EQ(test::ReadBytes(BackupPath()), c.lockBefore != nullptr ? c.lockBefore : c.backupBefore);
    }
}

TEST_F(LockFileTest, RegisterThenRemoveLeavesOthersInPlace) {
    ASSERT_TRUE(test::WriteBytes(LockPath(), WithIds("SX {live} board_vpt\r\nRoutana {ended}\r\n")));
    ASSERT_EQ(RegisterLockEntry(kLayoutToolToken, OwnProcessId(), exchangeDirectory), LockRegistration::Registered);
    EXPECT_TRUE(RemoveLockEntry(OwnProcessId(), exchangeDirectory));
    EXPECT_EQ(test::ReadBytes(LockPath()), WithIds("SX {live} board_vpt\r\nRoutana {ended}\r\n"));
}

TEST_F(LockFileTest, OpenWithRetryOpensAtOnceWhenItCan) {
    ASSERT_TRUE(test::WriteBytes(LockPath(), "Routana 1\r\n"));
    UniqueFile file = OpenWithRetry(LockPath(), "r");
    ASSERT_TRUE(file);
    char token[16] = {};
    EXPECT_EQ(std::fscanf(file.Get(), "%15s", token), 1);
    EXPECT_STREQ(token, "Routana");
}

// The tests below run out the ten-second retry time, or wait for part of it:
// on a clock that runs faster where real processes hold the files.
constexpr int kClockFactor = 5;  // the ten seconds pass in two

// As the first registration would make it; there is no backup to go on from.
TEST_F(LockFileTest, RemovalWithoutLockOrBackupMakesAnEmptyLockFileAndFails) {
    test::ManualClock clock(1'000'000);
    EXPECT_FALSE(RemoveLockEntry(777, exchangeDirectory));
    EXPECT_EQ(test::ReadBytes(LockPath()), "");
    EXPECT_FALSE(test::FileExists(BackupPath()));
}

TEST_F(LockFileTest, RegistrationWaitsForAShortExclusiveHold) {
    const std::string before = WithIds("SX {live} board_vpt\r\nRoutana {ended}\r\n");
    ASSERT_TRUE(test::WriteBytes(LockPath(), before));
    test::FastClock clock(kClockFactor);
    auto holder = HoldExclusively(LockPath(), 0.6);
    EXPECT_EQ(RegisterLockEntry(kLayoutToolToken, OwnProcessId(), exchangeDirectory), LockRegistration::Registered);
    ASSERT_TRUE(holder->WaitForExit(kChildTimeout));
    EXPECT_EQ(holder->ExitCode(), 0u);
    EXPECT_EQ(test::ReadBytes(LockPath()), before + WithIds("Routana {self}\r\n"));
}

// Another process keeps the file open as the runtime's streams open it, sharing
// reading and writing but not deletion: the append and the rewrite in place
// go through all the same, at once.
TEST_F(LockFileTest, StepsSucceedWhileAPeerHoldsTheFileOpen) {
    const std::string others = WithIds("SX {live} board_vpt\r\nRoutana {ended}\r\n");
    struct Case {
        const char* name;
        std::string before;
        std::function<bool()> step;
        std::string after;
    };
    const Case cases[] = {
        {"registration", others,
         [&] {
             return RegisterLockEntry(kLayoutToolToken, OwnProcessId(), exchangeDirectory) ==
                    LockRegistration::Registered;
         },
         others + WithIds("Routana {self}\r\n")},
        {"removal", WithIds("Routana {self}\r\n") + others,
         [&] { return RemoveLockEntry(OwnProcessId(), exchangeDirectory); }, others},
    };
    test::ManualClock clock(1'000'000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::WriteBytes(LockPath(), c.before));
        const UniqueHandle peer(::CreateFileA(LockPath().c_str(), GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(peer);
        EXPECT_TRUE(c.step());
        EXPECT_EQ(test::ReadBytes(LockPath()), c.after);
    }
}

// A lock file larger than any list of processes is not read: registration
// refuses as for an unreadable file, removal fails, and neither writes.
TEST_F(LockFileTest, LockFileBeyondItsSizeLimitCountsAsUnreadable) {
    const std::string head = WithIds("Routana {ended}\r\n");
    const auto registers = [&] {
        return RegisterLockEntry(kLayoutToolToken, OwnProcessId(), exchangeDirectory) == LockRegistration::Registered;
    };
    const auto removes = [&] { return RemoveLockEntry(OwnProcessId(), exchangeDirectory); };
    // The file's last byte is a NUL, inside a token: a line end goes before the entry.
    const std::int64_t appended = 2 + static_cast<std::int64_t>(WithIds("Routana {self}\r\n").size());
    struct Case {
        const char* name;
        std::int64_t size;
        std::function<bool()> step;
        bool succeeds;
        std::int64_t sizeAfter;
    };
    const Case cases[] = {
        {"registration at the limit", kMaxLockFileBytes, registers, true, kMaxLockFileBytes + appended},
        {"registration beyond it", kMaxLockFileBytes + 1, registers, false, kMaxLockFileBytes + 1},
        {"removal beyond it", kMaxLockFileBytes + 1, removes, false, kMaxLockFileBytes + 1},
    };
    test::ManualClock clock(1'000'000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(test::WriteBytes(LockPath(), head));
        ASSERT_TRUE(test::SetFileSize(LockPath(), c.size));
        EXPECT_EQ(c.step(), c.succeeds);
        const std::string after = test::ReadBytes(LockPath());
        EXPECT_EQ(static_cast<std::int64_t>(after.size()), c.sizeAfter);
        EXPECT_EQ(after.substr(0, head.size()), head);
    }
}

TEST_F(LockFileTest, RegistrationRefusedWhenTheLockFileStaysUnreadable) {
    const std::string before = WithIds("Routana {ended}\r\n");
    ASSERT_TRUE(test::WriteBytes(LockPath(), before));
    test::FastClock clock(kClockFactor);
    auto holder = HoldExclusively(LockPath(), 60);
    EXPECT_EQ(RegisterLockEntry(kLayoutToolToken, OwnProcessId(), exchangeDirectory), LockRegistration::NotUpdated);
    // The lock file is read next: the holder must have let it go.
    ASSERT_TRUE(holder->End(kChildTimeout));
    EXPECT_EQ(test::ReadBytes(LockPath()), before);
}

TEST_F(LockFileTest, RemovalWaitsForAShortHoldInsteadOfUsingAStaleBackup) {
    ASSERT_TRUE(test::WriteBytes(LockPath(), "Routana 777\r\nRoutana 3376\r\n"));
    ASSERT_TRUE(test::WriteBytes(BackupPath(), "Routana 1111\r\n"));
    test::FastClock clock(kClockFactor);
    auto holder = HoldExclusively(LockPath(), 0.6);
    EXPECT_TRUE(RemoveLockEntry(777, exchangeDirectory));
    ASSERT_TRUE(holder->WaitForExit(kChildTimeout));
    EXPECT_EQ(test::ReadBytes(LockPath()), "Routana 3376\r\n");
}

TEST_F(LockFileTest, FailedRemovalLeavesTheLockFileAsItWas) {
    const std::string before = "SX 4120 pcb_design_vpt\r\nRoutana 777\r\nRoutana 3376\r\n";
    ASSERT_TRUE(test::WriteBytes(LockPath(), before));
    ASSERT_TRUE(test::WriteBytes(BackupPath(), "Routana 1111\r\n"));
    test::FastClock clock(kClockFactor);
    auto holder = HoldExclusively(BackupPath(), 60);
    EXPECT_FALSE(RemoveLockEntry(777, exchangeDirectory));
    // Gone for sure, before the files are read and the directory it held a file in is removed.
    ASSERT_TRUE(holder->End(kChildTimeout));
    EXPECT_EQ(test::ReadBytes(LockPath()), before);
}

// Every decision waits for the guard file; one that another process holds
// for the whole retry time refuses the registration and fails the removal,
// writing nothing. A holder that ends leaves the guard free again, even with
// its file left behind.
TEST_F(LockFileTest, AGuardHeldElsewhereStopsEveryDecisionUntilItsHolderEnds) {
    const std::string before = WithIds("Routana {ended}\r\nRoutana {self}\r\n");
    ASSERT_TRUE(test::WriteBytes(LockPath(), before));
    test::FastClock clock(kClockFactor);
    {
        auto holder = HoldExclusively(LockGuardPath(exchangeDirectory), 60);
        EXPECT_EQ(RegisterLockEntry(kLayoutToolToken, 12345, exchangeDirectory), LockRegistration::NotUpdated);
        EXPECT_FALSE(RemoveLockEntry(OwnProcessId(), exchangeDirectory));
        EXPECT_EQ(test::ReadBytes(LockPath()), before);
        ASSERT_TRUE(holder->End(kChildTimeout));
    }
    EXPECT_TRUE(test::FileExists(LockGuardPath(exchangeDirectory)));
    EXPECT_TRUE(RemoveLockEntry(OwnProcessId(), exchangeDirectory));
    EXPECT_EQ(test::ReadBytes(LockPath()), WithIds("Routana {ended}\r\n"));
    EXPECT_FALSE(test::FileExists(LockGuardPath(exchangeDirectory)));
}

}  // namespace
}  // namespace vantik
