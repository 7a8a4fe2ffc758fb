// Messages of the schematic tool, read from the incoming exchange file and
// applied to the reference host.
#include <gtest/gtest.h>

#include "base/UniqueResource.h"
#include "messaging/IncomingProgress.h"
#include "tests/messaging/MessagingFixture.h"
#include "tests/support/ChildProcess.h"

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
        EXPECT_FALSE(FileExists(link.exchange.inFilePath));
        EXPECT_FALSE(link.applyingIncoming);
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

// Reading and applying take turns: a message appended while earlier ones are
// applied is never lost. A file that a writer holds open is read where it
// lies, and what is appended to it meanwhile is read in its turn; a file that
// nobody held was taken away first, and a writer that opens it by its name
// meanwhile makes a new one, read on the next tick.
TEST_F(IncomingReaderTest, MessageAppendedWhileTheFileIsAppliedIsApplied) {
    document->fireSelectionEvents = false;
    struct Case {
        const char* name;
        bool heldByAWriter;
        Strings firstTick;
        Strings secondTick;
    };
    const Case cases[] = {
        {"held by a writer", true, {"BeginUpdate", "SelectInstance I1", "SelectNet VCC", "EndUpdate"}, {}},
        {"held by nobody", false, {"BeginUpdate", "SelectInstance I1", "EndUpdate"},
         {"BeginUpdate", "SelectNet VCC", "EndUpdate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIncoming("instance S I1\n");
        UniqueHandle writer;
        if (c.heldByAWriter) {
            writer.Reset(::CreateFileA(link.exchange.inFilePath.c_str(), FILE_APPEND_DATA,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(writer);
        }
        document->onCall = [&](const std::string& call) {
            if (call != "SelectInstance I1") return;
            const UniqueHandle byName(::CreateFileA(link.exchange.inFilePath.c_str(), FILE_APPEND_DATA,
                                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                                    FILE_ATTRIBUTE_NORMAL, nullptr));
            DWORD written = 0;
            ::WriteFile(byName.Get(), "net S VCC\n", 10, &written, nullptr);
        };
        document->layout.ClearCalls();
        EXPECT_TRUE(reader->ReadIncoming());
        EXPECT_EQ(document->layout.calls, c.firstTick);
        document->onCall = nullptr;
        writer.Reset();
        document->layout.ClearCalls();
        EXPECT_TRUE(reader->ReadIncoming());
        EXPECT_EQ(document->layout.calls, c.secondTick);
        EXPECT_FALSE(FileExists(link.exchange.inFilePath));
    }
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
    link.exchange.resolved = false;
    EXPECT_TRUE(reader->ReadIncoming());
    EXPECT_TRUE(document->layout.calls.empty());
    EXPECT_TRUE(FileExists(link.exchange.inFilePath));
}

// An incoming file that cannot be taken away (renamed) or deleted for real is
// applied once, and what is added to it later once more; it is never emptied.
// Other handles on it, of this test, make the platform refuse for real: a
// writer keeps it open (with or without delete sharing), a reader holds it
// without delete sharing, a reader with delete sharing lets the delete report
// success while the file stays, or its directory is immutable.
TEST_F(IncomingReaderTest, FileThatCannotBeTakenAwayOrDeletedIsAppliedOnce) {
    document->fireSelectionEvents = false;
    struct Case {
        const char* name;
        DWORD access;  // of the other handle; 0: none, the directory is made immutable
        DWORD share;
        bool readOnly = false;  // with no other handle: the file, not its directory, refuses deletion
    };
    const Case cases[] = {
        {"a writer keeps it open", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"a writer keeps it open with delete sharing", GENERIC_WRITE,
         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
        {"a reader holds it without delete sharing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"a reader holds it with delete sharing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE},
        {"its directory is immutable", 0, 0},
        {"it is read-only", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteIncoming("net S GND\n");
        UniqueHandle holder;
        if (c.access != 0) {
            holder.Reset(::CreateFileA(link.exchange.inFilePath.c_str(), c.access, c.share, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(holder);
        } else if (c.readOnly) {
            ASSERT_TRUE(::SetFileAttributesA(link.exchange.inFilePath.c_str(), FILE_ATTRIBUTE_READONLY));
        } else {
            ASSERT_TRUE(scratch.MakeImmutable("board"));
        }
        for (int tick = 0; tick < 3; ++tick) {
            SCOPED_TRACE(testing::Message() << "tick " << tick);
            const Strings applied = tick == 0 ? Strings{"BeginUpdate", "SelectNet GND", "EndUpdate"} : Strings{};
            document->layout.ClearCalls();
            EXPECT_TRUE(reader->ReadIncoming());
            EXPECT_EQ(document->layout.calls, applied);
        }
        // What a writer adds later is read, and only that.
        if (c.access & GENERIC_WRITE) {
            ASSERT_NE(::SetFilePointer(holder.Get(), 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
            DWORD written = 0;
            ASSERT_TRUE(::WriteFile(holder.Get(), "net S VCC\n", 10, &written, nullptr));
            document->layout.ClearCalls();
            EXPECT_TRUE(reader->ReadIncoming());
            EXPECT_EQ(document->layout.calls, (Strings{"BeginUpdate", "SelectNet VCC", "EndUpdate"}));
        }
        // Once it can go, it goes, unapplied.
        holder.Reset();
        if (c.readOnly) {
            // A file that refuses deletion is never deleted, whatever handle asks.
            EXPECT_EQ(scratch.Names("board").size(), 1u);
            for (const std::string& name : scratch.Names("board")) {
                ASSERT_TRUE(::SetFileAttributesA((exchangeDirectory + name).c_str(), FILE_ATTRIBUTE_NORMAL));
            }
        } else if (c.access == 0) {
            ASSERT_TRUE(scratch.MakeImmutable("board", false));
        }
        document->layout.ClearCalls();
        EXPECT_TRUE(reader->ReadIncoming());
        EXPECT_TRUE(reader->ReadIncoming());
        EXPECT_TRUE(document->layout.calls.empty());
        EXPECT_EQ(scratch.Names("board"), Strings{});
    }
}

// Files a process took away to read and left behind when it ended (a host that
// crashed meanwhile) go at the next link start, as stale exchange files, and
// so do this process's own; a live process's file stays.
TEST_F(IncomingReaderTest, TakenFilesOfEndedProcessesAreDiscardedAtLinkStart) {
    LockHolders holders;
    ASSERT_TRUE(holders.Ready(10000));
    const auto taken = [&](DWORD processId) { return TakenIncomingFileName(link.exchange.inFilePath, processId); };
    for (const DWORD processId : {holders.ended.Id(), holders.live.Id(), ::GetCurrentProcessId()}) {
        WriteFileText(taken(processId), "instance S STALE\n");
    }
    WriteFileText(exchangeDirectory + "sx_to_ly_pipe.backup.taken", "kept\n");

    reader->DiscardStaleIncoming();
    EXPECT_EQ(scratch.Names("board"),
              (Strings{"sx_to_ly_pipe." + std::to_string(holders.live.Id()) + ".taken", "sx_to_ly_pipe.backup.taken"}));
    document->layout.ClearCalls();
    EXPECT_TRUE(reader->ReadIncoming());
    EXPECT_TRUE(document->layout.calls.empty());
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
