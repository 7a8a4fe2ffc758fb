/*
 * Backs both test clocks with free functions over file-level state, as a Clock is built from two
 * plain function pointers. Each constructor overwrites that state, so the last clock made of a
 * kind governs every copy of it.
 */
#include "tests/support/TestClock.h"

#include <windows.h>

#include "base/Clock.h"

namespace vantik::test {
namespace {

std::int64_t manualSeconds = 0;

std::int64_t ManualNow() { return manualSeconds; }
// At least a second per pause, so that a ten-second bound is reached after ten passes.
void ManualPause(unsigned milliseconds) { manualSeconds += 1 + milliseconds / 1000; }

int fastFactor = 1;
ULONGLONG fastStartTicks = 0;
std::int64_t fastStartSeconds = 0;

std::int64_t FastNow() {
    // Multiplies before dividing: factor 10 and 1500 ms elapsed give 15000 / 1000 = 15 seconds
    // past the start.
    return fastStartSeconds + static_cast<std::int64_t>((::GetTickCount64() - fastStartTicks) * fastFactor / 1000);
}
void FastPause(unsigned milliseconds) { ::Sleep(milliseconds); }

}  // namespace

ManualClock::ManualClock(std::int64_t start) : clock_(Clock{&ManualNow, &ManualPause}) { Set(start); }

void ManualClock::Set(std::int64_t seconds) { manualSeconds = seconds; }

FastClock::FastClock(int factor) : clock_(Clock{&FastNow, &FastPause}) {
    fastFactor = factor;
    fastStartTicks = ::GetTickCount64();
    fastStartSeconds = SystemClock().now();
}

}  // namespace vantik::test
