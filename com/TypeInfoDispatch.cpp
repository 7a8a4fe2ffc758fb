/*
 * Finds an interface's description in the registered type library for the given identity and
 * version. When that load fails, it reads the library embedded in the fallback module's own file
 * instead.
 */
#include "com/TypeInfoDispatch.h"

#include <windows.h>

#include <string>

namespace vantik {
namespace {
ComPtr<ITypeLib> LoadEmbeddedLibrary(HMODULE module) {
    ComPtr<ITypeLib> library;
    if (!module) return library;
    wchar_t path[MAX_PATH] = {};
    // A zero length means the module's path could not be read, so the library stays empty.
    if (::GetModuleFileNameW(module, path, MAX_PATH) == 0) return library;
    ::LoadTypeLibEx(path, REGKIND_NONE, library.Put());
    return library;
}
}  // namespace

ComPtr<ITypeInfo> LoadTypeInfo(const TypeLibraryId& id, REFGUID interfaceId, HMODULE fallbackModule) {
    ComPtr<ITypeLib> library;
    if (FAILED(::LoadRegTypeLib(*id.library, id.major, id.minor, LOCALE_NEUTRAL, library.Put()))) {
        library = LoadEmbeddedLibrary(fallbackModule);
    }
    ComPtr<ITypeInfo> info;
    if (library) library->GetTypeInfoOfGuid(interfaceId, info.Put());
    return info;
}

}  // namespace vantik
