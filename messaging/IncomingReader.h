#pragma once
// Messages from the schematic tool, read from the incoming exchange file
// "sx_to_ly_pipe" on each tick and applied to the layout.
#include <optional>
#include <string>

#include <windows.h>

#include "HostInterfaces.h"
#include "coordination/ExchangeDirectory.h"
#include "fsutil/FileStamp.h"
#include "messaging/CommandChannel.h"
#include "messaging/IncomingMessage.h"

namespace vantik {

class SelectionTranslator;

// Told when the schematic tool announces its end, at once, before the host is.
using SchematicEndHandler = void (*)();

class IncomingReader {
public:
    // document, exchange and toolName are the link's, read at every tick.
    IncomingReader(IHostDocument* const& document, const ExchangeLocation& exchange, const std::string& toolName,
                   CommandChannel& channel, SelectionTranslator& translator, SchematicEndHandler schematicEnded);
    IncomingReader(const IncomingReader&) = delete;
    IncomingReader& operator=(const IncomingReader&) = delete;

    // Reads and applies the incoming file when there is one; false once the
    // schematic tool has announced its end.
    bool ReadIncoming();
    // One line as read; false when reading stops there. terminate is set when
    // the line announced the schematic tool's end.
    bool ParseMessage(const std::string& line, bool& terminate);

    // True while an incoming file is applied: the host's selection events
    // raised meanwhile are not sent back.
    bool applyingIncoming = false;
    // An incoming file already applied that could not be deleted, as it was
    // left; it is passed over until the schematic tool writes to it again.
    std::optional<FileStamp> incomingLeftBehind;

private:
    void ApplyIncomingFile(HANDLE file, bool& terminate);
    void ApplyIncomingMessage(const IncomingMessage& message);
    void DisposeOfIncomingFile();

    IHostDocument* const& document_;
    const ExchangeLocation& exchange_;
    const std::string& toolName_;
    CommandChannel& channel_;
    SelectionTranslator& translator_;
    SchematicEndHandler schematicEnded_;
};

}  // namespace vantik
