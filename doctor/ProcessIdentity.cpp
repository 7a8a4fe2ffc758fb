/*
 * Looks up who runs under a process id now, for the doctor's lock-entry findings. IdentifyProcess
 * opens the process with limited query rights and, only if that works, fills in the program's file
 * name and its age from the creation time. The module check runs on its own through a snapshot, so
 * it can answer even when the open fails, and the reverse. Any fact that cannot be read stays
 * empty in the ProcessIdentity.
 */
#include "doctor/ProcessIdentity.h"

#include <windows.h>
#include <tlhelp32.h>

#include "base/SplitNumbers.h"
#include "base/UniqueResource.h"
#include "fsutil/PathString.h"

namespace vantik::doctor {
namespace {

constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000;

std::string ImageName(HANDLE process) {
    char path[MAX_PATH * 2] = {};
    DWORD size = sizeof path;
    // On success size holds the characters written, without the terminating zero, so full takes
    // exactly the path.
    if (!::QueryFullProcessImageNameA(process, 0, path, &size)) return {};
    const std::string full(path, size);
    // Both kinds of separator are looked for; a name with neither is returned whole.
    const std::size_t separator = full.find_last_of("\\/");
    return separator == std::string::npos ? full : full.substr(separator + 1);
}

std::optional<std::uint64_t> StartTime(HANDLE process) {
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(process, &created, &exited, &kernel, &user)) return std::nullopt;
    return FileTimeValue(created);
}

// Nothing when the process's modules cannot be listed from here (a 64-bit
// process seen from this 32-bit program, or no right to look).
std::optional<bool> HasAddinLoaded(std::int32_t processId) {
    const UniqueHandle snapshot(
        ::CreateToolhelp32Snapshot(TH32CS_SNAPMODULE | TH32CS_SNAPMODULE32, static_cast<DWORD>(processId)));
    if (!snapshot) return std::nullopt;
    MODULEENTRY32 module{};
    module.dwSize = sizeof module;
    if (!::Module32First(snapshot.Get(), &module)) return std::nullopt;
    do {
        if (PathString(module.szModule).EqualsNoCase(kAddinFileName)) return true;
    } while (::Module32Next(snapshot.Get(), &module));
    return false;
}

}  // namespace

ProcessIdentity IdentifyProcess(std::int32_t processId, std::uint64_t lockFileWritten, std::uint64_t now) {
    ProcessIdentity identity;
    const UniqueHandle process(
        ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(processId)));
    if (process) {
        identity.imageName = ImageName(process.Get());
        if (const std::optional<std::uint64_t> started = StartTime(process.Get())) {
            identity.startedSecondsAgo =
                now > *started ? static_cast<std::int64_t>((now - *started) / kFileTimeUnitsPerSecond) : 0;
            // A start after the lock file's last write means this process came up after that
            // write, so it cannot have written that content.
            identity.startedAfterLockFileWritten = *started > lockFileWritten;
        }
    }
    identity.hasAddinLoaded = HasAddinLoaded(processId);
    return identity;
}

}  // namespace vantik::doctor
