/*
 * Supplies the system's own implementations of the FileOperations table. Opening goes through the
 * C runtime's _fsopen, except for modes with "x", which are built from CreateFileA with CREATE_NEW
 * and then turned into a descriptor and a stream. Writing, flushing and closing go through stdio,
 * while truncating and resizing go through SetFilePointerEx and SetEndOfFile. FileIo holds one
 * table, filled on first use, and WriteFlushAndClose looks it up on every call.
 */
#include "fsutil/FileOperations.h"

#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <share.h>

#include <cstring>

#include "base/UniqueResource.h"
#include "fsutil/FileText.h"

namespace vantik {
namespace {

// The C library's "x" (create only a file that is not there yet), which this
// runtime lacks: the file is made by the system and handed to a stream.
std::FILE* OpenNew(const char* path, const char* mode, FileSharing sharing) {
    // FileSharing::None gives share mode 0, so no other open succeeds while this handle lives;
    // otherwise both reading and writing are shared.
    const DWORD share = sharing == FileSharing::None ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
    // CREATE_NEW makes CreateFileA fail when any file of that name exists, and OpenNew then
    // answers nullptr.
    UniqueHandle file(
        ::CreateFileA(path, GENERIC_WRITE, share, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return nullptr;
    const bool binary = std::strchr(mode, 'b') != nullptr;
    // _open_osfhandle takes over the handle only when it succeeds; on -1 the UniqueHandle still
    // owns the handle and closes it.
    const int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(file.Get()), binary ? _O_BINARY : _O_TEXT);
    if (descriptor == -1) return nullptr;
    // Ownership passes to the descriptor here, so the handle is closed once, by the stream or by
    // _close, never also by UniqueHandle.
    file.Release();
    // Only the presence of 'b' in mode matters: "wbx" becomes "wb" and "wtx" becomes "wt", and any
    // other letter is dropped.
    std::FILE* stream = ::_fdopen(descriptor, binary ? "wb" : "wt");
    // Closing the descriptor also closes the system handle beneath it, so nothing is left open
    // when nullptr is returned.
    if (stream == nullptr) ::_close(descriptor);
    return stream;
}

std::FILE* Open(const char* path, const char* mode, FileSharing sharing) {
    if (std::strchr(mode, 'x') != nullptr) return OpenNew(path, mode, sharing);
    // _SH_DENYRW keeps other processes from reading or writing until the stream closes; _SH_DENYNO
    // shares both ways.
    return ::_fsopen(path, mode, sharing == FileSharing::None ? _SH_DENYRW : _SH_DENYNO);
}

std::size_t Write(std::FILE* stream, const char* data, std::size_t size) {
    return std::fwrite(data, 1, size, stream);
}

bool Flush(std::FILE* stream) { return std::fflush(stream) == 0; }

bool Close(std::FILE* stream) { return std::fclose(stream) == 0; }

bool SetLength(HANDLE file, std::int64_t length) {
    LARGE_INTEGER end;
    end.QuadPart = length;
    // The file pointer is moved to length and the end is set there, which cuts the file or extends
    // it; the pointer stays at length afterwards.
    return ::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && ::SetEndOfFile(file);
}

bool Truncate(const char* path, std::int64_t length) {
    const UniqueHandle file(::CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && SetLength(file.Get(), length);
}

bool Resize(std::FILE* stream, std::int64_t length) {
    // The handle is taken from under the stream, and the stream's buffer is not flushed here, so
    // unflushed bytes could land after the new end.
    const auto file = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    return file != INVALID_HANDLE_VALUE && SetLength(file, length);
}

bool Remove(const char* path) { return std::remove(path) == 0; }

}  // namespace

FileOperations SystemFileOperations() {
    // The order must follow the fields of FileOperations: open, readAll, write, flush, close,
    // truncate, resize, remove.
    return {&Open, &ReadToEnd, &Write, &Flush, &Close, &Truncate, &Resize, &Remove};
}

FileOperations& FileIo() {
    // The table is built once, on first call, and handed out by reference, so changes made through
    // it last for every later caller.
    static FileOperations operations = SystemFileOperations();
    return operations;
}

bool WriteFlushAndClose(std::FILE* stream, std::string_view bytes) {
    const FileOperations& io = FileIo();
    // Empty bytes skip the write; the flush runs only after a complete write, and the close runs
    // in every case, so the stream never outlives the call.
    const bool written = bytes.empty() || io.write(stream, bytes.data(), bytes.size()) == bytes.size();
    const bool flushed = written && io.flush(stream);
    const bool closed = io.close(stream);
    return written && flushed && closed;
}

}  // namespace vantik
