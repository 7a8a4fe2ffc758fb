#include "messaging/CommandChannel.h"

#include <cstdio>

#include "fsutil/Clock.h"
#include "fsutil/PathChecks.h"
#include "fsutil/UniqueResource.h"

namespace vantik {
namespace {
// Held-back commands are dropped at the fifth distinct second in which the
// schematic tool was found not to have taken its file.
constexpr std::int32_t kStaleSeconds = 5;

void WriteLine(std::FILE* file, const std::string& line) { std::fprintf(file, "%s\n", line.c_str()); }

void AppendLog(const std::string& path, const std::string& text) {
    UniqueFile log(std::fopen(path.c_str(), "a"));
    if (log) WriteLine(log.Get(), text);
}
}  // namespace

CommandChannel::CommandChannel(const ExchangeLocation& exchange, bool loggingEnabled)
    : loggingEnabled(loggingEnabled), lastStaleCheck(CurrentTime()), exchange_(exchange) {}

void CommandChannel::SendCommands(const CommandList& commands) { SendBatch(commands, true); }

void CommandChannel::SendCommand(const std::string& command) {
    CommandList commands;
    if (!command.empty()) commands.push_back(command);
    SendBatch(commands, false);
}

void CommandChannel::SendBatch(const CommandList& commands, bool withClearSelection) {
    if (!ExchangeDirectoryExists(exchange_)) return;
    if (PathExists(exchange_.outFilePath)) {
        const std::int64_t now = CurrentTime();
        if (now != lastStaleCheck) {
            lastStaleCheck = now;
            if (++staleCount == kStaleSeconds) {
                staleCount = 0;
                pendingCommands.clear();
            }
        }
        pendingCommands.insert(pendingCommands.end(), commands.begin(), commands.end());
        return;
    }
    if (pendingCommands.empty() && commands.empty()) return;
    WriteBatch(commands, withClearSelection);
}

void CommandChannel::WriteBatch(const CommandList& commands, bool withClearSelection) {
    UniqueFile out(std::fopen(exchange_.outFilePath.c_str(), "w"));
    if (!out) {
        // Nothing is lost when the file cannot be made now: the commands go with
        // the next batch that can be written.
        pendingCommands.insert(pendingCommands.end(), commands.begin(), commands.end());
        return;
    }
    if (withClearSelection) WriteLine(out.Get(), std::string(kClearSelectionCommand));
    for (const std::string& held : pendingCommands) WriteLine(out.Get(), held);
    pendingCommands.clear();
    for (const std::string& command : commands) {
        WriteLine(out.Get(), command);
        LogOutgoing(command);
    }
}

void CommandChannel::LogIncoming(const std::string& text) {
    if (loggingEnabled) AppendLog(exchange_.exchangeDirectory + kIncomingLogName, text);
}

void CommandChannel::LogOutgoing(const std::string& text) {
    if (loggingEnabled) AppendLog(exchange_.exchangeDirectory + kOutgoingLogName, text);
}

}  // namespace vantik
