#pragma once
// Layout selections and highlights, read from the host's document, sent to the
// schematic tool as commands. The handlers run on the host's events; a failing
// host call ends a handler with nothing of it sent.
#include <cstdint>
#include <string>

#include "HostInterfaces.h"
#include "messaging/CommandChannel.h"

namespace vantik {

class IncomingReader;

class SelectionTranslator {
public:
    // document is the link's (a field of its owner, read at every handler);
    // reader tells whether incoming messages are being applied.
    SelectionTranslator(IHostDocument* const& document, CommandChannel& channel, const IncomingReader& reader);
    SelectionTranslator(const SelectionTranslator&) = delete;
    SelectionTranslator& operator=(const SelectionTranslator&) = delete;

    void SendSelectedComponents();
    void SendSelectedNets();
    void SendSelectedPins();
    void SendComponentByName(const std::string& name);
    void SendSelectionAndHighlight();
    void SendHighlightedComponents();
    // The schematic side turns highlight cross-probing on or off.
    void SetHighlightMode(bool on);
    void ClearHighlightMode() { highlightMode = false; }

    bool highlightMode = false;
    // Stamped by the handlers that a pin event right after them must not follow.
    std::int64_t lastLayoutEvent;

private:
    IHostDocument* const& document_;
    CommandChannel& channel_;
    const IncomingReader& reader_;
};

}  // namespace vantik
