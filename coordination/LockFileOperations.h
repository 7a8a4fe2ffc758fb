#pragma once
// The file operations that registration and removal make on the lock file and
// its companions, in one place, so that a test can make any one of them fail
// (once, or from some call on) and see what is left on disk.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace vantik {

// How an open shares the file with other processes.
enum class LockFileSharing {
    ReadWrite,  // as the runtime's own streams open files
    None,       // nobody else opens it until it is closed
};

struct LockFileOperations {
    std::FILE* (*open)(const char* path, const char* mode, LockFileSharing sharing);
    // Everything from the stream's position to its end; false when a read failed.
    bool (*readAll)(std::FILE* stream, std::string& text);
    // How many bytes reached the stream.
    std::size_t (*write)(std::FILE* stream, const char* data, std::size_t size);
    bool (*flush)(std::FILE* stream);
    // The stream is gone afterwards whatever the answer.
    bool (*close)(std::FILE* stream);
    // Cuts an existing file back to its first length bytes; shares reading and
    // writing, as every other user of the file does, so a peer's open stream
    // does not stand in the way.
    bool (*truncate)(const char* path, std::int64_t length);
    // Sets the length of the file an open stream writes, after what it holds
    // has been flushed.
    bool (*resize)(std::FILE* stream, std::int64_t length);
};

// The runtime's and the system's own operations.
LockFileOperations SystemLockFileOperations();
// The operations the lock file is handled with; the system's unless a test set others.
LockFileOperations& LockFileIo();

}  // namespace vantik
