#pragma once
// Who runs under a process id now: its program and when it started, and
// whether the add-in is loaded in it. A lock entry's id may have been handed
// to an unrelated process after the one that wrote the entry ended.
#include <cstdint>

#include "doctor/DoctorReport.h"

namespace vantik::doctor {

// lockFileWritten and now are file times (100 ns units since 1601).
ProcessIdentity IdentifyProcess(std::int32_t processId, std::uint64_t lockFileWritten, std::uint64_t now);

}  // namespace vantik::doctor
