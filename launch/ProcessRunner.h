#pragma once
// Starts a command line as a child process of the calling process, in one of
// three modes. Every call stands alone: no state survives it, every handle it
// owns is closed before it returns, and a failure is reported only as -1.
//
// Command lines and file names are zero-terminated 8-bit texts in the system's
// ANSI code page; the first token of a command line names the executable, found
// by the system's search rules.

#include <windows.h>

#include <cstddef>
#include <optional>

namespace vantik {

// The longest command line LaunchDetached and LaunchAndWait take, and the
// longest current directory they pass on; anything longer fails with -1.
constexpr std::size_t kMaxDetachedCommandLine = 2047;
constexpr std::size_t kMaxWorkingDirectory = 1023;

// Starts the child in the caller's current directory, shown in its default
// state or hidden, and returns at once: 0 with the child's process id stored
// (the host keeps no handle to it), or -1 with processId left as it was.
// Given a program (a full path), that file is started, with the command line
// as its arguments, and no search takes place.
int LaunchDetached(const char* commandLine, DWORD& processId, bool hidden, const char* program = nullptr);

// Starts the child hidden in the caller's current directory and blocks until
// it has ended: its exit code, or -1 when no child was created.
int LaunchAndWait(const char* commandLine);

// Starts the child with its standard input, output and error taken from the
// named files, or from this process's own standard handles for a null name.
// Output and error files are created afresh unless their append flag is set;
// equal names (compared exactly) share one handle. Without noWait it waits for
// the child's end and stores its exit code in exitCode; with noWait, or when
// the ended child's exit code cannot be read, exitCode is not written. 0 when
// a child was created (without noWait: once the wait is over), -1 when none
// was started, with every file it opened closed.
int LaunchRedirected(const char* commandLine, const char* inputFile, const char* outputFile, bool appendOutput,
                     const char* errorFile, bool appendError, bool noWait, bool hidden, DWORD& exitCode);

// The wait of LaunchRedirected: each pass sleeps 1 ms, peeks at (never
// removes) the thread's messages and asks for the exit status. Answers the exit
// code once the status is no longer STILL_ACTIVE or the handle is signalled (a
// child may end with exit code 259); nothing when an ended child's status
// cannot be read, or the handle cannot be waited on.
std::optional<DWORD> WaitForChildEnd(HANDLE process);

}  // namespace vantik
