#pragma once
// Carries out a parsed registry script against the system registry, and runs a
// module's registry script resource.
#include <windows.h>

#include <string>
#include <vector>

#include "com/RegistryScript.h"

namespace vantik {

// Keys and values in the script's order. Stops at the first failing step and
// answers its code; what was written before it stays.
HRESULT RegisterScriptEntries(const std::vector<ScriptRootKey>& roots);
// The same order; a key or value that is already absent is no error.
HRESULT UnregisterScriptEntries(const std::vector<ScriptRootKey>& roots);

enum class Registration { Register, Unregister };

// The script in the module's resource of type "REGISTRY" and this id, read as
// UTF-8, with %MODULE% standing for the module's full path and each of the
// substitutions (the module's identities: its ProgID, its class) for its
// text. A script that does not parse, or names a variable that is not given,
// changes nothing and answers ERROR_INVALID_DATA as an HRESULT.
HRESULT RunRegistryScriptResource(HMODULE module, UINT resourceId, Registration registration,
                                  const ScriptSubstitutions& substitutions = {});

// The full path of a loaded module, however long; empty when it cannot be read.
std::wstring ModulePath(HMODULE module);

// A GUID as the registry holds it: "{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}".
std::wstring GuidText(REFGUID id);

}  // namespace vantik
