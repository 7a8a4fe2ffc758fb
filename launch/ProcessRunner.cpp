#include "launch/ProcessRunner.h"

#include <cstring>
#include <optional>

#include "base/UniqueResource.h"

namespace vantik {
namespace {

constexpr int kFailed = -1;

// The two run modes that copy the command line and pass the current directory.
std::optional<OwnedProcess> StartInCurrentDirectory(const char* commandLine, WORD showState,
                                                     const char* program = nullptr) {
    if (commandLine == nullptr) return std::nullopt;
    const std::size_t length = std::strlen(commandLine);
    if (length > kMaxDetachedCommandLine) return std::nullopt;

    char directory[kMaxWorkingDirectory + 1];
    directory[0] = '\0';
    const DWORD directoryLength = ::GetCurrentDirectoryA(sizeof directory, directory);
    // A directory that does not fit would be passed on cut short: the child
    // would run somewhere else than the caller.
    if (directoryLength == 0 || directoryLength >= sizeof directory) return std::nullopt;

    char writableCommandLine[kMaxDetachedCommandLine + 1];
    std::memcpy(writableCommandLine, commandLine, length + 1);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = showState;
    PROCESS_INFORMATION created{};
    if (!::CreateProcessA(program, writableCommandLine, nullptr, nullptr, FALSE, 0, nullptr, directory, &startup,
                          &created)) {
        return std::nullopt;
    }
    return Adopt(created);
}

bool IsWindows95Family() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    return ::GetVersionExA(&version) && version.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS;
}

// What the child gets as its three standard handles, and the ones of them
// that the runner opened and so must close.
struct StandardStreams {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
    UniqueHandle ownedInput;
    UniqueHandle ownedOutput;
    UniqueHandle ownedError;
};

// This process's own standard handle; on the Windows 95 family an invalid one
// stands for no handle at all, elsewhere it stays invalid and fails the call.
HANDLE OwnStandardHandle(DWORD which, bool windows95Family) {
    const HANDLE handle = ::GetStdHandle(which);
    if (windows95Family && handle == INVALID_HANDLE_VALUE) return nullptr;
    return handle;
}

UniqueHandle OpenInputFile(const char* name, SECURITY_ATTRIBUTES& inheritable) {
    return UniqueHandle(::CreateFileA(name, GENERIC_READ, FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
}

UniqueHandle OpenOutputFile(const char* name, bool append, SECURITY_ATTRIBUTES& inheritable) {
    UniqueHandle file(::CreateFileA(name, GENERIC_WRITE, FILE_SHARE_READ, &inheritable,
                                    append ? OPEN_ALWAYS : CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file && append) {
        LONG high = 0;
        ::SetLastError(NO_ERROR);
        if (::SetFilePointer(file.Get(), 0, &high, FILE_END) == INVALID_SET_FILE_POINTER &&
            ::GetLastError() != NO_ERROR) {
            file.Reset();
        }
    }
    return file;
}

bool IsValid(HANDLE handle) { return handle != INVALID_HANDLE_VALUE; }

// Nothing when a file cannot be opened or positioned, or a standard handle of
// this process is invalid; what was opened by then is closed.
std::optional<StandardStreams> OpenStandardStreams(const char* inputFile, const char* outputFile, bool appendOutput,
                                                   const char* errorFile, bool appendError) {
    const bool windows95Family = IsWindows95Family();
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    StandardStreams streams;

    if (inputFile != nullptr) {
        streams.ownedInput = OpenInputFile(inputFile, inheritable);
        if (!streams.ownedInput) return std::nullopt;
        streams.input = streams.ownedInput.Get();
    } else {
        streams.input = OwnStandardHandle(STD_INPUT_HANDLE, windows95Family);
        if (!IsValid(streams.input)) return std::nullopt;
    }

    if (outputFile != nullptr) {
        streams.ownedOutput = OpenOutputFile(outputFile, appendOutput, inheritable);
        if (!streams.ownedOutput) return std::nullopt;
        streams.output = streams.ownedOutput.Get();
    } else {
        streams.output = OwnStandardHandle(STD_OUTPUT_HANDLE, windows95Family);
        if (!IsValid(streams.output)) return std::nullopt;
    }

    // One file pointer for both streams, so that neither overwrites the other.
    if (outputFile != nullptr && errorFile != nullptr && std::strcmp(outputFile, errorFile) == 0) {
        streams.error = streams.output;
    } else if (errorFile != nullptr) {
        streams.ownedError = OpenOutputFile(errorFile, appendError, inheritable);
        if (!streams.ownedError) return std::nullopt;
        streams.error = streams.ownedError.Get();
    } else {
        streams.error = OwnStandardHandle(STD_ERROR_HANDLE, windows95Family);
        if (!IsValid(streams.error)) return std::nullopt;
    }
    return streams;
}

}  // namespace

int LaunchDetached(const char* commandLine, DWORD& processId, bool hidden, const char* program) {
    const std::optional<OwnedProcess> child =
        StartInCurrentDirectory(commandLine, hidden ? SW_HIDE : SW_SHOWDEFAULT, program);
    if (!child) return kFailed;
    processId = child->id;
    return 0;  // both handles close here: nothing keeps the child
}

int LaunchAndWait(const char* commandLine) {
    std::optional<OwnedProcess> child = StartInCurrentDirectory(commandLine, SW_HIDE);
    if (!child) return kFailed;
    child->thread.Reset();
    ::WaitForSingleObject(child->process.Get(), INFINITE);
    DWORD exitCode = 0;
    if (!::GetExitCodeProcess(child->process.Get(), &exitCode)) return kFailed;
    return static_cast<int>(exitCode);
}

int LaunchRedirected(const char* commandLine, const char* inputFile, const char* outputFile, bool appendOutput,
                     const char* errorFile, bool appendError, bool noWait, bool hidden, DWORD& exitCode) {
    if (commandLine == nullptr || commandLine[0] == '\0') return kFailed;
    const std::optional<StandardStreams> streams =
        OpenStandardStreams(inputFile, outputFile, appendOutput, errorFile, appendError);
    if (!streams) return kFailed;

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = hidden ? SW_HIDE : SW_SHOWNORMAL;
    startup.hStdInput = streams->input;
    startup.hStdOutput = streams->output;
    startup.hStdError = streams->error;
    PROCESS_INFORMATION created{};
    // Only the wide form may write into its command line; the ANSI form works
    // on a converted copy, so the caller's own text is passed as it is.
    if (!::CreateProcessA(nullptr, const_cast<char*>(commandLine), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &created)) {
        return kFailed;
    }
    const OwnedProcess child = Adopt(created);
    if (noWait) return 0;
    // A child was started, so the answer is 0 whatever its end tells: -1 would
    // say that none was. Only a known exit code is passed on.
    if (const std::optional<DWORD> childExitCode = WaitForChildEnd(child.process.Get())) exitCode = *childExitCode;
    return 0;
}

std::optional<DWORD> WaitForChildEnd(HANDLE process) {
    for (;;) {
        ::Sleep(1);
        MSG message;
        ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
        DWORD status = 0;
        if (::GetExitCodeProcess(process, &status) && status != STILL_ACTIVE) return status;
        const DWORD waited = ::WaitForSingleObject(process, 0);
        if (waited == WAIT_TIMEOUT) continue;
        // Ended after all (the status is asked again: the child may have ended
        // between the two questions), or the handle tells nothing any more.
        if (waited == WAIT_OBJECT_0 && ::GetExitCodeProcess(process, &status)) return status;
        return std::nullopt;
    }
}

}  // namespace vantik
