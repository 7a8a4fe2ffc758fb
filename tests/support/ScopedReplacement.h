#pragma once
// The one restore guard for the add-in's seams (the file operations in
// fsutil/FileOperations.h, the clock in base/Clock.h): puts a replacement in
// the seam's place for as long as it lives, and what it found there back when
// it goes, on every way out of a test.
#include <utility>

#include "base/Clock.h"
#include "fsutil/FileOperations.h"

namespace vantik::test {

template <class Value>
class ScopedReplacement {
public:
    ScopedReplacement(Value& slot, Value replacement) : slot_(slot), previous_(std::exchange(slot, replacement)) {}
    ~ScopedReplacement() { slot_ = previous_; }
    ScopedReplacement(const ScopedReplacement&) = delete;
    ScopedReplacement& operator=(const ScopedReplacement&) = delete;

private:
    Value& slot_;
    Value previous_;
};

class ScopedFileOperations : public ScopedReplacement<FileOperations> {
public:
    explicit ScopedFileOperations(const FileOperations& replacement) : ScopedReplacement(FileIo(), replacement) {}
};

class ScopedClock : public ScopedReplacement<Clock> {
public:
    explicit ScopedClock(const Clock& replacement) : ScopedReplacement(ClockSource(), replacement) {}
};

}  // namespace vantik::test
