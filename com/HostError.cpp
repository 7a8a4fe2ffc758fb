/*
 * Builds the failure trace's text for a failed host call, with the status as eight uppercase hex
 * digits after 0x, and hands that text to the trace.
 */
#include "com/HostError.h"

#include <cstdio>

#include "base/FailureTrace.h"

namespace vantik {

std::string Describe(const HostError& error) {
    char status[16] = {};
    std::snprintf(status, sizeof status, "0x%08lX", static_cast<unsigned long>(error.Status()));
    return std::string(error.InterfaceName()) + " failed with " + status;
}

void TraceHostError(const char* site, const HostError& error) noexcept {
    // Any exception from building or tracing the text is swallowed here, because the function is
    // noexcept.
    try {
        TraceFailure(site, Describe(error));
    } catch (...) {
    }
}

}  // namespace vantik
