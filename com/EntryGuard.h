#pragma once
// Every call that reaches the component from outside (interface operations,
// event dispatch, the timer callback, the class factory and the exports) runs
// its work through Guarded, so that no C++ exception ever leaves the component
// into the host: the step in progress ends there, the component stays usable,
// and an entry that answers a status answers a failure.
#include <windows.h>

#include <new>
#include <type_traits>

namespace vantik {

// The status for the exception being handled.
inline HRESULT StatusOfCurrentException() noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_UNEXPECTED;
    }
}

// Runs step; for a step that answers an HRESULT, a failure status takes the
// place of an exception.
template <class Step>
auto Guarded(Step&& step) noexcept -> decltype(step()) {
    using Result = decltype(step());
    static_assert(std::is_void_v<Result> || std::is_same_v<Result, HRESULT>,
                  "an entry answers nothing or a status");
    try {
        return step();
    } catch (...) {
        if constexpr (std::is_same_v<Result, HRESULT>) {
            return StatusOfCurrentException();
        }
    }
}

}  // namespace vantik
