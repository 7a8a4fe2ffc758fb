#pragma once
// What the messaging parts of one link share: owned by the link's tool object
// and handed to its command channel, selection translator and incoming
// reader, which read it at every send, event and tick. Each part keeps the
// rest of its state to itself.
#include <string>

#include "HostInterfaces.h"
#include "coordination/ExchangeDirectory.h"

namespace vantik {

struct LinkState {
    // Borrowed from the host for the length of the link; null before the first one.
    IHostDocument* hostDocument = nullptr;
    ExchangeLocation exchange;
    // The schematic-side tool the link serves: it goes to the host when the
    // schematic tool ends the link.
    std::string toolName;
    // True while an incoming file is applied: the host's selection events
    // raised meanwhile are not sent back.
    bool applyingIncoming = false;
};

}  // namespace vantik
