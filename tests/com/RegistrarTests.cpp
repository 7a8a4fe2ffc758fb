// Registry scripts carried out against the real registry, in a key of the
// current user's that belongs to these tests alone.
#include <gtest/gtest.h>
#include <windows.h>
#include <unknwn.h>

#include <optional>
#include <string>

#include "base/UniqueResource.h"
#include "com/Registrar.h"

namespace vantik::test {
namespace {

// Ids of registry script resources built into the test program itself; the id 299 used below names
// no resource at all.
constexpr UINT kModulePathScript = 201;
constexpr UINT kBrokenScript = 202;
const std::wstring kTestKey = L"Software\\VantikRegistrarTest";

// The test key as a script's kept parents, around the given entries.
std::wstring InTestKey(const std::wstring& entries) {
    // Both parents are NoRemove, so unregistering a script never deletes Software or the test key
    // itself, only the entries inside it.
    return L"HKCU\n{\n    NoRemove Software\n    {\n        NoRemove VantikRegistrarTest\n        {\n" + entries +
           L"\n        }\n    }\n}\n";
}

// A parse failure is only an expectation that reports the failing line, so the test goes on with
// whatever roots the parse produced.
std::vector<ScriptRootKey> Parse(const std::wstring& text) {
    const ParsedRegistryScript script = ParseRegistryScript(text);
    EXPECT_TRUE(script.Parsed()) << script.errorLine;
    return script.roots;
}

// An empty relative name means the test key itself; for example, Under(L"Plain\\Child") gives
// Software\VantikRegistrarTest\Plain\Child.
std::wstring Under(const std::wstring& relative) { return relative.empty() ? kTestKey : kTestKey + L"\\" + relative; }

bool KeyExists(const std::wstring& relative) {
    UniqueRegistryKey key;
    return ::RegOpenKeyExW(HKEY_CURRENT_USER, Under(relative).c_str(), 0, KEY_READ, key.Put()) == ERROR_SUCCESS;
}

// A null value name reads the key's default value, and RRF_RT_REG_SZ makes a value of any other
// type read as absent; the buffer size is given in bytes.
std::optional<std::wstring> ReadString(const std::wstring& relative, const wchar_t* value) {
    wchar_t data[1024] = {};
    DWORD bytes = sizeof data;
    if (::RegGetValueW(HKEY_CURRENT_USER, Under(relative).c_str(), value, RRF_RT_REG_SZ, nullptr, data, &bytes) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::wstring(data);
}

// An ASSERT inside a void helper returns only from the helper, so a failed creation is reported
// but the calling test keeps running.
void CreateKey(const std::wstring& relative) {
    UniqueRegistryKey key;
    ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, Under(relative).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                key.Put(), nullptr),
              ERROR_SUCCESS);
}

class RegistrarTest : public ::testing::Test {
protected:
    // Deleting the tree before and after gives each test an empty start, whatever an earlier run
    // left, and leaves nothing behind.
    RegistrarTest() { ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey.c_str()); }
    ~RegistrarTest() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey.c_str()); }
};

TEST_F(RegistrarTest, EachKindOfKeyIsWrittenAndRemovedAsItsFlagSays) {
    // The script has a value on the test key, a plain key with a default value, a named value and
    // a child, and a ForceRemove key with one subkey.
    const std::vector<ScriptRootKey> script = Parse(InTestKey(
        L"val Marker = s 'written'\n"
        L"Plain = s 'one' { val Named = s 'two' Child = s 'three' }\n"
        L"ForceRemove Fresh = s 'four' { Inner }\n"));
    // What was there before: another program's key beside ours, and subkeys of
    // an earlier registration.
    CreateKey(L"Other");
    CreateKey(L"Plain\\Foreign");
    CreateKey(L"Fresh\\Stale");

    ASSERT_EQ(RegisterScriptEntries(script), S_OK);
    EXPECT_EQ(ReadString(L"", L"Marker"), L"written");
    EXPECT_EQ(ReadString(L"Plain", nullptr), L"one");
    EXPECT_EQ(ReadString(L"Plain", L"Named"), L"two");
    EXPECT_EQ(ReadString(L"Plain\\Child", nullptr), L"three");
    EXPECT_TRUE(KeyExists(L"Plain\\Foreign"));  // updated in place
    EXPECT_EQ(ReadString(L"Fresh", nullptr), L"four");
    EXPECT_TRUE(KeyExists(L"Fresh\\Inner"));
    EXPECT_FALSE(KeyExists(L"Fresh\\Stale"));  // written afresh

    // Unregistering deletes Plain and Fresh whole, the Foreign subkey the script never named
    // included. It keeps the NoRemove test key and the unrelated Other key.
    ASSERT_EQ(UnregisterScriptEntries(script), S_OK);
    EXPECT_TRUE(KeyExists(L""));
    EXPECT_TRUE(KeyExists(L"Other"));
    // An empty optional tests false, so this checks that the Marker value is gone.
    EXPECT_FALSE(ReadString(L"", L"Marker"));
    EXPECT_FALSE(KeyExists(L"Plain"));
    EXPECT_FALSE(KeyExists(L"Fresh"));

    // Already absent, kept key included: no error.
    ::RegDeleteTreeW(HKEY_CURRENT_USER, kTestKey.c_str());
    EXPECT_EQ(UnregisterScriptEntries(script), S_OK);
    EXPECT_FALSE(KeyExists(L""));
}

TEST_F(RegistrarTest, RegistrationStopsAtTheFirstFailureAndKeepsWhatItWrote) {
    // The registry refuses a key name longer than 255 characters.
    const std::wstring tooLong(300, L'k');
    const std::vector<ScriptRootKey> script =
        Parse(InTestKey(L"First = s '1'\n'" + tooLong + L"' = s '2'\nThird = s '3'\n"));
    // First is written and then the long name fails, so Third is never reached.
    const HRESULT status = RegisterScriptEntries(script);
    EXPECT_TRUE(FAILED(status));
    // A Win32 error wrapped as an HRESULT carries FACILITY_WIN32, so this shows that the
    // registry's own error is passed on rather than a generic failure.
    EXPECT_EQ(HRESULT_FACILITY(status), FACILITY_WIN32) << std::hex << status;
    EXPECT_EQ(ReadString(L"First", nullptr), L"1");
    EXPECT_FALSE(KeyExists(L"Third"));
}

// The module's own path and the identities its caller hands over.
TEST_F(RegistrarTest, AModuleScriptResourceNamesTheModuleAndItsIdentitiesAndIsReadAsUtf8) {
    const HMODULE program = ::GetModuleHandleW(nullptr);
    // The script's CLASS variable is replaced by the braced text of IID_IUnknown, the value
    // checked on the Class value below.
    const ScriptSubstitutions identities = {{L"CLASS", GuidText(IID_IUnknown)}};
    ASSERT_EQ(RunRegistryScriptResource(program, kModulePathScript, Registration::Register, identities), S_OK);
    EXPECT_EQ(ReadString(L"Server", nullptr), ModulePath(program));
    // The non-ASCII characters come through only if the resource bytes are read as UTF-8.
    EXPECT_EQ(ReadString(L"Server", L"Name"), L"Ostrine \u2013 D\u00e9sign");
    EXPECT_EQ(ReadString(L"Server", L"Class"), L"{00000000-0000-0000-C000-000000000046}");

    ASSERT_EQ(RunRegistryScriptResource(program, kModulePathScript, Registration::Unregister, identities), S_OK);
    EXPECT_FALSE(KeyExists(L"Server"));
    // Without its identities the script names a variable nobody knows: nothing is written.
    EXPECT_EQ(RunRegistryScriptResource(program, kModulePathScript, Registration::Register),
              HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    // A failed substitution leaves no partial registration behind.
    EXPECT_FALSE(KeyExists(L"Server"));
}

TEST_F(RegistrarTest, AScriptThatDoesNotParseOrIsMissingChangesNothing) {
    const HMODULE program = ::GetModuleHandleW(nullptr);
    // The broken script changes nothing, not even the test key that its kept parents would create.
    EXPECT_EQ(RunRegistryScriptResource(program, kBrokenScript, Registration::Register),
              HRESULT_FROM_WIN32(ERROR_INVALID_DATA));
    EXPECT_FALSE(KeyExists(L""));
    EXPECT_EQ(RunRegistryScriptResource(program, 299, Registration::Register),
              HRESULT_FROM_WIN32(ERROR_RESOURCE_DATA_NOT_FOUND));
}

}  // namespace
}  // namespace vantik::test
