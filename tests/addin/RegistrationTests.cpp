// The built add-in registered and unregistered by Wine's own regsvr32, the
// registry read back, and the object created by clients that find it there.
#include <gtest/gtest.h>
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "VantikToolSX.h"
#include "base/UniqueResource.h"
#include "refhost/HostSession.h"
#include "tests/addin/HostFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestFiles.h"

namespace vantik::test {
namespace {

// How long Regsvr32 and RunScript wait for regsvr32 or the script host to exit. The value is
// passed to WaitForExitCode as its limit.
constexpr DWORD kToolPatienceMilliseconds = 60000;
// Parent key under HKEY_LOCAL_MACHINE that holds one subkey per tool. The unregistration test
// checks that this key and its parents survive.
const std::string kToolList = "Software\\Halvern\\Vantik";

// Gets the braced registry form of a GUID from StringFromGUID2, which writes UTF-16, then narrows
// each wide character to one char. Every character of that form is ASCII, so nothing changes.
// Forty characters cover the 38 of the form plus its terminator.
std::string Braced(const GUID& id) {
    wchar_t text[40] = {};
    ::StringFromGUID2(id, text, 40);
    return std::string(text, text + ::wcslen(text));
}

// Class key below HKEY_CLASSES_ROOT, built from CLSID_VantikTool through Braced.
std::string ClassKey() { return "CLSID\\" + Braced(CLSID_VantikTool); }
std::string ToolKey(const std::string& tool) { return kToolList + "\\" + tool; }

// Reads a REG_SZ value, where a nullptr value means the key's default value. Any failure gives
// nullopt: a missing key or value, another type, or data over 1024 bytes. Callers therefore test
// the optional before using it.
std::optional<std::string> ReadString(HKEY root, const std::string& key, const char* value) {
    char data[1024] = {};
    DWORD bytes = sizeof data;
    if (::RegGetValueA(root, key.c_str(), value, RRF_RT_REG_SZ, nullptr, data, &bytes) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::string(data);
}

// True only when the key opens for reading. UniqueRegistryKey closes the handle on return.
bool KeyExists(HKEY root, const std::string& key) {
    UniqueRegistryKey opened;
    return ::RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.Put()) == ERROR_SUCCESS;
}

// Returns the names of the direct subkeys, sorted so that comparisons do not depend on enumeration
// order. A key that cannot be opened gives an empty list. length is reset before each call because
// RegEnumKeyExA overwrites it with the name's length.
std::vector<std::string> Subkeys(HKEY root, const std::string& key) {
    std::vector<std::string> names;
    UniqueRegistryKey opened;
    if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.Put()) != ERROR_SUCCESS) return names;
    char name[256];
    for (DWORD index = 0, length = sizeof name;
         ::RegEnumKeyExA(opened.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
         ++index, length = sizeof name) {
        // length now holds the name's character count without the terminator.
        names.emplace_back(name, length);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Counts the values directly in the key, or returns 0 when it cannot be opened. It is used to show
// that Programmable holds no value at all, not even a default.
DWORD ValueCount(HKEY root, const std::string& key) {
    UniqueRegistryKey opened;
    DWORD values = 0;
    if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.Put()) != ERROR_SUCCESS) return 0;
    ::RegQueryInfoKeyA(opened.Get(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                       nullptr, nullptr);
    return values;
}

// The size includes the terminator, as REG_SZ data expects. A failing ASSERT_EQ returns from this
// helper only, not from the calling test.
void WriteString(HKEY root, const std::string& key, const char* value, const std::string& data) {
    ASSERT_EQ(::RegSetKeyValueA(root, key.c_str(), value, REG_SZ, data.c_str(), static_cast<DWORD>(data.size() + 1)),
              ERROR_SUCCESS);
}

// Creates the key and any missing parents. A key that already exists is opened instead, which also
// succeeds.
void CreateKey(HKEY root, const std::string& key) {
    UniqueRegistryKey created;
    ASSERT_EQ(::RegCreateKeyExA(root, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, created.Put(), nullptr),
              ERROR_SUCCESS);
}

// One string value that registration is expected to leave.
struct RegistryString {
    HKEY root;
    std::string key;
    const char* value;  // nullptr: the key's default value
    std::string data;
};

// Lists every string value registration must write: both ProgIDs, the class key with its server
// path, threading model and type library, and three values per tool key. The InprocServer32
// default is this build's DLL path, which ExpectRegistered compares without regard to case.
std::vector<RegistryString> RegisteredStrings() {
    const std::string classId = Braced(CLSID_VantikTool);
    std::vector<RegistryString> strings = {
        {HKEY_CLASSES_ROOT, "Vantik.SX.1", nullptr, "VantikTool Class"},
        {HKEY_CLASSES_ROOT, "Vantik.SX.1\\CLSID", nullptr, classId},
        {HKEY_CLASSES_ROOT, "Vantik.SX", nullptr, "VantikTool Class"},
        {HKEY_CLASSES_ROOT, "Vantik.SX\\CLSID", nullptr, classId},
        {HKEY_CLASSES_ROOT, "Vantik.SX\\CurVer", nullptr, "Vantik.SX.1"},
        {HKEY_CLASSES_ROOT, ClassKey(), nullptr, "VantikTool Class"},
        {HKEY_CLASSES_ROOT, ClassKey() + "\\ProgID", nullptr, "Vantik.SX.1"},
        {HKEY_CLASSES_ROOT, ClassKey() + "\\VersionIndependentProgID", nullptr, "Vantik.SX"},
        {HKEY_CLASSES_ROOT, ClassKey() + "\\InprocServer32", nullptr, BuiltAddInPath()},
        {HKEY_CLASSES_ROOT, ClassKey() + "\\InprocServer32", "ThreadingModel", "Apartment"},
        {HKEY_CLASSES_ROOT, ClassKey() + "\\TypeLib", nullptr, Braced(LIBID_VANTIKTOOLSXLib)},
    };
    // The four tool keys and their display names. Each points to the version-independent ProgID
    // and has an empty FileExt.
    const std::pair<const char*, const char*> tools[] = {
        {"SX", "Design Ostrine"}, {"KY", "Board Ostrine"}, {"SX_DMS", "Design Ostrine DMS"},
        {"KY_DMS", "Board Ostrine DMS"}};
    for (const auto& [key, name] : tools) {
        strings.push_back({HKEY_LOCAL_MACHINE, ToolKey(key), nullptr, name});
        strings.push_back({HKEY_LOCAL_MACHINE, ToolKey(key), "ProgID", "Vantik.SX"});
        strings.push_back({HKEY_LOCAL_MACHINE, ToolKey(key), "FileExt", ""});
    }
    return strings;
}

// Keys the registration owns; the shared parents are not among them.
std::vector<std::pair<HKEY, std::string>> OwnedKeys() {
    // Unregistration must remove each of these nine keys. Their parents (CLSID, TypeLib, Interface
    // and the tool list) are shared and so are not listed.
    return {{HKEY_CLASSES_ROOT, "Vantik.SX.1"},
            {HKEY_CLASSES_ROOT, "Vantik.SX"},
            {HKEY_CLASSES_ROOT, ClassKey()},
            {HKEY_CLASSES_ROOT, "TypeLib\\" + Braced(LIBID_VANTIKTOOLSXLib)},
            {HKEY_CLASSES_ROOT, "Interface\\" + Braced(IID_IVantikTool)},
            {HKEY_LOCAL_MACHINE, ToolKey("SX")},
            {HKEY_LOCAL_MACHINE, ToolKey("KY")},
            {HKEY_LOCAL_MACHINE, ToolKey("SX_DMS")},
            {HKEY_LOCAL_MACHINE, ToolKey("KY_DMS")}};
}

// Compares paths without regard to letter case, since regsvr32 may store the module path in
// another case than BuiltAddInPath.
bool SamePath(const std::string& a, const std::string& b) { return ::_stricmp(a.c_str(), b.c_str()) == 0; }

// The first missing value ends this check through ASSERT_TRUE. After that point, string data is
// compared exactly, except for the module path.
void ExpectRegistered() {
    for (const RegistryString& expected : RegisteredStrings()) {
        SCOPED_TRACE(expected.key + " " + (expected.value ? expected.value : "(default)"));
        const std::optional<std::string> found = ReadString(expected.root, expected.key, expected.value);
        ASSERT_TRUE(found);
        if (expected.data == BuiltAddInPath()) {
            EXPECT_TRUE(SamePath(*found, expected.data)) << *found;
        } else {
            EXPECT_EQ(*found, expected.data);
        }
    }
    using Names = std::vector<std::string>;
    // Exact subkey lists prove nothing extra was written. For example, a leftover Stray key would
    // make the class key's list six names long.
    EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT, "Vantik.SX.1"), Names({"CLSID"}));
    EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT, "Vantik.SX"), Names({"CLSID", "CurVer"}));
    EXPECT_EQ(Subkeys(HKEY_CLASSES_ROOT, ClassKey()),
              Names({"InprocServer32", "ProgID", "Programmable", "TypeLib", "VersionIndependentProgID"}));
    // Programmable must be an empty marker key, with no subkeys and no values.
    EXPECT_TRUE(Subkeys(HKEY_CLASSES_ROOT, ClassKey() + "\\Programmable").empty());
    EXPECT_EQ(ValueCount(HKEY_CLASSES_ROOT, ClassKey() + "\\Programmable"), 0u);

    // The type library is registered with the class, for late binding.
    ComPtr<ITypeLib> library;
    // Version 1.0 of the type library must load through its registration.
    EXPECT_HRESULT_SUCCEEDED(::LoadRegTypeLib(LIBID_VANTIKTOOLSXLib, 1, 0, LOCALE_NEUTRAL, library.Put()));
    Bstr libraryPath;
    ASSERT_HRESULT_SUCCEEDED(::QueryPathOfRegTypeLib(LIBID_VANTIKTOOLSXLib, 1, 0, LOCALE_NEUTRAL, libraryPath.Put()));
    const std::string registeredPath = libraryPath.ToAnsi();
    // Only the end of the registered path has to match the DLL path, without regard to case. The
    // size test runs first so that the start passed to substr is never beyond the string.
    EXPECT_TRUE(registeredPath.size() >= BuiltAddInPath().size() &&
                SamePath(registeredPath.substr(registeredPath.size() - BuiltAddInPath().size()), BuiltAddInPath()))
        << registeredPath;
}

// After unregistration none of the owned keys may remain, and the type library must fail to load.
void ExpectUnregistered() {
    for (const auto& [root, key] : OwnedKeys()) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(KeyExists(root, key));
    }
    ComPtr<ITypeLib> library;
    EXPECT_HRESULT_FAILED(::LoadRegTypeLib(LIBID_VANTIKTOOLSXLib, 1, 0, LOCALE_NEUTRAL, library.Put()));
}

// Every key and value below a key, each sorted by name: "key" for a key,
// "key | name | type | size | text" for a value (the default value's name is
// empty), the size being the bytes stored, terminator included. A value that
// names this build's DLL reads "<module>", in whatever letter case the path
// was written.
void DumpKey(HKEY root, const std::string& key, std::vector<std::string>& lines) {
    UniqueRegistryKey opened;
    if (::RegOpenKeyExA(root, key.c_str(), 0, KEY_READ, opened.Put()) != ERROR_SUCCESS) return;
    lines.push_back(key);
    std::vector<std::string> values;
    char name[256];
    wchar_t data[1024];
    DWORD type = 0;
    // Each step enumerates one value's name, then reads its data by that name through the wide
    // API, so the text is UTF-16 and size counts its bytes. nameLength and size are reset each
    // step because both calls overwrite them. The loop stops at the first index where either call
    // fails.
    for (DWORD index = 0, nameLength = sizeof name, size = sizeof data;
         ::RegEnumValueA(opened.Get(), index, name, &nameLength, nullptr, nullptr, nullptr, nullptr) ==
             ERROR_SUCCESS &&
         ::RegQueryValueExW(opened.Get(), std::wstring(name, name + nameLength).c_str(), nullptr, &type,
                            reinterpret_cast<BYTE*>(data), &size) == ERROR_SUCCESS;
         ++index, nameLength = sizeof name, size = sizeof data) {
        // wcsnlen is bounded by the bytes read, so data without a terminator stops at the end of
        // the read data.
        const std::wstring wide(data, ::wcsnlen(data, size / sizeof(wchar_t)));
        // Narrowing each wide character leaves ASCII text unchanged.
        std::string text(wide.begin(), wide.end());
        if (SamePath(text, BuiltAddInPath())) text = "<module>";
        values.push_back(key + " | " + std::string(name, nameLength) + " | " + std::to_string(type) + " | " +
                         std::to_string(size) + " | " + text);
    }
    std::sort(values.begin(), values.end());
    lines.insert(lines.end(), values.begin(), values.end());
    // Subkeys follow the key's own values and are dumped depth first in sorted order. The expected
    // list in the exact-registry test follows the same order.
    for (const std::string& subkey : Subkeys(root, key)) DumpKey(root, key + "\\" + subkey, lines);
}

// What registration writes into the registry, key by key and value by value.
std::vector<std::string> RegistrySnapshot() {
    std::vector<std::string> lines;
    // The class key is spelled literally here as well. A change to CLSID_VantikTool then shows as
    // a difference instead of moving the dump along with it.
    for (const char* key : {"Vantik.SX.1", "Vantik.SX", "CLSID\\{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}"}) {
        DumpKey(HKEY_CLASSES_ROOT, key, lines);
    }
    for (const char* tool : {"SX", "KY", "SX_DMS", "KY_DMS"}) DumpKey(HKEY_LOCAL_MACHINE, ToolKey(tool), lines);
    return lines;
}

// Registration belongs to the whole build's prefix: each test leaves the add-in
// registered, as the other tests expect it.
class RegistrationTest : public ::testing::Test {
protected:
    // The apartment serves the COM calls the tests make, such as LoadRegTypeLib and
    // refhost::CreateTool.
    RegistrationTest() : apartment_(::CoInitialize(nullptr)) {}
    ~RegistrationTest() override {
        // Registers again whatever the test left behind, so that later tests find the add-in in
        // place.
        EXPECT_EQ(Regsvr32("/s"), 0u);
        ::CoUninitialize();
    }

    // Runs regsvr32 on the built DLL with options such as "/s" or "/u /s" and returns its exit
    // code. The tests expect 0 on success.
    static DWORD Regsvr32(const std::string& options) {
        const ChildProcess tool("regsvr32.exe", options + " \"" + BuiltAddInPath() + "\"", "");
        EXPECT_TRUE(tool.Started());
        return tool.WaitForExitCode(kToolPatienceMilliseconds);
    }

    // The system's script host, its messages going to its exit code.
    static DWORD RunScript(const std::string& path) {
        // //nologo drops the banner and //B runs in batch mode, so no dialog waits for a user. The
        // script's WScript.Quit code becomes the exit code.
        const ChildProcess host("cscript.exe", "//nologo //B \"" + path + "\"", "");
        EXPECT_TRUE(host.Started());
        return host.WaitForExitCode(kToolPatienceMilliseconds);
    }

    HRESULT apartment_;
    // Holds the script written by the script host test.
    ScratchDirectory scratch_;
};

TEST_F(RegistrationTest, RegisteringWritesEveryEntryAndRegisteringAgainLeavesOneSet) {
    // Unregistering first makes the check start from nothing, not from what an earlier test left.
    ASSERT_EQ(Regsvr32("/u /s"), 0u);
    ASSERT_EQ(Regsvr32("/s"), 0u);
    ExpectRegistered();

    // Left by an earlier version: the class key is written afresh, the other
    // keys are updated in place.
    CreateKey(HKEY_CLASSES_ROOT, ClassKey() + "\\Stray");
    // Points the server at another DLL, so re-registration must write this build's path back.
    WriteString(HKEY_CLASSES_ROOT, ClassKey() + "\\InprocServer32", nullptr, "C:\\old\\VantikToolSX.DLL");
    WriteString(HKEY_CLASSES_ROOT, "Vantik.SX\\CurVer", nullptr, "Vantik.SX.0");
    WriteString(HKEY_LOCAL_MACHINE, ToolKey("SX"), "Extra", "kept");
    ASSERT_EQ(Regsvr32("/s"), 0u);
    ExpectRegistered();
    // The stray subkey is gone because the class key is recreated. The extra tool value survives
    // because tool keys are only updated in place.
    EXPECT_FALSE(KeyExists(HKEY_CLASSES_ROOT, ClassKey() + "\\Stray"));
    EXPECT_EQ(ReadString(HKEY_LOCAL_MACHINE, ToolKey("SX"), "Extra"), "kept");
}

// The registry after registration, byte for byte. The identities are written
// out here, not taken from the add-in, so that how the registry script comes
// by them can never change what a host finds.
TEST_F(RegistrationTest, RegistrationWritesExactlyTheseKeysAndValues) {
    ASSERT_EQ(Regsvr32("/u /s"), 0u);
    ASSERT_EQ(Regsvr32("/s"), 0u);
    const std::string classKey = "CLSID\\{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}";
    // A string value: REG_SZ (1), two bytes a character and the terminator's two.
    const auto value = [](const std::string& key, const std::string& name, const std::string& text) {
        // "<module>" stands for the DLL path, so the path's length, not the placeholder's, sets
        // the byte count. For example, "Apartment" has 9 characters and gives (9 + 1) * 2 = 20
        // bytes.
        const std::size_t size = text == "<module>" ? BuiltAddInPath().size() : text.size();
        return key + " | " + name + " | 1 | " + std::to_string((size + 1) * 2) + " | " + text;
    };
    // Entries follow DumpKey's order: each key, then its values sorted, then its subkeys by name.
    std::vector<std::string> expected = {
        "Vantik.SX.1",
        value("Vantik.SX.1", "", "VantikTool Class"),
        "Vantik.SX.1\\CLSID",
        value("Vantik.SX.1\\CLSID", "", "{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}"),
        "Vantik.SX",
        value("Vantik.SX", "", "VantikTool Class"),
        "Vantik.SX\\CLSID",
        value("Vantik.SX\\CLSID", "", "{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}"),
        "Vantik.SX\\CurVer",
        value("Vantik.SX\\CurVer", "", "Vantik.SX.1"),
        classKey,
        value(classKey, "", "VantikTool Class"),
        classKey + "\\InprocServer32",
        value(classKey + "\\InprocServer32", "", "<module>"),
        value(classKey + "\\InprocServer32", "ThreadingModel", "Apartment"),
        classKey + "\\ProgID",
        value(classKey + "\\ProgID", "", "Vantik.SX.1"),
        classKey + "\\Programmable",
        classKey + "\\TypeLib",
        value(classKey + "\\TypeLib", "", "{93CF1B68-DC03-49C4-AFB4-5A5B47FCDD9F}"),
        classKey + "\\VersionIndependentProgID",
        value(classKey + "\\VersionIndependentProgID", "", "Vantik.SX"),
    };
    const std::pair<const char*, const char*> tools[] = {
        {"SX", "Design Ostrine"}, {"KY", "Board Ostrine"}, {"SX_DMS", "Design Ostrine DMS"},
        {"KY_DMS", "Board Ostrine DMS"}};
    for (const auto& [key, name] : tools) {
        expected.push_back(ToolKey(key));
        expected.push_back(value(ToolKey(key), "", name));
        // Whole lines are sorted, and the default value's empty name puts a space after the bar.
        // That space sorts before 'F', so the order is default, then FileExt, then ProgID.
        expected.push_back(value(ToolKey(key), "FileExt", ""));
        expected.push_back(value(ToolKey(key), "ProgID", "Vantik.SX"));
    }
    EXPECT_EQ(RegistrySnapshot(), expected);
}

TEST_F(RegistrationTest, UnregisteringRemovesTheEntriesAndKeepsTheSharedKeys) {
    ASSERT_EQ(Regsvr32("/s"), 0u);
    // A sibling tool key that this add-in does not own, which unregistration must leave alone.
    CreateKey(HKEY_LOCAL_MACHINE, ToolKey("OtherAddIn"));  // another add-in's tool
    ASSERT_EQ(Regsvr32("/u /s"), 0u);
    ExpectUnregistered();
    EXPECT_TRUE(KeyExists(HKEY_CLASSES_ROOT, "CLSID"));
    for (const std::string& key : {std::string("Software"), std::string("Software\\Halvern"), kToolList}) {
        EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, key)) << key;
    }
    EXPECT_TRUE(KeyExists(HKEY_LOCAL_MACHINE, ToolKey("OtherAddIn")));
    ::RegDeleteKeyA(HKEY_LOCAL_MACHINE, ToolKey("OtherAddIn").c_str());

    // Nothing of it is left to remove now, and that is no error.
    EXPECT_EQ(Regsvr32("/u /s"), 0u);
    ExpectUnregistered();
}

TEST_F(RegistrationTest, TheHostFindsTheFourToolsAndCreatesTheirClass) {
    ASSERT_EQ(Regsvr32("/s"), 0u);
    // Reads the tool list the way the host does. Sorting by key makes the order match the expected
    // table.
    std::vector<refhost::RegisteredTool> tools = refhost::ListRegisteredTools();
    std::sort(tools.begin(), tools.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
    ASSERT_EQ(tools.size(), 4u);
    const char* const expected[][2] = {
        {"KY", "Board Ostrine"}, {"KY_DMS", "Board Ostrine DMS"}, {"SX", "Design Ostrine"},
        {"SX_DMS", "Design Ostrine DMS"}};
    for (size_t i = 0; i < tools.size(); ++i) {
        SCOPED_TRACE(tools[i].key);
        EXPECT_EQ(tools[i].key, expected[i][0]);
        EXPECT_EQ(tools[i].name, expected[i][1]);
        EXPECT_EQ(tools[i].progId, "Vantik.SX");
    }
    // Both ProgIDs must create the class, and the object must also answer IVantikTool.
    for (const char* progId : {"Vantik.SX", "Vantik.SX.1"}) {
        ComPtr<IHostToolLink> tool;
        EXPECT_EQ(refhost::CreateTool(progId, tool), S_OK) << progId;
        EXPECT_TRUE(tool.TryAs<IVantikTool>());
    }

    ASSERT_EQ(Regsvr32("/u /s"), 0u);
    // Once unregistered, the host lists no tools and the ProgID creates nothing.
    EXPECT_TRUE(refhost::ListRegisteredTools().empty());
    ComPtr<IHostToolLink> tool;
    EXPECT_HRESULT_FAILED(refhost::CreateTool("Vantik.SX", tool));
}

TEST_F(RegistrationTest, TheSystemScriptHostCreatesTheObjectByItsProgId) {
    // Exit 0: created, and a member it lacks is refused by its type information.
    const std::string script = scratch_.Path("create.js");
    // The script exits 2 when creation fails and 3 when the result is no object. Calling the
    // unknown member exits 0 if it raises the error number compared below, 4 for any other error,
    // and 5 if it does not throw. ">>> 0" makes the number unsigned so that it matches the
    // hexadecimal constant.
    WriteFileText(script,
                  "var tool;\n"
                  "try { tool = new ActiveXObject(\"Vantik.SX\"); } catch (e) { WScript.Quit(2); }\n"
                  "if (typeof tool != \"object\") WScript.Quit(3);\n"
                  "try { tool.NoSuchMember(); } catch (e) {\n"
                  "    WScript.Quit((e.number >>> 0) == 0x800A01B6 ? 0 : 4);\n"
                  "}\n"
                  "WScript.Quit(5);\n");
    ASSERT_EQ(Regsvr32("/s"), 0u);
    EXPECT_EQ(RunScript(script), 0u);
    ASSERT_EQ(Regsvr32("/u /s"), 0u);
    // With the add-in unregistered, creation fails and the script exits 2.
    EXPECT_EQ(RunScript(script), 2u);
}

}  // namespace
}  // namespace vantik::test
