#include "coordination/LockFileOperations.h"

#include <windows.h>

#include "fsutil/FileText.h"

namespace vantik {
namespace {
std::FILE* Open(const char* path, const char* mode) { return std::fopen(path, mode); }
std::size_t Write(std::FILE* stream, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, stream);
}
bool Flush(std::FILE* stream) { return std::fflush(stream) == 0; }
bool Close(std::FILE* stream) { return std::fclose(stream) == 0; }
bool Copy(const char* from, const char* to) { return ::CopyFileA(from, to, FALSE) != 0; }
bool Move(const char* from, const char* to) {
    return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}
bool Remove(const char* path) { return ::DeleteFileA(path) != 0; }
}  // namespace

LockFileOperations SystemLockFileOperations() {
    return {&Open, &ReadToEnd, &Write, &Flush, &Close, &Copy, &Move, &Remove};
}

LockFileOperations& LockFileIo() {
    static LockFileOperations operations = SystemLockFileOperations();
    return operations;
}

}  // namespace vantik
