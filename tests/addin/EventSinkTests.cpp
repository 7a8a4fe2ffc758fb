// The host's events reaching the tool object through its sink, fired by the
// reference host's real connection point and IDispatch::Invoke.
#include <gtest/gtest.h>

#include "com/TypeDescriptions.h"
#include "com/Variant.h"
#include "refhost/HostSession.h"
#include "tests/addin/ToolFixture.h"

namespace vantik::test {
namespace {

using Strings = std::vector<std::string>;
// Each selection case below expects this line first, ahead of the line that carries the new
// selection.
const std::string kClear = "$crossprobe_unselect_all()";

// The BSTR is detached from its Bstr, so the returned VARIANT is the only holder of the string and
// whoever takes it must clear it.
VARIANT TextArgument(const char* text) {
    VARIANT argument;
    ::VariantInit(&argument);
    V_VT(&argument) = VT_BSTR;
    V_BSTR(&argument) = Bstr::FromAnsi(text).Detach();
    return argument;
}

// A VT_I4 holds nothing that needs freeing, unlike the string form above.
VARIANT NumberArgument(long number) {
    VARIANT argument;
    ::VariantInit(&argument);
    V_VT(&argument) = VT_I4;
    V_I4(&argument) = number;
    return argument;
}

class EventSinkTest : public ToolFixture {
protected:
    // The link's own start-up calls are cleared so that tests see only the calls caused by events,
    // and the clock is set to 9,000,000 before any event is fired.
    void Link() {
        ASSERT_EQ(StartLink(link.Get(), designDirectory), S_OK);
        document->layout.ClearCalls();
        SetTime(9'000'000);
    }
    // EndLink runs only while the link is still held, so a test that reset the link skips it.
    ~EventSinkTest() override {
        if (link) tool->EndLink();
    }
};

TEST_F(EventSinkTest, EachDispatchIdReachesItsReaction) {
    auto& layout = document->layout;
    layout.selectedComponents = {"U1"};
    layout.selectedNets = {"GND"};
    layout.selectedPins = {"U7-12"};
    layout.highlightEventComponents = {"U2"};
    struct Case {
        DISPID id;
        bool highlightMode;
        Strings sent;
    };
    // Each case pairs an event id with the highlight mode it runs under and the exact lines it
    // must send. For example, pin U7-12 must go out as "I7/12", and highlight component U2 must go
    // out as the two instances I2 and I3.
    const Case cases[] = {
        {EventComponentSelectionChanged, false, {kClear, "$ly_sx_action([[@select, @instance, [\"I1\"]]]);"}},
        {EventNetSelectionChanged, false, {kClear, "$ly_sx_action([[@select, @net, [\"GND\"]]]);"}},
        {EventPinSelectionChanged, false, {kClear, "$ly_sx_action([[@select, @pin, [\"I7/12\"]]]);"}},
        {EventSwitchToSchematicRequested, false, {"$SwitchToSX()"}},
        {EventSelectionAndHighlightChanged, false, {kClear, "$ly_sx_action([[@select, @instance, [\"I1\"]]]);"}},
        {EventHighlightChanged, true, {kClear, "$ly_sx_action([[@highlight, @instance, [\"I2\", \"I3\"]]]);"}},
    };
    Link();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        tool->translator.highlightMode = c.highlightMode;
        // The time moves on 10 per case: the first case runs at 9,000,000, the third at 9,000,020,
        // and so on. That way each event is fired at a later time than the one before.
        SetTime(9'000'000 + 10 * (&c - cases));  // pin events need a quiet layout
        EXPECT_EQ(document->Fire(c.id), S_OK);
        EXPECT_EQ(Lines(Outgoing()), c.sent);
        // The outgoing file is removed after each case so the next case reads only its own lines.
        RemoveOutgoing();
    }
}

TEST_F(EventSinkTest, ComponentPickedDeliversItsNamePositionalOrNamed) {
    Link();
    EXPECT_EQ(document->Fire(EventComponentPicked, {TextArgument("U2")}), S_OK);
    EXPECT_EQ(Lines(Outgoing()), (Strings{kClear, "$ly_sx_action([[@select, @instance, [\"I2\", \"I3\"]]]);"}));
    RemoveOutgoing();

    // The second firing bypasses Fire and calls the sink's Invoke directly. It passes the name as
    // a named argument, with the named-id array pointing at DISPID 0 and cArgs and cNamedArgs both
    // 1.
    Variant argument;
    *argument.Put() = TextArgument("U1");
    DISPID named = 0;
    DISPPARAMS parameters = {argument.Get(), &named, 1, 1};
    // The tool's sink is the first connection the host's connection point holds.
    ComPtr<IDispatch> sink = document->Sinks().at(0);
    EXPECT_EQ(sink->Invoke(EventComponentPicked, IID_NULL, 0, DISPATCH_METHOD, &parameters, nullptr, nullptr, nullptr),
              S_OK);
    EXPECT_EQ(Lines(Outgoing()), (Strings{kClear, "$ly_sx_action([[@select, @instance, [\"I1\"]]]);"}));
}

TEST_F(EventSinkTest, HighlightClearedAndDocumentClosingChangeTheToolState) {
    Link();
    tool->translator.highlightMode = true;
    // Both a number and a numeric string turn highlight mode off.
    EXPECT_EQ(document->Fire(EventHighlightCleared, {NumberArgument(7)}), S_OK);
    EXPECT_FALSE(tool->translator.highlightMode);
    EXPECT_EQ(document->Fire(EventHighlightCleared, {TextArgument("12")}), S_OK);
    EXPECT_FALSE(tool->translator.highlightMode);
    // Its argument is not used, so whatever comes with it (or nothing) is taken.
    VARIANT nothing;
    ::VariantInit(&nothing);
    V_VT(&nothing) = VT_NULL;
    for (std::vector<VARIANT> arguments : {std::vector<VARIANT>{TextArgument("twelve")},
                                           std::vector<VARIANT>{nothing}, std::vector<VARIANT>{}}) {
        tool->translator.highlightMode = true;
        EXPECT_EQ(document->Fire(EventHighlightCleared, arguments), S_OK);
        EXPECT_FALSE(tool->translator.highlightMode);
    }

    // DocumentClosing must stop the poll timer, which is seen as its id going to 0. A second
    // closing is still answered with S_OK and makes no host call.
    ASSERT_NE(pollTimerId, 0u);
    EXPECT_EQ(document->Fire(EventDocumentClosing), S_OK);
    EXPECT_EQ(pollTimerId, 0u);
    EXPECT_EQ(document->Fire(EventDocumentClosing), S_OK);
    EXPECT_TRUE(document->layout.calls.empty());
}

TEST_F(EventSinkTest, EventsWithoutAReactionChangeNothing) {
    document->layout.selectedComponents = {"U1"};
    Link();
    tool->translator.highlightMode = true;
    // The timer id is kept so the end of the test can check that no ignored event re-armed or
    // stopped polling.
    const UINT_PTR armed = pollTimerId;
    // Beyond the events the host declares, ids it never fires.
    const DISPID ids[] = {EventDocumentOpened, EventDocumentSaved, EventViewChanged, EventPropertyChanged, EventReserved10,
                          EventReserved11, EventReserved12, EventReserved13, EventReserved14, EventReserved15,
                          EventPlacementStarted, EventPlacementEnded, EventRoutingChanged, 23, 100, -5};
    // The ids include 23, 100 and -5 besides the declared events, and each must be answered with
    // S_OK.
    for (DISPID id : ids) {
        SCOPED_TRACE(id);
        std::vector<VARIANT> arguments;
        // Only PropertyChanged is given arguments, the component and property names.
        if (id == EventPropertyChanged) arguments = {TextArgument("U1"), TextArgument("Value")};
        EXPECT_EQ(document->Fire(id, std::move(arguments)), S_OK);
    }
    EXPECT_FALSE(OutgoingExists());
    EXPECT_TRUE(document->layout.calls.empty());
    EXPECT_TRUE(tool->translator.highlightMode);
    EXPECT_EQ(pollTimerId, armed);
}

TEST_F(EventSinkTest, WithoutTheHostsTypeLibraryEveryEventIsAcceptedAndIgnored) {
    // The library is unregistered before MakeTool builds a fresh tool, so that tool's sink has no
    // type information. Its events are then accepted but produce no output, and even
    // DocumentClosing leaves the timer armed. The library is registered again at the end.
    ASSERT_HRESULT_SUCCEEDED(refhost::UnregisterHostTypeLibrary());
    MakeTool();
    document->layout.selectedComponents = {"U1"};
    Link();
    for (DISPID id : {EventDocumentClosing, EventComponentSelectionChanged, EventHighlightCleared, EventComponentPicked,
                      EventSwitchToSchematicRequested}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(document->Fire(id), S_OK);
    }
    EXPECT_FALSE(OutgoingExists());
    EXPECT_NE(pollTimerId, 0u);
    EXPECT_HRESULT_SUCCEEDED(refhost::RegisterHostTypeLibrary());
}

TEST_F(EventSinkTest, AnEventDeclaredWithMoreThanEightArgumentsIsRefused) {
    // A library whose events take more arguments is registered. Firing nine arguments must fail
    // with E_FAIL, while a plain selection event afterwards still sends.
    ASSERT_HRESULT_SUCCEEDED(refhost::RegisterHostTypeLibrary(refhost::WindowsPath(VANTIK_WIDE_EVENTS_TLB)));
    MakeTool();
    document->layout.selectedComponents = {"U1"};
    Link();
    std::vector<VARIANT> nine;
    for (long index = 1; index <= 9; ++index) nine.push_back(NumberArgument(index));
    EXPECT_EQ(document->Fire(EventPropertyChanged, std::move(nine)), E_FAIL);
    EXPECT_EQ(document->Fire(EventComponentSelectionChanged), S_OK);
    EXPECT_TRUE(OutgoingExists());
    EXPECT_HRESULT_SUCCEEDED(refhost::RegisterHostTypeLibrary());
}

TEST_F(EventSinkTest, RefusedConnectionLeavesTheSinkNotConnected) {
    // The host refuses Advise with a negative status, yet Link still expects StartLink to return
    // S_OK. The cookie keeps the same value it holds before any link, as the next test also
    // checks.
    document->layout.faults = {{"Advise", refhost::HostFault::NegativeStatus}};
    Link();
    EXPECT_EQ(tool->EventSink().Cookie(), 0xFEFEFEFEu);
    EXPECT_EQ(document->ConnectionCount(), 0u);
}

TEST_F(EventSinkTest, SinkAnswersOnlyForTheEventInterfaceAndItsBases) {
    EXPECT_EQ(tool->EventSink().Cookie(), 0xFEFEFEFEu);
    Link();
    EXPECT_NE(tool->EventSink().Cookie(), 0xFEFEFEFEu);
    ComPtr<IDispatch> sink = document->Sinks().at(0);
    EXPECT_EQ(sink.Get(), static_cast<IDispatch*>(&tool->EventSink()));
    // Each of the three interfaces must give back the very same pointer as the sink.
    for (const IID* iid : {&DIID_HostEvents, &IID_IDispatch, &IID_IUnknown}) {
        ComPtr<IUnknown> answer;
        EXPECT_EQ(sink->QueryInterface(*iid, answer.PutVoid()), S_OK);
        EXPECT_EQ(static_cast<void*>(answer.Get()), static_cast<void*>(sink.Get()));
    }
    for (const IID* iid : {&IID_NULL, &IID_IHostToolLink, &IID_IConnectionPoint}) {
        // The out pointer is preset to a non-null value so the test can see that a refusal writes
        // null into it.
        void* answer = reinterpret_cast<void*>(1);
        EXPECT_EQ(sink->QueryInterface(*iid, &answer), E_NOINTERFACE);
        EXPECT_EQ(answer, nullptr);
    }
    UINT count = 0;
    EXPECT_EQ(sink->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    // Type information and names come from the host's library.
    ComPtr<ITypeInfo> info;
    ASSERT_EQ(sink->GetTypeInfo(0, 0, info.Put()), S_OK);
    {
        const TypeAttributes attributes = AttributesOf(info.Get());
        ASSERT_TRUE(attributes);
        EXPECT_TRUE(::IsEqualGUID(attributes.Get().attributes->guid, DIID_HostEvents));
    }
    wchar_t eventName[] = L"ComponentPicked";
    LPOLESTR names[] = {eventName};
    DISPID id = 0;
    // Names are resolved through the host's library, so "ComponentPicked" maps to its event id.
    EXPECT_EQ(sink->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, EventComponentPicked);
    sink.Reset();

    tool->EndLink();
    // Ending the link returns the cookie to its unconnected value.
    EXPECT_EQ(tool->EventSink().Cookie(), 0xFEFEFEFEu);
}

TEST_F(EventSinkTest, SelectionAppliedFromTheSchematicSideIsNotSentBack) {
    // Linked, so the host's selection events reach the tool through its sink.
    ASSERT_EQ(StartLink(link.Get(), designDirectory), S_OK);
    document->layout.ClearCalls();
    WriteIncoming("instance S I1\nnet S GND\npin S U7-12\n");
    // All three lines are applied inside one BeginUpdate/EndUpdate bracket, and pin U7-12 reaches
    // the host as "SelectPin U7 12". The selection events the host raises during the reading must
    // send nothing back.
    EXPECT_TRUE(tool->reader.ReadIncoming());
    EXPECT_EQ(document->layout.calls,
              (Strings{"BeginUpdate", "SelectInstance I1", "SelectNet GND", "SelectPin U7 12", "EndUpdate"}));
    EXPECT_FALSE(OutgoingExists());

    // The same events outside the reading are sent.
    SetTime(5'000'000);
    EXPECT_HRESULT_SUCCEEDED(document->Fire(EventComponentSelectionChanged));
    EXPECT_TRUE(OutgoingExists());
    tool->EndLink();
}

}  // namespace
}  // namespace vantik::test
