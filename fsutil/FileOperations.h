#pragma once
// The file operations that the add-in writes and reads its shared files with
// (the lock file and its companions, the outgoing exchange file and the logs,
// the launch files) and deletes the incoming one with, in one place, so that a
// test can make any one of them fail (once, or from some call on) and see what
// is left on disk.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace vantik {

// How an open shares the file with other processes.
enum class FileSharing {
    ReadWrite,  // as the runtime's own streams (fopen) open files
    None,       // nobody else opens it until it is closed
};

struct FileOperations {
    // A stream of the runtime, opened with the runtime's modes ("rb", "wt", ...),
    // and "wbx" or "wtx": written, and made only when no file of the name is there.
    std::FILE* (*open)(const char* path, const char* mode, FileSharing sharing);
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
    bool (*remove)(const char* path);
};

// The runtime's and the system's own operations.
FileOperations SystemFileOperations();
// The operations every shared file is handled with; the system's unless a test set others.
FileOperations& FileIo();

// Writes the bytes, flushes and closes the stream, and answers true only when
// all three succeeded: this runtime's fclose reports success even when its
// final flush failed, so the flush is made and checked on its own. The stream
// is closed whatever the answer.
bool WriteFlushAndClose(std::FILE* stream, std::string_view bytes);

}  // namespace vantik
