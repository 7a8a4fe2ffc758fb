#include "doctor/ShellLookup.h"

#include <windows.h>

#include "fsutil/PathChecks.h"
#include "launch/LaunchText.h"
#include "launch/Shell.h"

namespace vantik::doctor {
namespace {

bool IsFile(const std::string& path) { return PathExists(path) && !IsDirectoryPath(path); }

// Wine's own exports name a path in the other system's terms; outside Wine
// they do not exist, and nothing is native.
using ToUnixName = char*(CDECL*)(const wchar_t*);
using ToDosName = wchar_t*(CDECL*)(const char*);

template <typename Function>
Function WineExport(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("kernel32.dll"), name)));
}

std::wstring Wide(const std::string& text) {
    const int length = ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? static_cast<std::size_t>(length) : 1, L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    return wide;
}

std::string Narrow(const wchar_t* text) {
    const int length = ::WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(length > 0 ? static_cast<std::size_t>(length) : 1, '\0');
    ::WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.resize(narrow.find('\0'));
    return narrow;
}

std::string NativeName(const std::string& windowsPath) {
    const auto toUnix = WineExport<ToUnixName>("wine_get_unix_file_name");
    if (toUnix == nullptr || windowsPath.empty()) return {};
    char* name = toUnix(Wide(windowsPath).c_str());
    if (name == nullptr) return {};
    std::string native(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return native;
}

std::string WindowsName(const std::string& nativePath) {
    const auto toDos = WineExport<ToDosName>("wine_get_dos_file_name");
    if (toDos == nullptr) return {};
    wchar_t* name = toDos(nativePath.c_str());
    if (name == nullptr) return {};
    std::string windows = Narrow(name);
    ::HeapFree(::GetProcessHeap(), 0, name);
    return windows;
}

bool IsAbsoluteFor(const Shell& shell, const std::string& path) {
    if (!path.empty() && path.front() == '/') return true;
    if (shell.native) return false;
    return !path.empty() && (path.front() == '\\' || (path.size() >= 2 && path[1] == ':'));
}

}  // namespace

std::optional<Shell> FindShell() {
    const std::optional<std::string> path = FindShellOnSearchPath();
    if (!path) return std::nullopt;
    // Under Wine an "sh" without ".exe" is the system's own program.
    const bool native = path->size() < 4 || path->compare(path->size() - 4, 4, ".exe") != 0;
    return Shell{*path, native && !NativeName(*path).empty()};
}

std::string ProgramAsShellReadsIt(const Shell& shell, const std::string& toolHome, const std::string& toolName,
                                  const std::string& designDirectory, const std::string& nativeDesignDirectory) {
    const std::string program = ToolProgramPath(toolHome, toolName);
    if (IsAbsoluteFor(shell, toolHome)) return program;
    if (shell.native) return nativeDesignDirectory + "/" + program;
    return designDirectory + (designDirectory.empty() || designDirectory.back() == '\\' ? "" : "\\") + program;
}

ProgramLookup LookUpProgram(const Shell& shell, const std::string& toolHome, const std::string& toolName,
                            const std::string& designDirectory) {
    ProgramLookup lookup;
    if (shell.native) {
        const std::string nativeDesign = NativeName(designDirectory);
        lookup.program = ProgramAsShellReadsIt(shell, toolHome, toolName, designDirectory, nativeDesign);
        if (!IsAbsoluteFor(shell, toolHome) && nativeDesign.empty()) return lookup;
        const std::string windows = WindowsName(lookup.program);
        lookup.found = !windows.empty() && IsFile(windows);
        return lookup;
    }
    lookup.program = ProgramAsShellReadsIt(shell, toolHome, toolName, designDirectory, "");
    lookup.found = IsFile(lookup.program) || IsFile(lookup.program + ".exe");
    return lookup;
}

}  // namespace vantik::doctor
