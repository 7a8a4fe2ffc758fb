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
using ItemFeed = void (*)(const HostDocument& document, const Bstr& item, CommandBuilder& builder);

// Host names are nearly always ASCII: those skip the code page's conversion.
void FeedName(const HostDocument&, const Bstr& name, CommandBuilder& builder) {
    if (!builder.AppendAsciiName(name.View())) builder.AppendName(name.ToAnsi());
}

void FeedNames(const HostDocument& document, const HostNameList& names, CommandBuilder& builder) {
    const long count = names.Count();
    for (long index = 1; index <= count; ++index) FeedName(document, names.WideItem(index), builder);
}

void FeedInstancesOf(const HostDocument& document, const std::string& component, CommandBuilder& builder) {
    FeedNames(document, document.GetComponentInstances(component), builder);
}

void FeedInstancesOfItem(const HostDocument& document, const Bstr& component, CommandBuilder& builder) {
    FeedInstancesOf(document, component.ToAnsi(), builder);
}

void FeedPin(const HostDocument& document, const Bstr& item, CommandBuilder& builder) {
    builder.OpenCommand();
    const LayoutPin pin = SplitPinAtLastHyphen(item.ToAnsi());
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
// The feed is a template argument so that a list of plain names, the largest
// kind, is fed without a call per name.
template <ItemFeed feed>
void SendEach(CommandChannel& channel, const HostDocument& document, const HostNameList& items,
              std::string_view prefix, std::string_view whenEmpty = {}) {
    const long count = items.Count();
    if (count == 0) {
        if (!whenEmpty.empty()) channel.SendCommand(std::string(whenEmpty));
        return;
    }
    CommandBuilder builder(prefix, channel.TakeSpareCommands());
    for (long index = 1; index <= count; ++index) feed(document, items.WideItem(index), builder);
    channel.SendCommands(builder.Finish());
}
}  // namespace

SelectionTranslator::SelectionTranslator(const LinkState& link, CommandChannel& channel)
    : lastLayoutEvent(CurrentTime()), link_(link), channel_(channel) {}

void SelectionTranslator::SendSelectedComponents() {
    if (link_.applyingIncoming) return;
    lastLayoutEvent = CurrentTime();
    WithDocument(link_.hostDocument, [&](const HostDocument& document) {
        SendEach<&FeedInstancesOfItem>(channel_, document, document.SelectedComponents(), kSelectInstancePrefix,
                                       kUnselectAllInstancesCommand);
    });
}

void SelectionTranslator::SendSelectedNets() {
    if (link_.applyingIncoming) return;
    lastLayoutEvent = CurrentTime();
    WithDocument(link_.hostDocument, [&](const HostDocument& document) {
        SendEach<&FeedName>(channel_, document, document.SelectedNets(), kSelectNetPrefix, kUnselectAllNetsCommand);
    });
}

void SelectionTranslator::SendSelectedPins() {
    if (link_.applyingIncoming) return;
    if (CurrentTime() - lastLayoutEvent <= kPinEventQuietSeconds) return;
    WithDocument(link_.hostDocument, [&](const HostDocument& document) {
        SendEach<&FeedPin>(channel_, document, document.SelectedPins(), kSelectPinPrefix, kUnselectAllPinsCommand);
    });
}

void SelectionTranslator::SendComponentByName(const std::string& name) {
    lastLayoutEvent = CurrentTime();
    WithDocument(link_.hostDocument, [&](const HostDocument& document) {
        CommandBuilder builder(kSelectInstancePrefix, channel_.TakeSpareCommands());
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
            SendEach<&FeedInstancesOfItem>(channel_, document, lists.highlighted, kHighlightInstancePrefix);
        }
        SendEach<&FeedInstancesOfItem>(channel_, document, lists.selected, kSelectInstancePrefix);
    });
}

void SelectionTranslator::SendHighlightedComponents() {
    lastLayoutEvent = CurrentTime();
    if (!highlightMode) return;
    WithDocument(link_.hostDocument, [&](const HostDocument& document) {
        SendEach<&FeedInstancesOfItem>(channel_, document, document.HighlightEventComponents(),
                                       kHighlightInstancePrefix);
    });
}

void SelectionTranslator::SetHighlightMode(bool on) {
    lastLayoutEvent = CurrentTime();
    highlightMode = on;
    WithDocument(link_.hostDocument, [&](const HostDocument& document) {
        SendEach<&FeedInstancesOfItem>(channel_, document, document.HighlightedComponents(),
                                       on ? kHighlightInstancePrefix : kUnhighlightInstancePrefix);
    });
}

}  // namespace vantik
