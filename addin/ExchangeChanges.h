#pragma once
// Which changes in the exchange directory call for the tick's work at once:
// the schematic tool wrote the incoming file, or took the outgoing one while
// commands wait for it. Read from the blocks of notifications the system
// fills for a watched directory; pure, no system call.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vantik {

using ExchangeChanges = unsigned;
constexpr ExchangeChanges kNoExchangeChange = 0;
// "sx_to_ly_pipe" appeared (made, or renamed into place) or was written, or
// a file taken away from it was written by a writer that still holds it.
constexpr ExchangeChanges kIncomingWritten = 1;
// "ly_to_sx_pipe" went (deleted, or renamed away).
constexpr ExchangeChanges kOutgoingTaken = 2;
// The system lost count of the changes: any of them may have happened.
constexpr ExchangeChanges kEveryExchangeChange = kIncomingWritten | kOutgoingTaken;

// One change as the system reports it: its FILE_ACTION_ value and the file's
// name within the watched directory.
ExchangeChanges ChangeOf(std::uint32_t action, std::wstring_view fileName);

// The changes a block holds, as laid out by ReadDirectoryChangesW: entries of
// FILE_NOTIFY_INFORMATION chained by their offsets. An empty block is the
// system's word that it lost count. A block that ends inside an entry, or
// chains outside itself, counts as one that lost count as well.
ExchangeChanges ChangesInBlock(const void* block, std::size_t size);

// Whether the tick's work runs now for these changes. A taken outgoing file
// only matters while commands are held back for it.
bool CallsForEarlyTick(ExchangeChanges changes, bool commandsHeldBack);

}  // namespace vantik
