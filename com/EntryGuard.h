#pragma once
// Every call that reaches the component from outside (interface operations,
// event dispatch, the timer callback, the class factory and the exports) runs
// its work through Guarded, so that no C++ exception ever leaves the component
// into the host: the step in progress ends there, the component stays usable,
// what failed goes to the failure trace (base/FailureTrace.h), and an entry
// that answers a status answers a failure.
#include <windows.h>

#include <exception>
#include <new>
#include <type_traits>

#include "base/FailureTrace.h"
#include "com/HostError.h"

namespace vantik {

// The status for the exception being handled, which is traced as failing at
// site: a failed host call's own status, E_OUTOFMEMORY, or E_UNEXPECTED.
inline HRESULT StatusOfCurrentException(const char* site) noexcept {
    try {
        throw;
    } catch (const HostError& error) {
        TraceHostError(site, error);
        return FAILED(error.Status()) ? error.Status() : E_UNEXPECTED;
    } catch (const std::bad_alloc& error) {
        TraceFailure(site, error.what());
        return E_OUTOFMEMORY;
    } catch (const std::exception& error) {
        TraceFailure(site, error.what());
        return E_UNEXPECTED;
    } catch (...) {
        TraceFailure(site, "an exception of an unknown type");
        return E_UNEXPECTED;
    }
}

// Runs step; for a step that answers an HRESULT, a failure status takes the
// place of an exception. site names the entry in the trace: by default the
// function that calls Guarded.
template <class Step>
auto Guarded(Step&& step, const char* site = __builtin_FUNCTION()) noexcept -> decltype(step()) {
    using Result = decltype(step());
    static_assert(std::is_void_v<Result> || std::is_same_v<Result, HRESULT>,
                  "an entry answers nothing or a status");
    try {
        return step();
    } catch (...) {
        [[maybe_unused]] const HRESULT status = StatusOfCurrentException(site);
        if constexpr (std::is_same_v<Result, HRESULT>) {
            return status;
        }
    }
}

}  // namespace vantik
