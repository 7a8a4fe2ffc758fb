#include "messaging/CommandChannel.h"

#include <cstdio>

#include "base/Clock.h"
#include "base/UniqueResource.h"
#include "fsutil/FileOperations.h"
#include "fsutil/FileText.h"
#include "fsutil/PathChecks.h"

namespace vantik {
namespace {
// Held-back commands are dropped at the fifth distinct second in which the
// schematic tool was found not to have taken the same file: only a schematic
// tool that stopped taking its files loses commands.
constexpr std::int32_t kStaleSeconds = 5;

std::size_t TextSize(const CommandList& lines) {
    std::size_t size = 0;
    for (const std::string& line : lines) size += line.size() + 2;
    return size;
}

// A command never holds a line feed (a name with one is left out of every
// command, and the rest is the add-in's own text), so the bytes a text-mode
// stream would write for it are the command and CR LF: appended whole, with no
// search through a batch that may hold millions of bytes.
void AppendCommandLine(std::string& bytes, std::string_view command) { bytes.append(command).append("\r\n"); }

enum class OutgoingWrite { Written, LastBatchUntaken, Failed };

// The schematic tool runs whatever lines it finds, so a batch is there whole
// or not at all: one that could not be written, flushed and closed is taken
// away again. The file is made only where none is: a batch the schematic tool
// has not taken yet is never overwritten.
OutgoingWrite WriteOutgoingFile(const std::string& path, const std::string& bytes) {
    const FileOperations& io = FileIo();
    UniqueFile out(io.open(path.c_str(), "wbx", FileSharing::ReadWrite));
    if (!out) return PathExists(path) ? OutgoingWrite::LastBatchUntaken : OutgoingWrite::Failed;
    if (WriteFlushAndClose(out.Release(), bytes)) return OutgoingWrite::Written;
    io.remove(path.c_str());
    return OutgoingWrite::Failed;
}
}  // namespace

CommandChannel::CommandChannel(const LinkState& link, bool loggingEnabled)
    : loggingEnabled(loggingEnabled), lastStaleCheck(CurrentTime()), link_(link) {}

// What was sent is copied out by then: its strings keep their room for the next list.
void CommandChannel::SendCommands(CommandList commands) {
    SendBatch(commands, true);
    spareCommands_ = std::move(commands);
}

void CommandChannel::SendCommand(const std::string& command) {
    CommandList commands;
    if (!command.empty()) commands.push_back(command);
    SendBatch(commands, false);
}

// Asked in the order that lets a send ask as little as it can: an outgoing
// file that is there has its directory, without anything to write a missing
// directory changes nothing, and a file that could be made has its directory.
// While commands are held back the last batch is most likely still there, and
// is looked for first: a long wait never builds the growing batch again and
// again. Otherwise the making of the file tells whether it is still there.
void CommandChannel::SendBatch(const CommandList& commands, bool withClearSelection) {
    if (!link_.exchange.resolved) return;
    const bool nothingToWrite = pendingCommands.empty() && commands.empty();
    if (nothingToWrite || !pendingCommands.empty()) {
        if (PathExists(link_.exchange.outFilePath)) return HoldBack(commands);
        if (nothingToWrite) return;
    }
    WriteBatch(commands, withClearSelection);
}

void CommandChannel::HoldBack(const CommandList& commands) {
    const std::int64_t now = CurrentTime();
    if (now != lastStaleCheck) {
        lastStaleCheck = now;
        if (++staleCount == kStaleSeconds) {
            staleCount = 0;
            pendingCommands.clear();
        }
    }
    pendingCommands.insert(pendingCommands.end(), commands.begin(), commands.end());
}

// The whole batch is made in memory and written at once.
void CommandChannel::WriteBatch(const CommandList& commands, bool withClearSelection) {
    std::string& bytes = batchBytes_;
    bytes.clear();
    bytes.reserve(TextSize(pendingCommands) + TextSize(commands) + kClearSelectionCommand.size() + 2);
    if (withClearSelection) AppendCommandLine(bytes, kClearSelectionCommand);
    for (const std::string& held : pendingCommands) AppendCommandLine(bytes, held);
    for (const std::string& command : commands) AppendCommandLine(bytes, command);

    switch (WriteOutgoingFile(link_.exchange.outFilePath, bytes)) {
        case OutgoingWrite::Written: break;
        case OutgoingWrite::LastBatchUntaken: return HoldBack(commands);
        case OutgoingWrite::Failed: return KeepForNextBatch(commands);
    }
    pendingCommands.clear();
    // The schematic tool took the last file: the seconds it kept that one waiting count no more.
    staleCount = 0;
    LogOutgoingLines(commands);
}

// Without its directory the exchange is gone and the commands with it;
// otherwise nothing is lost: they go with the next batch that can be written.
void CommandChannel::KeepForNextBatch(const CommandList& commands) {
    if (!ExchangeDirectoryExists(link_.exchange)) return;
    pendingCommands.insert(pendingCommands.end(), commands.begin(), commands.end());
}

void CommandChannel::LogIncoming(std::string_view text) {
    if (!loggingEnabled) return;
    std::string bytes;
    AppendTextModeLine(bytes, text);
    AppendBytes(link_.exchange.exchangeDirectory + kIncomingLogName, bytes);
}

void CommandChannel::LogOutgoing(const std::string& text) { LogOutgoingLines(CommandList{text}); }

// One append for all the lines a batch sends.
void CommandChannel::LogOutgoingLines(const CommandList& lines) {
    if (!loggingEnabled || lines.empty()) return;
    std::string bytes;
    bytes.reserve(TextSize(lines));
    for (const std::string& line : lines) AppendTextModeLine(bytes, line);
    AppendBytes(link_.exchange.exchangeDirectory + kOutgoingLogName, bytes);
}

}  // namespace vantik
