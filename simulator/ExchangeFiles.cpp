/*
 * Gives the simulator its file operations on the exchange directory. TakeFile reads a file under
 * an exclusive open and then deletes it. AppendLine and StreamMessages write lines, the latter
 * either reopening per message or through one handle kept open. RegisterSchematicEntry appends the
 * simulator's entry to the lock file. Failures are split into Busy and Failed. WhileBusy retries
 * Busy attempts every millisecond for up to ten seconds, and anything else ends the retry at once.
 */
#include "simulator/ExchangeFiles.h"

#include "base/UniqueResource.h"
#include "coordination/LockFile.h"
#include "coordination/LockFileText.h"
#include "fsutil/FileText.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>

namespace vantik::simulator {
namespace {

// Besides sharing and lock violations, a missing file and access denied also count as busy for
// TakeFile, so a file not yet there or in the middle of being replaced reads as a reason to wait.
bool IsBusyError(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION ||
           error == ERROR_FILE_NOT_FOUND || error == ERROR_ACCESS_DENIED;
}

// In several writes, as a writer that writes a message a part at a time: a
// reader looking meanwhile finds part of the line.
bool WriteLine(HANDLE file, const std::string& line, std::uint32_t pieces = 1) {
    const std::string text = line + "\r\n";
    // Ceiling division: "abc" plus CRLF is 5 bytes, so 2 pieces gives pieceSize 3, written as 3
    // bytes and then 2. The 1 ms sleep between pieces gives a reader time to see the partial line.
    const std::size_t pieceSize = (text.size() + pieces - 1) / pieces;
    for (std::size_t start = 0; start < text.size(); start += pieceSize) {
        if (start > 0) ::Sleep(1);
        const DWORD size = static_cast<DWORD>(std::min(pieceSize, text.size() - start));
        DWORD written = 0;
        if (!::WriteFile(file, text.data() + start, size, &written, nullptr) || written != size) return false;
    }
    return true;
}

// ReadFile succeeds with a count of 0 at end of file, which ends the loop with true. A failing
// read returns false with the content read so far kept.
bool ReadAll(HANDLE file, std::string& content) {
    char buffer[4096];
    DWORD count = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &count, nullptr)) {
        if (count == 0) return true;
        content.append(buffer, count);
    }
    return false;
}

}  // namespace

std::string SystemErrorText(unsigned long code) {
    UniqueLocalText text;
    const DWORD length = ::FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<char*>(text.Put()), 0, nullptr);
    // Falls back to "error 5" style text. Trailing CR, LF and spaces that the system message ends
    // with are trimmed.
    std::string message = length > 0 && text ? std::string(text.Get(), length) : "error " + std::to_string(code);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
        message.pop_back();
    }
    return message;
}

bool FileExists(const std::string& path) {
    return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// On a read or delete failure, result keeps the value it started with while error holds the
// reason.
TakenFile TakeFile(const std::string& path) {
    TakenFile taken;
    {
        // Share mode 0 keeps every other handle out while the file is read.
        UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            const DWORD error = ::GetLastError();
            taken.result = IsBusyError(error) ? FileAttempt::Busy : FileAttempt::Failed;
            taken.error = "cannot open " + path + ": " + SystemErrorText(error);
            return taken;
        }
        if (!ReadAll(file.Get(), taken.content)) {
            taken.error = "cannot read " + path + ": " + SystemErrorText(::GetLastError());
            return taken;
        }
    }
    // Once read, the file must go: left in place it would be taken twice.
    if (!::DeleteFileA(path.c_str())) {
        taken.error = "cannot delete " + path + ": " + SystemErrorText(::GetLastError());
        return taken;
    }
    taken.result = FileAttempt::Done;
    return taken;
}

FileAttempt AppendLine(const std::string& path, const std::string& line, std::string& error,
                       std::uint32_t pieces) {
    // FILE_APPEND_DATA puts each write at the current end, and OPEN_ALWAYS creates a missing file.
    UniqueHandle file(::CreateFileA(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD code = ::GetLastError();
        error = "cannot open " + path + ": " + SystemErrorText(code);
        // Unlike IsBusyError, only sharing and lock violations count as busy here; a denied access
        // is a plain failure.
        return code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ? FileAttempt::Busy
                                                                               : FileAttempt::Failed;
    }
    if (!WriteLine(file.Get(), line, pieces)) {
        error = "cannot write " + path + ": " + SystemErrorText(::GetLastError());
        return FileAttempt::Failed;
    }
    return FileAttempt::Done;
}

namespace {

constexpr DWORD kBusyPatienceMilliseconds = 10000;

// Tries an attempt again while another process stands in its way, for a while.
template <class Attempt>
FileAttempt WhileBusy(Attempt attempt) {
    // With a Busy result on every try, the attempt repeats about every millisecond and Busy is
    // returned once 10000 ms have passed. Any other result returns at once.
    const ULONGLONG giveUp = ::GetTickCount64() + kBusyPatienceMilliseconds;
    for (;;) {
        const FileAttempt result = attempt();
        if (result != FileAttempt::Busy || ::GetTickCount64() >= giveUp) return result;
        ::Sleep(1);
    }
}

// Opened once, at the file's end, where it then writes at a position of its own.
UniqueHandle OpenKeptOpen(const std::string& path, StreamWriter writer, std::string& error) {
    // Other processes may read and write the file while it stays open; KeptOpenDelete also lets
    // them delete or rename it.
    const DWORD share =
        FILE_SHARE_READ | FILE_SHARE_WRITE | (writer == StreamWriter::KeptOpenDelete ? FILE_SHARE_DELETE : 0);
    UniqueHandle file;
    const FileAttempt opened = WhileBusy([&] {
        file.Reset(
            ::CreateFileA(path.c_str(), GENERIC_WRITE, share, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (file) return FileAttempt::Done;
        const DWORD code = ::GetLastError();
        error = "cannot open " + path + ": " + SystemErrorText(code);
        // Access denied counts as busy here as well as a sharing violation.
        return code == ERROR_SHARING_VIOLATION || code == ERROR_ACCESS_DENIED ? FileAttempt::Busy : FileAttempt::Failed;
    });
    // The end is sought only once. Later writes advance this handle's own position and do not
    // follow data another process appends.
    if (opened == FileAttempt::Done) ::SetFilePointer(file.Get(), 0, nullptr, FILE_END);
    return file;
}

}  // namespace

// Lines are the message followed by 1…count, e.g. "ping" with count 3 writes ping1, ping2, ping3.
// The interval is slept after each line, the last included. A count of 0 writes nothing but still
// opens the file in the kept-open modes.
bool StreamMessages(const std::string& path, StreamWriter writer, std::uint32_t pieces, const std::string& message,
                    std::uint32_t count, std::uint32_t intervalMs, std::string& error) {
    UniqueHandle keptOpen;
    if (writer != StreamWriter::PerMessage) {
        keptOpen = OpenKeptOpen(path, writer, error);
        if (!keptOpen) return false;
    }
    for (std::uint32_t number = 1; number <= count; ++number) {
        const std::string line = message + std::to_string(number);
        if (keptOpen) {
            if (!WriteLine(keptOpen.Get(), line, pieces)) {
                error = "cannot write " + path + ": " + SystemErrorText(::GetLastError());
                return false;
            }
        } else if (WhileBusy([&] { return AppendLine(path, line, error, pieces); }) != FileAttempt::Done) {
            return false;
        }
        ::Sleep(intervalMs);
    }
    return true;
}

// Returns an empty string on success, otherwise a message.
std::string RegisterSchematicEntry(const std::string& exchangeDirectory, int processId,
                                   const std::string& viewpointToken) {
    const std::string lockPath = LockFilePath(exchangeDirectory);
    std::string existing;
    if (FileExists(lockPath)) {
        UniqueFile reader = OpenWithRetry(lockPath, "rb");
        if (!reader) return "cannot read the lock file " + lockPath;
        if (!ReadToEnd(reader.Get(), existing)) return "cannot read the lock file " + lockPath;
    }
    UniqueFile file = OpenWithRetry(lockPath, "ab");
    if (!file) return "cannot open the lock file " + lockPath + " for appending";
    const LockEntry entry{kSchematicToolToken, processId, viewpointToken};
    // When the existing text ends inside a token, kLockLineEnd is written first so that the new
    // entry starts on a line of its own.
    const std::string text = std::string(EndsInsideToken(existing) ? kLockLineEnd : "") + FormatLockEntry(entry);
    const bool written = std::fwrite(text.data(), 1, text.size(), file.Get()) == text.size();
    // fclose is checked as well as fwrite, since buffered data may reach the file only when it is
    // closed. Release passes the stream to fclose so that it is closed once.
    if (std::fclose(file.Release()) != 0 || !written) return "cannot write the lock file " + lockPath;
    return {};
}

}  // namespace vantik::simulator
