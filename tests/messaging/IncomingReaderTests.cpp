// Messages of the schematic tool, read from the incoming exchange file and
// applied to the reference host.
#include <gtest/gtest.h>

#include "fsutil/UniqueResource.h"
#include "messaging/ExchangeFileOperations.h"
#include "tests/messaging/MessagingFixture.h"

namespace vantik::test {
namespace {

using Strings = std::vector<std::string>;

class IncomingReaderTest : public MessagingFixture {
protected:
    // Reads one incoming file; the host's calls of the reading, in order.
    Strings Apply(const std::string& text, bool expectedResult = true) {
        document->layout.ClearCalls();
        WriteIncoming(text);
        EXPECT_EQ(reader->ReadIncoming(), expectedResult);
        EXPECT_FALSE(FileExists(exchange.inFilePath));
        EXPECT_FALSE(reader->applyingIncoming);
        return document->layout.calls;
    }
};

TEST_F(IncomingReaderTest, LinesAreAppliedBetweenTheHostsUpdateCalls) {
    EXPECT_EQ(Apply("instance S U1\nnet S GND\n"),
              (Strings{"BeginUpdate", "SelectInstance U1", "SelectNet GND", "EndUpdate"}));
}

TEST_F(IncomingReaderTest, EachMessageReachesItsHostCall) {
    document->fireSelectionEvents = false;
    struct Case {
        const char* line;
        Strings calls;
    };
    const Case cases[] = {
        {"INSTANCE S U1", {"SelectInstance U1"}},
        {"instance s U1", {"UnselectAll"}},
        {"instance", {"UnselectAll"}},
        {"pin S U7-A-3", {"SelectPin U7 A-3"}},
        {"pin S U7", {}},
        {"pin X U7-1", {"UnselectAll"}},
        {"net S GND", {"SelectNet GND"}},
        {"net", {"UnselectAll"}},
        {"component S U1", {}},
        {"viewpoint S top", {}},
        {"unselectall", {"UnselectAll"}},
        {"SwitchToTW", {"SwitchToLayout"}},
        {"instance H", {"HighlightedComponents"}},
        {"instance I", {"HighlightedComponents"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Strings expected = {"BeginUpdate"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        // A second line shows that the reading went on.
        expected.insert(expected.end(), {"SelectNet VCC", "EndUpdate"});
        EXPECT_EQ(Apply(std::string(c.line) + "\nnet S VCC\n"), expected);
    }
}

TEST_F(IncomingReaderTest, HighlightMessagesSwitchHighlightMode) {
    document->layout.highlightedComponents = {"U3"};
    Apply("instance H\n");
    EXPECT_TRUE(translator->highlightMode);
    EXPECT_EQ(Lines(Outgoing()).back(), "$ly_sx_action([[@highlight, @instance, [\"I4\"]]]);");
    RemoveOutgoing();
    Apply("instance I\n");
    EXPECT_FALSE(translator->highlightMode);
    EXPECT_EQ(Lines(Outgoing()).back(), "$ly_sx_action([[@unhighlight, @instance, [\"I4\"]]]);");
}

TEST_F(IncomingReaderTest, EmptyOrUnknownLineEndsTheReadingAndTheRestGoesWithTheFile) {
    EXPECT_EQ(Apply("net S GND\n\nnet S VCC\n"), (Strings{"BeginUpdate", "SelectNet GND", "EndUpdate"}));
    EXPECT_EQ(Apply("net S GND\nhello\nnet S VCC\n"), (Strings{"BeginUpdate", "SelectNet GND", "EndUpdate"}));
}

TEST_F(IncomingReaderTest, LongLineIsTakenInPiecesOf1023Characters) {
    ScopedEnvironment logging("TLK_ENABLE_VANTIK_LOG", "1");
    MakeMessaging();
    // The second piece starts with a message of its own after the blanks.
    const std::string first = "net S GND" + std::string(1023 - 9, ' ');
    const std::string second = std::string(1500 - 1 - 1023 - 9, ' ') + "net S VCC";
    EXPECT_EQ(Apply(first + second + "\n"), (Strings{"BeginUpdate", "SelectNet GND", "SelectNet VCC", "EndUpdate"}));
    // Each piece is logged as it was read, the second with the line's own end.
    EXPECT_EQ(ReadFileBytes(exchangeDirectory + "LogSX.txt"), first + "\r\n" + second + "\r\n\r\n");
}

TEST_F(IncomingReaderTest, LinesEndingInCarriageReturnAndLineFeedAreReadAsText) {
    ScopedEnvironment logging("TLK_ENABLE_VANTIK_LOG", "1");
    MakeMessaging();
    EXPECT_EQ(Apply("net S GND\r\nnet S VCC\r\n"), (Strings{"BeginUpdate", "SelectNet GND", "SelectNet VCC", "EndUpdate"}));
    EXPECT_EQ(ReadFileBytes(exchangeDirectory + "LogSX.txt"), "net S GND\r\n\r\nnet S VCC\r\n\r\n");
}

TEST_F(IncomingReaderTest, TerminateEndsTheReadingAndTellsTheHost) {
    EXPECT_EQ(Apply("net S GND\nTerminateXprobe\nnet S VCC\n", false),
              (Strings{"BeginUpdate", "SelectNet GND", "EndUpdate", "ToolTerminated Design Ostrine"}));
    // The link hears of the end before the host does.
    EXPECT_EQ(SchematicEnds(), 1);
}

TEST_F(IncomingReaderTest, FailingHostCallsEndOnlyTheirLine) {
    document->fireSelectionEvents = false;
    document->layout.faults = {{"SelectInstance", refhost::HostFault::NegativeStatus}};
    EXPECT_EQ(Apply("instance S U1\nnet S GND\n"),
              (Strings{"BeginUpdate", "SelectInstance U1", "SelectNet GND", "EndUpdate"}));

    // Without a successful BeginUpdate there is no EndUpdate.
    document->layout.faults = {{"BeginUpdate", refhost::HostFault::NegativeStatus}};
    EXPECT_EQ(Apply("net S GND\n"), (Strings{"BeginUpdate", "SelectNet GND"}));

    // A failing ToolTerminated still ends the polling.
    document->layout.faults = {{"ToolTerminated", refhost::HostFault::NegativeStatus}};
    Apply("TerminateXprobe\n", false);
}

// Reading and applying take turns: a message the schematic tool appends while
// earlier ones are being applied is read with them, not deleted unread.
TEST_F(IncomingReaderTest, MessageAppendedWhileTheFileIsAppliedIsApplied) {
    document->fireSelectionEvents = false;
    document->onCall = [this](const std::string& call) {
        if (call != "SelectInstance I1") return;
        const UniqueHandle file(::CreateFileA(exchange.inFilePath.c_str(), FILE_APPEND_DATA,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        DWORD written = 0;
        ::WriteFile(file.Get(), "net S VCC\n", 10, &written, nullptr);
    };
    EXPECT_EQ(Apply("instance S I1\n"), (Strings{"BeginUpdate", "SelectInstance I1", "SelectNet VCC", "EndUpdate"}));
    document->onCall = nullptr;
}

TEST_F(IncomingReaderTest, OddBytesAreReadAsTheyStand) {
    using namespace std::string_literals;
    ScopedEnvironment logging("TLK_ENABLE_VANTIK_LOG", "1");
    MakeMessaging();
    document->fireSelectionEvents = false;
    // A NUL ends its line's text; the next line is still read.
    EXPECT_EQ(Apply("net S A\0junk\nnet S B\n"s), (Strings{"BeginUpdate", "SelectNet A", "SelectNet B", "EndUpdate"}));
    EXPECT_EQ(ReadFileBytes(exchangeDirectory + "LogSX.txt"), "net S A\r\nnet S B\r\n\r\n");
    // A 0x1A is a byte like any other, not the end of the file.
    EXPECT_EQ(Apply("net S A \x1a\nnet S B\n"), (Strings{"BeginUpdate", "SelectNet A", "SelectNet B", "EndUpdate"}));
}

// Without a link nothing is read, whatever the exchange paths hold.
TEST_F(IncomingReaderTest, NothingIsReadWithoutALink) {
    WriteIncoming("instance S U1\n");
    exchange.resolved = false;
    EXPECT_TRUE(reader->ReadIncoming());
    EXPECT_TRUE(document->layout.calls.empty());
    EXPECT_TRUE(FileExists(exchange.inFilePath));
}

// An incoming file that cannot be deleted is never applied twice. Another
// handle on it that does not share deletion (and, in the second case, writing)
// makes the delete (and the emptying) fail for real.
TEST_F(IncomingReaderTest, FileThatCannotBeDeletedIsNeverAppliedTwice) {
    document->fireSelectionEvents = false;
    struct Case {
        const char* name;
        DWORD share;
    };
    for (const Case& c : {Case{"emptied instead", FILE_SHARE_READ | FILE_SHARE_WRITE}, Case{"kept as it is", FILE_SHARE_READ}}) {
        SCOPED_TRACE(c.name);
        WriteIncoming("net S GND\n");
        UniqueHandle holder(::CreateFileA(exchange.inFilePath.c_str(), GENERIC_READ | GENERIC_WRITE, c.share, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(holder);
        document->layout.ClearCalls();
        EXPECT_TRUE(reader->ReadIncoming());
        EXPECT_EQ(document->layout.calls, (Strings{"BeginUpdate", "SelectNet GND", "EndUpdate"}));

        document->layout.ClearCalls();
        EXPECT_TRUE(reader->ReadIncoming());
        EXPECT_TRUE(document->layout.calls.empty());

        // What the schematic tool adds later is read, and only that.
        ASSERT_NE(::SetFilePointer(holder.Get(), 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
        DWORD written = 0;
        ASSERT_TRUE(::WriteFile(holder.Get(), "net S VCC\n", 10, &written, nullptr));
        document->layout.ClearCalls();
        EXPECT_TRUE(reader->ReadIncoming());
        EXPECT_EQ(document->layout.calls, (Strings{"BeginUpdate", "SelectNet VCC", "EndUpdate"}));

        // Once it can go, it goes.
        holder.Reset();
        document->layout.ClearCalls();
        EXPECT_TRUE(reader->ReadIncoming());
        EXPECT_TRUE(document->layout.calls.empty());
        EXPECT_FALSE(FileExists(exchange.inFilePath));
    }
}

// The schematic tool takes the file away between a delete that failed and its
// emptying: no file of ours may stand in its place.
TEST_F(IncomingReaderTest, FileGoneBeforeItIsEmptiedIsNotMadeAgain) {
    struct DeleteFailsAsTheFileGoes {
        DeleteFailsAsTheFileGoes() {
            ExchangeFileIo().remove = [](const char* path) {
                ::DeleteFileA(path);
                return false;
            };
        }
        ~DeleteFailsAsTheFileGoes() { ExchangeFileIo() = RuntimeExchangeFileOperations(); }
    };
    document->fireSelectionEvents = false;
    WriteIncoming("net S GND\n");
    {
        const DeleteFailsAsTheFileGoes deleteFails;
        EXPECT_TRUE(reader->ReadIncoming());
    }
    EXPECT_EQ(document->layout.calls, (Strings{"BeginUpdate", "SelectNet GND", "EndUpdate"}));
    EXPECT_FALSE(FileExists(exchange.inFilePath));
    // What the schematic tool writes next is a file of its own.
    EXPECT_EQ(Apply("net S VCC\n"), (Strings{"BeginUpdate", "SelectNet VCC", "EndUpdate"}));
}

TEST_F(IncomingReaderTest, NoIncomingFileTouchesNothing) {
    EXPECT_TRUE(reader->ReadIncoming());
    EXPECT_TRUE(document->layout.calls.empty());
    UseExchange(scratch.Path("missing\\"));
    EXPECT_TRUE(reader->ReadIncoming());
    EXPECT_TRUE(document->layout.calls.empty());
}

TEST_F(IncomingReaderTest, LinesAreLoggedAsReadWhenLoggingIsOn) {
    ScopedEnvironment logging("TLK_ENABLE_VANTIK_LOG", "1");
    MakeMessaging();
    Apply("instance S U1\nnet S GND\n");
    EXPECT_EQ(ReadFileBytes(exchangeDirectory + "LogSX.txt"), "instance S U1\r\n\r\nnet S GND\r\n\r\n");
}

}  // namespace
}  // namespace vantik::test
