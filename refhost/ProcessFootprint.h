#pragma once
// What a component loaded into this process may leave behind in it, counted
// the ways that work under Wine as on Windows: the threads that began in the
// component's code (the system's own come and go as it pleases), the
// message-only windows made for it, and the process's open handles (each
// value asked about, since Wine answers 0 for the count).
#include <windows.h>

#include <cstddef>

namespace vantik::refhost {

std::size_t CountThreadsStartedIn(HMODULE module);
std::size_t CountMessageOnlyWindowsOf(HMODULE module);
std::size_t CountOwnOpenHandles();

}  // namespace vantik::refhost
