/*
 * Tests how the exchange directory and its two pipe file paths are chosen from TLK_SX_XPROBE_DIR,
 * the design directory and the local preference, both when resolving, which makes directories, and
 * when planning, which makes nothing. Unset, the variable picks the design directory, or
 * sx_xprobe\<last design component> under the temporary directory when local is preferred. The
 * exact texts -design and -local force those rules, an empty value gives bare file names, and any
 * other text is a path. The fixture clears the four variables, works in a scratch directory and
 * fills the location with leftovers, so each result shows it was written or cleared.
 */
#include "coordination/ExchangeDirectory.h"

#include "fsutil/PathResolution.h"

#include "tests/support/TestFiles.h"
#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <io.h>

#include <optional>
#include <vector>

namespace vantik {
namespace {

constexpr const char* kVariables[] = {"TLK_SX_XPROBE_DIR", "TMPDIR", "TEMP", "TMP"};

// Returns nullopt only when the variable is unset, so a variable set to "" comes back as an empty
// string. The last error is reset first so that a stale ERROR_ENVVAR_NOT_FOUND from an earlier
// call cannot make an empty value look unset.
std::optional<std::string> GetVariable(const char* name) {
    char buffer[32768];
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length = ::GetEnvironmentVariableA(name, buffer, sizeof buffer);
    if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::string(buffer, length);
}

// Works in a directory of its own per test, with the four variables unset at
// the start and restored at the end. The location starts out filled with
// leftovers, as after an earlier link, so that clearing is visible.
class ExchangeDirectoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // All four values are saved before any is unset, so TearDown can put back the original
        // environment.
        for (const char* name : kVariables) saved.emplace_back(name, GetVariable(name));
        for (const char* name : kVariables) Unset(name);
        // Root() ends with a separator; dropping it lets paths be built as root + "\\name".
        root = scratch.Root().substr(0, scratch.Root().size() - 1);
        location = ExchangeLocation{"X:\\old\\", "X:\\old\\sx_to_ly_pipe", "X:\\old\\ly_to_sx_pipe", true};
    }
    void TearDown() override {
        // A saved nullopt passes nullptr, which deletes the variable again instead of leaving it
        // set to "".
        for (const auto& [name, value] : saved) {
            ::SetEnvironmentVariableA(name, value ? value->c_str() : nullptr);
        }
    }

    static void Set(const char* name, const std::string& value) {
        ASSERT_TRUE(::SetEnvironmentVariableA(name, value.c_str()));
    }
    // nullptr deletes the variable; setting it to "" would pick the empty rule instead (see 435).
    static void Unset(const char* name) { ::SetEnvironmentVariableA(name, nullptr); }

    std::string MakeDirectory(const std::string& name) const { return scratch.MakeDirectory(name); }
    std::string MakeFile(const std::string& name) const { return scratch.MakeFile(name, 1); }

    // Writes into the fixture's location, so each call overwrites or clears what the previous call
    // left.
    bool Resolve(const std::string& designDirectory, bool preferLocalExchange) {
        return ResolveExchangeDirectory(designDirectory, preferLocalExchange, location);
    }

    // directory must carry its trailing separator; for example "C:\a\board\" gives
    // "C:\a\board\sx_to_ly_pipe".
    void ExpectResolvedTo(const std::string& directory, bool local) const {
        EXPECT_EQ(location.exchangeDirectory, directory);
        EXPECT_EQ(location.inFilePath, directory + "sx_to_ly_pipe");
        EXPECT_EQ(location.outFilePath, directory + "ly_to_sx_pipe");
        EXPECT_EQ(location.exchangeIsLocal, local);
    }
    void ExpectCleared() const {
        EXPECT_EQ(location.exchangeDirectory, "");
        EXPECT_EQ(location.inFilePath, "");
        EXPECT_EQ(location.outFilePath, "");
        EXPECT_FALSE(location.exchangeIsLocal);
    }

    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    test::ScratchDirectory scratch;
    std::string root;
    ExchangeLocation location;
};

struct DesignRuleCase {
    const char* name;
    // Left unset when null.
    const char* variable;  // nullptr: unset
    bool preferLocal;
    const char* designSuffix;
};

// The design rule adds exactly one trailing backslash, even when the design path already ends in
// one. -design wins over a local preference, and with TEMP set nothing is made under it (261).
TEST_F(ExchangeDirectoryTest, DesignRuleUsesTheDesignDirectoryItself) {
    const std::string design = MakeDirectory("board");
    MakeDirectory("temp");
    const DesignRuleCase cases[] = {
        {"unset, design preferred", nullptr, false, ""},
        {"unset, design preferred, trailing backslash", nullptr, false, "\\"},
        {"-design overrides a local preference", "-design", true, ""},
    };
    for (const DesignRuleCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.variable != nullptr) Set("TLK_SX_XPROBE_DIR", c.variable); else Unset("TLK_SX_XPROBE_DIR");
        Set("TEMP", root + "\\temp");
        ASSERT_TRUE(Resolve(design + c.designSuffix, c.preferLocal));
        ExpectResolvedTo(design + "\\", false);
    }
    EXPECT_FALSE(test::FileExists(root + "\\temp\\sx_xprobe"));
}

TEST_F(ExchangeDirectoryTest, DesignRuleFailsForAnythingButAnExistingDirectory) {
    const std::string file = MakeFile("board.txt");
    const std::string missing = root + "\\missing";
    // A missing path, a file and the empty string all fail, and the missing directory is not
    // created (272).
    for (const std::string& design : {missing, file, std::string()}) {
        SCOPED_TRACE(design);
        ASSERT_FALSE(Resolve(design, false));
        ExpectCleared();
    }
    EXPECT_FALSE(test::FileExists(missing));
}

TEST_F(ExchangeDirectoryTest, LocalRuleMakesEachLevelUnderTheTemporaryDirectory) {
    MakeDirectory("temp");
    // TEMP is given with forward slashes, but the result uses backslashes, and both the sx_xprobe
    // and board levels are created.
    Set("TEMP", test::WithSlashes(root) + "/temp");  // as users write it
    ASSERT_TRUE(Resolve("C:\\work\\board", true));
    ExpectResolvedTo(root + "\\temp\\sx_xprobe\\board\\", true);
    EXPECT_TRUE(test::IsDirectory(root + "\\temp\\sx_xprobe\\board"));

    // Once made, the same directory is used again.
    Set("TLK_SX_XPROBE_DIR", "-local");
    ASSERT_TRUE(Resolve("C:\\work\\board\\", false));
    ExpectResolvedTo(root + "\\temp\\sx_xprobe\\board\\", true);
}

// Only the last component is used, so C:\a\board and D:\b\board share one directory. A drive root
// has an empty component, so the sx_xprobe level itself is used.
TEST_F(ExchangeDirectoryTest, LocalRuleTakesOnlyTheLastDesignComponent) {
    Set("TLK_SX_XPROBE_DIR", "-local");
    Set("TMPDIR", root);
    ASSERT_TRUE(Resolve("C:\\a\\board", false));
    ExpectResolvedTo(root + "\\sx_xprobe\\board\\", true);
    ASSERT_TRUE(Resolve("D:\\b\\board", false));
    ExpectResolvedTo(root + "\\sx_xprobe\\board\\", true);

    for (const char* driveRoot : {"C:\\", "C:"}) {
        SCOPED_TRACE(driveRoot);
        ASSERT_TRUE(Resolve(driveRoot, false));
        ExpectResolvedTo(root + "\\sx_xprobe\\", true);
    }
}

TEST(LastDesignComponent, TextAfterTheLastSeparator) {
    struct Case { const char* design; const char* component; };
    // A single trailing separator is passed over ("D:\b\board\" gives board), but with two the
    // text after the last is empty. Slashes count as separators, and "C:board" gives board.
    const Case cases[] = {
        {"C:\\a\\board", "board"}, {"D:\\b\\board\\", "board"}, {"C:\\", ""},    {"C:", ""},
        {"board", "board"},        {"C:/work/board", "board"},  {"C:board", "board"},
        {"\\\\server\\share\\run", "run"}, {"C:\\a\\board\\\\", ""}, {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        EXPECT_EQ(LastDesignComponent(c.design), c.component);
    }
}

TEST_F(ExchangeDirectoryTest, LocalRuleFailsWhenItsDirectoryCannotBeMade) {
    MakeDirectory("temp");
    // A file named sx_xprobe stands where the first level would be made, so resolving fails and
    // the location is cleared.
    MakeFile("temp\\sx_xprobe");  // a file where a level should be
    Set("TEMP", root + "\\temp");
    ASSERT_FALSE(Resolve("C:\\work\\board", true));
    ExpectCleared();
}

// A candidate is passed over when it is a file, missing or not writable. Candidates are tried as
// TMPDIR, then TEMP, then TMP, and the first usable one is returned exactly as written.
TEST_F(ExchangeDirectoryTest, TemporaryDirectoryPassesOverUnusableCandidates) {
    const std::string file = MakeFile("a_file");
    const std::string missing = root + "\\missing";
    ASSERT_TRUE(scratch.MakeReadOnlyDirectory("readonly"));
    const std::string readOnly = scratch.Path("readonly");
    // _access mode 6 checks read and write. Unless the directory really reports as not writable,
    // this case would prove nothing.
    ASSERT_NE(_access(readOnly.c_str(), 6), 0) << "the directory is not reported read-only";
    const std::string usable = test::WithSlashes(MakeDirectory("usable")) + "/";

    std::string directory = "left over";
    for (const std::string& unusable : {file, missing, readOnly}) {
        SCOPED_TRACE(unusable);
        Set("TMPDIR", unusable);
        Set("TEMP", usable);
        ASSERT_TRUE(FindTemporaryDirectory(directory));
        EXPECT_EQ(directory, usable);  // unchanged: no separator converted or added
    }

    Set("TEMP", missing);
    Set("TMP", usable);
    ASSERT_TRUE(FindTemporaryDirectory(directory));
    EXPECT_EQ(directory, usable);

    // The first usable one wins.
    Set("TMPDIR", root);
    ASSERT_TRUE(FindTemporaryDirectory(directory));
    EXPECT_EQ(directory, root);

    // Nothing usable in the variables: the drive root, which the prefix's C: is.
    Set("TMPDIR", file);
    Set("TMP", readOnly);
    ASSERT_TRUE(FindTemporaryDirectory(directory));
    // With no usable candidate the result is the drive root "C:\\", and it still reports success.
    EXPECT_EQ(directory, "C:\\");
}

// An explicit path is made with backslashes and is not local, even when local is preferred. Given
// again with a trailing slash, it resolves to the same directory and ignores the empty design
// path.
TEST_F(ExchangeDirectoryTest, ExplicitPathIsMadeWithBackslashes) {
    Set("TLK_SX_XPROBE_DIR", test::WithSlashes(root) + "/xprobe/run1");
    ASSERT_TRUE(Resolve("C:\\work\\board", true));
    ExpectResolvedTo(root + "\\xprobe\\run1\\", false);
    EXPECT_TRUE(test::IsDirectory(root + "\\xprobe\\run1"));

    // Already there, given with its trailing separator.
    Set("TLK_SX_XPROBE_DIR", test::WithSlashes(root) + "/xprobe/run1/");
    ASSERT_TRUE(Resolve("", false));
    ExpectResolvedTo(root + "\\xprobe\\run1\\", false);
}

TEST_F(ExchangeDirectoryTest, ExplicitPathThatCannotBeMadeFails) {
    MakeDirectory("temp");
    Set("TEMP", root + "\\temp");
    const std::string blocked = MakeFile("blocked") + "\\run1";
    // Near-spellings of the rules are paths like any other, and relative ones
    // are refused.
    for (const std::string& value : {std::string("relative\\run1"), std::string("-LOCAL"),
                                     std::string("-local "), std::string("-Design"), blocked}) {
        SCOPED_TRACE(value);
        Set("TLK_SX_XPROBE_DIR", value);
        ASSERT_FALSE(Resolve(root + "\\temp", true));
        ExpectCleared();
    }
    EXPECT_FALSE(test::FileExists("relative"));
    EXPECT_FALSE(test::FileExists("-LOCAL"));
    EXPECT_FALSE(test::FileExists(root + "\\temp\\sx_xprobe"));
}

// Each rule names its directory with its drive, as the system resolves the
// value at link start: the launch then makes the design directory current,
// maybe on another drive, and the directory must stay the same place. Wine
// takes a value beginning with "/" as a Unix path, on its own drive.
TEST_F(ExchangeDirectoryTest, EveryRuleNamesItsDirectoryWithItsDrive) {
    MakeDirectory("board");
    MakeDirectory("temp");
    MakeDirectory("existing");
    const std::optional<std::string> unixRoot = UnixPathOf(root);
    ASSERT_TRUE(unixRoot) << "not under Wine";
    const std::string otherDrive = "C:\\windows";
    struct Case {
        const char* name;
        const char* variable;  // nullptr: unset
        std::string tmpdir;
        bool preferLocal;
        std::string design;
        std::string current;
        const char* directory;  // under the scratch root
        bool local;
    };
    const Case cases[] = {
        {"-local, a Unix-style TMPDIR", "-local", *unixRoot + "/temp", false, root + "\\board", otherDrive,
         "temp\\sx_xprobe\\board\\", true},
        {"local preferred, a relative TMPDIR", nullptr, "temp", true, root + "\\board", root,
         "temp\\sx_xprobe\\board\\", true},
        {"a relative design directory", nullptr, "", false, "board", root, "board\\", false},
        {"a relative path that exists", "existing", "", false, root + "\\board", root, "existing\\", false},
    };
    const test::ScopedCurrentDirectory keep;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.variable != nullptr) Set("TLK_SX_XPROBE_DIR", c.variable); else Unset("TLK_SX_XPROBE_DIR");
        if (c.tmpdir.empty()) Unset("TMPDIR"); else Set("TMPDIR", c.tmpdir);
        // The first case switches to a directory on another drive, so a result left without its
        // drive would point to the wrong place.
        ASSERT_TRUE(::SetCurrentDirectoryA(c.current.c_str()));
        ASSERT_TRUE(Resolve(c.design, c.preferLocal));
        ExpectResolvedTo(root + "\\" + c.directory, c.local);
    }
    // A Unix-style explicit path, made where it names.
    Set("TLK_SX_XPROBE_DIR", *unixRoot + "/xprobe/run1");
    ASSERT_TRUE(::SetCurrentDirectoryA(otherDrive.c_str()));
    ASSERT_TRUE(Resolve(root + "\\board", false));
    ExpectResolvedTo(root + "\\xprobe\\run1\\", false);
    EXPECT_TRUE(test::IsDirectory(root + "\\xprobe\\run1"));
}

TEST_F(ExchangeDirectoryTest, EmptyValueNamesTheExchangeFilesWithoutDirectory) {
    Set("TLK_SX_XPROBE_DIR", "");
    ASSERT_TRUE(Resolve("C:\\work\\board", true));
    // With an empty value there is no directory and nothing is local, even when local is
    // preferred, so the pipe names stand bare.
    ExpectResolvedTo("", false);
    EXPECT_EQ(location.inFilePath, "sx_to_ly_pipe");
}

struct PlanCase {
    const char* name;
    const char* variable;  // nullptr: unset
    bool preferLocal;
    const char* design;    // under the scratch root
    ExchangeRule rule;
    // nullptr means the plan names no directory, and "" means the empty rule's bare file names.
    const char* directory;  // under the scratch root; nullptr: none named, "": the bare names
    bool local;
    bool madeWhenMissing;
};

// The plan names what a resolution would use and makes none of it.
TEST_F(ExchangeDirectoryTest, PlanNamesTheRuleAndItsDirectoryWithoutMakingIt) {
    MakeDirectory("board");
    MakeDirectory("temp");
    Set("TEMP", root + "\\temp");
    const std::string explicitPath = test::WithSlashes(root) + "/xprobe/run1";
    const PlanCase cases[] = {
        {"unset", nullptr, false, "board", ExchangeRule::HostDesign, "board\\", false, false},
        {"unset, local preferred", nullptr, true, "board", ExchangeRule::HostLocal, "temp\\sx_xprobe\\board\\",
         true, true},
        {"-design", "-design", true, "board", ExchangeRule::Design, "board\\", false, false},
        {"-local", "-local", false, "board", ExchangeRule::Local, "temp\\sx_xprobe\\board\\", true, true},
        {"a path", explicitPath.c_str(), false, "board", ExchangeRule::Path, "xprobe\\run1\\", false, true},
        {"empty", "", false, "board", ExchangeRule::Empty, "", false, true},
        {"unset, design directory missing", nullptr, false, "missing", ExchangeRule::HostDesign, nullptr, false,
         false},
        {"-design, design directory missing", "-design", false, "missing", ExchangeRule::Design, nullptr, false,
         false},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.variable != nullptr) Set("TLK_SX_XPROBE_DIR", c.variable); else Unset("TLK_SX_XPROBE_DIR");
        const ExchangePlan plan = PlanExchangeDirectory(root + "\\" + c.design, c.preferLocal);
        EXPECT_EQ(plan.rule, c.rule);
        // variableValue holds the variable's exact text, including "", and nullopt only when it is
        // unset.
        EXPECT_EQ(plan.variableValue, c.variable ? std::optional<std::string>(c.variable) : std::nullopt);
        if (c.directory == nullptr) {
            EXPECT_EQ(plan.exchangeDirectory, std::nullopt);
        } else {
            EXPECT_EQ(plan.exchangeDirectory, *c.directory ? root + "\\" + c.directory : "");
        }
        EXPECT_EQ(plan.exchangeIsLocal, c.local);
        EXPECT_EQ(plan.madeWhenMissing, c.madeWhenMissing);
    }
    EXPECT_FALSE(test::FileExists(root + "\\temp\\sx_xprobe"));
    EXPECT_FALSE(test::FileExists(root + "\\xprobe"));
    EXPECT_FALSE(test::FileExists(root + "\\missing"));
}

TEST_F(ExchangeDirectoryTest, SuccessAfterFailureFillsTheLocationAgain) {
    const std::string design = MakeDirectory("board");
    // The failed call clears the leftovers first, and the later success fills every field again.
    ASSERT_FALSE(Resolve(root + "\\missing", false));
    ExpectCleared();
    ASSERT_TRUE(Resolve(design, false));
    ExpectResolvedTo(design + "\\", false);
}

// Both rule functions leave their output untouched on failure. UseDesignDirectory adds one
// trailing backslash on success.
TEST_F(ExchangeDirectoryTest, RuleFunctionsLeaveTheDirectoryAloneOnFailure) {
    std::string exchangeDirectory = "kept";
    EXPECT_FALSE(UseDesignDirectory(root + "\\missing", exchangeDirectory));
    EXPECT_EQ(exchangeDirectory, "kept");
    ASSERT_TRUE(UseDesignDirectory(root, exchangeDirectory));
    EXPECT_EQ(exchangeDirectory, root + "\\");

    // A file named sx_xprobe under TMPDIR blocks the local level, so UseLocalDirectory fails.
    MakeFile("sx_xprobe");
    Set("TMPDIR", root);
    exchangeDirectory = "kept";
    EXPECT_FALSE(UseLocalDirectory("C:\\work\\board", exchangeDirectory));
    EXPECT_EQ(exchangeDirectory, "kept");
}

}  // namespace
}  // namespace vantik
