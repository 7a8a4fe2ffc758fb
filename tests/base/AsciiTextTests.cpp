// The ASCII questions against the C runtime's own answers in the "C" locale,
// which is what the lock file's and the messages' readers must match whatever
// locale the host set: every byte, and case-blind comparison that folds ASCII
// letters only.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <cstring>
#include <string>

#include "base/AsciiText.h"

namespace vantik::test {
namespace {

TEST(AsciiTextTest, WhiteSpaceIsTheCLocalesForEveryByte) {
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(IsAsciiSpace(static_cast<char>(byte)), std::isspace(byte) != 0);
    }
}

TEST(AsciiTextTest, CaseBlindComparisonFoldsOnlyAsciiLetters) {
    struct Case {
        std::string left;
        std::string right;
        bool equal;
    };
    const Case cases[] = {
        {"sx", "SX", true},
        {"TerminateXprobe", "terminatexPROBE", true},
        {"", "", true},
        {"sx", "sx ", false},
        {"@[", "`{", false},             // the bytes just below 'A' and above 'Z' are no letters
        {"\xc9t\xe9", "\xe9t\xe9", false},  // letters of a code page beyond ASCII stay as they are
        {std::string("a\0b", 3), std::string("A\0B", 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.left + " / " + c.right);
        EXPECT_EQ(EqualsIgnoringAsciiCase(c.left, c.right), c.equal);
        EXPECT_EQ(EqualsIgnoringAsciiCase(std::wstring(c.left.begin(), c.left.end()),
                                          std::wstring(c.right.begin(), c.right.end())),
                  c.equal);
    }
}

}  // namespace
}  // namespace vantik::test
