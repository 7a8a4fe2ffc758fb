#pragma once
// The text of a registry script, as a component's registration resource holds it,
// turned into the keys and values it names. Pure: no registry call here.
//
//   HKCR
//   {
//       NoRemove CLSID
//       {
//           ForceRemove {GUID} = s 'Name'
//           {
//               InprocServer32 = s '%MODULE%'
//               {
//                   val ThreadingModel = s 'Apartment'
//               }
//           }
//       }
//   }
//
// Roots are HKCR, HKCU, HKLM and HKU (or their HKEY_ names). A key may carry a flag
// (NoRemove, ForceRemove), a default value and a block of subkeys and `val` entries.
// Names are bare words or quoted with single quotes ('' is a quote inside); data is
// always quoted, and only string values ("s") occur. Braces stand apart from bare
// words by white space, so a braced GUID is a bare name. Keywords are matched
// ignoring case; a name spelled like one is quoted. `%NAME%` in a name or datum is
// replaced by the substitution of that name (`%%` is one percent sign); the result is
// never read as script again, so a substituted path may hold any character.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantik {

enum class RegistryRoot { ClassesRoot, CurrentUser, LocalMachine, Users };

// What registration and unregistration do with a key.
enum class KeyDisposition {
    Update,   // no flag: created or updated, then removed with its subkeys
    Keep,     // NoRemove: opened or created, and kept; its scripted entries are removed
    Replace,  // ForceRemove: deleted with its subkeys and written afresh, then removed
};

struct ScriptValue {
    std::wstring name;
    std::wstring data;
};

struct ScriptKey {
    std::wstring name;
    KeyDisposition disposition = KeyDisposition::Update;
    std::optional<std::wstring> defaultValue;
    std::vector<ScriptValue> values;
    std::vector<ScriptKey> subkeys;
};

struct ScriptRootKey {
    RegistryRoot root;
    std::vector<ScriptKey> keys;
};

// Variable names (without the percent signs, compared ignoring case) and their texts.
using ScriptSubstitutions = std::vector<std::pair<std::wstring, std::wstring>>;

struct ParsedRegistryScript {
    std::vector<ScriptRootKey> roots;
    std::wstring error;  // empty when the whole text parsed
    int errorLine = 0;   // 1-based line of the error

    bool Parsed() const { return error.empty(); }
};

ParsedRegistryScript ParseRegistryScript(std::wstring_view text, const ScriptSubstitutions& substitutions = {});

}  // namespace vantik
