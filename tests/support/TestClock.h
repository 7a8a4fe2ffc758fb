#pragma once
// Clocks a test puts in place of the machine's, for the add-in's code linked
// into the test program; the machine's clock comes back when they go.
#include <cstdint>

namespace vantik::test {

// Stands still unless the test sets it; each pause of a retry loop moves it on
// by a second at least, so that ten seconds of retries pass at once.
class ManualClock {
public:
    explicit ManualClock(std::int64_t start);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    static void Set(std::int64_t seconds);
};

// Runs factor times as fast as the machine's and pauses for real: what waits
// on real processes (a file held for a while) still happens in its real time,
// while a ten-second retry bound passes in 10 / factor seconds.
class FastClock {
public:
    explicit FastClock(int factor);
    ~FastClock();
    FastClock(const FastClock&) = delete;
    FastClock& operator=(const FastClock&) = delete;
};

}  // namespace vantik::test
