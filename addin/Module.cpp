// The DLL's entry points: the COM runtime creates the tool object through them
// and asks whether the file may be unloaded; a registration tool registers and
// unregisters the component through them.
#include <windows.h>
#include <oleauto.h>

#include "VantikToolSX.h"
#include "addin/VantikTool.h"
#include "base/UniqueResource.h"
#include "com/Bstr.h"
#include "com/ClassFactory.h"
#include "com/EntryGuard.h"
#include "com/Registrar.h"
#include "com/ThisModule.h"
#include "coordination/AddinIdentity.h"

namespace vantik {
namespace {

constexpr UINT kRegistryScriptId = 102;

// The identities the registry script names, each written once: the ProgID in
// coordination/AddinIdentity.h, the class and its type library in the add-in's
// IDL.
ScriptSubstitutions Identities() {
    return {{L"PROGID", AnsiToWide(kAddinProgId)},
            {L"CLSID", GuidText(CLSID_VantikTool)},
            {L"LIBID", GuidText(LIBID_VANTIKTOOLSXLib)}};
}

HRESULT RunRegistryScript(Registration registration) {
    return RunRegistryScriptResource(ThisModule(), kRegistryScriptId, registration, Identities());
}

#ifdef _WIN64
constexpr SYSKIND kSystemKind = SYS_WIN64;
#else
constexpr SYSKIND kSystemKind = SYS_WIN32;
#endif

// The module's one class, its class factory made on the first request and kept
// until the file is unloaded, and the module's registration.
class ToolModule {
public:
    HRESULT GetClassObject(REFCLSID classId, REFIID iid, void** object) {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (!::IsEqualCLSID(classId, CLSID_VantikTool)) return CLASS_E_CLASSNOTAVAILABLE;
        ComPtr<IClassFactory> factory = Factory();
        if (!factory) return E_OUTOFMEMORY;
        return factory->QueryInterface(iid, object);
    }

    static HRESULT CanUnloadNow() { return ModuleLock::Count() == 0 ? S_OK : S_FALSE; }

    // The type library is registered too, so that late binding through the
    // registered class works after a registration tool alone.
    static HRESULT RegisterServer() {
        const HRESULT registered = RunRegistryScript(Registration::Register);
        if (FAILED(registered)) return registered;
        return RegisterTypeLibrary();
    }

    static HRESULT UnregisterServer() {
        const HRESULT unregistered = RunRegistryScript(Registration::Unregister);
        if (FAILED(unregistered)) return unregistered;
        return UnregisterTypeLibrary();
    }

    // Only our own factory is released here: the COM runtime may already be gone.
    void Terminate() {
        ::AcquireSRWLockExclusive(&factoryLock_);
        ComPtr<IClassFactory> leaving = std::move(factory_);
        ::ReleaseSRWLockExclusive(&factoryLock_);
    }

private:
    ComPtr<IClassFactory> Factory() {
        ::AcquireSRWLockExclusive(&factoryLock_);
        if (!factory_) {
            if (auto* made = new (std::nothrow) ClassFactory<VantikTool>()) factory_ = ComPtr<IClassFactory>(made);
        }
        ComPtr<IClassFactory> factory = factory_;
        ::ReleaseSRWLockExclusive(&factoryLock_);
        return factory;
    }

    static HRESULT RegisterTypeLibrary() {
        ComPtr<ITypeLib> library;
        return ::LoadTypeLibEx(ModulePath(ThisModule()).c_str(), REGKIND_REGISTER, library.Put());
    }

    // A library that is not registered has nothing to remove: no error, as for
    // the registry script's absent keys.
    static HRESULT UnregisterTypeLibrary() {
        if (!TypeLibraryRegistered()) return S_OK;
        return ::UnRegisterTypeLib(LIBID_VANTIKTOOLSXLib, 1, 0, LOCALE_NEUTRAL, kSystemKind);
    }

    static bool TypeLibraryRegistered() {
        const std::wstring versionKey = L"TypeLib\\" + GuidText(LIBID_VANTIKTOOLSXLib) + L"\\1.0";
        UniqueRegistryKey key;
        return ::RegOpenKeyExW(HKEY_CLASSES_ROOT, versionKey.c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
    }

    SRWLOCK factoryLock_ = SRWLOCK_INIT;
    ComPtr<IClassFactory> factory_;
};

ToolModule toolModule;

}  // namespace
}  // namespace vantik

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        ::DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH) {
        vantik::toolModule.Terminate();
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID classId, REFIID iid, LPVOID* object) {
    return vantik::Guarded([&] { return vantik::toolModule.GetClassObject(classId, iid, object); });
}

STDAPI DllCanUnloadNow() {
    return vantik::Guarded([] { return vantik::ToolModule::CanUnloadNow(); });
}

STDAPI DllRegisterServer() {
    return vantik::Guarded([] { return vantik::ToolModule::RegisterServer(); });
}

STDAPI DllUnregisterServer() {
    return vantik::Guarded([] { return vantik::ToolModule::UnregisterServer(); });
}
