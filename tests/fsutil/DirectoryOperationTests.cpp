// DirectoryOperation: its text members, the probe for file creation, the
// recorded system error, and MakePath against real directory chains.

#include "tests/support/ScratchDirectory.h"

#include "base/UniqueResource.h"
#include "fsutil/DirectoryOperation.h"
#include "fsutil/PathChecks.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <vector>

namespace vantik {
namespace {

using Names = std::vector<std::string>;

// Returns the system's text for an error code through FormatMessageA, or an empty string when the
// system has none. The tests compare SetError's text against this same call, so any line ending
// the system appends matches on both sides.
std::string MessageOf(DWORD code) {
    UniqueLocalText buffer;
    const DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, LANG_USER_DEFAULT, reinterpret_cast<char*>(buffer.Put()), 0, nullptr);
    return length != 0 && buffer ? std::string(buffer.Get(), length) : "";
}

// The char-pointer constructor appends a backslash when one is missing, and the std::string
// constructor keeps the text as given. So empty text becomes a lone backslash from a C string but
// stays empty from a std::string.
TEST(DirectoryOperationText, ConstructorsKeepOrAddTheBackslash) {
    struct Case {
        const char* text;
        const char* fromPlainText;
        const char* fromString;
    };
    const Case cases[] = {
        {"", R"(\)", ""},
        {R"(C:\a)", R"(C:\a\)", R"(C:\a)"},
        {R"(C:\a\)", R"(C:\a\)", R"(C:\a\)"},
        {"rel", R"(rel\)", "rel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DirectoryOperation fromPlainText(c.text);
        EXPECT_EQ(fromPlainText.path, c.fromPlainText);
        EXPECT_EQ(fromPlainText.failedPath, "");
        EXPECT_EQ(fromPlainText.errorText, "");
        const DirectoryOperation fromString{std::string(c.text)};
        EXPECT_EQ(fromString.path, c.fromString);
    }
    // A null pointer is taken as empty text, so it also becomes a lone backslash.
    const char* none = nullptr;
    EXPECT_EQ(DirectoryOperation(none).path, R"(\)");
}

// AddBackslash appends only when the path does not already end in one. RemoveBackslash drops just
// one trailing backslash, so "a\\\\" keeps one, and empty text stays empty.
TEST(DirectoryOperationText, AddAndRemoveBackslash) {
    struct Case {
        const char* path;
        const char* afterAdd;
        const char* afterRemove;
    };
    const Case cases[] = {
        {"", R"(\)", ""},
        {"a", R"(a\)", "a"},
        {R"(a\)", R"(a\)", "a"},
        {R"(a\\)", R"(a\\)", R"(a\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DirectoryOperation added{std::string(c.path)};
        added.AddBackslash();
        EXPECT_EQ(added.path, c.afterAdd);
        DirectoryOperation removed{std::string(c.path)};
        removed.RemoveBackslash();
        EXPECT_EQ(removed.path, c.afterRemove);
    }
}

// Assigning a std::string replaces the path and clears both failedPath and errorText.
TEST(DirectoryOperationText, AssignmentTakesPathAndForgetsTheError) {
    DirectoryOperation operation(R"(C:\old\)");
    operation.failedPath = R"(C:\old\x)";
    operation.errorText = "failure";
    operation = std::string(R"(C:\new)");
    EXPECT_EQ(operation.path, R"(C:\new)");
    EXPECT_EQ(operation.GetFailedPath(), "");
    EXPECT_EQ(operation.GetErrorText(), "");

    operation.errorText = "kept";
    // Assigning the object its own path member changes nothing, so the error text set just before
    // survives.
    operation = operation.path;  // assigned to itself
    EXPECT_EQ(operation.path, R"(C:\new)");
    EXPECT_EQ(operation.errorText, "kept");
}

// The stored path is "C:\Work\" because the char-pointer constructor added the backslash. The
// comparison ignores case but not the trailing backslash, and a null argument compares unequal.
TEST(DirectoryOperationText, EqualsNoCase) {
    const DirectoryOperation operation(R"(C:\Work)");
    EXPECT_TRUE(operation.EqualsNoCase(R"(c:\WORK\)"));
    EXPECT_FALSE(operation.EqualsNoCase(R"(c:\WORK)"));
    EXPECT_FALSE(operation.EqualsNoCase(nullptr));
}

// SetError reads the thread's last error when it is called, so SetLastError must come directly
// before it. Called without a path, it leaves failedPath empty.
TEST(DirectoryOperationError, SetErrorRecordsSystemMessageOfLastError) {
    DirectoryOperation operation("C:\\");
    SetLastError(ERROR_FILE_NOT_FOUND);
    operation.SetError(R"(C:\where)");
    EXPECT_EQ(operation.GetFailedPath(), R"(C:\where)");
    ASSERT_FALSE(MessageOf(ERROR_FILE_NOT_FOUND).empty());
    EXPECT_EQ(operation.GetErrorText(), MessageOf(ERROR_FILE_NOT_FOUND));

    SetLastError(ERROR_ACCESS_DENIED);
    operation.SetError();
    EXPECT_EQ(operation.failedPath, "");
    EXPECT_EQ(operation.errorText, MessageOf(ERROR_ACCESS_DENIED));

    operation.ClearError();
    EXPECT_EQ(operation.failedPath, "");
    EXPECT_EQ(operation.errorText, "");
}

TEST(DirectoryOperationError, SetErrorNamesCodeWithoutSystemText) {
    // For a code with no system text, SetError falls back to "System error " and the decimal code.
    // For 0x20001234 that is "System error 536875572".
    const DWORD unknown = 0x20001234;  // customer range: the system has no text for it
    ASSERT_TRUE(MessageOf(unknown).empty());
    DirectoryOperation operation("C:\\");
    SetLastError(unknown);
    operation.SetError("x");
    EXPECT_EQ(operation.errorText, "System error " + std::to_string(unknown));
}

// Each test gets its own fresh scratch directory, so the directory listings below see only what
// that test made.
class DirectoryOperationFiles : public ::testing::Test {
protected:
    test::ScratchDirectory scratch;
};

// A plain file and a path that does not exist both count as not a directory.
TEST_F(DirectoryOperationFiles, IsDirectory) {
    EXPECT_TRUE(DirectoryOperation(scratch.MakeDirectory("dir").c_str()).IsDirectory());
    EXPECT_FALSE(DirectoryOperation(scratch.MakeFile("file.txt").c_str()).IsDirectory());
    EXPECT_FALSE(DirectoryOperation(scratch.Path("missing").c_str()).IsDirectory());
}

// The probe creates a file to prove that writing works, then removes it, so the directory is left
// empty.
TEST_F(DirectoryOperationFiles, CanCreateFilesInWritableDirectoryLeavesNothing) {
    scratch.MakeDirectory("writable");
    EXPECT_TRUE(DirectoryOperation(scratch.Path("writable").c_str()).CanCreateFiles());
    EXPECT_EQ(scratch.Names("writable"), Names{});
}

// Probe names already present are skipped rather than reused. The two existing files stay and no
// third is left behind.
TEST_F(DirectoryOperationFiles, CanCreateFilesSkipsTakenProbeNames) {
    scratch.MakeDirectory("taken");
    scratch.MakeFile("taken\\jdfhas0.efs", 5);
    scratch.MakeFile("taken\\jdfhas1.efs", 5);
    EXPECT_TRUE(DirectoryOperation(scratch.Path("taken").c_str()).CanCreateFiles());
    EXPECT_EQ(scratch.Names("taken"), (Names{"jdfhas0.efs", "jdfhas1.efs"}));
    EXPECT_EQ(SizeInBlocks(scratch.Path("taken\\jdfhas0.efs")), 0);
}

// With jdfhas0.efs through jdfhas99.efs all present, the probe finds no free name and returns
// false without adding a file.
TEST_F(DirectoryOperationFiles, CanCreateFilesGivesUpWhenProbeNamesAreAllTaken) {
    scratch.MakeDirectory("crowded");
    for (int number = 0; number < 100; ++number)
        scratch.MakeFile("crowded\\jdfhas" + std::to_string(number) + ".efs");
    EXPECT_FALSE(DirectoryOperation(scratch.Path("crowded").c_str()).CanCreateFiles());
    EXPECT_EQ(scratch.Names("crowded").size(), 100u);
}

// The std::string constructor keeps "w" without a backslash. If the probe name were appended
// directly, it would land on the taken "wjdfhas<n>.efs" files beside w. A true result with w empty
// shows the probe went inside w and cleaned up.
TEST_F(DirectoryOperationFiles, CanCreateFilesProbesInsideDirectoryGivenWithoutBackslash) {
    // Every probe name is taken beside the directory, none inside it.
    scratch.MakeDirectory("w");
    for (int number = 0; number < 100; ++number) scratch.MakeFile("wjdfhas" + std::to_string(number) + ".efs");
    EXPECT_TRUE(DirectoryOperation{scratch.Path("w")}.CanCreateFiles());
    EXPECT_EQ(scratch.Names("w"), Names{});
    EXPECT_EQ(scratch.Names().size(), 101u);
}

// A read-only directory is refused and left empty. A missing directory is refused and not created,
// so only "readonly" remains in the scratch directory.
TEST_F(DirectoryOperationFiles, CanCreateFilesRefusesReadOnlyAndMissingDirectory) {
    ASSERT_TRUE(scratch.MakeReadOnlyDirectory("readonly")) << "cannot take write permission away here";
    EXPECT_FALSE(DirectoryOperation(scratch.Path("readonly").c_str()).CanCreateFiles());
    EXPECT_EQ(scratch.Names("readonly"), Names{});
    EXPECT_FALSE(DirectoryOperation(scratch.Path("missing").c_str()).CanCreateFiles());
    EXPECT_EQ(scratch.Names(), Names{"readonly"});
}

// SameSizeAndTime returns whether both files could be examined, and sets its out-parameter when
// size or modification time differ.
TEST_F(DirectoryOperationFiles, SameSizeAndTime) {
    const std::string original = scratch.MakeFile("original.txt", 100);
    const std::string copy = scratch.Path("copy.txt");
    ASSERT_TRUE(CopyFileA(original.c_str(), copy.c_str(), FALSE));  // keeps the modification time
    const std::string longer = scratch.MakeFile("longer.txt", 101);
    const std::string sameSizeOtherTime = scratch.MakeFile("other.txt", 100);
    {
        const UniqueHandle file(CreateFileA(sameSizeOtherTime.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr,
                                            OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        // The fourth file gets the same size as the original but a modification time far in the
        // past, so only the time tells them apart.
        FILETIME past{};
        SYSTEMTIME year2001{2001, 1, 1, 1, 12, 0, 0, 0};
        SystemTimeToFileTime(&year2001, &past);
        EXPECT_TRUE(SetFileTime(file.Get(), nullptr, nullptr, &past));
    }
    struct Case {
        std::string second;
        bool examined;
        bool differs;
    };
    const Case cases[] = {
        {copy, true, false},
        {longer, true, true},
        {sameSizeOtherTime, true, true},
        {scratch.Path("missing.txt"), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.second);
        // Starting from the opposite of the expected value proves that the call writes differs in
        // every case, the missing file included.
        bool differs = !c.differs;
        EXPECT_EQ(DirectoryOperation::SameSizeAndTime(original.c_str(), c.second.c_str(), differs), c.examined);
        EXPECT_EQ(differs, c.differs);
    }
}

class MakePath : public DirectoryOperationFiles {};

// An existing directory, named with or without a trailing backslash, gives AlreadyDirectory and
// clears the error fields set beforehand.
TEST_F(MakePath, ExistingDirectoryGivesAlreadyAndCreatesNothing) {
    scratch.MakeDirectory("existing");
    for (const std::string& path : {scratch.Path("existing"), scratch.Path("existing\\")}) {
        SCOPED_TRACE(path);
        DirectoryOperation operation{path};
        operation.failedPath = "old";
        operation.errorText = "old";
        EXPECT_EQ(operation.MakePath(), DirectoryResult::AlreadyDirectory);
        EXPECT_EQ(operation.failedPath, "");
        EXPECT_EQ(operation.errorText, "");
    }
    EXPECT_EQ(scratch.Names(), Names{"existing"});
    EXPECT_EQ(scratch.Names("existing"), Names{});
}

TEST_F(MakePath, RootOfCurrentDriveFromEmptyText) {
    // The char-pointer constructor turns "" into "\", the root of the current drive, which always
    // exists.
    EXPECT_EQ(DirectoryOperation("").MakePath(), DirectoryResult::AlreadyDirectory);
}

TEST_F(MakePath, RelativeAndDriveRelativePathsAreRefused) {
    // Built from a std::string, "" stays empty and is refused along with plain relative and
    // drive-relative paths. The refusal records no error text, and nothing appears under the
    // current directory.
    for (const char* path : {R"(work\x)", "work", R"(C:dir\x)", ""}) {
        SCOPED_TRACE(path);
        DirectoryOperation operation{std::string(path)};
        EXPECT_EQ(operation.MakePath(), DirectoryResult::NotAnAbsolutePath);
        EXPECT_EQ(operation.errorText, "");
    }
    EXPECT_FALSE(PathExists("work"));
}

// With "a" present, "a\b\c" makes "a\b" and then "a\b\c". A second MakePath on the same path then
// reports AlreadyDirectory.
TEST_F(MakePath, CreatesMissingChainLevelByLevel) {
    scratch.MakeDirectory("a");
    struct Case {
        std::string path;
        std::vector<std::string> created;
    };
    std::string fromCurrentDrive = scratch.Path(R"(rooted\x)");
    // Dropping the drive letter leaves a path rooted on the current drive, which MakePath accepts
    // as absolute.
    if (fromCurrentDrive[1] == ':') fromCurrentDrive.erase(0, 2);  // \... on the current drive
    const Case cases[] = {
        {scratch.Path(R"(a\b\c)"), {scratch.Path(R"(a\b)"), scratch.Path(R"(a\b\c)")}},
        {scratch.Path(R"(new\deeper\)"), {scratch.Path("new"), scratch.Path(R"(new\deeper)")}},
        {fromCurrentDrive, {scratch.Path("rooted"), scratch.Path(R"(rooted\x)")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DirectoryOperation operation(c.path.c_str());
        EXPECT_EQ(operation.MakePath(), DirectoryResult::Success);
        for (const std::string& level : c.created) EXPECT_TRUE(IsDirectoryPath(level)) << level;
        EXPECT_EQ(operation.failedPath, "");
        EXPECT_EQ(operation.MakePath(), DirectoryResult::AlreadyDirectory);
    }
}

// The first missing level is the file "blocker" itself, so creation fails there. failedPath holds
// the whole requested path, not the level that failed, and the blocking file is left untouched.
TEST_F(MakePath, FileInTheWayFailsWithWholePathAndSystemText) {
    scratch.MakeFile("blocker", 3);
    const std::string wanted = scratch.Path(R"(blocker\sub\deeper)");
    DirectoryOperation operation{wanted};
    ASSERT_EQ(operation.MakePath(), DirectoryResult::CreateDirectoryFailed);
    EXPECT_EQ(operation.GetFailedPath(), wanted);
    // Windows versions differ in which code they give for a file in the way.
    const std::vector<std::string> expected = {MessageOf(ERROR_ALREADY_EXISTS), MessageOf(ERROR_PATH_NOT_FOUND),
                                               MessageOf(ERROR_FILE_EXISTS), MessageOf(ERROR_DIRECTORY)};
    EXPECT_NE(std::find(expected.begin(), expected.end(), operation.GetErrorText()), expected.end())
        << operation.GetErrorText();
    EXPECT_EQ(scratch.Names(), Names{"blocker"});
    EXPECT_EQ(SizeInBlocks(scratch.Path("blocker")), 0);
}

// "?" is not allowed in a name, so "made" and "made\also" are created before "bad?name" fails. The
// levels already made are not removed.
TEST_F(MakePath, LevelsMadeBeforeAFailureStay) {
    const std::string wanted = scratch.Path(R"(made\also\bad?name\deeper)");
    DirectoryOperation operation{wanted};
    ASSERT_EQ(operation.MakePath(), DirectoryResult::CreateDirectoryFailed);
    EXPECT_EQ(operation.failedPath, wanted);
    EXPECT_FALSE(operation.errorText.empty());
    EXPECT_TRUE(IsDirectoryPath(scratch.Path(R"(made\also)")));
    EXPECT_EQ(scratch.Names(R"(made\also)"), Names{});
}

// A server name without a share cannot be created. The failure records the path and the system
// text.
TEST_F(MakePath, ServerAloneCannotBeMade) {
    DirectoryOperation operation{std::string(R"(\\server)")};
    EXPECT_EQ(operation.MakePath(), DirectoryResult::CreateDirectoryFailed);
    EXPECT_EQ(operation.failedPath, R"(\\server)");
    EXPECT_FALSE(operation.errorText.empty());
}

// What a link start would meet is reported before anything is made: the
// outlook makes nothing, and MakePath then answers as foreseen.
TEST_F(MakePath, ForeseenWithoutMakingAnythingAsMakePathThenAnswers) {
    scratch.MakeDirectory("existing");
    scratch.MakeFile("blocker", 3);
    struct Case {
        std::string path;
        DirectoryResult foreseen;
        std::string deepestExisting;  // where the first new level goes; only with Success
    };
    // The one that makes levels comes last, so each outlook meets the same tree.
    const Case cases[] = {
        {scratch.Path("existing"), DirectoryResult::AlreadyDirectory, ""},
        {scratch.Path(R"(existing\)"), DirectoryResult::AlreadyDirectory, ""},
        {scratch.Path(R"(blocker\sub)"), DirectoryResult::CreateDirectoryFailed, ""},
        {scratch.Path("blocker"), DirectoryResult::CreateDirectoryFailed, ""},
        {R"(work\x)", DirectoryResult::NotAnAbsolutePath, ""},
        {R"(\\server\share)", DirectoryResult::CreateDirectoryFailed, ""},
        {scratch.Path(R"(existing\new\deeper)"), DirectoryResult::Success, scratch.Path(R"(existing\)")},
    };
    // Each case first checks that the outlook left the tree unchanged, then runs MakePath to
    // confirm the same result. deepestExisting is filled, with its trailing backslash, only for a
    // foreseen Success; it stays empty otherwise.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        DirectoryOperation operation{c.path};
        std::string deepestExisting;
        EXPECT_EQ(operation.ForeseeMakePath(&deepestExisting), c.foreseen);
        EXPECT_EQ(deepestExisting, c.deepestExisting);
        EXPECT_EQ(scratch.Names(), (Names{"blocker", "existing"}));
        EXPECT_EQ(scratch.Names("existing"), Names{});
        EXPECT_EQ(operation.MakePath(), c.foreseen);
    }
    // Only the last case was allowed to create levels, so both new levels exist only now.
    EXPECT_TRUE(IsDirectoryPath(scratch.Path(R"(existing\new\deeper)")));
}

}  // namespace
}  // namespace vantik
