// The bytes a batch or a log line gets must be the ones the runtime's own
// text-mode stream writes for the same line: the schematic tool and the logs'
// readers have always read those.
#include "fsutil/FileText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/UniqueResource.h"
#include "fsutil/FileOperations.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestFiles.h"

namespace vantik {
namespace {

std::string TextModeStreamBytes(const std::string& path, const std::string& line) {
    {
        const UniqueFile out(std::fopen(path.c_str(), "wt"));
        if (!out) return "(cannot write " + path + ")";
        std::fwrite(line.data(), 1, line.size(), out.Get());
        std::fputc('\n', out.Get());
    }
    return test::ReadFileBytes(path);
}

TEST(AppendTextModeLine, WritesWhatATextModeStreamWrites) {
    test::ScratchDirectory scratch;
    const std::string path = scratch.Path("text-mode");
    const std::string lines[] = {
        "",
        "$ly_sx_select_instances(\"U1\", \"U2\")",
        "a\nb",
        "\n",
        "\n\nmiddle\n\n",
        "cr\r\nlf",
        "lone\rcr",
        std::string("nul\0and \x1a ctrl-z", 17),
        std::string(5000, 'x') + "\n" + std::string(3, 'y'),
    };
    for (const std::string& line : lines) {
        SCOPED_TRACE(::testing::PrintToString(line.substr(0, 40)));
        std::string bytes = "before|";
        AppendTextModeLine(bytes, line);
        EXPECT_EQ(bytes, "before|" + TextModeStreamBytes(path, line));
    }
}

// "x": a file is made and written only where none of the name is, in the
// translation the mode names; a file that is there is left as it is.
TEST(OpenNewFile, MadeOnlyWhereNoneIsAndWrittenInItsMode) {
    test::ScratchDirectory scratch;
    const std::string path = scratch.Path("made");
    struct Case {
        const char* mode;
        FileSharing sharing;
        const char* written;
    };
    for (const Case& c : {Case{"wbx", FileSharing::ReadWrite, "a\nb\r\n"}, Case{"wtx", FileSharing::None, "a\r\nb\r\r\n"}}) {
        SCOPED_TRACE(c.mode);
        std::remove(path.c_str());
        UniqueFile made(FileIo().open(path.c_str(), c.mode, c.sharing));
        ASSERT_TRUE(made);
        EXPECT_TRUE(WriteFlushAndClose(made.Release(), "a\nb\r\n"));
        EXPECT_EQ(test::ReadFileBytes(path), c.written);
        EXPECT_FALSE(UniqueFile(FileIo().open(path.c_str(), c.mode, c.sharing)));
        EXPECT_EQ(test::ReadFileBytes(path), c.written);
    }
    // Nor is a directory of the name, or a name in a directory that is not there.
    EXPECT_FALSE(UniqueFile(FileIo().open(scratch.Path("").c_str(), "wbx", FileSharing::ReadWrite)));
    EXPECT_FALSE(UniqueFile(FileIo().open(scratch.Path("none\\made").c_str(), "wbx", FileSharing::ReadWrite)));
}

}  // namespace
}  // namespace vantik
