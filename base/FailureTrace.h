#pragma once
// The one hook for what failed inside the component where nobody else is told:
// a step that a way in from outside (Guarded) or a catch site ended. With the
// debug variable VANTIK_TRACE naming a file, each failure appends one line to
// that file: the time, the process, where it happened and what failed.
// Without the variable nothing is written. Tracing never fails its caller: a
// line that cannot be written is dropped.
#include <string_view>

namespace vantik {

constexpr const char* kTraceVariable = "VANTIK_TRACE";

// site: where the failure ended the step (an entry's or a handler's name);
// what: the failed call and its status, or the exception's text.
void TraceFailure(std::string_view site, std::string_view what) noexcept;

}  // namespace vantik
