/*
 * Walks a parsed registry script depth first, in the script's order. On registration it creates
 * keys and writes string values; on unregistration it deletes them. RegisterKey and UnregisterKey
 * recurse into subkeys through their plural helpers, and each helper stops at the first failing
 * entry. RunRegistryScriptResource ties the steps together: it loads the script resource as UTF-8,
 * puts MODULE ahead of the caller's substitutions, parses, and touches the registry only after a
 * successful parse.
 */
#include "com/Registrar.h"

#include <objbase.h>

#include "base/TextEncoding.h"
#include "base/UniqueResource.h"

namespace vantik {
namespace {

// Each of the four enumerators maps to a predefined root. nullptr comes back only for a value
// outside the enum.
HKEY RootHandle(RegistryRoot root) {
    switch (root) {
        case RegistryRoot::ClassesRoot: return HKEY_CLASSES_ROOT;
        case RegistryRoot::CurrentUser: return HKEY_CURRENT_USER;
        case RegistryRoot::LocalMachine: return HKEY_LOCAL_MACHINE;
        case RegistryRoot::Users: return HKEY_USERS;
    }
    return nullptr;
}

// Both codes mean the key or value is not there, which unregistering and replacing both treat as
// already done.
bool IsAbsence(LSTATUS status) { return status == ERROR_FILE_NOT_FOUND || status == ERROR_PATH_NOT_FOUND; }

HRESULT FromStatus(LSTATUS status) { return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status); }

LSTATUS WriteString(HKEY key, const wchar_t* name, const std::wstring& data) {
    // The byte count includes the terminating null that REG_SZ data is stored with: a 3-character
    // text is (3 + 1) * 2 = 8 bytes.
    const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    return ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes);
}

LSTATUS DeleteKeyTree(HKEY parent, const std::wstring& name) {
    // RegDeleteTreeW removes the key with all its values and subkeys. An absent key counts as
    // success, so ForceRemove on a first registration still proceeds.
    const LSTATUS status = ::RegDeleteTreeW(parent, name.c_str());
    return IsAbsence(status) ? ERROR_SUCCESS : status;
}

// Declared ahead because RegisterKey and RegisterKeys call each other for nested subkeys.
HRESULT RegisterKey(HKEY parent, const ScriptKey& entry);

HRESULT RegisterKeys(HKEY parent, const std::vector<ScriptKey>& keys) {
    for (const ScriptKey& entry : keys) {
        if (const HRESULT status = RegisterKey(parent, entry); FAILED(status)) return status;
    }
    return S_OK;
}

HRESULT RegisterKey(HKEY parent, const ScriptKey& entry) {
    // ForceRemove drops the whole existing tree first, so stale values and subkeys from an earlier
    // registration do not survive.
    if (entry.disposition == KeyDisposition::Replace) {
        if (const LSTATUS status = DeleteKeyTree(parent, entry.name); status != ERROR_SUCCESS) {
            return FromStatus(status);
        }
    }
    UniqueRegistryKey key;
    // RegCreateKeyExW opens the key if it already exists, so a key registered twice is updated
    // rather than refused.
    LSTATUS status = ::RegCreateKeyExW(parent, entry.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_READ | KEY_WRITE, nullptr, key.Put(), nullptr);
    // The default value, written under a null name, comes first; the named values follow, and the
    // loop stops at the first failing write.
    if (status == ERROR_SUCCESS && entry.defaultValue) status = WriteString(key.Get(), nullptr, *entry.defaultValue);
    for (auto value = entry.values.begin(); status == ERROR_SUCCESS && value != entry.values.end(); ++value) {
        status = WriteString(key.Get(), value->name.c_str(), value->data);
    }
    if (status != ERROR_SUCCESS) return FromStatus(status);
    // Subkeys are created under this key's handle, which stays open until the whole subtree is
    // done.
    return RegisterKeys(key.Get(), entry.subkeys);
}

HRESULT UnregisterKey(HKEY parent, const ScriptKey& entry);

HRESULT UnregisterKeys(HKEY parent, const std::vector<ScriptKey>& keys) {
    for (const ScriptKey& entry : keys) {
        if (const HRESULT status = UnregisterKey(parent, entry); FAILED(status)) return status;
    }
    return S_OK;
}

// A kept key loses only what the script put into it; any other key goes whole.
HRESULT UnregisterKey(HKEY parent, const ScriptKey& entry) {
    // Default and ForceRemove keys are deleted through DeleteKeyTree, so a key that is already
    // absent is no error.
    if (entry.disposition != KeyDisposition::Keep) return FromStatus(DeleteKeyTree(parent, entry.name));
    UniqueRegistryKey key;
    const LSTATUS opened = ::RegOpenKeyExW(parent, entry.name.c_str(), 0, KEY_READ | KEY_WRITE, key.Put());
    // A NoRemove key that is already gone has nothing left to clear, neither values nor subkeys.
    if (IsAbsence(opened)) return S_OK;
    if (opened != ERROR_SUCCESS) return FromStatus(opened);
    for (const ScriptValue& value : entry.values) {
        // Only the named values the script lists are deleted; the key's default value is left in
        // place.
        const LSTATUS status = ::RegDeleteValueW(key.Get(), value.name.c_str());
        if (status != ERROR_SUCCESS && !IsAbsence(status)) return FromStatus(status);
    }
    return UnregisterKeys(key.Get(), entry.subkeys);
}

// The resource bytes carry no terminator, so their length comes from SizeofResource. A failure at
// any of the find, load or lock steps answers ERROR_RESOURCE_DATA_NOT_FOUND.
HRESULT LoadScriptText(HMODULE module, UINT resourceId, std::wstring& text) {
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(resourceId), L"REGISTRY");
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    const void* bytes = loaded ? ::LockResource(loaded) : nullptr;
    if (!bytes) return HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND);
    text = Widened(std::string_view(static_cast<const char*>(bytes), ::SizeofResource(module, found)), CP_UTF8);
    return S_OK;
}

}  // namespace

HRESULT RegisterScriptEntries(const std::vector<ScriptRootKey>& roots) {
    for (const ScriptRootKey& root : roots) {
        if (const HRESULT status = RegisterKeys(RootHandle(root.root), root.keys); FAILED(status)) return status;
    }
    return S_OK;
}

HRESULT UnregisterScriptEntries(const std::vector<ScriptRootKey>& roots) {
    for (const ScriptRootKey& root : roots) {
        if (const HRESULT status = UnregisterKeys(RootHandle(root.root), root.keys); FAILED(status)) return status;
    }
    return S_OK;
}

std::wstring ModulePath(HMODULE module) {
    // Starts at MAX_PATH and doubles whenever the returned length fills the whole buffer, which is
    // how truncation shows: 260 returned for a 260-character buffer means retry with 520.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::wstring GuidText(REFGUID id) {
    wchar_t text[40] = {};
    // StringFromGUID2 counts the terminating null in its length, so 39 becomes 38 characters. On
    // failure it answers 0 and the text is empty.
    const int length = ::StringFromGUID2(id, text, 40);
    return std::wstring(text, length > 0 ? static_cast<std::size_t>(length - 1) : 0);
}

HRESULT RunRegistryScriptResource(HMODULE module, UINT resourceId, Registration registration,
                                  const ScriptSubstitutions& substitutions) {
    std::wstring text;
    if (const HRESULT loaded = LoadScriptText(module, resourceId, text); FAILED(loaded)) return loaded;
    const std::wstring modulePath = ModulePath(module);
    if (modulePath.empty()) return E_UNEXPECTED;
    // MODULE comes first, and the parser's Lookup takes the first matching name, so a caller's own
    // MODULE entry cannot replace the module path.
    ScriptSubstitutions variables = {{L"MODULE", modulePath}};
    variables.insert(variables.end(), substitutions.begin(), substitutions.end());
    const ParsedRegistryScript script = ParseRegistryScript(text, variables);
    // A failed parse returns here before any registry change, since a failed parse keeps no roots.
    if (!script.Parsed()) return HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
    return registration == Registration::Register ? RegisterScriptEntries(script.roots)
                                                  : UnregisterScriptEntries(script.roots);
}

}  // namespace vantik
