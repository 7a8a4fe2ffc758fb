#include "coordination/LockFileOperations.h"

#include <windows.h>

#include "fsutil/FileText.h"
#include "fsutil/UniqueResource.h"

namespace vantik {
namespace {
bool Copy(const char* from, const char* to) { return ::CopyFileA(from, to, FALSE) != 0; }
bool Move(const char* from, const char* to) {
    return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
bool Remove(const char* path) { return ::DeleteFileA(path) != 0; }
bool Truncate(const char* path, std::int64_t length) {
    const UniqueHandle file(::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER end;
    end.QuadPart = length;
    return ::SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file.Get());
}
}  // namespace

LockFileOperations SystemLockFileOperations() {
    return {&OpenStream, &ReadToEnd, &WriteToStream, &FlushStream, &CloseStream, &Copy, &Move, &Remove, &Truncate};
}

LockFileOperations& LockFileIo() {
    static LockFileOperations operations = SystemLockFileOperations();
    return operations;
}

}  // namespace vantik
