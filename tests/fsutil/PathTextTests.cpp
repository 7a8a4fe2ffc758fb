// The text operations of PathString and the plain-buffer separator operations:
// pure, so each is run against a table of paths.

#include "fsutil/PathChecks.h"
#include "fsutil/PathString.h"

#include <gtest/gtest.h>
#include <mbctype.h>

#include <cstring>

namespace vantik {
namespace {

// The text tables assume a single-byte code page; the double-byte rules have
// their own tests.
class SingleByteCodePage : public ::testing::Test {
protected:
    // _setmbcp changes the code page for the whole process. The previous one is saved here and
    // restored in TearDown so the double-byte tests and later tests see their own.
    void SetUp() override {
        saved_ = _getmbcp();
        ASSERT_EQ(_setmbcp(1252), 0);
    }
    void TearDown() override { _setmbcp(saved_); }

private:
    int saved_ = 0;
};

using PathSplitting = SingleByteCodePage;
using PathComposing = SingleByteCodePage;
using TrailingBackslash = SingleByteCodePage;
using PlainBuffer = SingleByteCodePage;

struct SplitCase {
    const char* path;
    const char* drive;
    const char* directory;
    const char* baseName;
    const char* extension;
};

// The drive is "X:" or the "\\server" part of a UNC path. The directory keeps its leading and
// trailing separators, and the extension is taken after the last dot of the last component,
// without the dot. A slash separates only when the path holds no backslash at all. A path made
// only of dots is all directory.
const SplitCase kSplitCases[] = {
    {".", "", R"(.\)", "", ""},
    {"..", "", R"(..\)", "", ""},
    {"C:file.txt", "C:", "", "file", "txt"},
    {R"(C:\a\b/c.txt)", "C:", R"(\a\)", "b/c", "txt"},
    {R"(\\server\share\a.txt)", R"(\\server)", R"(\share\)", "a", "txt"},
    {R"(\\server)", R"(\\server)", "", "", ""},
    {".profile", "", "", "", "profile"},
    {"readme", "", "", "readme", ""},
    {R"(C:\work\board\top.Quvm_design_viewpoint.attr)", "C:", R"(\work\board\)",
     "top.Quvm_design_viewpoint", "attr"},
    {"a/b/c.txt", "", "a/b/", "c", "txt"},
    {R"(C:\dir.d\file)", "C:", R"(\dir.d\)", "file", ""},
    {"archive.tar.gz", "", "", "archive.tar", "gz"},
    {"name.", "", "", "name", ""},
    {"", "", "", "", ""},
    {R"(..\x.txt)", "", R"(..\)", "x", "txt"},
    {R"(C:\)", "C:", R"(\)", "", ""},
    {R"(dir\)", "", R"(dir\)", "", ""},
    {R"(C:\a\..)", "C:", R"(\a\)", ".", ""},  // only a whole path of dots is special
};

// The outputs start as "junk", so every row also shows that an empty part is written as empty
// rather than left alone. Each getter must agree with the matching SplitPath output.
TEST_F(PathSplitting, SplitPathAndGettersAgreeWithTable) {
    for (const SplitCase& c : kSplitCases) {
        SCOPED_TRACE(c.path);
        const PathString path(c.path);
        std::string drive = "junk", directory = "junk", baseName = "junk", extension = "junk";
        path.SplitPath(&drive, &directory, &baseName, &extension);
        EXPECT_EQ(drive, c.drive);
        EXPECT_EQ(directory, c.directory);
        EXPECT_EQ(baseName, c.baseName);
        EXPECT_EQ(extension, c.extension);
        EXPECT_EQ(path.GetDrive(), c.drive);
        EXPECT_EQ(path.GetDirectory(), c.directory);
        EXPECT_EQ(path.GetBaseName(), c.baseName);
        EXPECT_EQ(path.GetExtension(), c.extension);
    }
}

// Null outputs are skipped, and only the parts asked for are written.
TEST_F(PathSplitting, FillsOnlyRequestedOutputs) {
    const PathString path(R"(C:\a\b.txt)");
    std::string baseName = "junk";
    path.SplitPath(nullptr, nullptr, &baseName, nullptr);
    EXPECT_EQ(baseName, "b");

    std::string directory = "junk", extension = "junk";
    PathString(".").SplitPath(nullptr, &directory, nullptr, &extension);
    EXPECT_EQ(directory, R"(.\)");
    EXPECT_EQ(extension, "");
}

// An extension is added only when the path has none, and a leading dot on it is optional. "." and
// ".." have no extension, so they get one ("..txt"). Null or empty text leaves the path as it is.
TEST_F(PathSplitting, SetDefaultExtensionOnlyWhenNoneIsPresent) {
    struct Case {
        const char* path;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"readme", "txt", "readme.txt"},
        {"readme", ".txt", "readme.txt"},
        {"a.doc", "txt", "a.doc"},
        {".profile", "txt", ".profile"},
        {".", "txt", "..txt"},
        {"..", ".txt", "...txt"},
        {R"(C:\dir.d\file)", "txt", R"(C:\dir.d\file.txt)"},
        {"readme", "", "readme"},
        {"readme", nullptr, "readme"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " + " + (c.extension ? c.extension : "(null)"));
        PathString path(c.path);
        path.SetDefaultExtension(c.extension);
        EXPECT_EQ(path.str(), c.expected);
    }
}

// Every slash is turned, the trailing one included.
TEST_F(PathSplitting, ToBackslashesTurnsEverySlash) {
    PathString path("C:/a/b\\c/");
    path.ToBackslashes();
    EXPECT_EQ(path.str(), R"(C:\a\b\c\)");
}

// The previous contents are replaced. A drive letter gains a colon, while a UNC name is taken as
// it is. A directory gains a trailing backslash but no leading one, so "C" with "work" stays
// drive-relative. The extension gains one dot, which is not doubled after "a.". A drive given
// alone becomes its root.
TEST_F(PathComposing, ComposePathFromParts) {
    struct Case {
        const char* drive;
        const char* directory;
        const char* baseName;
        const char* extension;
        const char* expected;
    };
    const Case cases[] = {
        {"C", nullptr, nullptr, nullptr, R"(C:\)"},
        {"C:", R"(\work\)", "a", "txt", R"(C:\work\a.txt)"},
        {"C", "work", "a", ".txt", R"(C:work\a.txt)"},
        {R"(\\server)", R"(\share\)", "a", "txt", R"(\\server\share\a.txt)"},
        {R"(\\server)", nullptr, nullptr, nullptr, R"(\\server\)"},
        {nullptr, nullptr, "a", "txt", "a.txt"},
        {nullptr, nullptr, "a.", "txt", "a.txt"},
        {nullptr, nullptr, nullptr, "txt", ".txt"},
        {nullptr, "dir", nullptr, nullptr, R"(dir\)"},
        {nullptr, nullptr, nullptr, nullptr, ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        PathString path("previous contents");
        path.ComposePath(c.drive, c.directory, c.baseName, c.extension);
        EXPECT_EQ(path.str(), c.expected);
    }
}

// DirectoryPart is drive plus directory, with a backslash always added after a drive, so "C:b.txt"
// gives "C:\". FileNamePart is base plus extension, so "name." loses its dot.
TEST_F(PathComposing, DirectoryPartAndFileNamePart) {
    struct Case {
        const char* path;
        const char* directoryPart;
        const char* fileNamePart;
    };
    const Case cases[] = {
        {R"(C:\a\b.txt)", R"(C:\a\)", "b.txt"},
        {"C:b.txt", R"(C:\)", "b.txt"},
        {"b.txt", "", "b.txt"},
        {".", R"(.\)", ""},
        {"..", R"(..\)", ""},
        {R"(C:\work\board\top.Quvm_design_viewpoint.attr)", R"(C:\work\board\)",
         "top.Quvm_design_viewpoint.attr"},
        {R"(\\server\share\a.txt)", R"(\\server\share\)", "a.txt"},
        {R"(\\server)", R"(\\server\)", ""},
        {"readme", "", "readme"},
        {".profile", "", ".profile"},
        {"name.", "", "name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const PathString path(c.path);
        EXPECT_EQ(path.DirectoryPart().str(), c.directoryPart);
        EXPECT_EQ(path.FileNamePart().str(), c.fileNamePart);
    }
}

using PathEditing = SingleByteCodePage;

// Every edit starts again from c.path. SetDirectory keeps the drive and file name; an empty other
// directory leaves just "\". The IfMissing form edits only a path with no directory.
// SetDriveAndDirectory copies both parts even when empty. FillDriveAndDirectory fills each part
// only where it is missing, so "\a\f.txt" gets only "D:". SetFileNameFrom keeps this path's drive
// and directory.
TEST_F(PathEditing, PartsTakenFromAnotherPath) {
    struct Case {
        const char* path;
        const char* other;
        const char* setDirectory;
        const char* setDirectoryIfMissing;
        const char* setDriveAndDirectory;
        const char* fillDriveAndDirectory;
        const char* setFileNameFrom;
    };
    const Case cases[] = {
        {R"(C:\a\f.txt)", R"(D:\b\c\g.doc)", R"(C:\b\c\f.txt)", R"(C:\a\f.txt)", R"(D:\b\c\f.txt)", R"(C:\a\f.txt)",
         R"(C:\a\g.doc)"},
        {"f.txt", R"(D:\b\g.doc)", R"(\b\f.txt)", R"(\b\f.txt)", R"(D:\b\f.txt)", R"(D:\b\f.txt)", "g.doc"},
        {R"(\a\f.txt)", R"(D:\b\g.doc)", R"(\b\f.txt)", R"(\a\f.txt)", R"(D:\b\f.txt)", R"(D:\a\f.txt)",
         R"(\a\g.doc)"},
        {"C:f.txt", R"(D:\b\g)", R"(C:\b\f.txt)", R"(C:\b\f.txt)", R"(D:\b\f.txt)", R"(C:\b\f.txt)", R"(C:\g)"},
        {"f.txt", R"(\\srv\share\g)", R"(\share\f.txt)", R"(\share\f.txt)", R"(\\srv\share\f.txt)",
         R"(\\srv\share\f.txt)", "g"},
        {R"(C:\a\f.txt)", "g.doc", R"(C:\f.txt)", R"(C:\a\f.txt)", "f.txt", R"(C:\a\f.txt)", R"(C:\a\g.doc)"},
        {R"(C:\a\)", R"(D:\b\g.doc)", R"(C:\b\)", R"(C:\a\)", R"(D:\b\)", R"(C:\a\)", R"(C:\a\g.doc)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " from " + c.other);
        const PathString other(c.other);
        PathString path(c.path);
        path.SetDirectory(other);
        EXPECT_EQ(path.str(), c.setDirectory);
        path = c.path;
        path.SetDirectoryIfMissing(other);
        EXPECT_EQ(path.str(), c.setDirectoryIfMissing);
        path = c.path;
        path.SetDriveAndDirectory(other);
        EXPECT_EQ(path.str(), c.setDriveAndDirectory);
        path = c.path;
        path.FillDriveAndDirectory(other);
        EXPECT_EQ(path.str(), c.fillDriveAndDirectory);
        path = c.path;
        path.SetFileNameFrom(other);
        EXPECT_EQ(path.str(), c.setFileNameFrom);
    }
}

// SetFileName replaces base and extension with the text whole, so "txt" becomes a name with no
// extension. Null or empty text leaves only the directory. SetExtension replaces only the last
// extension, with the dot optional; null or empty text removes the extension and its dot.
TEST_F(PathEditing, SetFileNameAndSetExtension) {
    struct Case {
        const char* path;
        const char* text;
        const char* setFileName;
        const char* setExtension;
    };
    const Case cases[] = {
        {R"(C:\a\f.doc)", "txt", R"(C:\a\txt)", R"(C:\a\f.txt)"},
        {R"(C:\a\f.doc)", ".txt", R"(C:\a\.txt)", R"(C:\a\f.txt)"},
        {R"(C:\a\f.doc)", "a.txt", R"(C:\a\a.txt)", R"(C:\a\f.txt)"},
        {R"(C:\a\f.doc)", "", R"(C:\a\)", R"(C:\a\f)"},
        {R"(C:\a\f.doc)", nullptr, R"(C:\a\)", R"(C:\a\f)"},
        {R"(C:\dir.d\file)", "x", R"(C:\dir.d\x)", R"(C:\dir.d\file.x)"},
        {"archive.tar.gz", "zip", "zip", "archive.tar.zip"},
        {R"(\\srv\share\f)", "g.txt", R"(\\srv\share\g.txt)", R"(\\srv\share\f.txt)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " with " + (c.text ? c.text : "(null)"));
        PathString named(c.path);
        named.SetFileName(c.text);
        EXPECT_EQ(named.str(), c.setFileName);
        PathString extended(c.path);
        extended.SetExtension(c.text);
        EXPECT_EQ(extended.str(), c.setExtension);
    }
}

// When the last component has an extension, it stays as the file name behind the added text.
// Without one, the text is glued straight onto the path: "C:\a\b" with "sub" gives "C:\a\bsub".
// AppendSubdirectory also ends in a backslash unless a file name with an extension is kept last.
TEST_F(PathEditing, AppendToDirectoryAndSubdirectory) {
    struct Case {
        const char* path;
        const char* text;
        const char* appendToDirectory;
        const char* appendSubdirectory;
    };
    const Case cases[] = {
        {R"(C:\a\f.txt)", "sub", R"(C:\a\sub\f.txt)", R"(C:\a\sub\f.txt)"},
        {R"(C:\a\b)", R"(\sub)", R"(C:\a\b\sub)", R"(C:\a\b\sub\)"},
        {R"(C:\a\b)", "sub", R"(C:\a\bsub)", R"(C:\a\bsub\)"},
        {R"(C:\a\)", "sub", R"(C:\a\sub)", R"(C:\a\sub\)"},
        {R"(C:\a\b)", "", R"(C:\a\b)", R"(C:\a\b\)"},
        {R"(C:\a\f.txt)", "", R"(C:\a\f.txt)", R"(C:\a\f.txt)"},
        {"rel", R"(\x)", R"(rel\x)", R"(rel\x\)"},
        {"", "", "", ""},
        {"", nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " + " + (c.text ? c.text : "(null)"));
        PathString appended(c.path);
        appended.AppendToDirectory(c.text);
        EXPECT_EQ(appended.str(), c.appendToDirectory);
        PathString subdirectory(c.path);
        subdirectory.AppendSubdirectory(c.text);
        EXPECT_EQ(subdirectory.str(), c.appendSubdirectory);
    }
}

// At most one backslash is added or removed. A slash does not count as one, so "a/" gains a
// backslash.
TEST_F(TrailingBackslash, AddAndRemoveOneBackslash) {
    struct Case {
        const char* text;
        const char* afterAdd;
        const char* afterRemove;
    };
    const Case cases[] = {
        {"", "", ""},
        {R"(C:\work)", R"(C:\work\)", R"(C:\work)"},
        {R"(C:\work\)", R"(C:\work\)", R"(C:\work)"},
        {R"(C:\work\\)", R"(C:\work\\)", R"(C:\work\)"},
        {R"(\)", R"(\)", ""},
        {"a/", R"(a/\)", "a/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PathString added(c.text);
        added.AddTrailingBackslash();
        EXPECT_EQ(added.str(), c.afterAdd);
        PathString removed(c.text);
        removed.RemoveTrailingBackslash();
        EXPECT_EQ(removed.str(), c.afterRemove);
    }
}

// The whole text is compared without regard to case. A trailing backslash makes two paths differ,
// and null text never matches.
TEST(PathStringText, EqualsNoCaseMemberAndFreeForm) {
    const PathString path(R"(C:\Work\A.txt)");
    EXPECT_TRUE(path.EqualsNoCase(R"(c:\WORK\a.TXT)"));
    EXPECT_FALSE(path.EqualsNoCase(R"(c:\work\b.txt)"));
    EXPECT_FALSE(path.EqualsNoCase(R"(C:\Work\A.txt\)"));
    EXPECT_FALSE(path.EqualsNoCase(nullptr));
    EXPECT_TRUE(EqualsNoCase(path, R"(C:\WORK\A.TXT)"));
    EXPECT_FALSE(EqualsNoCase(path, "A.txt"));
}

TEST(PathStringText, NullTextGivesEmptyPath) {
    const char* none = nullptr;
    EXPECT_EQ(PathString(none).str(), "");
}

// The last byte is widened as a signed char, so 0xE9 gives -23. Null and empty text give 0.
TEST_F(PlainBuffer, LastCharacterSignExtendsSingleBytes) {
    struct Case {
        const char* text;
        int expected;
    };
    const Case cases[] = {
        {nullptr, 0}, {"", 0}, {"a", 'a'}, {R"(C:\)", '\\'}, {"\xE9", -23}, {"ab\xE9", -23}, {"\xE9z", 'z'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(LastCharacter(c.text), c.expected);
    }
}

// Append adds the separator only when the text does not already end in it, and Strip removes one.
// Empty text becomes just the separator. 16 bytes hold every row with room to spare.
TEST_F(PlainBuffer, AppendAndStripSeparator) {
    struct Case {
        const char* text;
        char separator;
        const char* afterAppend;
        const char* afterStrip;
    };
    const Case cases[] = {
        {"", '\\', R"(\)", ""},
        {"C:", '\\', R"(C:\)", "C:"},
        {R"(C:\)", '\\', R"(C:\)", "C:"},
        {R"(a\\)", '\\', R"(a\\)", R"(a\)"},
        {"x", '/', "x/", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buffer[16];
        std::strcpy(buffer, c.text);
        AppendSeparator(buffer, c.separator);
        EXPECT_STREQ(buffer, c.afterAppend);
        std::strcpy(buffer, c.text);
        StripSeparator(buffer, c.separator);
        EXPECT_STREQ(buffer, c.afterStrip);
    }
}

// The bounded form needs room for the separator and a new terminator, so "ab" in 3 bytes is
// refused. Text with no terminator within the size is refused without being written.
TEST_F(PlainBuffer, BoundedAppendRefusesFullBuffer) {
    char full[3] = {'a', 'b', '\0'};
    EXPECT_FALSE(AppendSeparator(full, sizeof full, '\\'));
    EXPECT_STREQ(full, "ab");

    char room[3] = {'a', '\0', '\0'};
    EXPECT_TRUE(AppendSeparator(room, sizeof room, '\\'));
    EXPECT_STREQ(room, R"(a\)");

    char unterminated[2] = {'a', 'b'};
    EXPECT_FALSE(AppendSeparator(unterminated, sizeof unterminated, '\\'));
    EXPECT_EQ(unterminated[1], 'b');
}

}  // namespace
}  // namespace vantik
