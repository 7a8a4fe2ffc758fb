/*
 * Backs the Clock seam with std::time and Sleep, held in one function-local static.
 */
#include "base/Clock.h"

#include <windows.h>

#include <ctime>

namespace vantik {
namespace {
std::int64_t MachineTime() { return static_cast<std::int64_t>(std::time(nullptr)); }
void MachinePause(unsigned milliseconds) { ::Sleep(milliseconds); }
}  // namespace

Clock SystemClock() { return {&MachineTime, &MachinePause}; }

Clock& ClockSource() {
    // Built on first use; a test replaces it through the returned reference.
    static Clock source = SystemClock();
    return source;
}

}  // namespace vantik
