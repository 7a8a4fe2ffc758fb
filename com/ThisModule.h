#pragma once
#include <windows.h>

// The image the linker placed this code in: the add-in's DLL, or a program that
// links the tool object itself. Known without being set at load time.
extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace vantik {

inline HMODULE ThisModule() { return reinterpret_cast<HMODULE>(&__ImageBase); }

}  // namespace vantik
