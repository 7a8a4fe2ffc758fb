#include "coordination/LockFile.h"

#include "base/Clock.h"
#include "base/UniqueResource.h"
#include "coordination/LockFileText.h"
#include "fsutil/FileOperations.h"
#include "fsutil/PathChecks.h"

#include <windows.h>
#include <io.h>

#include <optional>
#include <utility>

namespace vantik {
namespace {

constexpr std::int64_t kRetrySeconds = 10;
// Long enough to leave the processor to the process that holds the file.
constexpr unsigned kRetryPauseMilliseconds = 20;
// A peer's runtime stream holds the lock file for the few milliseconds of one
// read or append; about a quarter of a second covers that on a busy machine.
constexpr int kSoleUseAttempts = 25;
constexpr unsigned kSoleUsePauseMilliseconds = 10;

// Binary streams: no byte (a 0x1A included) ends a read early, and what is
// written is exactly the entries' CR LF lines.
constexpr const char* kReadBytes = "rb";
constexpr const char* kWriteBytes = "wb";
constexpr const char* kAppendBytes = "ab";
constexpr const char* kUpdateBytes = "r+b";

template <typename Attempt>
bool RetryUntilDeadline(Attempt attempt) {
    const std::int64_t deadline = CurrentTime() + kRetrySeconds;
    for (;;) {
        if (attempt()) return true;
        if (CurrentTime() >= deadline) return false;
        Pause(kRetryPauseMilliseconds);
    }
}

// Runs a decision again for as long as a round answers nothing (a peer
// changed the file after the round read it), within the retry time.
template <typename Round>
bool RepeatWhileChanged(Round round) {
    std::optional<bool> answer;
    RetryUntilDeadline([&] {
        answer = round();
        return answer.has_value();
    });
    return answer.value_or(false);
}

// Held for the length of one decision on the lock file, so that the decisions
// of all the add-in's processes, on this machine or another one sharing the
// directory, follow one another. The guard file is opened with no sharing at
// all and goes when its last handle closes, which the system does for a
// process that dies holding it.
class LockGuard {
public:
    explicit LockGuard(const std::string& exchangeDirectory) {
        const std::string path = LockGuardPath(exchangeDirectory);
        RetryUntilDeadline([&] {
            guard_.Reset(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
            return static_cast<bool>(guard_);
        });
    }
    explicit operator bool() const { return static_cast<bool>(guard_); }

private:
    UniqueHandle guard_;
};

// The length of the file the stream is open on, or -1.
std::int64_t OpenFileLength(std::FILE* stream) { return ::_filelengthi64(::_fileno(stream)); }

// A file larger than any lock file reads as unreadable instead of being taken
// into memory whole.
bool ReadLockStream(std::FILE* stream, std::string& text) {
    const std::int64_t length = OpenFileLength(stream);
    return length >= 0 && length <= kMaxLockFileBytes && FileIo().readAll(stream, text);
}

bool ReadLockText(const std::string& path, std::string& text) {
    UniqueFile file = OpenWithRetry(path, kReadBytes);
    return file && ReadLockStream(file.Get(), text);
}

// True only when every byte is in the file.
bool WriteWholeFile(const std::string& path, const std::string& text) {
    UniqueFile file = OpenWithRetry(path, kWriteBytes);
    return file && WriteFlushAndClose(file.Release(), text);
}

// Opens the file to write it, with nobody else in it meanwhile when that can
// be had: a peer (the schematic tool) then has its next open refused and
// retries it, so none of its bytes lands between the decision and the write.
// A peer that keeps the file open for longer is shared with, as the
// runtime's streams share.
UniqueFile OpenForWriting(const std::string& path, const char* mode) {
    const FileOperations& io = FileIo();
    // Real pauses: this waits on a real peer's stream, not on the retry time.
    for (int attempt = 0; attempt < kSoleUseAttempts; ++attempt) {
        if (UniqueFile file{io.open(path.c_str(), mode, FileSharing::None)}) return file;
        ::Sleep(kSoleUsePauseMilliseconds);
    }
    UniqueFile file;
    RetryUntilDeadline([&] {
        file.Reset(io.open(path.c_str(), mode, FileSharing::None));
        if (!file) file.Reset(io.open(path.c_str(), mode, FileSharing::ReadWrite));
        return static_cast<bool>(file);
    });
    return file;
}

// Appends in place rather than rewriting, and only to the file as it was read:
// nullopt when a peer wrote to it since, so that the decision is taken again.
// A failed append is cut back to where the file ended when it was opened, so
// no part of the line, and not the whole line either when only the close
// failed, is left behind to block other layout processes.
std::optional<bool> AppendLockLine(const std::string& lockPath, std::size_t readLength, const std::string& line) {
    UniqueFile file = OpenForWriting(lockPath, kAppendBytes);
    if (!file) return false;
    const FileOperations& io = FileIo();
    const std::int64_t lengthBefore = OpenFileLength(file.Get());
    // Without the length a failure could not be undone, so nothing is written.
    if (lengthBefore < 0) return false;
    if (lengthBefore != static_cast<std::int64_t>(readLength)) return std::nullopt;
    if (WriteFlushAndClose(file.Release(), line)) return true;
    RetryUntilDeadline([&] { return io.truncate(lockPath.c_str(), lengthBefore); });
    return false;
}

// Puts text in the place of everything the stream's file holds.
bool Overwrite(std::FILE* stream, const std::string& text) {
    const FileOperations& io = FileIo();
    const bool written = std::fseek(stream, 0, SEEK_SET) == 0 &&
                         (text.empty() || io.write(stream, text.data(), text.size()) == text.size());
    return written && io.flush(stream) && io.resize(stream, static_cast<std::int64_t>(text.size()));
}

enum class Rewrite { Done, Changed, Failed, NotClosed };

// One open, one read and one overwrite, in place: a peer holding the file open
// as the runtime's streams do does not stand in the way. Changed when the file
// no longer holds what it was expected to. What a failing write left is put
// back as it was read.
Rewrite RewriteInPlace(const std::string& path, const std::string& expected, const std::string& replacement) {
    UniqueFile file = OpenForWriting(path, kUpdateBytes);
    if (!file) return Rewrite::Failed;
    std::string current;
    if (!ReadLockStream(file.Get(), current)) return Rewrite::Failed;
    if (current != expected) return Rewrite::Changed;
    const FileOperations& io = FileIo();
    if (!Overwrite(file.Get(), replacement)) {
        RetryUntilDeadline([&] { return Overwrite(file.Get(), expected); });
        io.close(file.Release());
        return Rewrite::Failed;
    }
    return io.close(file.Release()) ? Rewrite::Done : Rewrite::NotClosed;
}

// True once the replacement is in place of the expected text; nullopt when a
// peer changed the file after it was read.
std::optional<bool> ReplaceLockText(const std::string& path, const std::string& expected,
                                    const std::string& replacement) {
    switch (RewriteInPlace(path, expected, replacement)) {
        case Rewrite::Done:
            return true;
        case Rewrite::Changed:
            return std::nullopt;
        case Rewrite::NotClosed:
            // Whether every byte of it is in is not known: the text read goes back.
            RetryUntilDeadline([&] { return RewriteInPlace(path, replacement, expected) != Rewrite::Failed; });
            return false;
        case Rewrite::Failed:
            break;
    }
    return false;
}

// Makes the file when it is missing; never empties one.
bool MakeFileIfMissing(const std::string& path) {
    UniqueFile file = OpenWithRetry(path, kAppendBytes);
    return file && FileIo().close(file.Release());
}

// Without a lock file the removal goes on as it always has: the lock file is
// made, empty, and an old backup's entries less this process's become its
// text; without a backup there is nothing to go on from.
std::optional<bool> RemoveFromOldBackup(const std::string& lockPath, const std::string& backupPath,
                                        std::int32_t processId) {
    std::string text;
    if (!MakeFileIfMissing(lockPath) || !PathExists(backupPath) || !ReadLockText(backupPath, text)) return false;
    return ReplaceLockText(lockPath, std::string(), WithoutProcessEntries(text, processId));
}

// The backup takes the text as read first: a rewrite cut short leaves it there.
std::optional<bool> RemoveFromLockFile(const std::string& lockPath, const std::string& backupPath,
                                       std::int32_t processId) {
    std::string text;
    if (!ReadLockText(lockPath, text) || !WriteWholeFile(backupPath, text)) return false;
    const std::string kept = WithoutProcessEntries(text, processId);
    if (kept == text) return true;
    return ReplaceLockText(lockPath, text, kept);
}

// The volume and the directory's number on it, however the path spells it.
// Opened for no access at all, so that the look stands in nobody's way.
std::optional<std::pair<DWORD, ULONGLONG>> DirectoryIdentity(const std::string& path) {
    const UniqueHandle file(::CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    BY_HANDLE_FILE_INFORMATION information{};
    if (!file || !::GetFileInformationByHandle(file.Get(), &information)) return std::nullopt;
    const ULONGLONG index = (static_cast<ULONGLONG>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return std::make_pair(information.dwVolumeSerialNumber, index);
}

bool StillRunning(HANDLE process) { return ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT; }

bool ReportsStillActive(HANDLE process) {
    DWORD exitCode = 0;
    return ::GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
}

}  // namespace

LockRegistration RegistrationAnswer(RegistrationDecision decision) {
    switch (decision) {
        case RegistrationDecision::HeldBySameTool:
            return LockRegistration::HeldBySameTool;
        case RegistrationDecision::SchematicToolTaken:
            return LockRegistration::SchematicToolTaken;
        case RegistrationDecision::AlreadyRegistered:
        case RegistrationDecision::Append:
            break;
    }
    return LockRegistration::Registered;
}

std::string LockFilePath(const std::string& exchangeDirectory) {
    return exchangeDirectory + "\\" + kLockFileName;
}

std::string LockBackupPath(const std::string& exchangeDirectory) {
    return exchangeDirectory + "\\" + kLockBackupFileName;
}

std::string LockGuardPath(const std::string& exchangeDirectory) {
    return exchangeDirectory + "\\" + kLockGuardFileName;
}

UniqueFile OpenWithRetry(const std::string& path, const char* mode) {
    UniqueFile file;
    RetryUntilDeadline([&] {
        file.Reset(FileIo().open(path.c_str(), mode, FileSharing::ReadWrite));
        return static_cast<bool>(file);
    });
    return file;
}

bool IsProcessAlive(std::int32_t processId) {
    if (processId <= 0) return false;
    const DWORD id = static_cast<DWORD>(processId);
    // Waiting on the process tells an ended process from a running one even when
    // its exit code happens to be STILL_ACTIVE; the exit code is the fallback
    // only where the right to wait is not granted.
    if (UniqueHandle process{::OpenProcess(PROCESS_QUERY_INFORMATION | SYNCHRONIZE, FALSE, id)}) {
        return StillRunning(process.Get());
    }
    UniqueHandle process{::OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, id)};
    return process && ReportsStillActive(process.Get());
}

LockRegistration RegisterLockEntry(const std::string& tool, std::int32_t processId,
                                   const std::string& exchangeDirectory) {
    const LockGuard guard(exchangeDirectory);
    if (!guard) return LockRegistration::NotUpdated;
    const std::string lockPath = LockFilePath(exchangeDirectory);
    std::optional<RegistrationDecision> refusal;
    const bool registered = RepeatWhileChanged([&]() -> std::optional<bool> {
        std::string text;
        if (PathExists(lockPath) && !ReadLockText(lockPath, text)) return false;
        const RegistrationDecision decision =
            DecideRegistration(ParseLockEntries(text), tool, processId, IsProcessAlive);
        if (decision == RegistrationDecision::AlreadyRegistered) return true;
        if (decision != RegistrationDecision::Append) {
            refusal = decision;
            return false;
        }
        // A last line written without its line end would otherwise run into ours.
        std::string line = EndsInsideToken(text) ? kLockLineEnd : "";
        line += FormatLockEntry(LockEntry{tool, processId, std::nullopt});
        return AppendLockLine(lockPath, text.size(), line);
    });
    if (registered) return LockRegistration::Registered;
    return refusal ? RegistrationAnswer(*refusal) : LockRegistration::NotUpdated;
}

// The directories the two lock files lie in are compared, not the files.
bool SameLockFile(const std::string& firstDirectory, const std::string& secondDirectory) {
    if (firstDirectory == secondDirectory) return true;
    // As LockFilePath names them: an empty directory is the root of the current drive.
    const auto first = DirectoryIdentity(firstDirectory + "\\");
    const auto second = DirectoryIdentity(secondDirectory + "\\");
    return first && second && *first == *second;
}

bool RemoveLockEntry(std::int32_t processId, const std::string& exchangeDirectory) {
    const LockGuard guard(exchangeDirectory);
    if (!guard) return false;
    const std::string lockPath = LockFilePath(exchangeDirectory);
    const std::string backupPath = LockBackupPath(exchangeDirectory);
    return RepeatWhileChanged([&] {
        return PathExists(lockPath) ? RemoveFromLockFile(lockPath, backupPath, processId)
                                    : RemoveFromOldBackup(lockPath, backupPath, processId);
    });
}

}  // namespace vantik
