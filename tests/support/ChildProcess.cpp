/*
 * Starts real child processes for tests and keeps each one's process handle in a ChildProcess,
 * which answers waits, forced ends and exit codes from that handle. Both constructors build a
 * quoted command line and pass it to StartProcess, which can give the child a file as inherited
 * standard input while its output and errors go to this process's own. The destructor ends a child
 * that is still running.
 */
#include "tests/support/ChildProcess.h"

#include <io.h>

#include "base/UniqueResource.h"
#include "tests/support/TestFiles.h"

#include <vector>

namespace vantik::test {

std::string TestChildPath() { return WinePathOfHostPath(VANTIK_TESTCHILD_HOST_PATH); }

namespace {

// A file that a child process inherits as its standard input; none for "".
HANDLE OpenInheritableInput(const std::string& path) {
    if (path.empty()) return nullptr;
    // bInheritHandle is TRUE so the child can use this handle as its standard input.
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, &inheritable, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// False when the program could not be started; the thread handle is not kept.
bool StartProcess(const std::string& commandLine, UniqueHandle& process, DWORD& id,
                  const std::string& standardInputPath = "") {
    // CreateProcessA needs a writable, null-terminated buffer for the command line, so c_str()
    // cannot be passed.
    std::vector<char> writable(commandLine.begin(), commandLine.end());
    writable.push_back('\0');
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    const UniqueHandle input(OpenInheritableInput(standardInputPath));
    // If a path was given but the file could not be opened, nothing is started.
    if (!standardInputPath.empty()) {
        if (!input) return false;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.Get();
        startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION info{};
    // Handles are inherited only when an input file was opened.
    if (!::CreateProcessA(nullptr, writable.data(), nullptr, nullptr, static_cast<bool>(input), 0, nullptr, nullptr,
                          &startup, &info)) {
        return false;
    }
    OwnedProcess started = Adopt(info);
    process = std::move(started.process);
    id = started.id;
    return true;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& arguments) {
    // The quotes keep a program path that contains spaces as one argument. If starting fails,
    // process_ stays empty, and Started() reports that.
    StartProcess("\"" + TestChildPath() + "\" " + arguments, process_, id_);
}

ChildProcess::ChildProcess(const std::string& program, const std::string& arguments,
                           const std::string& standardInputPath) {
    StartProcess("\"" + program + "\" " + arguments, process_, id_, standardInputPath);
}

ChildProcess::~ChildProcess() {
    if (process_) End(10000);
}

bool ChildProcess::End(DWORD milliseconds) const {
    if (!process_) return false;
    // The zero-length wait comes first so that a child which already ended keeps its own exit
    // code. A child that is ended here exits with code 1.
    if (!WaitForExit(0)) ::TerminateProcess(process_.Get(), 1);
    return WaitForExit(milliseconds);
}

bool ChildProcess::WaitForExit(DWORD milliseconds) const {
    return process_ && ::WaitForSingleObject(process_.Get(), milliseconds) == WAIT_OBJECT_0;
}

DWORD ChildProcess::ExitCode() const {
    // Starts as STILL_ACTIVE, so a missing handle or a failed read reports the child as still
    // running.
    DWORD code = STILL_ACTIVE;
    if (process_) ::GetExitCodeProcess(process_.Get(), &code);
    return code;
}

DWORD ChildProcess::WaitForExitCode(DWORD milliseconds) const {
    WaitForExit(milliseconds);
    return ExitCode();
}

bool WaitForPath(const std::string& path, DWORD milliseconds) {
    // For example, with 1000 ms the loop polls about every 20 ms, roughly 50 times, before it
    // gives up.
    const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
    // Mode 0 of _access tests only that the path exists.
    while (::_access(path.c_str(), 0) != 0) {
        if (::GetTickCount64() >= deadline) return false;
        ::Sleep(20);
    }
    return true;
}

std::string LockHolders::WithIds(const std::string& text) const {
    // For example, with ids 40 and 52, "{live}/{ended}" becomes "40/52".
    return Expand(Expand(text, "{live}", std::to_string(live.Id())), "{ended}", std::to_string(ended.Id()));
}

}  // namespace vantik::test
