#pragma once
// Whole texts in and out of files: the rest of an open C stream as one text,
// the bytes a text-mode stream writes for a text, and whole appends.
#include <cstdio>
#include <string>
#include <string_view>

namespace vantik {

// Appends everything from the stream's position to its end; false when a read
// failed, with what came before the failure appended all the same.
bool ReadToEnd(std::FILE* stream, std::string& text);

// Appends line and a line end as this runtime's text-mode streams write them:
// every line feed as CR LF, every other byte as it is.
void AppendTextModeLine(std::string& bytes, std::string_view line);

// Appends the bytes to the file (made when missing) with one write; false when
// it cannot be opened or not every byte reached it (WriteFlushAndClose).
bool AppendBytes(const std::string& path, std::string_view bytes);

// The runtime's stream calls with plain answers (a count, or true for
// success), in the shape of the file seams that tests replace.
std::FILE* OpenStream(const char* path, const char* mode);
std::size_t WriteToStream(std::FILE* stream, const char* data, std::size_t size);
bool FlushStream(std::FILE* stream);
bool CloseStream(std::FILE* stream);

// The runtime's write, flush and close, for writers that no test replaces.
struct RuntimeStreamCalls {
    std::size_t (*write)(std::FILE*, const char*, std::size_t) = &WriteToStream;
    bool (*flush)(std::FILE*) = &FlushStream;
    bool (*close)(std::FILE*) = &CloseStream;
};

// Writes the bytes, flushes and closes the stream, and answers true only when
// all three succeeded: this runtime's fclose reports success even when its
// final flush failed, so the flush is made and checked on its own. The stream
// is closed whatever the answer. calls holds write, flush and close shaped as
// the runtime's: RuntimeStreamCalls, or a file seam that a test replaces.
template <typename Calls>
bool WriteFlushAndClose(const Calls& calls, std::FILE* stream, std::string_view bytes) {
    const bool written = bytes.empty() || calls.write(stream, bytes.data(), bytes.size()) == bytes.size();
    const bool flushed = written && calls.flush(stream);
    const bool closed = calls.close(stream);
    return written && flushed && closed;
}

}  // namespace vantik
