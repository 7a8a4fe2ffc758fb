// The shell that runs the launch script: "sh.exe" or "sh" in a directory of the
// search path that names a fixed place, never one relative to the current
// directory.
#include "launch/Shell.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestFiles.h"

namespace vantik {
namespace {

using Strings = std::vector<std::string>;

TEST(ShellTest, CandidatesComeFromTheSearchPathsFixedDirectoriesInOrder) {
    struct Case { const char* searchPath; Strings candidates; };
    const Case cases[] = {
        {"Z:\\bin;Z:\\usr\\bin", {"Z:\\bin\\sh.exe", "Z:\\bin\\sh", "Z:\\usr\\bin\\sh.exe", "Z:\\usr\\bin\\sh"}},
        // Relative entries and empty ones name no fixed place.
        {".;bin;C:bin;;..\\tools;C:\\tools\\", {"C:\\tools\\sh.exe", "C:\\tools\\sh"}},
        {"\"C:\\Program Files\\Git\\bin\";\\tools;/usr/bin/;\\\\server\\share",
         {"C:\\Program Files\\Git\\bin\\sh.exe", "C:\\Program Files\\Git\\bin\\sh", "\\tools\\sh.exe",
          "\\tools\\sh", "/usr/bin/sh.exe", "/usr/bin/sh", "\\\\server\\share\\sh.exe", "\\\\server\\share\\sh"}},
        {"", {}},
        {".", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.searchPath);
        EXPECT_EQ(ShellCandidates(c.searchPath), c.candidates);
    }
}

TEST(ShellTest, TheFirstShellFileOnTheSearchPathIsFoundByItsFullPath) {
    test::ScratchDirectory scratch;
    const std::string empty = scratch.MakeDirectory("empty");
    const std::string folderNamedSh = scratch.MakeDirectory("folder");
    scratch.MakeDirectory("folder\\sh");
    const std::string bare = scratch.MakeDirectory("bare");
    scratch.MakeFile("bare\\sh");
    const std::string both = scratch.MakeDirectory("both");
    scratch.MakeFile("both\\sh");
    scratch.MakeFile("both\\sh.exe");
    scratch.MakeFile("sh.exe");

    struct Case { std::string searchPath; std::optional<std::string> shell; };
    const Case cases[] = {
        {empty + ";" + folderNamedSh + ";" + bare + ";" + both, bare + "\\sh"},
        {empty + ";" + both + ";" + bare, both + "\\sh.exe"},
        // The current directory (the scratch root here) holds an sh.exe: "." is no fixed place.
        {".;" + empty, std::nullopt},
        {"", std::nullopt},
    };
    const test::ScopedCurrentDirectory keep;
    ::SetCurrentDirectoryA(scratch.Root().c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.searchPath);
        const test::ScopedEnvironment path("PATH", c.searchPath.c_str());
        EXPECT_EQ(FindShellOnSearchPath(), c.shell);
    }
}

}  // namespace
}  // namespace vantik
