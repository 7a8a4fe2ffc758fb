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

}  // namespace vantik
