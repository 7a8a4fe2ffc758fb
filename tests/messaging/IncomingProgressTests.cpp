// How the reader recognises a file it applied in part, and the names of the
// files it takes away to read.
#include "messaging/IncomingProgress.h"

#include <gtest/gtest.h>

#include <string>

namespace vantik {
namespace {

// A file of 40 bytes applied up to 30, last written at time 7.
IncomingProgress AppliedUpTo30() {
    // The 40 bytes stand for the file as it was read, and their size goes into the recorded state,
    // so the state reads volume 1, file 42, size 40, write time 7, the fields the cases below vary
    // one by one.
    const std::string bytes = "instance S U1\nnet S GND\nnet S VCC\nnet S ";
    IncomingProgress progress;
    progress.applied = 30;
    progress.state = {1, 42, bytes.size(), 7};
    // The stored bytes are cut with the same ranges that ResumeOffset later compares against, so
    // the untouched case matches byte for byte; with 30 applied, both ranges are the first 30
    // bytes.
    const RecognisedRanges ranges = RangesToRecognise(progress);
    progress.beginning = bytes.substr(0, ranges.beginningSize);
    progress.beforeApplied = bytes.substr(ranges.beforeAppliedStart, ranges.beforeAppliedSize);
    return progress;
}

// Reading goes on at 30 only when volume and file are unchanged and nothing before 30 or at the
// start differs. A new write time is accepted only if the file grew or a writer holds it; a size
// below 40 always gives 0, even with a writer.
TEST(IncomingProgressTest, ReadingGoesOnOnlyInTheSameFileGrownOrUntouched) {
    const IncomingProgress progress = AppliedUpTo30();
    const std::string beginning = progress.beginning;
    const std::string before = progress.beforeApplied;
    struct Case {
        const char* name;
        OpenFileState now;
        std::string beginning;
        std::string before;
        std::uint64_t resumeAt;
        bool writerHoldsIt = false;
    };
    // Each case changes one thing against the untouched state {1, 42, 40, 7}; 0 means the file is
    // read again from its start.
    const Case cases[] = {
        {"untouched", {1, 42, 40, 7}, beginning, before, 30},
        {"appended to", {1, 42, 60, 9}, beginning, before, 30},
        {"another file", {1, 43, 60, 9}, beginning, before, 0},
        {"on another volume", {2, 42, 60, 9}, beginning, before, 0},
        {"cut shorter than what was applied", {1, 42, 20, 9}, beginning, before, 0},
        {"shorter than when it was read", {1, 42, 35, 9}, beginning, before, 0},
        {"written again at the same size", {1, 42, 40, 9}, beginning, before, 0},
        // A write under way, its time there before its bytes.
        {"written at the same size while a writer holds it", {1, 42, 40, 9}, beginning, before, 30, true},
        {"cut shorter while a writer holds it", {1, 42, 35, 9}, beginning, before, 0, true},
        {"begins otherwise while a writer holds it", {1, 42, 60, 9}, "X" + beginning.substr(1), before, 0, true},
        {"begins otherwise", {1, 42, 60, 9}, "instance S U2" + beginning.substr(13), before, 0},
        {"otherwise before the point reached", {1, 42, 60, 9}, beginning, before.substr(0, 29) + "X", 0},
    };
    for (const Case& c : cases) {
        // Names the failing case, since all cases share one expectation line.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResumeOffset(progress, c.now, c.beginning, c.before, c.writerHoldsIt), c.resumeAt);
    }
}

// The beginning range is the first min(applied, kRecognisedBytes) bytes, and the other range is as
// many bytes ending at applied. For 10000 applied, it starts at 10000 - kRecognisedBytes; below
// that limit, both ranges cover the same bytes from 0.
TEST(IncomingProgressTest, RecognisedBytesAreTheFirstOnesAndThoseBeforeThePointReached) {
    // One progress is reused; only applied is set per case, so the ranges depend on nothing else
    // here.
    IncomingProgress progress;
    struct Case { std::uint64_t applied; RecognisedRanges ranges; };
    const Case cases[] = {
        {0, {0, 0, 0}},
        {30, {30, 0, 30}},
        {kRecognisedBytes, {kRecognisedBytes, 0, kRecognisedBytes}},
        {10000, {kRecognisedBytes, 10000 - kRecognisedBytes, kRecognisedBytes}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.applied);
        progress.applied = c.applied;
        const RecognisedRanges ranges = RangesToRecognise(progress);
        EXPECT_EQ(ranges.beginningSize, c.ranges.beginningSize);
        EXPECT_EQ(ranges.beforeAppliedStart, c.ranges.beforeAppliedStart);
        EXPECT_EQ(ranges.beforeAppliedSize, c.ranges.beforeAppliedSize);
    }
}

// A taken name is the full incoming path with ".<process id>.taken" appended. Parsing accepts only
// the exact incoming base name followed by plain decimal digits that fit 32 bits. An empty id, a
// sign, a trailing letter, 99999999999 (above 4294967295), a missing ".taken" or the outgoing name
// all give no id.
TEST(IncomingProgressTest, TakenFileNamesCarryTheProcessId) {
    EXPECT_EQ(TakenIncomingFileName("C:\\x\\sx_to_ly_pipe", 4242), "C:\\x\\sx_to_ly_pipe.4242.taken");
    struct Case { const char* name; std::optional<std::uint32_t> processId; };
    const Case cases[] = {
        {"sx_to_ly_pipe.4242.taken", 4242u},
        {"sx_to_ly_pipe.0.taken", 0u},
        {"sx_to_ly_pipe..taken", std::nullopt},
        {"sx_to_ly_pipe.42x.taken", std::nullopt},
        {"sx_to_ly_pipe.+42.taken", std::nullopt},
        {"sx_to_ly_pipe.99999999999.taken", std::nullopt},
        {"sx_to_ly_pipe.4242", std::nullopt},
        {"ly_to_sx_pipe.4242.taken", std::nullopt},
        {"sx_to_ly_pipe", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TakenIncomingFileProcessId(c.name), c.processId);
    }
}

}  // namespace
}  // namespace vantik
