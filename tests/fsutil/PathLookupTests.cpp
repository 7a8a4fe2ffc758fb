// The path operations that ask the system: resolving against the real current
// directory, long names looked up in real directories, and the choice of a
// writable temporary directory from the real environment.

#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestFiles.h"

#include "fsutil/PathResolution.h"
#include "fsutil/PathString.h"
#include "fsutil/TempDirectory.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace vantik {
namespace {

// Each test gets its own fixture, so the process-wide current directory is saved here and put back
// in TearDown. A test that calls ChangeTo then cannot leave a later test resolving against another
// directory.
class PathLookup : public ::testing::Test {
protected:
    void SetUp() override {
        char buffer[MAX_PATH];
        // A zero return means the call failed. The assert then ends SetUp before saved_ is filled.
        ASSERT_NE(GetCurrentDirectoryA(sizeof buffer, buffer), 0u);
        saved_ = buffer;
    }
    // gtest runs TearDown after a failed assertion in the test body as well, so the directory is
    // restored either way. The result of the call is not checked.
    void TearDown() override { SetCurrentDirectoryA(saved_.c_str()); }
    // A failed ASSERT here returns from this helper only. The failure is recorded, but the calling
    // test carries on in whatever directory is current.
    void ChangeTo(const std::string& directory) { ASSERT_TRUE(SetCurrentDirectoryA(directory.c_str())) << directory; }

    // The scratch root and its parent, each ending in a backslash.
    std::string Here() const { return scratch.Root(); }
    // Root ends in a backslash, so the search starts at size() - 2 to skip it, and + 1 keeps the
    // parent's own trailing backslash. Example: "C:\t\scratch\" has size 13; the search from 11
    // finds the backslash at 4, which gives "C:\t\".
    std::string Parent() const {
        const std::string& here = scratch.Root();
        return here.substr(0, here.find_last_of('\\', here.size() - 2) + 1);
    }

    // A fresh scratch directory for each test, because gtest builds a new fixture for every test.
    test::ScratchDirectory scratch;

private:
    std::string saved_;
};

// Directory results end in one backslash, and an empty path gives the current directory itself.
// When relative text is given, it is applied to the resolved path with no backslash added after
// it: "" with "..\y" gives Parent() + "y".
TEST_F(PathLookup, ResolvePathAgainstTheCurrentDirectory) {
    ChangeTo(Here());
    struct Case {
        const char* path;
        const char* relative;
        std::string expected;
    };
    const Case cases[] = {
        {"", nullptr, Here()},
        {".", nullptr, Here()},
        {"sub", nullptr, Here() + "sub\\"},
        {R"(..\x)", nullptr, Parent() + "x\\"},
        {R"(C:\abs)", nullptr, R"(C:\abs\)"},
        {"", R"(..\y)", Parent() + "y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " | " + (c.relative ? c.relative : "(none)"));
        // The form without a size writes into the caller's buffer, which is 1024 bytes here.
        char buffer[1024];
        std::strcpy(buffer, c.path);
        EXPECT_TRUE(ResolvePath(buffer, c.relative));
        EXPECT_EQ(std::string(buffer), c.expected);
    }
}

// The sized form succeeds when the result and its terminator exactly fill the buffer. On every
// failure the buffer is left byte for byte as it was, so a caller never sees a half-written path.
TEST_F(PathLookup, ResolvePathFailsWithBufferUntouched) {
    ChangeTo(Here());
    const std::string resolved = Here() + "name\\";
    std::vector<char> exact(resolved.size() + 1, 'z');
    std::strcpy(exact.data(), "name");
    EXPECT_TRUE(ResolvePath(exact.data(), exact.size()));
    EXPECT_EQ(std::string(exact.data()), resolved);

    // Rebuilds what the buffer held before the call: the text, its terminator, then the 'z' fill.
    // Comparing whole vectors shows that nothing past the terminator was written either.
    const auto unchanged = [](const std::vector<char>& buffer, const std::string& text) {
        std::vector<char> expected(buffer.size(), 'z');
        std::copy(text.begin(), text.end(), expected.begin());
        expected[text.size()] = '\0';
        return buffer == expected;
    };
    // A size equal to the resolved length leaves no byte for the terminator, so the call fails.
    std::vector<char> oneShort(resolved.size(), 'z');
    std::strcpy(oneShort.data(), "name");
    EXPECT_FALSE(ResolvePath(oneShort.data(), oneShort.size()));
    EXPECT_TRUE(unchanged(oneShort, "name"));

    // More than the 1024 bytes hold once the current directory is in front.
    const std::string longName(1000, 'a');
    std::vector<char> standard(1024, 'z');
    std::strcpy(standard.data(), longName.c_str());
    EXPECT_FALSE(ResolvePath(standard.data(), standard.size()));
    EXPECT_TRUE(unchanged(standard, longName));

    // Picks a drive letter other than the current one, e.g. "Y:name" when the scratch root is on
    // C:. A drive-relative path on another drive has no known current directory, so it cannot be
    // resolved.
    const char otherDrive = Here()[0] == 'Y' ? 'X' : 'Y';
    const std::string driveRelative = std::string(1, otherDrive) + ":name";
    std::vector<char> drive(64, 'z');
    std::strcpy(drive.data(), driveRelative.c_str());
    EXPECT_FALSE(ResolvePath(drive.data(), drive.size()));
    EXPECT_TRUE(unchanged(drive, driveRelative));

    // No terminator within the given size: the call fails and the four bytes stay as they were. A
    // null buffer also fails.
    char unterminated[4] = {'n', 'a', 'm', 'e'};
    EXPECT_FALSE(ResolvePath(unterminated, sizeof unterminated));
    EXPECT_EQ(std::string(unterminated, 4), "name");
    EXPECT_FALSE(ResolvePath(nullptr, 16));
}

// Only the directory part is resolved, and the last component is kept as the file name with no
// backslash after it. Relative text is applied to that directory part: "sub\f.txt" with "..\other"
// gives Here() + "other\f.txt". The deep case runs past 1200 bytes and still succeeds.
TEST_F(PathLookup, ResolveDirectoryKeepsTheFileName) {
    ChangeTo(Here());
    const std::string deep = std::string(600, 'd') + "\\" + std::string(600, 'e') + "\\f.txt";
    struct Case {
        std::string path;
        const char* relative;
        std::string expected;
    };
    const Case cases[] = {
        {"f.txt", nullptr, Here() + "f.txt"},
        {R"(..\f.txt)", nullptr, Parent() + "f.txt"},
        {R"(sub\f.txt)", R"(..\other)", Here() + R"(other\f.txt)"},
        {R"(D:\x\f.txt)", nullptr, R"(D:\x\f.txt)"},
        {R"(sub\)", nullptr, Here() + R"(sub\)"},
        {deep, nullptr, Here() + deep},  // no length limit of its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        PathString path(c.path);
        EXPECT_TRUE(path.ResolveDirectory(c.relative));
        EXPECT_EQ(path.str(), c.expected);
    }
    // MakeAbsolute gives the same result as ResolveDirectory with no relative text.
    PathString relative("f.txt");
    EXPECT_TRUE(relative.MakeAbsolute());
    EXPECT_EQ(relative.str(), Here() + "f.txt");
}

// The short name comes from the system, and the assert on '~' stops the test where the volume
// gives no 8.3 names. Expanding it must give back the names as stored on disk.
TEST_F(PathLookup, ExpandLongPathOfShortNameGivesStoredNames) {
    scratch.MakeDirectory("Long Directory Name");
    const std::string longPath = scratch.MakeFile(R"(Long Directory Name\Board Layout.attr)");
    char shortPath[MAX_PATH];
    const DWORD length = GetShortPathNameA(longPath.c_str(), shortPath, sizeof shortPath);
    ASSERT_GT(length, 0u);
    // A return at or above the buffer size means the buffer was too small, not that a name was
    // written.
    ASSERT_LT(length, sizeof shortPath);
    ASSERT_NE(std::string(shortPath).find('~'), std::string::npos) << "no 8.3 name: " << shortPath;
    EXPECT_EQ(PathString(shortPath).ExpandLongPath().str(), longPath);

    std::string shouting = longPath;
    std::transform(shouting.begin(), shouting.end(), shouting.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    // Every component is upper-cased but the drive letter is lower-cased. Expansion must restore
    // the stored case of the components while keeping the drive letter exactly as it was written.
    shouting[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(shouting[0])));
    std::string storedCase = longPath;
    storedCase[0] = shouting[0];  // the drive stays as written
    EXPECT_EQ(PathString(shouting).ExpandLongPath().str(), storedCase);
}

// The last component's wildcard is looked up like a name: the first entry it
// matches gives the stored name.
TEST_F(PathLookup, ExpandLongPathOfWildcardGivesFirstMatch) {
    // Matching ignores case and '?' matches the space, so "long*" finds the directory and
    // "board?layout.ATTR" finds the file under its stored name.
    scratch.MakeDirectory("Long Directory Name");
    const std::string file = scratch.MakeFile(R"(Long Directory Name\Board Layout.attr)");
    const struct {
        std::string path;
        std::string expected;
    } cases[] = {
        {scratch.Path("long*"), scratch.Path("Long Directory Name")},
        {scratch.Path(R"(long directory name\*.attr)"), file},
        {scratch.Path(R"(long directory name\board?layout.ATTR)"), file},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathString(c.path).ExpandLongPath().str(), c.expected);
    }
}

// Paths that cannot be expanded come back unchanged. These are a missing last file, a trailing
// backslash, a wildcard that matches nothing, a wildcard before the last component, and relative,
// drive-relative or root paths.
TEST_F(PathLookup, ExpandLongPathEndsAndLeavesOtherPathsAsTheyAre) {
    scratch.MakeDirectory("Long Directory Name");
    // Changing to the scratch root makes the relative cases name a directory that really exists.
    // They are left as they are all the same.
    ChangeTo(Here());
    const std::string drive = Here().substr(0, 2);
    const std::string cases[] = {
        scratch.Path(R"(Long Directory Name\missing.txt)"),
        scratch.Path(R"(long directory name\)"),
        scratch.Path("nothing*"),
        scratch.Path(R"(long*\missing.txt)"),
        "long directory name",
        drive + "long directory name",  // drive-relative, naming an existing directory
        drive + "\\",
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        EXPECT_EQ(PathString(path).ExpandLongPath().str(), path);
    }
}

// TMPDIR, TMP and TEMP are tried in that order, and the first one that is set, non-empty, present
// and writable wins. In the third row the read-only TMPDIR and the missing TMP are both passed
// over, so TEMP is chosen.
TEST_F(PathLookup, WritableTempDirectoryFromVariablesInOrder) {
    const std::string first = scratch.MakeDirectory("first");
    const std::string second = scratch.MakeDirectory("second");
    const std::string third = scratch.MakeDirectory("third");
    ASSERT_TRUE(scratch.MakeReadOnlyDirectory("readonly")) << "cannot take write permission away here";
    const std::string readOnly = scratch.Path("readonly");
    const std::string missing = scratch.Path("missing");
    struct Case {
        const char* tmpdir;
        const char* tmp;
        const char* temp;
        std::string expected;
    };
    const Case cases[] = {
        {first.c_str(), second.c_str(), third.c_str(), first},
        {nullptr, second.c_str(), third.c_str(), second},
        {readOnly.c_str(), missing.c_str(), third.c_str(), third},
        {readOnly.c_str(), second.c_str(), nullptr, second},
        {"", nullptr, third.c_str(), third},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // All three variables are set for every case, so a value from the real environment cannot
        // win. A nullptr row expects that variable to be passed over.
        test::ScopedEnvironment tmpdir("TMPDIR", c.tmpdir);
        test::ScopedEnvironment tmp("TMP", c.tmp);
        test::ScopedEnvironment temp("TEMP", c.temp);
        // Pre-filled, to show the result overwrites the caller's text rather than appending to it.
        std::string found = "junk";
        EXPECT_TRUE(FindWritableTempDirectory(found));
        EXPECT_EQ(found, c.expected);
    }
}

// With none of the variables set, the current directory is used, given as a full path. When it is
// not writable, the root of the current drive is used instead, as "\". _access with mode 2 checks
// that the root is writable before that is expected.
TEST_F(PathLookup, WritableTempDirectoryFallsBackToCurrentDirectoryThenRoot) {
    test::ScopedEnvironment tmpdir("TMPDIR", nullptr);
    test::ScopedEnvironment tmp("TMP", nullptr);
    test::ScopedEnvironment temp("TEMP", nullptr);
    const std::string work = scratch.MakeDirectory("work");
    ChangeTo(work);
    std::string found;
    EXPECT_TRUE(FindWritableTempDirectory(found));
    EXPECT_EQ(found, work);  // the full path, not "."

    ASSERT_TRUE(scratch.MakeReadOnlyDirectory("readonly")) << "cannot take write permission away here";
    ChangeTo(scratch.Path("readonly"));
    ASSERT_EQ(_access("\\", 2), 0) << "the current drive's root is not writable here";
    EXPECT_TRUE(FindWritableTempDirectory(found));
    EXPECT_EQ(found, "\\");
}

}  // namespace
}  // namespace vantik
