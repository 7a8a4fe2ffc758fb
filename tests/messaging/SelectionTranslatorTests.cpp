// Layout selections and highlights, read from the reference host, as commands
// in the outgoing exchange file.
#include <gtest/gtest.h>

#include <functional>

#include "tests/messaging/MessagingFixture.h"

namespace vantik::test {
namespace {

using Strings = std::vector<std::string>;
using refhost::HostFault;
// The deselect-all command expected as the first line of every batch that carries names; an empty
// selection sends a kind-specific deselect instead.
const std::string kClear = "$crossprobe_unselect_all()";

// Each test sets the reference host's layout, calls one translator handler and reads back the
// outgoing exchange file. SentLines splits that file into lines, and layout() is the host state
// holding selections, instance maps, injected faults and the log of host calls.
class SelectionTranslationTest : public MessagingFixture {
protected:
    Strings SentLines() const { return Lines(Outgoing()); }
    refhost::HostLayout& layout() { return document->layout; }
};

// The fixture maps U1 to I1, R5 to nothing and U2 to I2 and I3 (the by-name test shows the last
// two), so three components give one command with three instances. The send also stamps the
// current time as the last layout event.
TEST_F(SelectionTranslationTest, SelectedComponentsBecomeOneInstanceCommand) {
    layout().selectedComponents = {"U1", "R5", "U2"};
    translator->SendSelectedComponents();
    EXPECT_EQ(SentLines(), (Strings{kClear, "$ly_sx_action([[@select, @instance, [\"I1\", \"I2\", \"I3\"]]]);"}));
    EXPECT_EQ(translator->lastLayoutEvent, kStartTime);
}

// Each quoted nine-character name takes 11 characters plus 2 for the separator. After the
// 37-character prefix, 35 names reach 490 and the 36th carries the line past 500, so 100 names
// split 36, 36 and 28 over three commands.
TEST_F(SelectionTranslationTest, LongSelectionsAreSplitAfterFiveHundredCharacters) {
    layout().selectedComponents.clear();
    for (int index = 0; index < 100; ++index) {
        const std::string component = "C" + std::to_string(index);
        char instance[16];
        std::snprintf(instance, sizeof instance, "INST%05d", index);  // nine characters
        layout().componentInstances[component] = {instance};
        layout().selectedComponents.push_back(component);
    }
    translator->SendSelectedComponents();
    const Strings lines = SentLines();
    ASSERT_EQ(lines.size(), 4u);
    const size_t counts[] = {36, 36, 28};
    for (size_t command = 0; command < 3; ++command) {
        SCOPED_TRACE(command);
        const std::string& line = lines[command + 1];
        // Every name adds exactly two quote characters, so half the quote count is the number of
        // names in that command.
        EXPECT_EQ(static_cast<size_t>(std::count(line.begin(), line.end(), '"')), counts[command] * 2);
    }
    // 37 for the prefix, 36 times 11 for the names, 35 times 2 for the separators and 5 for the
    // closing brackets give 508.
    EXPECT_EQ(lines[1].size(), 508u);
}

// With nothing selected, each handler writes only its own deselect command, with no general
// deselect-all in front.
TEST_F(SelectionTranslationTest, EmptySelectionsSendTheirDeselectAllCommand) {
    struct Case {
        const char* name;
        std::function<void(SelectionTranslator&)> handler;
        const char* command;
    };
    const Case cases[] = {
        {"components", [](SelectionTranslator& t) { t.SendSelectedComponents(); }, "$crossprobe_unselect_all(@instance)"},
        {"nets", [](SelectionTranslator& t) { t.SendSelectedNets(); }, "$crossprobe_unselect_all(@net)"},
        {"pins", [](SelectionTranslator& t) { t.SendSelectedPins(); }, "$crossprobe_unselect_all(@pin)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTime(2'000'000 + 10 * (&c - cases));  // far from the last stamp, for the pin rule
        c.handler(*translator);
        EXPECT_EQ(SentLines(), (Strings{c.command}));
        // The outgoing file is removed so the next case reads only its own command.
        RemoveOutgoing();
    }
}

// Nets need no instance lookup: their names go out as the host gave them.
TEST_F(SelectionTranslationTest, SelectedNetsAreSentByName) {
    layout().selectedNets = {"GND", "VCC"};
    translator->SendSelectedNets();
    EXPECT_EQ(SentLines(), (Strings{kClear, "$ly_sx_action([[@select, @net, [\"GND\", \"VCC\"]]]);"}));
}

// The second send builds in the room the first one's commands left.
TEST_F(SelectionTranslationTest, EachSendHoldsItsOwnNamesWhateverWasSentBefore) {
    // A hundred seven-character names fill three commands by the same 500-character rule; the four
    // lines are the deselect-all and those three.
    for (int index = 0; index < 100; ++index) layout().selectedNets.push_back("NET" + std::to_string(1000 + index));
    translator->SendSelectedNets();
    EXPECT_EQ(SentLines().size(), 4u);
    RemoveOutgoing();
    // A name beyond ASCII goes through the code page, between names that do not.
    layout().selectedNets = {"GND", "\xE9T\xE9", "VCC"};
    translator->SendSelectedNets();
    // The expected line carries the host's bytes unchanged, with the ASCII names on either side
    // intact.
    EXPECT_EQ(SentLines(),
              (Strings{kClear, "$ly_sx_action([[@select, @net, [\"GND\", \"\xE9T\xE9\", \"VCC\"]]]);"}));
}

// The component send at 5000 stamps the last layout event. A pin send 2 later is dropped before
// the host is even asked for pins; one 3 later goes through. Pin names split at their last hyphen,
// so U7-A-3 asks for pin 3 of U7-A, and R5-1, which has no instances, adds nothing.
TEST_F(SelectionTranslationTest, PinsSplitAtTheLastHyphenAndWaitOutAComponentSelection) {
    layout().selectedComponents = {"U1"};
    layout().selectedPins = {"U7-12", "U7-A-3", "R5-1"};
    layout().pinInstances["R5-1"] = {};
    SetTime(5000);
    translator->SendSelectedComponents();
    RemoveOutgoing();

    SetTime(5002);
    translator->SendSelectedPins();
    EXPECT_FALSE(OutgoingExists());
    EXPECT_FALSE(layout().Called("SelectedPins"));

    SetTime(5003);
    translator->SendSelectedPins();
    EXPECT_EQ(SentLines(), (Strings{kClear, "$ly_sx_action([[@select, @pin, [\"I7/12\", \"I7/3\"]]]);"}));
    EXPECT_TRUE(layout().Called("GetPinInstances U7-A 3"));
    // A pin send leaves the stamp of the component send in place.
    EXPECT_EQ(translator->lastLayoutEvent, 5000);
}

// Unlike an empty selection, pins that are selected but map to no instances still give the
// deselect-all and a command with an empty list.
TEST_F(SelectionTranslationTest, PinsWithoutInstancesStillOpenOneCommand) {
    layout().selectedPins = {"R5-1", "R5-2"};
    SetTime(2'000'000);
    translator->SendSelectedPins();
    EXPECT_EQ(SentLines(), (Strings{kClear, "$ly_sx_action([[@select, @pin, []]]);"}));
}

// R5 has no instances, so asking for it by name writes no file at all, not even the deselect-all.
TEST_F(SelectionTranslationTest, ComponentByNameSendsItsInstances) {
    translator->SendComponentByName("U2");
    EXPECT_EQ(SentLines(), (Strings{kClear, "$ly_sx_action([[@select, @instance, [\"I2\", \"I3\"]]]);"}));
    RemoveOutgoing();
    translator->SendComponentByName("R5");
    EXPECT_FALSE(OutgoingExists());
}

// With highlight mode off, highlight events send nothing and the combined send sends only the
// selection. Switching the mode on highlights U3's instance I4 at once; switching it off
// unhighlights it.
TEST_F(SelectionTranslationTest, HighlightModeDecidesWhatHighlightEventsSend) {
    layout().selectedComponents = {"U1"};
    layout().highlightedComponents = {"U3"};
    layout().highlightEventComponents = {"U2"};

    translator->SendHighlightedComponents();
    EXPECT_FALSE(OutgoingExists());
    translator->SendSelectionAndHighlight();
    EXPECT_EQ(SentLines(), (Strings{kClear, "$ly_sx_action([[@select, @instance, [\"I1\"]]]);"}));
    RemoveOutgoing();

    translator->SetHighlightMode(true);
    EXPECT_TRUE(translator->highlightMode);
    EXPECT_EQ(SentLines(), (Strings{kClear, "$ly_sx_action([[@highlight, @instance, [\"I4\"]]]);"}));
    RemoveOutgoing();

    // In highlight mode, the event list (U2), not the highlighted list (U3), decides what this
    // handler sends.
    translator->SendHighlightedComponents();
    EXPECT_EQ(SentLines(), (Strings{kClear, "$ly_sx_action([[@highlight, @instance, [\"I2\", \"I3\"]]]);"}));
    RemoveOutgoing();

    // Two batches: the second is held back behind the first.
    translator->SendSelectionAndHighlight();
    EXPECT_EQ(SentLines(), (Strings{kClear, "$ly_sx_action([[@highlight, @instance, [\"I4\"]]]);"}));
    // The held-back selection command waits in the channel without a deselect-all of its own.
    EXPECT_EQ(channel->pendingCommands, (Strings{"$ly_sx_action([[@select, @instance, [\"I1\"]]]);"}));
    RemoveOutgoing();
    // Cleared by hand so the held selection does not leak into the unhighlight check below.
    channel->pendingCommands.clear();

    translator->SetHighlightMode(false);
    EXPECT_FALSE(translator->highlightMode);
    EXPECT_EQ(SentLines(), (Strings{kClear, "$ly_sx_action([[@unhighlight, @instance, [\"I4\"]]]);"}));
}

TEST_F(SelectionTranslationTest, NamesThatWouldBreakTheCommandAreLeftOut) {
    // Logging is switched on before MakeMessaging, so the messaging built next writes LogLY.txt
    // into the exchange directory.
    ScopedEnvironment logging("TLK_ENABLE_VANTIK_LOG", "1");
    MakeMessaging();
    // A NUL from the host would cut the line and leave the quoted name open.
    layout().componentInstances["U9"] = {"A\"B", "C\nD", "E\rF", std::string("I1\0x", 4), "OK", "I2"};
    layout().selectedComponents = {"U9"};
    translator->SendSelectedComponents();
    const std::string command = "$ly_sx_action([[@select, @instance, [\"OK\", \"I2\"]]]);";
    // Exchange-file lines end in CR LF; the log receives the action command but not the
    // deselect-all.
    EXPECT_EQ(Outgoing(), kClear + "\r\n" + command + "\r\n");
    EXPECT_EQ(ReadFileBytes(exchangeDirectory + "LogLY.txt"), command + "\r\n");
}

TEST_F(SelectionTranslationTest, SelectionsWhileApplyingIncomingMessagesAreNotSentBack) {
    layout().selectedComponents = {"U1"};
    layout().selectedNets = {"GND"};
    layout().selectedPins = {"U7-12"};
    SetTime(2'000'000);
    // While incoming messages are being applied, all three handlers are expected to return before
    // any host call, so the call log stays empty and nothing echoes back.
    link.applyingIncoming = true;
    translator->SendSelectedComponents();
    translator->SendSelectedNets();
    translator->SendSelectedPins();
    EXPECT_FALSE(OutgoingExists());
    EXPECT_TRUE(layout().calls.empty());
}

// Each case makes one named host call fail, either by a negative status or by giving no list, and
// expects the handler to stop with no file written and no command held back.
TEST_F(SelectionTranslationTest, FailingHostCallEndsTheHandlerWithNothingSent) {
    layout().selectedComponents = {"U1", "U2"};
    layout().selectedNets = {"GND"};
    layout().selectedPins = {"U7-12"};
    layout().highlightedComponents = {"U3"};
    layout().highlightEventComponents = {"U2"};
    struct Case {
        const char* handler;
        std::function<void(SelectionTranslator&)> run;
        const char* failing;
        HostFault fault;
    };
    auto components = [](SelectionTranslator& t) { t.SendSelectedComponents(); };
    auto nets = [](SelectionTranslator& t) { t.SendSelectedNets(); };
    auto pins = [](SelectionTranslator& t) { t.SendSelectedPins(); };
    auto byName = [](SelectionTranslator& t) { t.SendComponentByName("U2"); };
    auto both = [](SelectionTranslator& t) { t.SendSelectionAndHighlight(); };
    auto highlighted = [](SelectionTranslator& t) { t.SendHighlightedComponents(); };
    auto highlightOn = [](SelectionTranslator& t) { t.SetHighlightMode(true); };
    const Case cases[] = {
        {"components", components, "SelectedComponents", HostFault::NegativeStatus},
        {"components", components, "SelectedComponents", HostFault::NoList},
        {"components", components, "GetComponentInstances", HostFault::NegativeStatus},
        {"components", components, "GetComponentInstances", HostFault::NoList},
        {"components", components, "Count", HostFault::NegativeStatus},
        {"components", components, "Item", HostFault::NegativeStatus},
        {"nets", nets, "SelectedNets", HostFault::NoList},
        {"nets", nets, "Item", HostFault::NegativeStatus},
        {"pins", pins, "SelectedPins", HostFault::NegativeStatus},
        {"pins", pins, "GetPinInstances", HostFault::NoList},
        {"by name", byName, "GetComponentInstances", HostFault::NegativeStatus},
        {"selection and highlight", both, "GetSelectionAndHighlight", HostFault::NoList},
        {"selection and highlight", both, "GetComponentInstances", HostFault::NegativeStatus},
        {"highlighted", highlighted, "HighlightEventComponents", HostFault::NegativeStatus},
        {"highlighted", highlighted, "GetComponentInstances", HostFault::NoList},
        {"highlight mode", highlightOn, "HighlightedComponents", HostFault::NoList},
        {"highlight mode", highlightOn, "Item", HostFault::NegativeStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.handler) + ", failing " + c.failing);
        // Mode is set on before every case so the highlight handlers run their highlight paths,
        // which mode off skips (highlight events then send nothing).
        translator->highlightMode = true;
        // Times 10 apart and far past any earlier stamp keep the pin cases clear of the wait after
        // a component send.
        SetTime(3'000'000 + 10 * static_cast<std::int64_t>(&c - cases));
        // Replacing the fault list each time leaves only this case's call failing.
        layout().faults = {{c.failing, c.fault}};
        c.run(*translator);
        EXPECT_FALSE(OutgoingExists());
        EXPECT_TRUE(channel->pendingCommands.empty());
        RemoveOutgoing();
    }
}

}  // namespace
}  // namespace vantik::test
