#pragma once
// One owner for every kind of system resource: a value, what "none" is for its
// kind, and the call that closes it. Move-only; closed on every path.
//
// A kind is described by a traits type:
//     struct Traits {
//         using Type = ...;                  // the value that is owned
//         static Type None();                // what "nothing owned" is
//         static bool IsValid(Type value);   // whether value needs closing
//         static void Close(Type value);     // closes a valid value
//     };
#include <windows.h>
#include <io.h>

#include <cstdio>
#include <utility>

namespace vantik {

template <class Traits>
class UniqueResource {
public:
    using Type = typename Traits::Type;

    UniqueResource() noexcept = default;
    explicit UniqueResource(Type value) noexcept : value_(value) {}
    ~UniqueResource() { Reset(); }

    UniqueResource(const UniqueResource&) = delete;
    UniqueResource& operator=(const UniqueResource&) = delete;
    UniqueResource(UniqueResource&& other) noexcept : value_(other.Release()) {}
    UniqueResource& operator=(UniqueResource&& other) noexcept {
        if (this != &other) Reset(other.Release());
        return *this;
    }

    Type Get() const noexcept { return value_; }
    explicit operator bool() const noexcept { return Traits::IsValid(value_); }

    // Gives up ownership without closing.
    Type Release() noexcept { return std::exchange(value_, Traits::None()); }
    void Reset(Type value = Traits::None()) noexcept {
        const Type old = std::exchange(value_, value);
        if (Traits::IsValid(old)) Traits::Close(old);
    }
    // For out parameters: closes what is held and hands out the slot.
    Type* Put() noexcept {
        Reset();
        return &value_;
    }

private:
    Type value_ = Traits::None();
};

// Kernel handles: the system answers failure with either null (OpenProcess)
// or INVALID_HANDLE_VALUE (CreateFileA); neither is closed.
struct KernelHandleTraits {
    using Type = HANDLE;
    static Type None() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr && value != INVALID_HANDLE_VALUE; }
    static void Close(Type value) { ::CloseHandle(value); }
};
using UniqueHandle = UniqueResource<KernelHandleTraits>;

// Directory searches of FindFirstFileA.
struct FindHandleTraits {
    using Type = HANDLE;
    static Type None() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type value) { return value != INVALID_HANDLE_VALUE && value != nullptr; }
    static void Close(Type value) { ::FindClose(value); }
};
using UniqueFindHandle = UniqueResource<FindHandleTraits>;

// Buffered streams of the C runtime.
struct FileStreamTraits {
    using Type = std::FILE*;
    static Type None() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { std::fclose(value); }
};
using UniqueFile = UniqueResource<FileStreamTraits>;

// Memory the system allocated for the caller (FormatMessageA's buffer).
struct LocalMemoryTraits {
    using Type = char*;
    static Type None() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { ::LocalFree(value); }
};
using UniqueLocalText = UniqueResource<LocalMemoryTraits>;

// Runtime file descriptors (_open).
struct FileDescriptorTraits {
    using Type = int;
    static Type None() { return -1; }
    static bool IsValid(Type value) { return value >= 0; }
    static void Close(Type value) { ::_close(value); }
};
using UniqueFileDescriptor = UniqueResource<FileDescriptorTraits>;

// Opened or created registry keys (the predefined roots are never owned).
struct RegistryKeyTraits {
    using Type = HKEY;
    static Type None() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { ::RegCloseKey(value); }
};
using UniqueRegistryKey = UniqueResource<RegistryKeyTraits>;

// The two handles that CreateProcessA hands out, owned from then on.
struct OwnedProcess {
    UniqueHandle process;
    UniqueHandle thread;
    DWORD id = 0;
};
inline OwnedProcess Adopt(const PROCESS_INFORMATION& created) {
    return {UniqueHandle(created.hProcess), UniqueHandle(created.hThread), created.dwProcessId};
}

}  // namespace vantik
