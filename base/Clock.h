#pragma once
// Calendar time in whole seconds, and the pauses of the retry loops that wait
// on it, through one seam that tests can drive.
#include <cstdint>

namespace vantik {

struct Clock {
    std::int64_t (*now)();                 // whole seconds since 1970
    void (*pause)(unsigned milliseconds);  // lets the time pass
};

// The machine's clock and Sleep.
Clock SystemClock();
// The clock every part of the add-in reads; the machine's unless a test set another.
Clock& ClockSource();

inline std::int64_t CurrentTime() { return ClockSource().now(); }
inline void Pause(unsigned milliseconds) { ClockSource().pause(milliseconds); }

}  // namespace vantik
