#include "fsutil/FileText.h"

#include "base/UniqueResource.h"

namespace vantik {

bool ReadToEnd(std::FILE* stream, std::string& text) {
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, stream)) > 0) text.append(buffer, count);
    return std::ferror(stream) == 0;
}

void AppendTextModeLine(std::string& bytes, std::string_view line) {
    for (const char c : line) {
        if (c == '\n') bytes += '\r';
        bytes += c;
    }
    bytes += "\r\n";
}

bool AppendBytes(const std::string& path, std::string_view bytes) {
    UniqueFile file(std::fopen(path.c_str(), "ab"));
    return file && WriteFlushAndClose(RuntimeStreamCalls{}, file.Release(), bytes);
}

std::FILE* OpenStream(const char* path, const char* mode) { return std::fopen(path, mode); }

std::size_t WriteToStream(std::FILE* stream, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, stream);
}

bool FlushStream(std::FILE* stream) { return std::fflush(stream) == 0; }

bool CloseStream(std::FILE* stream) { return std::fclose(stream) == 0; }

}  // namespace vantik
