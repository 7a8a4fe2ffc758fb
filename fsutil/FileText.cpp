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

// Runs without a line feed go in whole, found by the runtime's byte search: a
// line is appended a run at a time, never a byte at a time.
void AppendTextModeLine(std::string& bytes, std::string_view line) {
    std::size_t runStart = 0;
    for (std::size_t lineFeed = line.find('\n'); lineFeed != std::string_view::npos;
         lineFeed = line.find('\n', runStart)) {
        bytes.append(line.substr(runStart, lineFeed - runStart)).append("\r\n");
        runStart = lineFeed + 1;
    }
    bytes.append(line.substr(runStart)).append("\r\n");
}

bool AppendBytes(const std::string& path, std::string_view bytes) {
    UniqueFile file(FileIo().open(path.c_str(), "ab", FileSharing::ReadWrite));
    return file && WriteFlushAndClose(file.Release(), bytes);
}

}  // namespace vantik
