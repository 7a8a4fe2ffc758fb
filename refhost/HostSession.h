#pragma once
// What the reference host does around its document: it registers its type
// library, finds the tools that installed add-ins list for it, creates tool
// objects through the system's COM runtime by their ProgID and pumps messages
// on its thread as a host's message loop does.
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "HostInterfaces.h"
#include "com/ComPtr.h"
#include "coordination/AddinIdentity.h"

namespace vantik::refhost {

class ComApartment {
public:
    ComApartment() { ::CoInitialize(nullptr); }
    ~ComApartment() { ::CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

// A Unix path ("/tmp/x") as Wine's Windows path ("Z:\tmp\x"); others unchanged.
std::string WindowsPath(const std::string& path);

std::string DefaultHostTypeLibraryPath();

// The host's type library in the system's registration, as an installed host has it.
HRESULT RegisterHostTypeLibrary(const std::string& path = DefaultHostTypeLibraryPath());
HRESULT UnregisterHostTypeLibrary();

// Where add-ins list the schematic-side tools they serve, under HKEY_LOCAL_MACHINE.
constexpr const char* kToolListKey = "Software\\Halvern\\Vantik";

struct RegisteredTool {
    std::string key;     // the tool's key under the list, "SX" for instance
    std::string name;    // its display name, the key's default value
    std::string progId;  // the class that serves it
};

// The tools of the list that name a ProgID, in the registry's order.
std::vector<RegisteredTool> ListRegisteredTools();

// A new tool object of the class the ProgID names, made by the COM runtime from
// that class's registration.
HRESULT CreateTool(const std::string& progId, ComPtr<IHostToolLink>& tool);

// The file registered as the in-process server of the ProgID's class; none when
// the class is not registered.
std::optional<std::string> RegisteredServerPath(const std::string& progId);

// Dispatches this thread's messages (timer callbacks included) for a while.
void PumpMessages(DWORD milliseconds);
// Pumps until the condition holds or the time is up; true when it held.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMilliseconds);

}  // namespace vantik::refhost
