/*
 * Counts what a loaded module leaves in the current process, using only calls that work the same
 * across platforms. CountThreadsStartedIn walks a thread snapshot and keeps the threads of this
 * process whose start address, read through NtQueryInformationThread, falls inside the module's
 * image. CountMessageOnlyWindowsOf enumerates message-only windows owned by this process with the
 * module as their instance. CountOwnOpenHandles probes every handle value one by one.
 */
#include "refhost/ProcessFootprint.h"

#include <psapi.h>
#include <tlhelp32.h>
#include <winternl.h>

#include "base/UniqueResource.h"

namespace vantik::refhost {
namespace {
// Handle values are small multiples of four; no process here holds more.
constexpr ULONG_PTR kHighestProbedHandle = 0x40000;
// NtQueryInformationThread's class for the address a thread began at.
constexpr THREADINFOCLASS kThreadStartAddress = static_cast<THREADINFOCLASS>(9);

using QueryThread = NTSTATUS(NTAPI*)(HANDLE, THREADINFOCLASS, PVOID, ULONG, PULONG);

// Half-open range: an address exactly at base + SizeOfImage is already outside the image.
bool Inside(const void* address, const MODULEINFO& image) {
    const auto* base = static_cast<const char*>(image.lpBaseOfDll);
    return address >= base && address < base + image.SizeOfImage;
}

// The ntdll entry point is looked up once per process. A missing entry point, a thread that cannot
// be opened, or a nonzero status all give nullptr, which Inside then tests against the image range
// like any other address.
const void* StartAddressOf(DWORD threadId) {
    static const auto query = reinterpret_cast<QueryThread>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleA("ntdll.dll"), "NtQueryInformationThread")));
    const UniqueHandle thread(::OpenThread(THREAD_QUERY_INFORMATION, FALSE, threadId));
    void* start = nullptr;
    if (!query || !thread || query(thread.Get(), kThreadStartAddress, &start, sizeof start, nullptr) != 0) {
        return nullptr;
    }
    return start;
}
}  // namespace

// Any thread whose start address is unreadable does not count. If the snapshot or the module
// information fails, the result is 0, the same as a module with no threads.
std::size_t CountThreadsStartedIn(HMODULE module) {
    MODULEINFO image = {};
    const UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    if (!snapshot || !::GetModuleInformation(::GetCurrentProcess(), module, &image, sizeof image)) return 0;
    const DWORD self = ::GetCurrentProcessId();
    std::size_t count = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL found = ::Thread32First(snapshot.Get(), &entry); found; found = ::Thread32Next(snapshot.Get(), &entry)) {
        // The bool sum adds 1 only for threads of this process that began in the image.
        count += entry.th32OwnerProcessID == self && Inside(StartAddressOf(entry.th32ThreadID), image);
    }
    return count;
}

std::size_t CountMessageOnlyWindowsOf(HMODULE module) {
    const DWORD self = ::GetCurrentProcessId();
    std::size_t count = 0;
    HWND window = nullptr;
    // Each call continues after the previous window. The loop ends when FindWindowExA returns
    // nullptr.
    while ((window = ::FindWindowExA(HWND_MESSAGE, window, nullptr, nullptr)) != nullptr) {
        DWORD owner = 0;
        ::GetWindowThreadProcessId(window, &owner);
        const auto instance = reinterpret_cast<HMODULE>(::GetWindowLongPtrA(window, GWLP_HINSTANCE));
        count += owner == self && instance == module;
    }
    return count;
}

// Values 4, 8, … up to 0x3FFFC are tried, so a handle at or above kHighestProbedHandle is not
// counted.
std::size_t CountOwnOpenHandles() {
    std::size_t count = 0;
    for (ULONG_PTR value = 4; value < kHighestProbedHandle; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

}  // namespace vantik::refhost
