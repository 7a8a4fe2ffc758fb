/*
 * Takes the host's HostEvents calls through IDispatch and runs the tool's work for them. Invoke
 * passes each call through Guarded to Dispatch. Dispatch finds the event's handler in a fixed
 * table and checks the event against the declarations read from the host's type library. It
 * converts the event's arguments only for a handler that reads them, then calls the handler with
 * the tool. The type information is loaded on the first event or type query and kept together with
 * its declarations, which every later dispatch reuses.
 */
#include "addin/HostEventSink.h"

#include <utility>
#include <vector>

#include "addin/VantikTool.h"
#include "com/Bstr.h"
#include "com/EntryGuard.h"
#include "com/ConnectionPoints.h"
#include "com/TypeDescriptions.h"
#include "com/TypeInfoDispatch.h"
#include "com/Variant.h"

namespace vantik {
namespace {
// Dispatch answers E_FAIL, before any conversion, for an event whose library declares more
// parameters than this.
constexpr UINT kMostEventArguments = 8;

using EventArguments = std::vector<Variant>;
using EventHandler = void (*)(VantikTool& tool, EventArguments& arguments);

// One row of kEventTable: a host dispatch id and the function the tool runs for it.
struct EventEntry {
    DISPID id;
    EventHandler handler;
    // Only a handler that reads its arguments has them converted: the others
    // take the event whatever the host passed with it.
    bool readsArguments = false;
};

// Events mapped here are still answered S_OK by Dispatch, so they are taken and do nothing.
void Ignore(VantikTool&, EventArguments&) {}
void StopPolling(VantikTool&, EventArguments&) { StopPollTimer(); }
void SendComponents(VantikTool& tool, EventArguments&) { tool.translator.SendSelectedComponents(); }
void SendNets(VantikTool& tool, EventArguments&) { tool.translator.SendSelectedNets(); }
void SendPins(VantikTool& tool, EventArguments&) { tool.translator.SendSelectedPins(); }
void ClearHighlightMode(VantikTool& tool, EventArguments&) { tool.translator.ClearHighlightMode(); }
void SendSelectionAndHighlight(VantikTool& tool, EventArguments&) { tool.translator.SendSelectionAndHighlight(); }
void SendHighlighted(VantikTool& tool, EventArguments&) { tool.translator.SendHighlightedComponents(); }
void SendSwitchToSchematic(VantikTool& tool, EventArguments&) {
    tool.channel.SendCommand(std::string(kSwitchToSchematicCommand));
}
// A missing argument, or one that is not a string after conversion, sends an empty name.
void SendComponentByName(VantikTool& tool, EventArguments& arguments) {
    const VARIANT* name = arguments.empty() ? nullptr : arguments[0].Get();
    tool.translator.SendComponentByName(name && V_VT(name) == VT_BSTR ? BstrToAnsi(V_BSTR(name)) : std::string());
}

// FindEvent searches this table in order and takes the first match; an id with no row is answered
// S_OK and dropped.
const EventEntry kEventTable[] = {
    {EventDocumentOpened, &Ignore},
    {EventDocumentSaved, &Ignore},
    {EventDocumentClosing, &StopPolling},
    {EventComponentSelectionChanged, &SendComponents},
    {EventNetSelectionChanged, &SendNets},
    {EventPinSelectionChanged, &SendPins},
    {EventViewChanged, &Ignore},
    {EventPropertyChanged, &Ignore},
    {EventHighlightCleared, &ClearHighlightMode},
    {EventPlacementStarted, &Ignore},
    {EventPlacementEnded, &Ignore},
    {EventRoutingChanged, &Ignore},
    {EventComponentPicked, &SendComponentByName, true},
    {EventSelectionAndHighlightChanged, &SendSelectionAndHighlight},
    {EventHighlightChanged, &SendHighlighted},
    {EventSwitchToSchematicRequested, &SendSwitchToSchematic},
};

const EventEntry* FindEvent(DISPID id) {
    for (const EventEntry& entry : kEventTable) {
        if (entry.id == id) return &entry;
    }
    return nullptr;
}

// A function whose description cannot be read is skipped, but each entry keeps its index in the
// type information, so DescriptionAt finds the same function later. If the attributes cannot be
// read, the list is empty.
std::vector<HostEventSink::EventDeclaration> ReadDeclarations(ITypeInfo* info) {
    std::vector<HostEventSink::EventDeclaration> declarations;
    const TypeAttributes attributes = AttributesOf(info);
    if (!attributes) return declarations;
    const WORD functions = attributes.Get().attributes->cFuncs;
    for (UINT index = 0; index < functions; ++index) {
        const FunctionDescription description = DescriptionAt(info, index);
        if (!description) continue;
        const FUNCDESC& declared = *description.Get().description;
        declarations.push_back({declared.memid, index, static_cast<UINT>(declared.cParams)});
    }
    return declarations;
}

// Where the argument for declared position `position` stands in the host's block:
// named arguments by their ids, positional ones last-first after them.
const VARIANT* FindArgument(const DISPPARAMS& parameters, UINT position) {
    for (UINT named = 0; named < parameters.cNamedArgs; ++named) {
        if (parameters.rgdispidNamedArgs[named] == static_cast<DISPID>(position)) return &parameters.rgvarg[named];
    }
    // For example, with cArgs 3 and cNamedArgs 1 there are 2 positional arguments: position 0 is
    // rgvarg[2], position 1 is rgvarg[1], and position 2 is null unless it was named.
    const UINT positional = parameters.cArgs - parameters.cNamedArgs;
    if (position >= positional) return nullptr;
    return &parameters.rgvarg[parameters.cArgs - 1 - position];
}

HRESULT CollectArguments(const FUNCDESC& description, const DISPPARAMS* parameters,
                         EventArguments& arguments, UINT* argumentError) {
    static const DISPPARAMS kNoParameters = {nullptr, nullptr, 0, 0};
    const DISPPARAMS& block = parameters ? *parameters : kNoParameters;
    // One slot per declared parameter, each filled by VariantChangeType; a declared count of 0
    // leaves the vector empty.
    arguments = EventArguments(static_cast<size_t>(description.cParams));
    for (UINT position = 0; position < static_cast<UINT>(description.cParams); ++position) {
        const VARIANT* given = FindArgument(block, position);
        if (!given) return DISP_E_PARAMNOTFOUND;
        const VARTYPE declared = description.lprgelemdescParam[position].tdesc.vt;
        // For VARIANT or user-defined parameters the target type is the host's own type, so the
        // value is copied unchanged.
        const VARTYPE wanted = declared == VT_VARIANT || declared == VT_USERDEFINED ? V_VT(given) : declared;
        if (FAILED(::VariantChangeType(arguments[position].Put(), const_cast<VARIANT*>(given), 0, wanted))) {
            // Only a conversion failure sets argumentError; a missing argument returns
            // DISP_E_PARAMNOTFOUND with it left alone.
            if (argumentError) *argumentError = position;
            return DISP_E_TYPEMISMATCH;
        }
    }
    return S_OK;
}
}  // namespace

HostEventSink::HostEventSink(VantikTool& tool) : ContainedObject(tool.Counter()), tool_(tool) {}

HRESULT HostEventSink::Connect(IUnknown* eventSource) {
    // A connection point may write into the cookie even when it refuses.
    DWORD cookie = kNotConnected;
    const HRESULT status = AdviseSink(eventSource, DIID_HostEvents, static_cast<IDispatch*>(this), &cookie);
    if (SUCCEEDED(status)) cookie_ = cookie;
    return status;
}

HRESULT HostEventSink::Disconnect(IUnknown* eventSource) {
    // The cookie is not reset here; ForgetConnection does that separately.
    return UnadviseSink(eventSource, DIID_HostEvents, cookie_);
}

STDMETHODIMP HostEventSink::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

// Both load the host's library on first use, and reading its declarations then allocates.
STDMETHODIMP HostEventSink::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    // Set before the loading, so that a failure in it leaves no stale value there.
    if (info) *info = nullptr;
    // Any index other than 0 hands AnswerTypeInfo a null type info.
    return Guarded([&] { return AnswerTypeInfo(index == 0 ? EventTypeInfo() : nullptr, index, info); });
}

STDMETHODIMP HostEventSink::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    return Guarded([&] { return AnswerIDsOfNames(EventTypeInfo(), names, count, ids); });
}

STDMETHODIMP HostEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* parameters, VARIANT* result,
                                   EXCEPINFO*, UINT* argumentError) {
    return Guarded([&] { return Dispatch(id, parameters, result, argumentError); });
}

HRESULT HostEventSink::Dispatch(DISPID id, DISPPARAMS* parameters, VARIANT* result, UINT* argumentError) {
    const EventEntry* entry = FindEvent(id);
    // An event that is not in the table, or is not declared by the library, or arrives when the
    // library cannot be loaded, is answered S_OK with no work done.
    if (!entry) return S_OK;
    const EventDeclaration* declaration = DeclarationOf(id);
    if (!declaration) return S_OK;
    if (declaration->parameters > kMostEventArguments) return E_FAIL;

    // Only a handler that reads its arguments needs the event's full description.
    EventArguments arguments;
    if (entry->readsArguments) {
        // The description is read again from the kept type information by its stored index; if it
        // cannot be read, the event is dropped with S_OK.
        const FunctionDescription description = DescriptionAt(eventTypeInfo_.Get(), declaration->index);
        if (!description) return S_OK;
        const HRESULT collected =
            CollectArguments(*description.Get().description, parameters, arguments, argumentError);
        if (FAILED(collected)) return collected;
    }
    // Handlers that do not read arguments get an empty vector here.
    entry->handler(tool_, arguments);
    // No handler returns a value.
    if (result) ::VariantInit(result);
    return S_OK;
}

ITypeInfo* HostEventSink::EventTypeInfo() {
    // Only a library that was found is kept, so one registered later is still
    // used; and only once its declarations are read, so a reading cut short by
    // an exception is done again on the next event.
    if (!eventTypeInfo_) {
        ComPtr<ITypeInfo> loaded = LoadTypeInfo(kHostTypeLibrary, DIID_HostEvents);
        if (!loaded) return nullptr;
        // This replaces any earlier list, so the declarations always belong to the type
        // information stored next.
        declarations_ = ReadDeclarations(loaded.Get());
        eventTypeInfo_ = std::move(loaded);
    }
    return eventTypeInfo_.Get();
}

const HostEventSink::EventDeclaration* HostEventSink::DeclarationOf(DISPID id) {
    // This loads the library first, so declarations_ is filled before the search. The returned
    // pointer stays valid because the list is only rebuilt while eventTypeInfo_ is empty.
    if (!EventTypeInfo()) return nullptr;
    for (const EventDeclaration& declaration : declarations_) {
        if (declaration.id == id) return &declaration;
    }
    return nullptr;
}

}  // namespace vantik
