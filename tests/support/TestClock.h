#pragma once
// Clocks a test puts in place of the machine's, for the add-in's code linked
// into the test program; the clock they found comes back when they go.
#include <cstdint>

#include "tests/support/ScopedReplacement.h"

namespace vantik::test {

// Stands still unless the test sets it; each pause of a retry loop moves it on
// by a second at least, so that ten seconds of retries pass at once.
class ManualClock {
public:
    explicit ManualClock(std::int64_t start);

    static void Set(std::int64_t seconds);

private:
    ScopedClock clock_;
};

// Runs factor times as fast as the machine's and pauses for real: what waits
// on real processes (a file held for a while) still happens in its real time,
// while a ten-second retry bound passes in 10 / factor seconds.
class FastClock {
public:
    explicit FastClock(int factor);

private:
    ScopedClock clock_;
};

}  // namespace vantik::test
