#pragma once
// Messages from the schematic tool, read from the incoming exchange file
// "sx_to_ly_pipe" on each tick and applied to the layout, each exactly once.
//
// A file is first taken away: renamed to a name of this process's own, so that
// whatever a writer writes next goes into a new file; then, when no writer
// holds it open (an open that denies writing succeeds), read whole, applied
// and deleted. A file that a writer still holds, or that cannot be renamed, is
// never emptied or deleted: its whole lines are applied where it lies, and how
// far is remembered with the bytes that recognise it, so that the next look
// goes on from there when it is the same file, grown, and reads it from its
// start when it is another.
#include <optional>
#include <string>

#include <windows.h>

#include "messaging/CommandChannel.h"
#include "messaging/IncomingMessage.h"
#include "messaging/IncomingProgress.h"
#include "messaging/LinkState.h"
#include "messaging/SelectionTranslator.h"

namespace vantik {

// Told when the schematic tool announces its end, at once, before the host is.
using SchematicEndHandler = void (*)();

class IncomingReader {
public:
    // link outlives the reader; it is read at every tick, and marked as
    // applying incoming messages while a file is applied. The translator
    // turns highlight cross-probing on and off as the schematic side asks.
    IncomingReader(LinkState& link, CommandChannel& channel, SelectionTranslator& translator,
                   SchematicEndHandler schematicEnded);
    IncomingReader(const IncomingReader&) = delete;
    IncomingReader& operator=(const IncomingReader&) = delete;

    // Reads and applies what the schematic tool wrote since the last tick;
    // false once it has announced its end.
    bool ReadIncoming();
    // One line as read; false when reading stops there. terminate is set when
    // the line announced the schematic tool's end.
    bool ParseMessage(const std::string& line, bool& terminate);

    // At link start, with the other stale exchange files: forgets every file
    // read so far, and deletes the files taken away to be read by this process
    // or by a process that has ended (one that crashed while it read): their
    // messages belong to a link that is over, as those of an incoming file
    // left from before do.
    void DiscardStaleIncoming();

private:
    void ReadIncomingFile(bool& terminate);
    bool TakeIncomingFile();
    void ReadTakenFile(bool& terminate);
    void ApplyFile(HANDLE file, std::uint64_t resumeAt, std::optional<IncomingProgress>& progress, bool writerMayAdd,
                   bool rememberProgress, bool& terminate);
    void ApplyPieces(HANDLE file, bool writerMayAdd, std::uint64_t& applied, bool& terminate);
    void ApplyIncomingMessage(const IncomingMessage& message);
    std::string TakenFilePath() const;

    LinkState& link_;
    CommandChannel& channel_;
    SelectionTranslator& translator_;
    SchematicEndHandler schematicEnded_;

    // The incoming file under its own name, as far as it was applied.
    std::optional<IncomingProgress> inPlace_;
    // The file this process took away, while it is still there: a writer that
    // held it before it was taken may still add to it, or its delete has not
    // happened yet.
    std::optional<IncomingProgress> taken_;
};

}  // namespace vantik
