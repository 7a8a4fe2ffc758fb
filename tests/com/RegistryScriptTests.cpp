// The registry script's text turned into keys and values, without the registry.
#include <gtest/gtest.h>

#include <string>

#include "com/RegistryScript.h"

namespace vantik::test {
namespace {

// Records a non-fatal failure unless there is exactly one key, then returns the first; with no
// keys, at() throws, so the test stops there instead of reading past the end.
const ScriptKey& OnlyKey(const std::vector<ScriptKey>& keys) {
    EXPECT_EQ(keys.size(), 1u);
    return keys.at(0);
}

// A name with no keyword before it gets Update, NoRemove gives Keep and ForceRemove gives Replace.
// A bare quoted name with neither '=' nor braces, like 'Programmable', still becomes a subkey. The
// HKLM line shows that layout across lines does not matter.
TEST(RegistryScriptTest, KeysCarryTheirFlagsDefaultValuesNamedValuesAndSubkeysInOrder) {
    const ParsedRegistryScript script = ParseRegistryScript(
        L"HKCR\n"
        L"{\n"
        L"    Vantik.SX = s 'VantikTool Class'\n"
        L"    {\n"
        L"        CLSID = s '{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}'\n"
        L"        CurVer = s 'Vantik.SX.1'\n"
        L"    }\n"
        L"    NoRemove CLSID\n"
        L"    {\n"
        L"        ForceRemove {1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A} = s 'VantikTool Class'\n"
        L"        {\n"
        L"            'Programmable'\n"
        L"            InprocServer32 = s '%MODULE%'\n"
        L"            {\n"
        L"                val ThreadingModel = s 'Apartment'\n"
        L"                val Empty = s ''\n"
        L"            }\n"
        L"        }\n"
        L"    }\n"
        L"}\n"
        L"HKLM { NoRemove Software { } }\n",
        {{L"MODULE", L"C:\\VantikToolSX.DLL"}});
    // The wide error text is copied one unit per char only for the failure message, which reads
    // well only while the text is ASCII.
    ASSERT_TRUE(script.Parsed()) << script.errorLine << ": " << std::string(script.error.begin(), script.error.end());
    ASSERT_EQ(script.roots.size(), 2u);
    // Roots come out in script order, and a root may appear more than once (see the next test).
    EXPECT_EQ(script.roots[0].root, RegistryRoot::ClassesRoot);
    EXPECT_EQ(script.roots[1].root, RegistryRoot::LocalMachine);

    const std::vector<ScriptKey>& top = script.roots[0].keys;
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].name, L"Vantik.SX");
    EXPECT_EQ(top[0].disposition, KeyDisposition::Update);
    EXPECT_EQ(top[0].defaultValue, L"VantikTool Class");
    // Subkeys keep their script order: CLSID before CurVer.
    ASSERT_EQ(top[0].subkeys.size(), 2u);
    EXPECT_EQ(top[0].subkeys[0].name, L"CLSID");
    EXPECT_EQ(top[0].subkeys[1].name, L"CurVer");
    EXPECT_EQ(top[0].subkeys[1].defaultValue, L"Vantik.SX.1");

    EXPECT_EQ(top[1].name, L"CLSID");
    EXPECT_EQ(top[1].disposition, KeyDisposition::Keep);
    // A key with no "= s '...'" has no default value at all, which differs from an empty one.
    EXPECT_FALSE(top[1].defaultValue);
    const ScriptKey& classKey = OnlyKey(top[1].subkeys);
    EXPECT_EQ(classKey.name, L"{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}");
    EXPECT_EQ(classKey.disposition, KeyDisposition::Replace);
    ASSERT_EQ(classKey.subkeys.size(), 2u);
    const ScriptKey& programmable = classKey.subkeys[0];
    EXPECT_EQ(programmable.name, L"Programmable");
    EXPECT_FALSE(programmable.defaultValue);
    EXPECT_TRUE(programmable.values.empty() && programmable.subkeys.empty());
    const ScriptKey& server = classKey.subkeys[1];
    // %MODULE% is replaced by the map's text; the backslash in the path stays single.
    EXPECT_EQ(server.defaultValue, L"C:\\VantikToolSX.DLL");
    ASSERT_EQ(server.values.size(), 2u);
    EXPECT_EQ(server.values[0].name, L"ThreadingModel");
    EXPECT_EQ(server.values[0].data, L"Apartment");
    EXPECT_EQ(server.values[1].name, L"Empty");
    // val Empty = s '' keeps the value with empty data, unlike the absent default at 58.
    EXPECT_EQ(server.values[1].data, L"");
    EXPECT_TRUE(server.subkeys.empty());

    EXPECT_EQ(OnlyKey(script.roots[1].keys).name, L"Software");
}

// Root names in short and long forms, and the keywords noremove, VAL, S and forceREMOVE, match in
// any case. Tabs and CR LF count as blanks.
TEST(RegistryScriptTest, KeywordsIgnoreCaseAndQuotedNamesAreNeverKeywords) {
    const ParsedRegistryScript script = ParseRegistryScript(
        L"hkey_local_machine {\tnoremove 'NoRemove'\r\n{ VAL 'val' = S 'it''s' 'val' forceREMOVE 'x y' } }\r\n"
        L"HKCU { } HKU { } HKEY_CLASSES_ROOT { } hkcr { }");
    ASSERT_TRUE(script.Parsed());
    ASSERT_EQ(script.roots.size(), 5u);
    EXPECT_EQ(script.roots[1].root, RegistryRoot::CurrentUser);
    EXPECT_EQ(script.roots[2].root, RegistryRoot::Users);
    EXPECT_EQ(script.roots[3].root, RegistryRoot::ClassesRoot);
    EXPECT_EQ(script.roots[4].root, RegistryRoot::ClassesRoot);

    const ScriptKey& kept = OnlyKey(script.roots[0].keys);
    // The quoted 'NoRemove' is the name; the unquoted noremove before it sets the disposition.
    EXPECT_EQ(kept.name, L"NoRemove");
    EXPECT_EQ(kept.disposition, KeyDisposition::Keep);
    ASSERT_EQ(kept.values.size(), 1u);
    EXPECT_EQ(kept.values[0].name, L"val");
    // Inside quotes, a doubled quote stands for one: 'it''s' gives it's.
    EXPECT_EQ(kept.values[0].data, L"it's");
    ASSERT_EQ(kept.subkeys.size(), 2u);
    // A quoted 'val' standing alone is a subkey named val with Update, not the value keyword.
    EXPECT_EQ(kept.subkeys[0].name, L"val");
    EXPECT_EQ(kept.subkeys[0].disposition, KeyDisposition::Update);
    EXPECT_EQ(kept.subkeys[1].name, L"x y");
    EXPECT_EQ(kept.subkeys[1].disposition, KeyDisposition::Replace);
}

// Variable names match in any case (%Name% finds NAME), and substituted text is not scanned again,
// so quotes, braces and %MODULE% inside it stay literal.
TEST(RegistryScriptTest, SubstitutedTextIsTakenAsItIsWhateverItHolds) {
    // A module path with the script's own quote, braces and percent signs in it.
    const std::wstring module = L"C:\\it's {odd} 100%MODULE% \u00e9\\VantikToolSX.DLL";
    const ParsedRegistryScript script =
        ParseRegistryScript(L"HKCR { %Name% = s '%module%' { val '100%%' = s '%%%MODULE%%%' } }",
                            {{L"MODULE", module}, {L"NAME", L"Vantik.SX"}});
    ASSERT_TRUE(script.Parsed());
    const ScriptKey& key = OnlyKey(script.roots.at(0).keys);
    EXPECT_EQ(key.name, L"Vantik.SX");
    EXPECT_EQ(key.defaultValue, module);
    ASSERT_EQ(key.values.size(), 1u);
    // '100%%' gives 100%: a doubled percent sign is one literal percent sign.
    EXPECT_EQ(key.values[0].name, L"100%");
    // '%%%MODULE%%%' reads as "%%" giving %, then %MODULE% giving the path, then "%%" giving %.
    EXPECT_EQ(key.values[0].data, L"%" + module + L"%");
}

// Both empty text and blanks alone parse successfully with no roots.
TEST(RegistryScriptTest, AnEmptyScriptHasNoKeys) {
    for (const wchar_t* text : {L"", L" \r\n\t "}) {
        const ParsedRegistryScript script = ParseRegistryScript(text);
        EXPECT_TRUE(script.Parsed());
        EXPECT_TRUE(script.roots.empty());
    }
}

TEST(RegistryScriptTest, AFaultIsReportedWithItsLineAndNothingIsKept) {
    struct FaultCase {
        const wchar_t* text;
        int line;
        const wchar_t* says;
    };
    const FaultCase cases[] = {
        {L"HKCR { A = s 'open }", 1, L"not closed"},
        {L"HKCR\n{\n  A = s 'x'\n}\nHKXX { }", 5, L"root key"},
        {L"HKCR A = s 'x'", 1, L"'{' after the root key"},
        {L"HKCR { A = s 'x'\n", 2, L"the end of the script"},
        {L"HKCR { A { B = s 'x' }", 1, L"the end of the script"},
        {L"}", 1, L"root key"},
        {L"HKCR { A = d '1' }", 1, L"value type 'd'"},
        {L"HKCR { A = s Apartment }", 1, L"quoted data"},
        {L"HKCR { A = 'x' }", 1, L"a value type"},
        {L"HKCR { A { val B 'x' } }", 1, L"'=' after the value name"},
        {L"HKCR { A { val = s 'x' } }", 1, L"a value name"},
        {L"HKCR { NoRemove = s 'x' }", 1, L"a key name"},
        {L"HKCR { A\\B = s 'x' }", 1, L"backslash"},
        {L"HKCR { '' = s 'x' }", 1, L"empty"},
        {L"HKCR {\n\n A = s '%UNKNOWN%' }", 3, L"%UNKNOWN% is not known"},
        {L"HKCR { A = s '%MODULE' }", 1, L"not closed with '%'"},
    };
    for (const FaultCase& fault : cases) {
        // The narrowed script text names the failing case in the output.
        SCOPED_TRACE(std::string(fault.text, fault.text + std::wcslen(fault.text)));
        const ParsedRegistryScript script = ParseRegistryScript(fault.text, {{L"MODULE", L"C:\\x.dll"}});
        EXPECT_FALSE(script.Parsed());
        EXPECT_EQ(script.errorLine, fault.line);
        EXPECT_NE(script.error.find(fault.says), std::wstring::npos)
            << std::string(script.error.begin(), script.error.end());
        EXPECT_TRUE(script.roots.empty());
    }
}

}  // namespace
}  // namespace vantik::test
