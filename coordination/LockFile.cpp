#include "coordination/LockFile.h"

#include "coordination/LockFileText.h"
#include "coordination/LockFileOperations.h"
#include "fsutil/Clock.h"
#include "fsutil/PathChecks.h"
#include "fsutil/FileText.h"
#include "fsutil/UniqueResource.h"

#include <windows.h>
#include <io.h>

#include <cstring>
#include <optional>
#include <utility>

namespace vantik {
namespace {

constexpr std::int64_t kRetrySeconds = 10;
// Long enough to leave the processor to the process that holds the file.
constexpr unsigned kRetryPauseMilliseconds = 20;

// Binary streams: no byte (a 0x1A included) ends a read early, and what is
// written is exactly the entries' CR LF lines.
constexpr const char* kReadBytes = "rb";
constexpr const char* kWriteBytes = "wb";
constexpr const char* kAppendBytes = "ab";

template <typename Attempt>
bool RetryUntilDeadline(Attempt attempt) {
    const std::int64_t deadline = CurrentTime() + kRetrySeconds;
    for (;;) {
        if (attempt()) return true;
        if (CurrentTime() >= deadline) return false;
        Pause(kRetryPauseMilliseconds);
    }
}

bool ReadLockText(const std::string& path, std::string& text) {
    UniqueFile file = OpenWithRetry(path, kReadBytes);
    return file && LockFileIo().readAll(file.Get(), text);
}

// True only when every byte is in the file.
bool WriteWholeFile(const std::string& path, const std::string& text) {
    UniqueFile file = OpenWithRetry(path, kWriteBytes);
    return file && WriteFlushAndClose(LockFileIo(), file.Release(), text);
}

// A new name of its own beside the lock file, so that processes sharing the
// directory never write into one another's.
std::string StagingPath(const std::string& lockPath) {
    const std::string directory = lockPath.substr(0, lockPath.size() - std::strlen(kLockFileName));
    char path[MAX_PATH] = {};
    if (::GetTempFileNameA(directory.c_str(), "sxl", 0, path) == 0) return {};
    return path;
}

// The whole new text is written beside the lock file, then moved into its
// place in one step: whatever fails on the way, the lock file that peers open
// by its name is either as it was or as intended, never a part of either.
// What a peer appends to the old file after it was read goes with it, which is
// why only removal rewrites the file.
bool ReplaceLockFile(const std::string& lockPath, const std::string& text) {
    const std::string staging = StagingPath(lockPath);
    if (staging.empty()) return false;
    const LockFileOperations& io = LockFileIo();
    if (WriteWholeFile(staging, text) &&
        RetryUntilDeadline([&] { return io.move(staging.c_str(), lockPath.c_str()); })) {
        return true;
    }
    io.remove(staging.c_str());
    return false;
}

// The length of the file the stream is open on, or -1.
std::int64_t OpenFileLength(std::FILE* stream) { return ::_filelengthi64(::_fileno(stream)); }

// Appends in place rather than rewriting: whatever a peer appends meanwhile
// stays, and a peer's open stream (which shares reading and writing) does not
// stand in the way. A failed append is cut back to where the file ended when
// it was opened, so no part of the line, and not the whole line either when
// only the close failed, is left behind to block other layout processes.
bool AppendLockLine(const std::string& lockPath, const std::string& line) {
    UniqueFile file = OpenWithRetry(lockPath, kAppendBytes);
    if (!file) return false;
    const LockFileOperations& io = LockFileIo();
    const std::int64_t lengthBefore = OpenFileLength(file.Get());
    // Without the length a failure could not be undone, so nothing is written.
    if (lengthBefore < 0) return false;
    if (WriteFlushAndClose(io, file.Release(), line)) return true;
    RetryUntilDeadline([&] { return io.truncate(lockPath.c_str(), lengthBefore); });
    return false;
}

// A stale backup must not stand in for a lock file that exists but could not
// be copied for a moment: entries written since would be lost.
bool BackUpLockFile(const std::string& lockPath, const std::string& backupPath) {
    const auto copy = [&] { return LockFileIo().copy(lockPath.c_str(), backupPath.c_str()); };
    if (copy()) return true;
    if (!PathExists(lockPath)) return true;  // an old backup, if any, is all there is
    return RetryUntilDeadline(copy);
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

std::string LockFilePath(const std::string& exchangeDirectory) {
    return exchangeDirectory + "\\" + kLockFileName;
}

std::string LockBackupPath(const std::string& exchangeDirectory) {
    return exchangeDirectory + "\\" + kLockBackupFileName;
}

UniqueFile OpenWithRetry(const std::string& path, const char* mode) {
    UniqueFile file;
    RetryUntilDeadline([&] {
        file.Reset(LockFileIo().open(path.c_str(), mode));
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
    const std::string lockPath = LockFilePath(exchangeDirectory);
    std::string text;
    if (PathExists(lockPath) && !ReadLockText(lockPath, text)) return LockRegistration::NotUpdated;

    const RegistrationDecision decision =
        DecideRegistration(ParseLockEntries(text), tool, processId, IsProcessAlive);
    if (decision != RegistrationDecision::Append) return static_cast<LockRegistration>(decision);
    // A last line written without its line end would otherwise run into ours.
    std::string line = EndsInsideToken(text) ? kLockLineEnd : "";
    line += FormatLockEntry(LockEntry{tool, processId, std::nullopt});
    return AppendLockLine(lockPath, line) ? LockRegistration::Registered : LockRegistration::NotUpdated;
}

// The directories the two lock files lie in are compared, not the files: each
// rewrite puts a new file in the lock file's place.
bool SameLockFile(const std::string& firstDirectory, const std::string& secondDirectory) {
    if (firstDirectory == secondDirectory) return true;
    // As LockFilePath names them: an empty directory is the root of the current drive.
    const auto first = DirectoryIdentity(firstDirectory + "\\");
    const auto second = DirectoryIdentity(secondDirectory + "\\");
    return first && second && *first == *second;
}

bool RemoveLockEntry(std::int32_t processId, const std::string& exchangeDirectory) {
    const std::string lockPath = LockFilePath(exchangeDirectory);
    const std::string backupPath = LockBackupPath(exchangeDirectory);
    if (!BackUpLockFile(lockPath, backupPath)) return false;
    std::string text;
    if (!ReadLockText(backupPath, text)) return false;
    return ReplaceLockFile(lockPath, FormatLockEntries(WithoutProcess(ParseLockEntries(text), processId)));
}

}  // namespace vantik
