// The text rules behind the operations that ask the file system: resolving a
// path against a given current directory, taking a path apart for its long
// names, and choosing numbered file names. Pure, so each runs on a table.

#include "fsutil/NumberedFileName.h"
#include "fsutil/PathResolution.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantik {
namespace {

using Texts = std::vector<std::string>;

// One row for ResolvedPath: the path, optional relative text, and the current directory it is
// resolved against.
struct ResolveCase {
    const char* path;
    const char* relative;
    const char* currentDirectory;
    const char* expected;  // nullptr: no result
};

// No trailing backslash here, so the expected results show the function adds exactly one separator
// itself.
const char kWork[] = R"(C:\work\board)";

// Names such as "..x", ".profile" and "file:stream" are plain names, not steps up. ".." stops at a
// drive root and never climbs past it. Absolute paths keep their slashes as written ("D:/abs\"). A
// drive-relative path matches the current drive without regard to case, and the result takes the
// current directory's spelling.
const ResolveCase kResolveCases[] = {
    // Against the current directory.
    {"", nullptr, kWork, R"(C:\work\board\)"},
    {".", nullptr, kWork, R"(C:\work\board\)"},
    {R"(.\x)", nullptr, kWork, R"(C:\work\board\x\)"},
    {"sub\\dir", nullptr, kWork, R"(C:\work\board\sub\dir\)"},
    {".profile", nullptr, kWork, R"(C:\work\board\.profile\)"},
    {"..x", nullptr, kWork, R"(C:\work\board\..x\)"},
    {"file:stream", nullptr, kWork, R"(C:\work\board\file:stream\)"},
    // Up the tree; a drive is the top.
    {"..", nullptr, kWork, R"(C:\work\)"},
    {R"(..\)", nullptr, kWork, R"(C:\work\)"},
    {R"(..\x)", nullptr, kWork, R"(C:\work\x\)"},
    {R"(..\..\x\y)", nullptr, kWork, R"(C:\x\y\)"},
    {R"(..\..\..\..\x)", nullptr, kWork, R"(C:\x\)"},
    {R"(..\..foo)", nullptr, kWork, R"(C:\work\..foo\)"},
    // Already absolute.
    {R"(D:\abs)", nullptr, kWork, R"(D:\abs\)"},
    {"D:/abs", nullptr, kWork, R"(D:/abs\)"},
    {R"(\rooted)", nullptr, kWork, R"(\rooted\)"},
    {R"(\\srv\share\)", nullptr, kWork, R"(\\srv\share\)"},
    // Drive-relative: known only on the current directory's drive.
    {"c:sub", nullptr, kWork, R"(C:\work\board\sub\)"},
    {"C:", nullptr, kWork, R"(C:\work\board\)"},
    {"D:sub", nullptr, kWork, nullptr},
    // The current directory is a drive's root: one backslash between pieces.
    {".", nullptr, R"(C:\)", R"(C:\)"},
    {R"(.\x)", nullptr, R"(C:\)", R"(C:\x\)"},
    {"x", nullptr, R"(C:\)", R"(C:\x\)"},
    {"..", nullptr, R"(C:\)", R"(C:\)"},
    // Beyond the top of a UNC directory only the backslash stays; the rest is kept.
    {R"(..\..\..\x)", nullptr, R"(\\srv\share)", R"(\x\)"},
    // A relative text applied to the result.
    {R"(D:\abs)", ".", kWork, R"(D:\abs\)"},
    {R"(D:\abs)", R"(.\x)", kWork, R"(D:\abs\x)"},
    {R"(D:\abs\deep)", "..", kWork, R"(D:\abs\)"},
    {R"(D:\abs\deep)", R"(..\..\x)", kWork, R"(D:\x)"},
    {R"(\a)", R"(..\..\x)", kWork, R"(\x)"},
    {R"(D:\abs)", R"(\other)", kWork, R"(\other)"},
    {R"(D:\abs)", "E:y", kWork, "E:y"},
    {R"(D:\abs)", R"(x\y)", kWork, R"(D:\abs\x\y)"},
    {"", "", kWork, R"(C:\work\board\)"},
    {"sub", R"(..\other)", kWork, R"(C:\work\board\other)"},
};

// ResolvedPath takes the current directory as an argument, so it needs no real directory. The
// streamed *resolved is evaluated only when the expectation fails, which happens only when a value
// is present.
TEST(PathRules, ResolvedPathAgainstCurrentDirectory) {
    for (const ResolveCase& c : kResolveCases) {
        SCOPED_TRACE(std::string(c.path) + " | " + (c.relative ? c.relative : "(none)") + " in " + c.currentDirectory);
        const std::optional<std::string> resolved = ResolvedPath(c.path, c.relative, c.currentDirectory);
        if (c.expected == nullptr) {
            EXPECT_FALSE(resolved.has_value()) << *resolved;
        } else {
            ASSERT_TRUE(resolved.has_value());
            EXPECT_EQ(*resolved, c.expected);
        }
    }
}

// A plan is given only for a drive-absolute path with no trailing or doubled backslash and no
// wildcard before the last component. root is the drive as written. The lookups are the whole path
// and then each parent, stopping above the drive root; "C:\progra~1\board.attr" gives two.
TEST(PathRules, LongPathLookupsFromWholePathUpToTheDrive) {
    struct Case {
        const char* path;
        bool expandable;
        const char* root;
        Texts lookups;
    };
    const Case cases[] = {
        {R"(C:\progra~1\board.attr)", true, "C:", {R"(C:\progra~1\board.attr)", R"(C:\progra~1)"}},
        {R"(c:\a)", true, "c:", {R"(c:\a)"}},
        {"readme", false, "", {}},
        {"", false, "", {}},
        {"C:name", false, "", {}},
        {"C:", false, "", {}},
        {R"(C:\)", false, "", {}},
        {R"(C:\a\)", false, "", {}},
        {R"(C:\a\\b)", false, "", {}},
        {R"(C:\a\*.txt)", true, "C:", {R"(C:\a\*.txt)", R"(C:\a)"}},
        {R"(C:\a\b?)", true, "C:", {R"(C:\a\b?)", R"(C:\a)"}},
        {R"(C:\a*\b)", false, "", {}},
        {R"(C:\?\b\c)", false, "", {}},
        {R"(\\srv\share\x)", false, "", {}},
        {R"(name:stream\x)", false, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::optional<LongPathLookups> plan = PlanLongPathLookups(c.path);
        // ASSERT stops at the first row whose presence differs, so a wrong plan is not compared
        // field by field.
        ASSERT_EQ(plan.has_value(), c.expandable);
        if (!plan) continue;
        EXPECT_EQ(plan->root, c.root);
        EXPECT_EQ(plan->lookups, c.lookups);
    }
}

// The name must be exactly base, "_", two characters, ".", extension, compared with case. The two
// characters are read as atoi reads them: a leading space or sign is skipped, reading stops at a
// non-digit, and "xy" gives 0. A reading of -1 and a rejected name both show as -1 through
// value_or.
TEST(NumberedNames, ExactNamesCountWithTheirTwoCharactersReadAsAtoiReadsThem) {
    struct Case {
        const char* name;
        const char* baseName;
        const char* extension;
        int expected;  // -1: not a numbered name
    };
    const Case cases[] = {
        {"run_07.txt", "run", "txt", 7},
        {"run_00.txt", "run", "txt", 0},
        {"run_99.txt", "run", "txt", 99},
        {"RUN_07.txt", "run", "txt", -1},
        {"run_07.TXT", "run", "txt", -1},
        {"run_7.txt", "run", "txt", -1},
        {"run_007.txt", "run", "txt", -1},
        {"run_7a.txt", "run", "txt", 7},
        {"run_ 8.txt", "run", "txt", 8},
        {"run_+9.txt", "run", "txt", 9},
        {"run_xy.txt", "run", "txt", 0},
        {"run_-0.txt", "run", "txt", 0},
        {"run_-1.txt", "run", "txt", -1},
        {"run-07.txt", "run", "txt", -1},
        {"run_07.txt.bak", "run", "txt", -1},
        {"run_07.doc", "run", "txt", -1},
        {"run_07", "run", "", -1},
        {"_05.profile", "", "profile", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<int> number = NumberOfNumberedName(c.name, c.baseName, c.extension);
        EXPECT_EQ(number.value_or(-1), c.expected);
    }
}

// next is one past the highest used number; it is 0 when none is used or when 99 is, as the rows
// show. For keep above 0, every used number outside next - keep + 1 .. next is listed, in
// increasing order, and the window does not wrap. Example: {3, 7} with keep 2 gives next 8, window
// 7..8, and 3 is deleted.
TEST(NumberedNames, RotationChoosesNextNumberAndDeletions) {
    struct Case {
        std::vector<int> used;
        int keep;
        int next;
        std::vector<int> deletions;
    };
    std::vector<int> zeroToNine(10);
    for (int number = 0; number < 10; ++number) zeroToNine[number] = number;
    const Case cases[] = {
        {{}, 0, 0, {}},
        {{}, 5, 0, {}},
        {{3, 7}, 0, 8, {}},
        {{3, 7}, 2, 8, {3}},
        {{3, 7}, 1, 8, {3, 7}},
        {{3, 7}, 3, 8, {3}},
        {{3, 7}, 6, 8, {}},
        {{5, 98, 99}, 3, 0, {5, 98, 99}},
        {{5, 98, 99}, 0, 0, {}},
        {{0, 99}, 2, 0, {99}},
        {{98}, 1, 99, {98}},
        {zeroToNine, 3, 10, {0, 1, 2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.used) + " keep " + std::to_string(c.keep));
        // Value-initialised, so every number starts unused.
        std::array<bool, kFileNumbers> used{};
        for (int number : c.used) used[number] = true;
        const NumberRotation rotation = PlanNumberRotation(used, c.keep);
        EXPECT_EQ(rotation.next, c.next);
        EXPECT_EQ(rotation.deletions, c.deletions);
    }
}

}  // namespace
}  // namespace vantik
