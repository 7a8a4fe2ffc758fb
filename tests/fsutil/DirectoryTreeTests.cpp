// The whole-tree operations of DirectoryOperation and the numbered file names,
// on real trees made by each test.

#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestFiles.h"

#include "base/UniqueResource.h"
#include "fsutil/DirectoryOperation.h"
#include "fsutil/NumberedFileName.h"
#include "fsutil/PathChecks.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

namespace vantik {
namespace {

using Names = std::vector<std::string>;
using test::ReadBytes;

// Named flags for CopyTree's create, recurse and only-changed arguments, so each call reads by
// meaning; a false value is written with a leading "!".
constexpr bool kCreate = true;
constexpr bool kRecurse = true;
constexpr bool kOnlyChanged = true;

// Each test gets a fresh scratch directory, and every relative path below is taken under it, so
// tests never see each other's files.
class DirectoryTree : public ::testing::Test {
protected:
    // Writes the bytes under the scratch directory and returns the absolute path; a failed write
    // is a non-fatal failure that names the path, and the path is still returned.
    std::string File(const std::string& relative, const std::string& bytes) const {
        const std::string path = scratch.Path(relative);
        EXPECT_TRUE(test::WriteBytes(path, bytes)) << path;
        return path;
    }
    // A tree with a file on each of three levels.
    void MakeSourceTree(const std::string& top) const {
        // Parents are made before children, and directories before the files in them, because
        // neither MakeDirectory nor File is shown making missing parents.
        scratch.MakeDirectory(top);
        scratch.MakeDirectory(top + R"(\sub)");
        scratch.MakeDirectory(top + R"(\sub\deeper)");
        File(top + R"(\a.txt)", "top");
        File(top + R"(\sub\b.txt)", "middle");
        File(top + R"(\sub\deeper\c.txt)", "bottom");
    }
    // The tests below expect the operation's path to end in a backslash when built this way, for
    // example "first\\" after Operation("first").
    DirectoryOperation Operation(const std::string& relative) const {
        return DirectoryOperation(scratch.Path(relative).c_str());
    }

    test::ScratchDirectory scratch;
};

// Opens with only attribute-write access and no sharing, and sets just the last-write time,
// leaving creation and access times alone; it answers false when the file cannot be opened.
bool SetModificationTime(const std::string& path, const FILETIME& time) {
    const UniqueHandle file(
        CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return file && SetFileTime(file.Get(), nullptr, nullptr, &time);
}

// The call's result is not checked: on failure the zero-initialised data gives back an all-zero
// time.
FILETIME ModificationTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

// A fixed time in the past, older than any file the test writes, so a target given it always
// counts as older than its source; the day-of-week field is ignored by the conversion.
FILETIME Year2001() {
    const SYSTEMTIME noon{2001, 1, 1, 1, 12, 0, 0, 0};
    FILETIME time{};
    SystemTimeToFileTime(&noon, &time);
    return time;
}

// Handles open in this process, found by probing the handle values.
int OpenHandleCount() {
    int count = 0;
    // Handle values are multiples of four, so this probes 4095 values below 0x4000; only the
    // difference between two counts taken in one test is used, never the count itself.
    for (std::uintptr_t value = 4; value < 0x4000; value += 4) {
        DWORD flags = 0;
        if (GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

// Without recurse only top-level files are copied, so "sub" is absent; kCreate builds both "flat"
// and "flat\copy" even though neither existed.
TEST_F(DirectoryTree, CopyTreeMakesDestinationAndCopiesLevels) {
    MakeSourceTree("source");
    DirectoryOperation source = Operation("source");
    ASSERT_EQ(source.CopyTree(scratch.Path(R"(flat\copy)"), kCreate, !kRecurse, !kOnlyChanged),
              DirectoryResult::Success);
    EXPECT_EQ(scratch.Names(R"(flat\copy)"), Names{"a.txt"});

    ASSERT_EQ(source.CopyTree(scratch.Path(R"(whole\copy)"), kCreate, kRecurse, !kOnlyChanged),
              DirectoryResult::Success);
    EXPECT_EQ(scratch.Names(R"(whole\copy)"), (Names{"a.txt", "sub"}));
    EXPECT_EQ(ReadBytes(scratch.Path(R"(whole\copy\a.txt)")), "top");
    EXPECT_EQ(ReadBytes(scratch.Path(R"(whole\copy\sub\b.txt)")), "middle");
    EXPECT_EQ(ReadBytes(scratch.Path(R"(whole\copy\sub\deeper\c.txt)")), "bottom");
    // A successful copy leaves failedPath empty.
    EXPECT_EQ(source.failedPath, "");
}

TEST_F(DirectoryTree, CopyTreeDestinationRules) {
    MakeSourceTree("source");
    // A file named "blocker" makes "blocker\out" impossible to create, which drives the
    // CreateDirectoryFailed case.
    scratch.MakeFile("blocker");
    const std::string source = scratch.Path("source");
    const std::string out = scratch.Path("out");
    const std::string blocked = scratch.Path(R"(blocker\out)");
    struct Case {
        const char* name;
        std::string source;
        const char* destination;
        bool create;
        DirectoryResult expected;
        std::string failedPath;
    };
    // Only the create failure records a path, and that path gets a trailing backslash; every
    // refusal leaves failedPath empty.
    const Case cases[] = {
        {"missing source", scratch.Path("nothing"), out.c_str(), kCreate, DirectoryResult::NotADirectory, ""},
        {"missing destination, no create", source, out.c_str(), !kCreate, DirectoryResult::DestinationNotCreated,
         ""},
        {"no destination", source, nullptr, kCreate, DirectoryResult::DestinationNotCreated, ""},
        {"empty destination", source, "", kCreate, DirectoryResult::DestinationNotCreated, ""},
        {"destination cannot be made", source, blocked.c_str(), kCreate, DirectoryResult::CreateDirectoryFailed,
         blocked + "\\"},
        {"relative destination", source, R"(relative\out)", kCreate, DirectoryResult::NotAnAbsolutePath, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DirectoryOperation operation(c.source.c_str());
        // Both fields start non-empty, so each case shows the call resetting them: emptied on a
        // refusal, replaced on a failure.
        operation.failedPath = "earlier";
        operation.errorText = "earlier";
        EXPECT_EQ(operation.CopyTree(c.destination, c.create, kRecurse, !kOnlyChanged), c.expected);
        EXPECT_EQ(operation.failedPath, c.failedPath);
        // errorText is filled exactly when failedPath is.
        EXPECT_EQ(operation.errorText.empty(), c.failedPath.empty());
    }
    // No case leaves anything behind in the scratch directory, not even a partly made "out".
    EXPECT_EQ(scratch.Names(), (Names{"blocker", "source"}));
    // Checked relative to the process's working directory, which is where a relative destination
    // would have been resolved.
    EXPECT_FALSE(PathExists("relative"));
}

TEST_F(DirectoryTree, CopyTreeIntoItsOwnSubdirectoryCopiesOnlyTheRest) {
    struct Case {
        std::string destination;  // inside the source
        std::string copiedSub;    // where the source's "sub" lands
    };
    const Case cases[] = {
        {R"(one\out)", R"(one\out\sub)"},
        {R"(two\sub\deeper\out)", R"(two\sub\deeper\out\sub)"},
    };
    for (const Case& c : cases) {
        // The first path component is the tree to build; for "two\sub\deeper\out" it is "two".
        const std::string top = c.destination.substr(0, c.destination.find('\\'));
        SCOPED_TRACE(c.destination);
        MakeSourceTree(top);
        DirectoryOperation source = Operation(top);
        ASSERT_EQ(source.CopyTree(scratch.Path(c.destination).c_str(), kCreate, kRecurse, !kOnlyChanged),
                  DirectoryResult::Success);
        // The new destination holds only what the source had before the copy started, not a copy
        // of itself.
        EXPECT_EQ(scratch.Names(c.destination), (Names{"a.txt", "sub"}));
        EXPECT_EQ(ReadBytes(scratch.Path(c.copiedSub + R"(\deeper\c.txt)")), "bottom");
        // The copied "deeper" holds only c.txt: in the second case the source's own "deeper" now
        // contains "out", and the copy must not descend into it.
        EXPECT_EQ(scratch.Names(c.copiedSub + R"(\deeper)"), Names{"c.txt"}) << "copied into itself";
    }
}

TEST_F(DirectoryTree, CopyTreeOnlyChangedComparesSizeAndTime) {
    scratch.MakeDirectory("source");
    scratch.MakeDirectory("target");
    for (const char* name : {"same.txt", "longer.txt", "older.txt", "new.txt"})
        File(std::string(R"(source\)") + name, "12345");
    // Targets that keep their own bytes when skipped.
    File(R"(target\same.txt)", "abcde");
    File(R"(target\longer.txt)", "abcdef");
    File(R"(target\older.txt)", "abcde");
    // Gives these two targets exactly the source's modification time, so only the size can tell
    // them apart.
    for (const char* name : {"same.txt", "longer.txt"})
        ASSERT_TRUE(SetModificationTime(scratch.Path(std::string(R"(target\)") + name),
                                        ModificationTime(scratch.Path(std::string(R"(source\)") + name))));
    ASSERT_TRUE(SetModificationTime(scratch.Path(R"(target\older.txt)"), Year2001()));

    DirectoryOperation source = Operation("source");
    // !kCreate is used because "target" already exists.
    ASSERT_EQ(source.CopyTree(scratch.Path("target"), !kCreate, !kRecurse, kOnlyChanged), DirectoryResult::Success);
    EXPECT_EQ(ReadBytes(scratch.Path(R"(target\same.txt)")), "abcde");
    EXPECT_EQ(ReadBytes(scratch.Path(R"(target\longer.txt)")), "12345");
    EXPECT_EQ(ReadBytes(scratch.Path(R"(target\older.txt)")), "12345");
    EXPECT_EQ(ReadBytes(scratch.Path(R"(target\new.txt)")), "12345");

    // Without the flag every file is copied.
    ASSERT_EQ(source.CopyTree(scratch.Path("target"), !kCreate, !kRecurse, !kOnlyChanged), DirectoryResult::Success);
    // same.txt, skipped above, is now overwritten.
    EXPECT_EQ(ReadBytes(scratch.Path(R"(target\same.txt)")), "12345");
}

// Only top-level targets are backed up, and a backup that already exists is never replaced.
TEST_F(DirectoryTree, CopyTreeBackupsAreMadeOnceAndOnlyAtTheTop) {
    scratch.MakeDirectory("source");
    scratch.MakeDirectory(R"(source\sub)");
    scratch.MakeDirectory("target");
    scratch.MakeDirectory(R"(target\sub)");
    File(R"(source\a.txt)", "first");
    File(R"(source\sub\s.txt)", "new below");
    File(R"(target\a.txt)", "original");
    File(R"(target\sub\s.txt)", "old below");

    DirectoryOperation source = Operation("source");
    // The "bak" suffix makes the existing target\a.txt be kept as a.txt.bak before it is
    // overwritten.
    ASSERT_EQ(source.CopyTree(scratch.Path("target"), !kCreate, kRecurse, !kOnlyChanged, "bak"),
              DirectoryResult::Success);
    EXPECT_EQ(ReadBytes(scratch.Path(R"(target\a.txt)")), "first");
    EXPECT_EQ(ReadBytes(scratch.Path(R"(target\a.txt.bak)")), "original");
    // The file one level down is overwritten with no backup beside it.
    EXPECT_EQ(scratch.Names(R"(target\sub)"), Names{"s.txt"});
    EXPECT_EQ(ReadBytes(scratch.Path(R"(target\sub\s.txt)")), "new below");

    // On the second copy a.txt.bak already exists, so it keeps "original" rather than taking
    // "first".
    File(R"(source\a.txt)", "second");
    ASSERT_EQ(source.CopyTree(scratch.Path("target"), !kCreate, kRecurse, !kOnlyChanged, "bak"),
              DirectoryResult::Success);
    EXPECT_EQ(ReadBytes(scratch.Path(R"(target\a.txt)")), "second");
    EXPECT_EQ(ReadBytes(scratch.Path(R"(target\a.txt.bak)")), "original");

    // An empty suffix makes no backup.
    ASSERT_EQ(source.CopyTree(scratch.Path("target"), !kCreate, kRecurse, !kOnlyChanged, ""),
              DirectoryResult::Success);
    // A copy with an empty suffix adds no third file at the top.
    EXPECT_EQ(scratch.Names("target"), (Names{"a.txt", "a.txt.bak", "sub"}));
}

// A directory standing where a copied file should go makes the copy fail; failedPath then names
// the source file, whichever level it is on.
TEST_F(DirectoryTree, CopyTreeFailureRecordsTheSourceFileFromAnyLevel) {
    MakeSourceTree("source");
    struct Case {
        const char* destination;
        // Made in order, so each parent exists before its child.
        Names directories;  // made beforehand, the last one where a file's target should go
        bool recurse;
        const char* failedSource;
    };
    const Case cases[] = {
        {"top", {"top", R"(top\a.txt)"}, !kRecurse, R"(source\a.txt)"},
        {"below", {"below", R"(below\sub)", R"(below\sub\deeper)", R"(below\sub\deeper\c.txt)"}, kRecurse,
         R"(source\sub\deeper\c.txt)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        for (const std::string& directory : c.directories) scratch.MakeDirectory(directory);
        DirectoryOperation source = Operation("source");
        EXPECT_EQ(source.CopyTree(scratch.Path(c.destination), !kCreate, c.recurse, !kOnlyChanged),
                  DirectoryResult::CopyFileFailed);
        EXPECT_EQ(source.failedPath, scratch.Path(c.failedSource));
        EXPECT_FALSE(source.errorText.empty());
        // The directory that blocked the copy is left in place.
        EXPECT_TRUE(IsDirectoryPath(scratch.Path(c.directories.back())));
    }
}

// Removing a non-empty directory without contents fails and names the operation's own path,
// trailing backslash included.
TEST_F(DirectoryTree, RemoveTreeWithAndWithoutContents) {
    MakeSourceTree("full");
    scratch.MakeDirectory("empty");

    DirectoryOperation full = Operation("full");
    EXPECT_EQ(full.RemoveTree(false), DirectoryResult::RemoveDirectoryFailed);
    EXPECT_EQ(full.failedPath, full.path);
    EXPECT_FALSE(full.errorText.empty());
    EXPECT_EQ(scratch.Names("full"), (Names{"a.txt", "sub"}));

    EXPECT_EQ(full.RemoveTree(true), DirectoryResult::Success);
    EXPECT_EQ(full.failedPath, "");
    EXPECT_EQ(Operation("empty").RemoveTree(false), DirectoryResult::Success);
    // Both trees are gone, leaving the scratch directory empty.
    EXPECT_EQ(scratch.Names(), Names{});
    // A second removal finds no directory and answers NotADirectory.
    EXPECT_EQ(full.RemoveTree(true), DirectoryResult::NotADirectory);
}

// A read-only file directly in the tree is reported by its own path. One three levels down instead
// leaves its directories non-empty, so the failure is reported at the top, as "deep\".
TEST_F(DirectoryTree, RemoveTreeReportsAFileItCannotDeleteOrTheLevelAboveIt) {
    struct Case {
        const char* readOnlyFile;
        const char* tree;
        DirectoryResult expected;
        const char* failedPath;
    };
    const Case cases[] = {
        {R"(flat\locked.txt)", "flat", DirectoryResult::DeleteFileFailed, R"(flat\locked.txt)"},
        {R"(deep\sub\deeper\locked.txt)", "deep", DirectoryResult::RemoveDirectoryFailed, R"(deep\)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tree);
        MakeSourceTree(c.tree);
        scratch.MakeReadOnlyFile(c.readOnlyFile);
        DirectoryOperation tree = Operation(c.tree);
        EXPECT_EQ(tree.RemoveTree(true), c.expected);
        EXPECT_EQ(tree.failedPath, scratch.Path(c.failedPath));
        EXPECT_FALSE(tree.errorText.empty());
        // In both cases the read-only file survives.
        EXPECT_TRUE(PathExists(scratch.Path(c.readOnlyFile)));
    }
}

// "dir" is a prefix of "dir2" and "dirfile.txt"; the tree must be bounded by "dir\", so neither
// sibling is found or removed.
TEST_F(DirectoryTree, TreeOperationsOnAPathWithoutBackslashLeaveSiblingsAlone) {
    MakeSourceTree("dir");
    MakeSourceTree("dir2");
    scratch.MakeFile("dirfile.txt");
    std::string found;
    EXPECT_EQ(DirectoryOperation{scratch.Path("dir")}.FindFileInTree("dirfile.txt", &found),
              DirectoryResult::FileNotInTree);
    EXPECT_EQ(DirectoryOperation{scratch.Path("dir")}.RemoveTree(true), DirectoryResult::Success);
    EXPECT_EQ(scratch.Names(), (Names{"dir2", "dirfile.txt"}));
    EXPECT_EQ(ReadBytes(scratch.Path(R"(dir2\sub\deeper\c.txt)")), "bottom");
}

// A link inside a tree leads out of it (or back up it): removing, copying,
// searching and treating backups never go through one.
TEST_F(DirectoryTree, TreeOperationsNeverGoThroughALinkedDirectory) {
    MakeSourceTree("tree");
    scratch.MakeDirectory("outside");
    File(R"(outside\keep.txt)", "not ours");
    File(R"(outside\keep.txt.bak)", "not ours either");
    // "away" leads out of the tree and "up" leads back to its top, which would loop forever if it
    // were followed.
    ASSERT_TRUE(scratch.MakeDirectoryLink(R"(tree\sub\away)", "outside"));
    ASSERT_TRUE(scratch.MakeDirectoryLink(R"(tree\sub\up)", "tree"));

    std::string found;
    // keep.txt can only be reached through the "away" link, so it is not found.
    EXPECT_EQ(Operation("tree").FindFileInTree("keep.txt", &found), DirectoryResult::FileNotInTree);
    EXPECT_EQ(Operation("tree").CopyTree(scratch.Path("copy").c_str(), kCreate, kRecurse, !kOnlyChanged, nullptr),
              DirectoryResult::Success);
    // Neither link appears in the copy, not even as an empty directory.
    EXPECT_EQ(scratch.Names(R"(copy\sub)"), (Names{"b.txt", "deeper"}));
    // Discarding succeeds, yet the .bak file reached through the link stays.
    EXPECT_TRUE(Operation("tree").DiscardBackups("bak", kRecurse));
    EXPECT_EQ(ReadBytes(scratch.Path(R"(outside\keep.txt.bak)")), "not ours either");

    // Where the system can remove a link, the tree goes; where it cannot, the
    // removal says so. Either way what the links point at stays whole.
    DirectoryOperation tree = Operation("tree");
    // The result depends on whether the system lets the link be removed, so both outcomes are
    // accepted.
    const DirectoryResult removed = tree.RemoveTree(true);
    if (removed != DirectoryResult::Success) {
        EXPECT_EQ(removed, DirectoryResult::RemoveDirectoryFailed);
        EXPECT_FALSE(tree.errorText.empty());
    }
    EXPECT_EQ(ReadBytes(scratch.Path(R"(outside\keep.txt)")), "not ours");
    EXPECT_EQ(scratch.Names("outside"), (Names{"keep.txt", "keep.txt.bak"}));
}

// Without adopting, the directory moves but the operation keeps its old path; with adopting it
// takes the new path exactly as passed.
TEST_F(DirectoryTree, MoveToWithAndWithoutAdopting) {
    MakeSourceTree("first");
    DirectoryOperation moved = Operation("first");
    const std::string second = scratch.Path("second");
    EXPECT_EQ(moved.MoveTo(second, false), DirectoryResult::Success);
    EXPECT_EQ(moved.path, scratch.Path("first\\"));
    EXPECT_EQ(ReadBytes(scratch.Path(R"(second\sub\deeper\c.txt)")), "bottom");

    DirectoryOperation adopted = Operation("second");
    EXPECT_EQ(adopted.MoveTo(scratch.Path("third").c_str(), true), DirectoryResult::Success);
    EXPECT_EQ(adopted.path, scratch.Path("third"));  // as given, no backslash added
    // "first" became "second" and then "third"; nothing else is left.
    EXPECT_EQ(scratch.Names(), Names{"third"});

    // The first operation still points at a directory that has moved away, so it answers
    // NotADirectory and its path stays unchanged.
    EXPECT_EQ(moved.MoveTo(scratch.Path("fourth"), true), DirectoryResult::NotADirectory);
    EXPECT_EQ(moved.path, scratch.Path("first\\"));
}

// Moving onto an existing file fails with system text but no failedPath, and leaves the directory
// and the operation's path as they were.
TEST_F(DirectoryTree, MoveToAnOccupiedPlaceFailsWithSystemText) {
    scratch.MakeDirectory("dir");
    const std::string occupied = scratch.MakeFile("occupied");
    DirectoryOperation operation = Operation("dir");
    operation.failedPath = "earlier";
    EXPECT_EQ(operation.MoveTo(occupied, true), DirectoryResult::MoveFailed);
    EXPECT_EQ(operation.failedPath, "");
    EXPECT_FALSE(operation.errorText.empty());
    EXPECT_EQ(operation.path, scratch.Path("dir\\"));
    EXPECT_TRUE(IsDirectoryPath(scratch.Path("dir")));
}

TEST_F(DirectoryTree, FindFileInTreeIgnoresCaseAndTakesTheFirstDepthFirst) {
    scratch.MakeDirectory("tree");
    // "tree\c\target.txt" is a directory, used below to show that a directory of the sought name
    // does not match.
    for (const char* directory : {R"(tree\a)", R"(tree\a\deep)", R"(tree\b)", R"(tree\c)", R"(tree\c\target.txt)"})
        scratch.MakeDirectory(directory);
    scratch.MakeFile(R"(tree\a\deep\Target.TXT)");
    scratch.MakeFile(R"(tree\b\target.txt)");
    scratch.MakeFile(R"(tree\other.txt)");

    // Which of a and b the file system lists first decides the match.
    WIN32_FIND_DATAA entry;
    // The search order is whatever the file system lists, so the test reads that order first
    // instead of assuming one.
    std::string firstOfAandB;
    {
        // The handle wrapper closes the search when the block ends, including on the early break.
        const UniqueFindHandle search(FindFirstFileA(scratch.Path(R"(tree\*)").c_str(), &entry));
        ASSERT_TRUE(search);
        // do-while, because FindFirstFileA has already filled in the first entry.
        do {
            const std::string name = entry.cFileName;
            if (name == "a" || name == "b") {
                firstOfAandB = name;
                break;
            }
        } while (FindNextFileA(search.Get(), &entry));
    }
    // Depth first: if "a" is listed before "b", a\deep is searched before b is reached, so
    // Target.TXT wins even though it lies deeper.
    const std::string expected =
        scratch.Path(firstOfAandB == "a" ? R"(tree\a\deep\Target.TXT)" : R"(tree\b\target.txt)");

    DirectoryOperation tree = Operation("tree");
    std::string found;
    EXPECT_EQ(tree.FindFileInTree("TARGET.txt", &found), DirectoryResult::Success);
    EXPECT_EQ(found, expected);
    // The found path may be left out when only the result is wanted.
    EXPECT_EQ(tree.FindFileInTree("other.TXT"), DirectoryResult::Success);

    // A directory of that name is no match.
    found = "kept";
    EXPECT_EQ(Operation(R"(tree\c)").FindFileInTree("target.txt", &found), DirectoryResult::FileNotInTree);
    EXPECT_EQ(tree.FindFileInTree("missing.txt", &found), DirectoryResult::FileNotInTree);
    // A null name is treated as not found.
    EXPECT_EQ(tree.FindFileInTree(nullptr, &found), DirectoryResult::FileNotInTree);
    EXPECT_EQ(found, "kept");
    EXPECT_EQ(Operation("nothing").FindFileInTree("target.txt", &found), DirectoryResult::NotADirectory);
}

// Adds a tree of backup files; the ".bak" and ".BAK" spellings test that suffixes match in either
// case.
class Backups : public DirectoryTree {
protected:
    // a.txt with its backup, a backup whose original is missing, and the
    // same below in sub.
    void MakeBackups(const std::string& top) const {
        scratch.MakeDirectory(top);
        scratch.MakeDirectory(top + R"(\sub)");
        File(top + R"(\a.txt)", "current");
        File(top + R"(\a.txt.bak)", "saved");
        // A backup whose original does not exist, so a restore has to create B.TXT.
        File(top + R"(\B.TXT.BAK)", "saved B");
        File(top + R"(\sub\c.txt)", "current c");
        File(top + R"(\sub\c.txt.bak)", "saved c");
    }
};

// A restore copies each backup over its original and removes the backup; without recurse, "sub" is
// left exactly as it was.
TEST_F(Backups, RestoreCopiesBackBelowOnlyWithRecurse) {
    for (const bool recurse : {false, true}) {
        const std::string top = recurse ? "recursive" : "flat";
        SCOPED_TRACE(top);
        MakeBackups(top);
        EXPECT_TRUE(Operation(top).RestoreBackups("bak", recurse));
        // The expected lists are in byte order, so upper-case names come first.
        EXPECT_EQ(scratch.Names(top), (Names{"B.TXT", "a.txt", "sub"}));
        EXPECT_EQ(ReadBytes(scratch.Path(top + R"(\a.txt)")), "saved");
        EXPECT_EQ(ReadBytes(scratch.Path(top + R"(\B.TXT)")), "saved B");
        EXPECT_EQ(scratch.Names(top + R"(\sub)"), recurse ? Names{"c.txt"} : (Names{"c.txt", "c.txt.bak"}));
        EXPECT_EQ(ReadBytes(scratch.Path(top + R"(\sub\c.txt)")), recurse ? "saved c" : "current c");
    }
}

// The suffix "BAK" also matches lower-case ".bak"; discarding deletes backups and leaves every
// original unchanged.
TEST_F(Backups, DiscardDeletesBackupsBelowOnlyWithRecurse) {
    for (const bool recurse : {false, true}) {
        const std::string top = recurse ? "recursive" : "flat";
        SCOPED_TRACE(top);
        MakeBackups(top);
        EXPECT_TRUE(Operation(top).DiscardBackups("BAK", recurse));
        EXPECT_EQ(scratch.Names(top), (Names{"a.txt", "sub"}));
        EXPECT_EQ(ReadBytes(scratch.Path(top + R"(\a.txt)")), "current");
        EXPECT_EQ(scratch.Names(top + R"(\sub)"), recurse ? Names{"c.txt"} : (Names{"c.txt", "c.txt.bak"}));
        EXPECT_EQ(ReadBytes(scratch.Path(top + R"(\sub\c.txt)")), "current c");
    }
}

// A file named only by the suffix is a backup of its directory: discarded
// like any other, and a restore cannot copy it over a directory.
TEST_F(Backups, FileNamedOnlyBySuffixIsABackup) {
    struct Case {
        const char* name;
        bool restore;
        bool result;
        Names remaining;
    };
    // Discarding deletes ".BAK" and succeeds. Restoring would have to write over the directory
    // itself, so it answers false and ".BAK" stays.
    const Case cases[] = {
        {"discard", false, true, {"a.txt"}},
        {"restore", true, false, {".BAK", "a.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch.MakeDirectory(c.name);
        File(std::string(c.name) + R"(\.BAK)", "only a suffix");
        File(std::string(c.name) + R"(\a.txt)", "current");
        const DirectoryOperation operation = Operation(c.name);
        EXPECT_EQ(c.restore ? operation.RestoreBackups("bak", false) : operation.DiscardBackups("bak", false),
                  c.result);
        EXPECT_EQ(scratch.Names(c.name), c.remaining);
        EXPECT_EQ(ReadBytes(scratch.Path(std::string(c.name) + R"(\a.txt)")), "current");
    }
}

// Bool-returning calls never touch failedPath or errorText, whether they refuse or fail.
TEST_F(Backups, RefusalsAndFailuresAnswerFalseAndKeepTheRecord) {
    MakeBackups("set");
    DirectoryOperation operation = Operation("set");
    operation.failedPath = "earlier";
    operation.errorText = "earlier text";
    // A null or empty suffix and a missing directory are refused outright, with no file changed,
    // so the top of "set" still holds its 4 entries.
    EXPECT_FALSE(operation.RestoreBackups(nullptr, true));
    EXPECT_FALSE(operation.DiscardBackups("", true));
    EXPECT_FALSE(Operation("nothing").RestoreBackups("bak", true));
    EXPECT_EQ(scratch.Names("set").size(), 4u);

    // A directory named like the restored file blocks the restore; the call answers false and the
    // backup is kept.
    scratch.MakeDirectory(R"(set\sub\d.txt)");  // in the way of the restored file
    File(R"(set\sub\d.txt.bak)", "saved d");
    EXPECT_FALSE(operation.RestoreBackups("bak", true));
    EXPECT_TRUE(IsDirectoryPath(scratch.Path(R"(set\sub\d.txt)")));
    EXPECT_EQ(ReadBytes(scratch.Path(R"(set\sub\d.txt.bak)")), "saved d");

    // A read-only backup cannot be deleted, so discarding answers false and the file remains.
    scratch.MakeReadOnlyFile(R"(set\sub\e.txt.bak)");
    EXPECT_FALSE(operation.DiscardBackups("bak", true));
    EXPECT_TRUE(PathExists(scratch.Path(R"(set\sub\e.txt.bak)")));
    EXPECT_EQ(operation.failedPath, "earlier");
    EXPECT_EQ(operation.errorText, "earlier text");
}

TEST_F(DirectoryTree, EarlyEndsReleaseTheirSearches) {
    MakeSourceTree("tree");
    // Extra files in the deepest directory mean a search that stops early still has entries left
    // to list.
    for (const char* name : {"x1.txt", "x2.txt", "x3.txt"}) scratch.MakeFile(std::string(R"(tree\sub\deeper\)") + name);
    scratch.MakeDirectory("target");
    scratch.MakeDirectory(R"(target\sub)");
    scratch.MakeDirectory(R"(target\sub\deeper)");
    // This directory makes the recursive copy fail in the deepest level, partway through a search.
    scratch.MakeDirectory(R"(target\sub\deeper\c.txt)");  // in the way of the file
    MakeSourceTree("locked");
    scratch.MakeReadOnlyFile(R"(locked\sub\deeper\locked.txt)");
    DirectoryOperation tree = Operation("tree");
    DirectoryOperation locked = Operation("locked");

    // Each of the four calls stops partway through a directory listing; a search handle left open
    // each round would show up as a higher count after ten rounds.
    const int before = OpenHandleCount();
    for (int round = 0; round < 10; ++round) {
        ASSERT_EQ(tree.FindFileInTree("c.txt"), DirectoryResult::Success);
        ASSERT_EQ(tree.CopyTree(scratch.Path("target"), !kCreate, kRecurse, !kOnlyChanged),
                  DirectoryResult::CopyFileFailed);
        ASSERT_EQ(locked.RemoveTree(true), DirectoryResult::RemoveDirectoryFailed);
        // The result is discarded; only the directory search inside the call matters here.
        NumberedFileName(scratch.Path(R"(tree\run.txt)").c_str(), 1);
    }
    EXPECT_EQ(OpenHandleCount(), before);
}

// Traced from the cases: the answer is one past the highest "run_NN.txt" number, wrapping to 00
// after 99. With keep N the newest N-1 numbers stay beside the answer, so "keep two" deletes
// run_03.txt and keeps run_07.txt.
TEST_F(DirectoryTree, NumberedFileNameRotation) {
    struct Case {
        const char* name;
        const char* target;  // the path asked for, in the case's directory
        Names present;
        int keep;
        const char* expected;
        Names remaining;
    };
    // Names differing in case or extension, and directories, are not counted; without an extension
    // nothing counts. Numbers are read as atoi reads them, so "run_+9" is 9 and the answer is
    // run_10.txt. Deletion removes only two-digit spellings such as run_07.txt, so run_7a.txt
    // survives.
    const Case cases[] = {
        {"next", "run.txt", {"run_03.txt", "run_07.txt"}, 0, "run_08.txt", {"run_03.txt", "run_07.txt"}},
        {"keep two", "run.txt", {"run_03.txt", "run_07.txt"}, 2, "run_08.txt", {"run_07.txt"}},
        {"none yet", "run.txt", {"other.txt"}, 3, "run_00.txt", {"other.txt"}},
        {"after 99", "run.txt", {"run_00.txt", "run_01.txt", "run_50.txt", "run_99.txt"}, 1, "run_00.txt",
         {"run_00.txt"}},
        {"after 99, nothing deleted", "run.txt", {"run_50.txt", "run_99.txt"}, 0, "run_00.txt",
         {"run_50.txt", "run_99.txt"}},
        {"no extension", "run", {"run_00", "run_05"}, 2, "run_00", {"run_00", "run_05"}},
        {"others do not count", "run.txt", {"RUN_30.txt", "run_20.doc", "run_02.txt", "run_40.txt\\"}, 1,
         "run_03.txt", {"RUN_30.txt", "run_20.doc", "run_40.txt"}},
        {"numbers as atoi reads them", "run.txt",
         {"run_03.txt", "run_07.txt", "run_7a.txt", "run_+9.txt", "run_ 8.txt"}, 0, "run_10.txt",
         {"run_ 8.txt", "run_+9.txt", "run_03.txt", "run_07.txt", "run_7a.txt"}},
        {"a number goes by its own name", "run.txt", {"run_03.txt", "run_07.txt", "run_7a.txt", "run_+9.txt"}, 2,
         "run_10.txt", {"run_+9.txt", "run_7a.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // MakeDirectory returns the absolute path, and the expected result is built on it.
        const std::string directory = scratch.MakeDirectory(c.name) + "\\";
        for (const std::string& present : c.present) {
            // A trailing backslash marks an entry to be made as a directory; the listing shows it
            // without the backslash.
            if (present.back() == '\\') {
                scratch.MakeDirectory(std::string(c.name) + "\\" + present);
            } else {
                scratch.MakeFile(std::string(c.name) + "\\" + present);
            }
        }
        EXPECT_EQ(NumberedFileName((directory + c.target).c_str(), c.keep), directory + c.expected);
        EXPECT_EQ(scratch.Names(c.name), c.remaining);
    }
}

}  // namespace
}  // namespace vantik
