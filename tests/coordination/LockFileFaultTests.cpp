// Registration and removal with one of their file operations failing: the Nth
// call of one kind fails once, or fails from the Nth call on. Whatever fails,
// the lock file must read as it did before or as intended, every other
// process's line must stay byte for byte, and the answer must say which. Opens
// are retried, so one of them failing once must not change the outcome; any
// other fault must fail the step.
#include "coordination/LockFile.h"
#include "coordination/LockFileText.h"

#include "base/UniqueResource.h"
#include "tests/support/ScopedReplacement.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace vantik {
namespace {

enum Operation { kOpen, kRead, kWrite, kFlush, kClose, kResize, kOperationCount };
const char* const kOperationNames[] = {"open", "read", "write", "flush", "close", "resize"};

struct FaultPlan {
    Operation operation = kOpen;
    int failAt = 0;  // 0: nothing fails
    bool persistent = false;
};

bool IsRetried(Operation operation) { return operation == kOpen; }

// The seam's countdown: counts every call by kind and fails the planned ones
// the way a full disk or a busy file would.
class FailingOperations {
public:
    explicit FailingOperations(const FaultPlan& plan)
        : replaced_({&Open, &ReadAll, &Write, &Flush, &Close, &Truncate, &Resize, Real().remove}) {
        plan_ = plan;
        calls_ = {};
        beforeFirstOpenForWriting_ = nullptr;
    }

    static int Calls(Operation operation) { return calls_[operation]; }
    // Runs once, right before the step first opens a file for anything but
    // reading: the moment another process's write lands between the step's
    // reading and its writing.
    static void BeforeFirstOpenForWriting(std::function<void()> action) {
        beforeFirstOpenForWriting_ = std::move(action);
    }

private:
    static bool Fails(Operation operation) {
        const int call = ++calls_[operation];
        if (plan_.failAt == 0 || operation != plan_.operation) return false;
        return call == plan_.failAt || (plan_.persistent && call > plan_.failAt);
    }

    static std::FILE* Open(const char* path, const char* mode, FileSharing sharing) {
        const bool forWriting = mode[0] != 'r' || std::strchr(mode, '+') != nullptr;
        if (forWriting && beforeFirstOpenForWriting_) std::exchange(beforeFirstOpenForWriting_, nullptr)();
        if (Fails(kOpen)) return nullptr;
        return Real().open(path, mode, sharing);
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
    static bool Truncate(const char* path, std::int64_t length) { return Real().truncate(path, length); }
    static bool Resize(std::FILE* stream, std::int64_t length) {
        return !Fails(kResize) && Real().resize(stream, length);
    }

    static FileOperations Real() { return SystemFileOperations(); }

    static inline FaultPlan plan_;
    static inline std::array<int, kOperationCount> calls_{};
    static inline std::function<void()> beforeFirstOpenForWriting_;

    test::ScopedFileOperations replaced_;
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

    // Beside the two files a run may leave, nothing: not the guard file either.
    void ExpectNothingElseLeft() const {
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
                    ExpectNothingElseLeft();
                }
            }
        }
    }

    // Persistent failures run out their ten seconds of retries at once.
    test::ManualClock clock{1'000'000};
    test::ScratchDirectory scratch;
};

// A refused registration leaves nothing of this process: not a part of its
// line from a short write or a failed flush, nor the whole line when only the
// close failed.
TEST_F(LockFileFaultTest, RegistrationLeavesTheFileAsItWasOrWithTheEntryAdded) {
    struct Case {
        std::string before;
        std::string registered;
    };
    const Case cases[] = {
        {kOthers, kOthers + kOwnLine},
        {"Routana 2147483000", "Routana 2147483000\r\n" + kOwnLine},
        {"", kOwnLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        ForEveryFault(
            &c.before, [&] { return RegisterLockEntry(kLayoutToolToken, kOwnId, scratch.Root()); },
            [&](LockRegistration result) {
                const std::string after = test::ReadBytes(LockPath());
                if (result == LockRegistration::Registered) {
                    EXPECT_EQ(after, c.registered);
                    return true;
                }
                EXPECT_EQ(result, LockRegistration::NotUpdated);
                EXPECT_EQ(after, c.before);
                return false;
            });
    }
}

// The append makes the file; a failed one leaves it without any entry: not
// made at all, or empty.
TEST_F(LockFileFaultTest, RegistrationWithoutALockFileLeavesItWholeOrWithoutEntries) {
    ForEveryFault(
        nullptr, [&] { return RegisterLockEntry(kLayoutToolToken, kOwnId, scratch.Root()); },
        [&](LockRegistration result) {
            const std::string after = test::ReadBytes(LockPath());
            if (result == LockRegistration::Registered) {
                EXPECT_EQ(after, kOwnLine);
                return true;
            }
            EXPECT_EQ(result, LockRegistration::NotUpdated);
            EXPECT_TRUE(after == "<missing>" || after.empty()) << after;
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

// The schematic tool, which takes no guard, appends its entry between a
// step's reading of the lock file and its writing: the step must see the
// change and keep the line.
TEST_F(LockFileFaultTest, AStepKeepsALineAPeerAppendsMeanwhile) {
    const std::string peerLine = "SX 3377 board_vpt\r\n";
    const std::string withOwnLine = kOthers + kOwnLine;
    struct Case {
        const char* name;
        const std::string* before;  // nullptr: no lock file
        std::function<bool()> step;
        std::string after;
    };
    const Case cases[] = {
        {"registration", &kOthers, [&] { return RegisterLockEntry(kLayoutToolToken, kOwnId, scratch.Root()) ==
                                                 LockRegistration::Registered; },
         kOthers + peerLine + kOwnLine},
        // Both make the file.
        {"registration without a lock file", nullptr,
         [&] { return RegisterLockEntry(kLayoutToolToken, kOwnId, scratch.Root()) == LockRegistration::Registered; },
         peerLine + kOwnLine},
        {"removal", &withOwnLine, [&] { return RemoveLockEntry(kOwnId, scratch.Root()); }, kOthers + peerLine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Prepare(c.before);
        FailingOperations seam(FaultPlan{});
        FailingOperations::BeforeFirstOpenForWriting([&] {
            const UniqueHandle peer(::CreateFileA(LockPath().c_str(), FILE_APPEND_DATA,
                                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD written = 0;
            ASSERT_TRUE(peer);
            ASSERT_TRUE(::WriteFile(peer.Get(), peerLine.data(), peerLine.size(), &written, nullptr));
        });
        EXPECT_TRUE(c.step());
        EXPECT_EQ(test::ReadBytes(LockPath()), c.after);
        ExpectNothingElseLeft();
    }
}

}  // namespace
}  // namespace vantik
