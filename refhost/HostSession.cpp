/*
 * Wraps the Win32 and COM calls that the reference host needs around its document. These cover
 * registering and unregistering its type library, listing the tools registered under kToolListKey,
 * creating a tool object by ProgID, finding that class's server file, and pumping the thread's
 * messages until a condition holds or time runs out. Registry reading goes through SubkeyNames and
 * ReadRegistryString; ProgIDs are resolved to class IDs before either creation or the server
 * lookup.
 */
#include "refhost/HostSession.h"

#include <oleauto.h>

#include "base/UniqueResource.h"
#include "com/Bstr.h"
#include "fsutil/RegistryText.h"

namespace vantik::refhost {
namespace {
#ifdef _WIN64
// UnRegisterTypeLib needs the system kind the library was registered under, which matches the
// process's bitness.
constexpr SYSKIND kSystemKind = SYS_WIN64;
#else
constexpr SYSKIND kSystemKind = SYS_WIN32;
#endif

std::vector<std::string> SubkeyNames(HKEY root, const std::string& key) {
    std::vector<std::string> names;
    UniqueRegistryKey opened;
    // A missing or unreadable key gives an empty list.
    if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.Put()) != ERROR_SUCCESS) return names;
    for (DWORD index = 0;; ++index) {
        char name[256] = {};
        DWORD length = sizeof name;
        // Enumeration stops at the first failure: the end of the list, or a name too long for the
        // 256-byte buffer, which cuts the list short there.
        if (::RegEnumKeyExA(opened.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name, length);
    }
    return names;
}

std::string BracedText(const GUID& id) {
    wchar_t text[40] = {};
    ::StringFromGUID2(id, text, 40);
    std::string braced;
    for (const wchar_t* c = text; *c; ++c) braced += static_cast<char>(*c);
    return braced;
}
}  // namespace

std::string WindowsPath(const std::string& path) {
    // Relative paths and drive paths such as "C:\x" pass through unchanged.
    if (path.empty() || path[0] != '/') return path;
    std::string windows = "Z:" + path;
    for (char& c : windows) {
        if (c == '/') c = '\\';
    }
    return windows;
}

// VANTIK_HOST_TLB is a compile-time definition that may hold a Unix path.
std::string DefaultHostTypeLibraryPath() { return WindowsPath(VANTIK_HOST_TLB); }

HRESULT RegisterHostTypeLibrary(const std::string& path) {
    ComPtr<ITypeLib> library;
    const std::wstring widePath = AnsiToWide(path);
    // REGKIND_REGISTER loads the library and registers it in one call; the loaded library is
    // released when library goes out of scope.
    return ::LoadTypeLibEx(widePath.c_str(), REGKIND_REGISTER, library.Put());
}

HRESULT UnregisterHostTypeLibrary() { return ::UnRegisterTypeLib(LIBID_RoutanaHostLib, 1, 0, 0, kSystemKind); }

std::vector<RegisteredTool> ListRegisteredTools() {
    std::vector<RegisteredTool> tools;
    for (const std::string& key : SubkeyNames(HKEY_LOCAL_MACHINE, kToolListKey)) {
        const std::string path = std::string(kToolListKey) + "\\" + key;
        std::optional<std::string> progId = ReadRegistryString(HKEY_LOCAL_MACHINE, path, "ProgID");
        // A key without a ProgID value is skipped; a missing display name becomes empty.
        if (!progId) continue;
        std::string name = ReadRegistryString(HKEY_LOCAL_MACHINE, path, nullptr).value_or("");
        tools.push_back({key, std::move(name), std::move(*progId)});
    }
    return tools;
}

HRESULT CreateTool(const std::string& progId, ComPtr<IHostToolLink>& tool) {
    CLSID classId{};
    const HRESULT found = ::CLSIDFromProgID(AnsiToWide(progId).c_str(), &classId);
    if (FAILED(found)) return found;
    // Only an in-process server is accepted.
    return ::CoCreateInstance(classId, nullptr, CLSCTX_INPROC_SERVER, IID_IHostToolLink, tool.PutVoid());
}

std::optional<std::string> RegisteredServerPath(const std::string& progId) {
    CLSID classId{};
    if (FAILED(::CLSIDFromProgID(AnsiToWide(progId).c_str(), &classId))) return std::nullopt;
    // The server path is the default value of the class's InprocServer32 key.
    return ReadRegistryString(HKEY_CLASSES_ROOT, "CLSID\\" + BracedText(classId) + "\\InprocServer32", nullptr);
}

void PumpMessages(DWORD milliseconds) {
    PumpUntil([] { return false; }, milliseconds);
}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMilliseconds;
    for (;;) {
        MSG message;
        // Every queued message is dispatched before each test, so the condition sees the effects
        // of timer callbacks that were due.
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
        if (condition()) return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return false;
        // Sleeps at most 20 ms, or what is left, and wakes early on any new message; a zero
        // timeout still tests the condition once.
        const DWORD wait = static_cast<DWORD>(deadline - now < 20 ? deadline - now : 20);
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
    }
}

}  // namespace vantik::refhost
