#include "fsutil/FileText.h"

#include "base/UniqueResource.h"
#include "fsutil/FileOperations.h"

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
    UniqueFile file(FileIo().open(path.c_str(), "ab", FileSharing::ReadWrite));
    return file && WriteFlushAndClose(file.Release(), bytes);
}

}  // namespace vantik
