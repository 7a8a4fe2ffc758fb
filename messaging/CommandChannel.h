#pragma once
// The only road to the schematic tool: whole batches of commands in the
// outgoing exchange file "ly_to_sx_pipe", written only when the schematic tool
// has taken the last one; held back meanwhile, and dropped once stale. Also the
// two logs of the exchange.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "messaging/LinkState.h"
#include "messaging/SelectionCommands.h"

namespace vantik {

class CommandChannel {
public:
    // link outlives the channel; its exchange is read at every send.
    CommandChannel(const LinkState& link, bool loggingEnabled);
    CommandChannel(const CommandChannel&) = delete;
    CommandChannel& operator=(const CommandChannel&) = delete;

    // Writes the clear-selection line first whenever it writes the file.
    void SendCommands(CommandList commands);
    // The storage of the last list sent, for the next CommandBuilder.
    CommandList TakeSpareCommands() { return std::move(spareCommands_); }
    // Never writes the clear-selection line; an empty command only flushes
    // what is held back.
    void SendCommand(const std::string& command);
    // Each appends one line to its log when logging is on.
    void LogIncoming(std::string_view text);
    void LogOutgoing(const std::string& text);

    // Read once, when the link's tool object is made: whether the variable
    // TLK_ENABLE_VANTIK_LOG exists.
    const bool loggingEnabled;
    std::vector<std::string> pendingCommands;
    // Distinct seconds in which a send found the outgoing file still there,
    // since the last batch was written.
    std::int32_t staleCount = 0;
    std::int64_t lastStaleCheck;

private:
    void SendBatch(const CommandList& commands, bool withClearSelection);
    void HoldBack(const CommandList& commands);
    void WriteBatch(const CommandList& commands, bool withClearSelection);
    void KeepForNextBatch(const CommandList& commands);
    void LogOutgoingLines(const CommandList& lines);

    const LinkState& link_;
    // Kept from one batch to the next, at the size of the largest: the fresh
    // pages of a large new buffer cost more than copying a batch into it.
    std::string batchBytes_;
    CommandList spareCommands_;
};

}  // namespace vantik
