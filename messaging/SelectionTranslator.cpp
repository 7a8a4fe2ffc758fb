// Layout selections and highlights, read from the host, become schematic commands.
// A failing host call ends the handler: what was built so far is not sent.
#include "messaging/SelectionTranslator.h"

#include "base/Clock.h"
#include "host/HostDocument.h"
#include "messaging/SelectionCommands.h"

namespace vantik {
namespace {
// How long after a stamping layout event a pin event is taken as part of it.
constexpr std::int64_t kPinEventQuietSeconds = 2;

// How one item of a host list becomes names of a command.
using ItemFeed = void (*)(const HostDocument& document, const std::string& item, CommandBuilder& builder);

void FeedNames(const HostNameList& names, CommandBuilder& builder) {
    const long count = names.Count();
    for (long index = 1; index <= count; ++index) builder.AppendName(names.Item(index));
}

void FeedName(const HostDocument&, const std::string& name, CommandBuilder& builder) { builder.AppendName(name); }

void FeedInstancesOf(const HostDocument& document, const std::string& component, CommandBuilder& builder) {
    FeedNames(document.GetComponentInstances(component), builder);
}

void FeedPin(const HostDocument& document, const std::string& item, CommandBuilder& builder) {
    builder.OpenCommand();
    const LayoutPin pin = SplitPinAtLastHyphen(item);
    const HostNameList instances = document.GetPinInstances(pin.component, pin.pin);
    for (long index = 1; index <= instances.Count(); ++index) builder.AppendPinName(instances.Item(index), pin.pin);
    builder.EndPin();
}

// Runs one handler's host calls: a failing host call ends the handler there,
// with nothing of it sent, and goes to the failure trace under the handler's name.
template <class Calls>
void WithDocument(IHostDocument* document, Calls calls, const char* handler = __builtin_FUNCTION()) {
    try {
        calls(HostDocument(document));
    } catch (const HostError& error) {
        TraceHostError(handler, error);
    }
}

// The commands for the items of a host list, each item fed as feed makes
// names of it; for an empty list the command whenEmpty, or nothing.
void SendEach(CommandChannel& channel, const HostDocument& document, const HostNameList& items,
              std::string_view prefix, ItemFeed feed, std::string_view whenEmpty = {}) {
    const long count = items.Count();
    if (count == 0) {
        if (!whenEmpty.empty()) channel.SendCommand(std::string(whenEmpty));
        return;
    }
    CommandBuilder builder(prefix);
    for (long index = 1; index <= count; ++index) feed(document, items.Item(index), builder);
    channel.SendCommands(builder.Finish());
}
}  // namespace

SelectionTranslator::SelectionTranslator(const LinkState& link, CommandChannel& channel)
    : lastLayoutEvent(CurrentTime()), link_(link), channel_(channel) {}

void SelectionTranslator::SendSelectedComponents() {
    if (link_.applyingIncoming) return;
    lastLayoutEvent = CurrentTime();
    WithDocument(link_.hostDocument, [&](const HostDocument& document) {
        SendEach(channel_, document, document.SelectedComponents(), kSelectInstancePrefix, &FeedInstancesOf,
                 kUnselectAllInstancesCommand);
    });
}

void SelectionTranslator::SendSelectedNets() {
    if (link_.applyingIncoming) return;
    lastLayoutEvent = CurrentTime();
    WithDocument(link_.hostDocument, [&](const HostDocument& document) {
        SendEach(channel_, document, document.SelectedNets(), kSelectNetPrefix, &FeedName, kUnselectAllNetsCommand);
    });
}

void SelectionTranslator::SendSelectedPins() {
    if (link_.applyingIncoming) return;
    if (CurrentTime() - lastLayoutEvent <= kPinEventQuietSeconds) return;
    WithDocument(link_.hostDocument, [&](const HostDocument& document) {
        SendEach(channel_, document, document.SelectedPins(), kSelectPinPrefix, &FeedPin, kUnselectAllPinsCommand);
    });
}

void SelectionTranslator::SendComponentByName(const std::string& name) {
    lastLayoutEvent = CurrentTime();
    WithDocument(link_.hostDocument, [&](const HostDocument& document) {
        CommandBuilder builder(kSelectInstancePrefix);
        FeedInstancesOf(document, name, builder);
        channel_.SendCommands(builder.Finish());
    });
}

void SelectionTranslator::SendSelectionAndHighlight() {
    lastLayoutEvent = CurrentTime();
    WithDocument(link_.hostDocument, [&](const HostDocument& document) {
        const SelectionAndHighlight lists = document.GetSelectionAndHighlight();
        // The highlighted list is not looked at while highlights are not cross-probed.
        if (highlightMode) {
            SendEach(channel_, document, lists.highlighted, kHighlightInstancePrefix, &FeedInstancesOf);
        }
        SendEach(channel_, document, lists.selected, kSelectInstancePrefix, &FeedInstancesOf);
    });
}

void SelectionTranslator::SendHighlightedComponents() {
    lastLayoutEvent = CurrentTime();
    if (!highlightMode) return;
    WithDocument(link_.hostDocument, [&](const HostDocument& document) {
        SendEach(channel_, document, document.HighlightEventComponents(), kHighlightInstancePrefix,
                 &FeedInstancesOf);
    });
}

void SelectionTranslator::SetHighlightMode(bool on) {
    lastLayoutEvent = CurrentTime();
    highlightMode = on;
    WithDocument(link_.hostDocument, [&](const HostDocument& document) {
        SendEach(channel_, document, document.HighlightedComponents(),
                 on ? kHighlightInstancePrefix : kUnhighlightInstancePrefix, &FeedInstancesOf);
    });
}

}  // namespace vantik
