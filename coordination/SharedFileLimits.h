#pragma once
// Sizes beyond which a file shared with other processes is not read at all,
// so that no file, however it grew, costs more memory than this.
#include <cstdint>

namespace vantik {

// A lock file larger than this counts as unreadable: a registration refuses
// the link (109) rather than read it. Hundreds of thousands of entries fit.
constexpr std::uint64_t kLargestReadableLockFile = 16 * 1024 * 1024;

}  // namespace vantik
