#include "base/FailureTrace.h"

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>

#include "base/Environment.h"
#include "base/UniqueResource.h"

namespace vantik {
namespace {

std::string LocalTimeText() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    char text[32] = {};
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", now.wYear, now.wMonth, now.wDay, now.wHour,
                  now.wMinute, now.wSecond, now.wMilliseconds);
    return text;
}

// One write a line, appended at the end whoever else appends meanwhile (other
// processes tracing to the same file included).
void AppendLine(const std::string& path, const std::string& line) {
    const UniqueHandle file(::CreateFileA(path.c_str(), FILE_APPEND_DATA,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (file) ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// "2024-05-01 12:00:00.000 process 1234: site: what", with its line end.
std::string TraceLine(std::string_view site, std::string_view what) {
    std::string line = LocalTimeText();
    line += " process ";
    line += std::to_string(::GetCurrentProcessId());
    line += ": ";
    line += site;
    line += ": ";
    line += what;
    line += "\r\n";
    return line;
}

}  // namespace

// Whatever goes wrong here (even memory running out) is dropped: the caller
// is already on its way out of a failure.
void TraceFailure(std::string_view site, std::string_view what) noexcept {
    try {
        const std::optional<std::string> path = ReadEnvironmentVariable(kTraceVariable);
        if (!path || path->empty()) return;
        AppendLine(*path, TraceLine(site, what));
    } catch (...) {
    }
}

}  // namespace vantik
