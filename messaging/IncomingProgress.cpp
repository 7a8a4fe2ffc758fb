/*
 * Works out whether an incoming file seen again is the one already applied, only grown, and names
 * the file a process took away. RangesToRecognise gives the byte ranges that the caller reads both
 * when it saves progress and when it looks again. ResumeOffset compares those bytes, with the
 * file's identity, size and write time, against the saved ones. TakenIncomingFileProcessId reads
 * back the id that TakenIncomingFileName puts into the name.
 */
#include "messaging/IncomingProgress.h"

#include <algorithm>
#include <charconv>

#include "coordination/ExchangeDirectory.h"

namespace vantik {
namespace {
constexpr std::string_view kTakenSuffix = ".taken";
}  // namespace

RecognisedRanges RangesToRecognise(const IncomingProgress& progress) {
    // Both ranges hold min(applied, 256) bytes. With applied 1000, they are bytes 0–255 and
    // 744–999; with applied 100, both are bytes 0–99.
    const std::uint64_t kept = std::min<std::uint64_t>(progress.applied, kRecognisedBytes);
    return {kept, progress.applied - kept, kept};
}

std::uint64_t ResumeOffset(const IncomingProgress& progress, const OpenFileState& now, std::string_view beginning,
                           std::string_view beforeApplied, bool writerHoldsIt) {
    const OpenFileState& then = progress.state;
    const bool sameFile = now.volume == then.volume && now.fileIndex == then.fileIndex;
    // A file that did not grow yet was written to has been written anew, once
    // no write can be halfway through.
    const bool writtenAgain = !writerHoldsIt && now.size == then.size && now.lastWritten != then.lastWritten;
    const bool onlyGrown = sameFile && now.size >= then.size && now.size >= progress.applied && !writtenAgain;
    // Any mismatch answers 0, so the file is read again from its start.
    if (!onlyGrown || beginning != progress.beginning || beforeApplied != progress.beforeApplied) return 0;
    return progress.applied;
}

std::string TakenIncomingFileName(const std::string& inFilePath, std::uint32_t processId) {
    return inFilePath + "." + std::to_string(processId) + std::string(kTakenSuffix);
}

std::optional<std::uint32_t> TakenIncomingFileProcessId(std::string_view fileName) {
    const std::string_view prefix = std::string_view(kIncomingExchangeFileName);
    // At least one character must lie between the dot and the suffix. from_chars then refuses a
    // sign, any other character, or a value past 32 bits.
    if (fileName.size() <= prefix.size() + 1 + kTakenSuffix.size()) return std::nullopt;
    if (fileName.substr(0, prefix.size()) != prefix || fileName[prefix.size()] != '.') return std::nullopt;
    if (fileName.substr(fileName.size() - kTakenSuffix.size()) != kTakenSuffix) return std::nullopt;
    const std::string_view digits =
        fileName.substr(prefix.size() + 1, fileName.size() - prefix.size() - 1 - kTakenSuffix.size());
    std::uint32_t processId = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), processId);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return processId;
}

}  // namespace vantik
