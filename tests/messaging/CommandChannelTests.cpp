// Batches in the outgoing exchange file, held back while the schematic tool has
// not taken the last one, dropped by the stale rule; and the two logs.
#include <gtest/gtest.h>

#include "tests/messaging/MessagingFixture.h"
#include "tests/support/ScopedReplacement.h"

namespace vantik::test {
namespace {

using Strings = std::vector<std::string>;
const std::string kClear = "$crossprobe_unselect_all()";

using CommandChannelTest = MessagingFixture;

TEST_F(CommandChannelTest, BatchStartsWithTheClearLineAndIsWrittenInTextMode) {
    channel->SendCommands({"$a()", "$b()"});
    EXPECT_EQ(Outgoing(), kClear + "\r\n$a()\r\n$b()\r\n");
}

TEST_F(CommandChannelTest, SendsWhileTheFileExistsAreHeldBackForTheNextBatch) {
    WriteFileText(link.exchange.outFilePath, "untaken\n");
    channel->SendCommands({"$a()", "$b()"});
    channel->SendCommand("$c()");
    EXPECT_EQ(Outgoing(), "untaken\n");
    EXPECT_EQ(channel->pendingCommands, (Strings{"$a()", "$b()", "$c()"}));

    RemoveOutgoing();
    channel->SendCommands({"$d()"});
    EXPECT_EQ(Lines(Outgoing()), (Strings{kClear, "$a()", "$b()", "$c()", "$d()"}));
    EXPECT_TRUE(channel->pendingCommands.empty());
}

TEST_F(CommandChannelTest, EmptySendsFlushOnlyWhatIsHeldBack) {
    channel->SendCommand("");
    channel->SendCommands({});
    EXPECT_FALSE(OutgoingExists());

    channel->pendingCommands = {"$held()"};
    channel->SendCommand("");
    EXPECT_EQ(Lines(Outgoing()), (Strings{"$held()"}));

    RemoveOutgoing();
    channel->pendingCommands = {"$held()"};
    channel->SendCommands({});
    EXPECT_EQ(Lines(Outgoing()), (Strings{kClear, "$held()"}));
}

TEST_F(CommandChannelTest, MissingExchangeDirectoryDropsTheCommands) {
    UseExchange(scratch.Path("gone\\"));
    channel->pendingCommands = {"$held()"};
    channel->SendCommands({"$a()"});
    EXPECT_FALSE(OutgoingExists());
    EXPECT_EQ(channel->pendingCommands, (Strings{"$held()"}));
}

TEST_F(CommandChannelTest, HeldBackCommandsAreDroppedAtTheFifthDistinctSecondOneFileStaysUntaken) {
    WriteFileText(link.exchange.outFilePath, "untaken\n");
    channel->lastStaleCheck = 100;
    struct Send {
        std::int64_t second;
        const char* command;
        int staleCount;
        Strings pending;
    };
    const Send sends[] = {
        {100, "$a()", 0, {"$a()"}},
        {101, "$b()", 1, {"$a()", "$b()"}},
        {101, "$c()", 1, {"$a()", "$b()", "$c()"}},
        {102, "$d()", 2, {"$a()", "$b()", "$c()", "$d()"}},
        {103, "$e()", 3, {"$a()", "$b()", "$c()", "$d()", "$e()"}},
        {104, "$f()", 4, {"$a()", "$b()", "$c()", "$d()", "$e()", "$f()"}},
        // The fifth distinct second empties what was held, then holds its own.
        {105, "$g()", 0, {"$g()"}},
    };
    for (const Send& send : sends) {
        SCOPED_TRACE(send.command);
        SetTime(send.second);
        channel->SendCommand(send.command);
        EXPECT_EQ(channel->staleCount, send.staleCount);
        EXPECT_EQ(channel->lastStaleCheck, send.second);
        EXPECT_EQ(channel->pendingCommands, send.pending);
    }
    // A written batch starts the count afresh: a schematic tool that takes
    // its files, however slowly, loses nothing held back for the next one.
    SetTime(106);
    channel->SendCommand("$h()");
    ASSERT_EQ(channel->staleCount, 1);
    RemoveOutgoing();
    channel->SendCommand("$i()");
    EXPECT_EQ(Lines(Outgoing()), (Strings{"$g()", "$h()", "$i()"}));
    EXPECT_EQ(channel->staleCount, 0);
    for (std::int64_t second = 107; second <= 110; ++second) {
        SetTime(second);
        channel->SendCommand("$j()");
    }
    EXPECT_EQ(channel->staleCount, 4);
    EXPECT_EQ(channel->pendingCommands, (Strings(4, "$j()")));
    SetTime(111);
    channel->SendCommand("$k()");
    EXPECT_EQ(channel->pendingCommands, (Strings{"$k()"}));
}

TEST_F(CommandChannelTest, OutgoingFileThatCannotBeMadeKeepsTheCommands) {
    link.exchange.outFilePath = exchangeDirectory + "no such folder\\ly_to_sx_pipe";
    channel->SendCommands({"$a()"});
    EXPECT_EQ(channel->pendingCommands, (Strings{"$a()"}));
}

// The outgoing file's writes failing as a full disk fails them, for as long as
// the object lives.
enum class WriteFault { ShortWrite, FailedFlush, FailedClose };

class FailingOutgoingWrites {
public:
    explicit FailingOutgoingWrites(WriteFault fault) : replaced_(WithFailingWrites()) { fault_ = fault; }

private:
    // Half of the bytes reach the file.
    static std::size_t Write(std::FILE* stream, const char* data, std::size_t size) {
        return Real().write(stream, data, fault_ == WriteFault::ShortWrite ? size / 2 : size);
    }
    // What was buffered still reaches the file when it is closed.
    static bool Flush(std::FILE* stream) { return fault_ != WriteFault::FailedFlush && Real().flush(stream); }
    static bool Close(std::FILE* stream) {
        const bool closed = Real().close(stream);
        return fault_ != WriteFault::FailedClose && closed;
    }
    static FileOperations Real() { return SystemFileOperations(); }
    static FileOperations WithFailingWrites() {
        FileOperations io = Real();
        io.write = &Write;
        io.flush = &Flush;
        io.close = &Close;
        return io;
    }

    static inline WriteFault fault_ = WriteFault::ShortWrite;
    ScopedFileOperations replaced_;
};

// A batch cut short would make the schematic tool run half a command: it is
// taken away again, and its commands wait for the next batch, unlogged.
TEST_F(CommandChannelTest, BatchNotWrittenWholeLeavesNoFileAndGoesWithTheNextOne) {
    ScopedEnvironment logging("TLK_ENABLE_VANTIK_LOG", "1");
    MakeMessaging();
    const std::string outgoingLog = exchangeDirectory + "LogLY.txt";
    struct Case {
        const char* name;
        WriteFault fault;
    };
    for (const Case& c : {Case{"short write", WriteFault::ShortWrite}, Case{"failed flush", WriteFault::FailedFlush},
                          Case{"failed close", WriteFault::FailedClose}}) {
        SCOPED_TRACE(c.name);
        channel->pendingCommands = {"$held()"};
        {
            FailingOutgoingWrites failing(c.fault);
            channel->SendCommands({"$a()", "$b()"});
        }
        EXPECT_FALSE(OutgoingExists());
        EXPECT_EQ(channel->pendingCommands, (Strings{"$held()", "$a()", "$b()"}));
        EXPECT_FALSE(FileExists(outgoingLog));

        channel->SendCommands({"$c()"});
        EXPECT_EQ(Outgoing(), kClear + "\r\n$held()\r\n$a()\r\n$b()\r\n$c()\r\n");
        EXPECT_TRUE(channel->pendingCommands.empty());
        EXPECT_EQ(ReadFileBytes(outgoingLog), "$c()\r\n");
        RemoveOutgoing();
        std::remove(outgoingLog.c_str());
    }
}

TEST_F(CommandChannelTest, LogsOnlyWhenLoggingIsOn) {
    struct Case {
        const char* value;  // of the variable; null: not set
        bool logging;
    };
    // The variable's existence counts, not its value.
    for (const Case& c : {Case{nullptr, false}, Case{"1", true}, Case{"", true}}) {
        SCOPED_TRACE(c.value ? std::string("TLK_ENABLE_VANTIK_LOG=") + c.value : "not set");
        const bool logging = c.logging;
        ScopedEnvironment variable("TLK_ENABLE_VANTIK_LOG", c.value);
        MakeMessaging();
        EXPECT_EQ(channel->loggingEnabled, logging);
        channel->pendingCommands = {"$held()"};
        channel->SendCommands({"$a()", "$b()"});
        channel->LogIncoming("instance S U1\n");

        const std::string outgoingLog = exchangeDirectory + "LogLY.txt";
        const std::string incomingLog = exchangeDirectory + "LogSX.txt";
        EXPECT_EQ(FileExists(outgoingLog), logging);
        EXPECT_EQ(FileExists(incomingLog), logging);
        if (logging) {
            // Neither the clear line nor held-back commands are logged.
            EXPECT_EQ(ReadFileBytes(outgoingLog), "$a()\r\n$b()\r\n");
            // A line from the schematic tool keeps its own line end.
            EXPECT_EQ(ReadFileBytes(incomingLog), "instance S U1\r\n\r\n");
        }
        RemoveOutgoing();
        std::remove(outgoingLog.c_str());
        std::remove(incomingLog.c_str());
    }
}

}  // namespace
}  // namespace vantik::test
