#pragma once
// What the incoming reader remembers of an incoming file that it applied but
// could not take away (a writer still holds it, or the directory lets nothing
// be renamed), and how it tells, when it looks again, whether the file it
// finds is that file grown by what was appended since, to be read on from
// where the reading stopped, or another file, to be read from its start.
// Also the name under which this process reads a file it took away.
// Pure: no file or system call.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantik {

// One state of an open file, as the system reports it for the handle.
struct OpenFileState {
    std::uint32_t volume = 0;
    std::uint64_t fileIndex = 0;  // with the volume: which file, whatever its name
    std::uint64_t size = 0;
    std::uint64_t lastWritten = 0;
};

// How many bytes of the file's start, and of what lies just before the point
// reached, are kept to recognise it.
constexpr std::size_t kRecognisedBytes = 256;

struct IncomingProgress {
    // The file's bytes up to here were applied, or passed over once the reading
    // stopped (after the schematic tool's end, an empty line or an unknown
    // keyword, the rest that was there is never read).
    std::uint64_t applied = 0;
    OpenFileState state;  // when the reading ended
    std::string beginning;      // the file's first bytes, at most kRecognisedBytes of the applied ones
    std::string beforeApplied;  // the bytes just before `applied`, as many
};

// The ranges of a file that ResumeOffset compares: its first bytes and those
// just before progress.applied, as many as progress keeps.
struct RecognisedRanges {
    std::uint64_t beginningSize = 0;
    std::uint64_t beforeAppliedStart = 0;
    std::uint64_t beforeAppliedSize = 0;
};
RecognisedRanges RangesToRecognise(const IncomingProgress& progress);

// Where to go on reading a file found in state `now`, whose bytes at the
// progress's ranges are given: at progress.applied when it is the same file,
// only grown (or not written at all) since; at its start when it is another
// file, was cut shorter, was written again at the same size, or its
// recognised bytes differ. A write in progress may show its time before its
// bytes, so a file that a writer holds is never taken for one written again.
std::uint64_t ResumeOffset(const IncomingProgress& progress, const OpenFileState& now, std::string_view beginning,
                           std::string_view beforeApplied, bool writerHoldsIt);

// The name under which a process reads an incoming file it took away: the
// incoming file's path, ".", the process id and ".taken".
std::string TakenIncomingFileName(const std::string& inFilePath, std::uint32_t processId);
// The process id of such a name (a file name without its directory) when the
// name is "sx_to_ly_pipe.<id>.taken"; nothing for any other name.
std::optional<std::uint32_t> TakenIncomingFileProcessId(std::string_view fileName);

}  // namespace vantik
