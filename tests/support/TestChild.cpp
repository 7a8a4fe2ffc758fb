// A child process for tests that need a real other process:
//   sleep SECONDS               run that long, then exit 0
//   exit CODE                   exit at once with that code (259 included)
//   hold FILE SECONDS MARKER    open FILE (made when missing) with share mode 0,
//                               create MARKER once it is held, keep it that long
//   report FILE                 write into FILE what it was started with: its
//                               process id, current directory, startup flags and
//                               show state (FILE appears complete, by a rename)
//   write OUT ERR               write OUT to standard output, then ERR to
//                               standard error, each at once (no buffering)
//   copy-input                  copy standard input to standard output
// Exit code 2 for bad arguments, 3 when FILE cannot be opened or a stream fails.
// Copied under another name (a program planted where it must never be run, such
// as an "sh.exe" in a design directory), it only notes that it was started:
// it writes "planted-program-ran.txt" into its current directory.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/UniqueResource.h"

namespace {

DWORD Milliseconds(const char* seconds) { return static_cast<DWORD>(std::atof(seconds) * 1000.0); }

int Hold(const char* file, const char* seconds, const char* marker) {
    const vantik::UniqueHandle held(::CreateFileA(file, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held) return 3;
    vantik::UniqueHandle(::CreateFileA(marker, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                       nullptr));
    ::Sleep(Milliseconds(seconds));
    return 0;
}

// "process=N", "directory=...", "flags=0x...", "show=N", a line each.
int Report(const char* file) {
    char directory[MAX_PATH * 4] = {};
    ::GetCurrentDirectoryA(sizeof directory, directory);
    STARTUPINFOA startup{};
    ::GetStartupInfoA(&startup);
    const std::string partial = std::string(file) + ".part";
    {
        const vantik::UniqueFile report(std::fopen(partial.c_str(), "wb"));
        if (!report) return 3;
        std::fprintf(report.Get(), "process=%lu\ndirectory=%s\nflags=0x%lx\nshow=%u\n",
                     static_cast<unsigned long>(::GetCurrentProcessId()), directory,
                     static_cast<unsigned long>(startup.dwFlags), static_cast<unsigned>(startup.wShowWindow));
    }
    return ::MoveFileExA(partial.c_str(), file, MOVEFILE_REPLACE_EXISTING) ? 0 : 3;
}

bool WriteAll(HANDLE stream, const char* text) {
    DWORD written = 0;
    const DWORD length = static_cast<DWORD>(std::strlen(text));
    return ::WriteFile(stream, text, length, &written, nullptr) && written == length;
}

int Write(const char* output, const char* error) {
    const bool written =
        WriteAll(::GetStdHandle(STD_OUTPUT_HANDLE), output) && WriteAll(::GetStdHandle(STD_ERROR_HANDLE), error);
    return written ? 0 : 3;
}

int CopyInput() {
    char buffer[4096];
    DWORD read = 0;
    while (::ReadFile(::GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) {
        DWORD written = 0;
        if (!::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), buffer, read, &written, nullptr) || written != read) {
            return 3;
        }
    }
    return 0;
}

}  // namespace

bool StartedUnderItsOwnName() {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, sizeof path);
    const char* name = std::strrchr(path, '\\');
    return _stricmp(name ? name + 1 : path, "vantik_testchild.exe") == 0;
}

int main(int argc, char** argv) {
    if (!StartedUnderItsOwnName()) {
        const vantik::UniqueFile note(std::fopen("planted-program-ran.txt", "wb"));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "sleep") == 0) {
        ::Sleep(Milliseconds(argv[2]));
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "exit") == 0) {
        ::ExitProcess(static_cast<UINT>(std::strtoul(argv[2], nullptr, 10)));
    }
    if (argc == 5 && std::strcmp(argv[1], "hold") == 0) return Hold(argv[2], argv[3], argv[4]);
    if (argc == 3 && std::strcmp(argv[1], "report") == 0) return Report(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "write") == 0) return Write(argv[2], argv[3]);
    if (argc == 2 && std::strcmp(argv[1], "copy-input") == 0) return CopyInput();
    std::fprintf(stderr,
                 "usage: vantik_testchild sleep S | exit CODE | hold FILE S MARKER | report FILE | write OUT ERR"
                 " | copy-input\n");
    return 2;
}
