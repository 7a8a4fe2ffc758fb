#pragma once
// The system hands out its 64-bit numbers (file sizes, file indexes, file
// times) as two 32-bit halves.
#include <windows.h>

#include <cstdint>

namespace vantik {

constexpr std::uint64_t JoinHalves(DWORD high, DWORD low) { return (static_cast<std::uint64_t>(high) << 32) | low; }

// In the system's units of 100 ns.
constexpr std::uint64_t FileTimeValue(const FILETIME& time) {
    return JoinHalves(time.dwHighDateTime, time.dwLowDateTime);
}

}  // namespace vantik
