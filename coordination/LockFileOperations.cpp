/*
 * Supplies the system's implementation of the lock-file operations table. Opens go through the
 * runtime, either denying other processes all access or sharing reading and writing, and length
 * changes go through the system handle, found by path or under an open stream. LockFileIo builds
 * one table on first use and hands out that same table every time.
 */
#include "coordination/LockFileOperations.h"

#include <windows.h>
#include <io.h>
#include <share.h>

#include "base/UniqueResource.h"
#include "fsutil/FileText.h"

namespace vantik {
namespace {
std::FILE* Open(const char* path, const char* mode, LockFileSharing sharing) {
    // LockFileSharing::None denies others both reading and writing; every other value shares both.
    return ::_fsopen(path, mode, sharing == LockFileSharing::None ? _SH_DENYRW : _SH_DENYNO);
}
// Moves the file pointer to length and ends the file there, so this shortens or lengthens the file
// alike.
bool SetLength(HANDLE file, std::int64_t length) {
    LARGE_INTEGER end;
    end.QuadPart = length;
    return ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}
bool Truncate(const char* path, std::int64_t length) {
    const UniqueHandle file(::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && SetLength(file.Get(), length);
}
bool Resize(std::FILE* stream, std::int64_t length) {
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    return file != INVALID_HANDLE_VALUE && SetLength(file, length);
}
}  // namespace

LockFileOperations SystemLockFileOperations() {
    return {&Open, &ReadToEnd, &WriteToStream, &FlushStream, &CloseStream, &Truncate, &Resize};
}

LockFileOperations& LockFileIo() {
    static LockFileOperations operations = SystemLockFileOperations();
    return operations;
}

}  // namespace vantik
