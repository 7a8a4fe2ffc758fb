// Registration and removal with one of their file operations failing: the Nth
// call of one kind fails once, or fails from the Nth call on. Whatever fails,
// the lock file must read as it did before or as intended, every other
// process's line must stay byte for byte, and the answer must say which. Opens,
// copies and moves are retried, so one of them failing once must not change
// the outcome; any other fault must fail the step.
#include "coordination/LockFile.h"
#include "coordination/LockFileOperations.h"
#include "coordination/LockFileText.h"

#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>

namespace vantik {
namespace {

enum Operation { kOpen, kRead, kWrite, kFlush, kClose, kCopy, kMove, kOperationCount };
const char* const kOperationNames[] = {"open", "read", "write", "flush", "close", "copy", "move"};

struct FaultPlan {
    Operation operation = kOpen;
    int failAt = 0;  // 0: nothing fails
    bool persistent = false;
};

bool IsRetried(Operation operation) { return operation == kOpen || operation == kCopy || operation == kMove; }

// The seam's countdown: counts every call by kind and fails the planned ones
// the way a full disk or a busy file would.
class FailingOperations {
public:
    explicit FailingOperations(const FaultPlan& plan) {
        plan_ = plan;
        calls_ = {};
        LockFileIo() = {&Open, &ReadAll, &Write, &Flush, &Close, &Copy, &Move, &Remove};
    }
    ~FailingOperations() { LockFileIo() = SystemLockFileOperations(); }
    FailingOperations(const FailingOperations&) = delete;
    FailingOperations& operator=(const FailingOperations&) = delete;

    static int Calls(Operation operation) { return calls_[operation]; }

private:
    static bool Fails(Operation operation) {
        const int call = ++calls_[operation];
        if (plan_.failAt == 0 || operation != plan_.operation) return false;
        return call == plan_.failAt || (plan_.persistent && call > plan_.failAt);
    }

    static std::FILE* Open(const char* path, const char* mode) {
        return Fails(kOpen) ? nullptr : Real().open(path, mode);
    }
    static bool ReadAll(std::FILE* stream, std::string& text) {
        if (!Fails(kRead)) return Real().readAll(stream, text);
        // What came before the failure is handed over all the same.
        std::string all;
        Real().readAll(stream, all);
        text += all.substr(0, all.size() / 2);
        return false;
    }
    // A short write: half of the bytes reach the file.
    static std::size_t Write(std::FILE* stream, const char* data, std::size_t size) {
        return Fails(kWrite) ? Real().write(stream, data, size / 2) : Real().write(stream, data, size);
    }
    static bool Flush(std::FILE* stream) { return !Fails(kFlush) && Real().flush(stream); }
    // The stream is gone either way; only the answer is failed.
    static bool Close(std::FILE* stream) {
        const bool closed = Real().close(stream);
        return !Fails(kClose) && closed;
    }
    static bool Copy(const char* from, const char* to) { return !Fails(kCopy) && Real().copy(from, to); }
    static bool Move(const char* from, const char* to) { return !Fails(kMove) && Real().move(from, to); }
    static bool Remove(const char* path) { return Real().remove(path); }

    static LockFileOperations Real() { return SystemLockFileOperations(); }

    static inline FaultPlan plan_;
    static inline std::array<int, kOperationCount> calls_{};
};

constexpr std::int32_t kOwnId = 777;
// Other processes' lines; the layout process among them has ended long ago.
const std::string kOthers = "SX 4120 pcb_design_vpt\r\nRoutana 2147483000\r\nQuill 3376\r\n";
const std::string kOwnLine = "Routana 777\r\n";

class LockFileFaultTest : public ::testing::Test {
protected:
    std::string LockPath() const { return scratch.Root() + "\\sx_ly.lock"; }

    // Every run starts from the same files.
    void Prepare(const std::string* lockText) {
        ::DeleteFileA(LockPath().c_str());
        ::DeleteFileA((scratch.Root() + "\\sx_ly.bck").c_str());
        if (lockText) {
            ASSERT_TRUE(test::WriteBytes(LockPath(), *lockText));
        }
    }

    // What is left beside the two files a run may leave.
    void ExpectNoStagingLeft() const {
        for (const std::string& name : scratch.Names()) {
            EXPECT_TRUE(name == "sx_ly.lock" || name == "sx_ly.bck") << "left behind: " << name;
        }
    }

    // Runs the step once cleanly to count its calls, then once per planned
    // fault. check looks at the disk against the step's answer and says
    // whether the step succeeded.
    template <class Step, class Check>
    void ForEveryFault(const std::string* lockText, Step step, Check check) {
        std::array<int, kOperationCount> cleanCalls{};
        {
            Prepare(lockText);
            FailingOperations counting(FaultPlan{});
            EXPECT_TRUE(check(step())) << "failed without any fault";
            for (int operation = 0; operation < kOperationCount; ++operation) {
                cleanCalls[operation] = FailingOperations::Calls(static_cast<Operation>(operation));
            }
        }
        for (int operation = 0; operation < kOperationCount; ++operation) {
            for (int failAt = 1; failAt <= std::max(cleanCalls[operation], 1); ++failAt) {
                for (const bool persistent : {false, true}) {
                    const std::string name = std::string(kOperationNames[operation]) + " call " +
                                             std::to_string(failAt) + (persistent ? " and on" : " once");
                    SCOPED_TRACE(name);
                    Prepare(lockText);
                    FailingOperations failing(FaultPlan{static_cast<Operation>(operation), failAt, persistent});
                    const bool faultHappens = failAt <= cleanCalls[operation];
                    const bool ridesItOut = !persistent && IsRetried(static_cast<Operation>(operation));
                    EXPECT_EQ(check(step()), !faultHappens || ridesItOut);
                    ExpectNoStagingLeft();
                }
            }
        }
    }

    // Persistent failures run out their ten seconds of retries at once.
    test::ManualClock clock{1'000'000};
    test::ScratchDirectory scratch;
};

TEST_F(LockFileFaultTest, RegistrationLeavesTheFileAsItWasOrWithTheEntryAdded) {
    for (const std::string& before : {kOthers, std::string("Routana 2147483000")}) {
        SCOPED_TRACE(before);
        const std::string registered = before + (before.back() == '\n' ? "" : "\r\n") + kOwnLine;
        ForEveryFault(
            &before, [&] { return RegisterLockEntry(kLayoutToolToken, kOwnId, scratch.Root()); },
            [&](LockRegistration result) {
                const std::string after = test::ReadBytes(LockPath());
                if (result == LockRegistration::Registered) {
                    EXPECT_EQ(after, registered);
                    return true;
                }
                EXPECT_EQ(result, LockRegistration::NotUpdated);
                EXPECT_EQ(after, before);
                return false;
            });
    }
}

TEST_F(LockFileFaultTest, RegistrationWithoutALockFileCreatesItWholeOrNotAtAll) {
    ForEveryFault(
        nullptr, [&] { return RegisterLockEntry(kLayoutToolToken, kOwnId, scratch.Root()); },
        [&](LockRegistration result) {
            if (result == LockRegistration::Registered) {
                EXPECT_EQ(test::ReadBytes(LockPath()), kOwnLine);
                return true;
            }
            EXPECT_EQ(result, LockRegistration::NotUpdated);
            EXPECT_FALSE(test::FileExists(LockPath()));
            return false;
        });
}

TEST_F(LockFileFaultTest, RemovalLeavesTheFileAsItWasOrWithoutTheEntry) {
    const std::string before = "SX 4120 pcb_design_vpt\r\n" + kOwnLine + "Routana 2147483000\r\nQuill 3376\r\n";
    ForEveryFault(
        &before, [&] { return RemoveLockEntry(kOwnId, scratch.Root()); },
        [&](bool removed) {
            const std::string after = test::ReadBytes(LockPath());
            EXPECT_EQ(after, removed ? kOthers : before);
            EXPECT_EQ(ParseLockEntries(after).size(), removed ? 3u : 4u);
            return removed;
        });
}

}  // namespace
}  // namespace vantik
