#pragma once
// Layout selections and highlights, read from the host's document, sent to the
// schematic tool as commands. The handlers run on the host's events; a failing
// host call ends a handler with nothing of it sent.
#include <cstdint>
#include <string>

#include "messaging/CommandChannel.h"
#include "messaging/LinkState.h"

namespace vantik {

class SelectionTranslator {
public:
    // link outlives the translator; its document is read at every handler, and
    // while incoming messages are applied the layout's selections are not sent.
    SelectionTranslator(const LinkState& link, CommandChannel& channel);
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
    const LinkState& link_;
    CommandChannel& channel_;
};

}  // namespace vantik
