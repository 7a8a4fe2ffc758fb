#pragma once
// The tool object: all the state of one cross-probe link between the layout
// host and a schematic tool, and the operations that start, run and end it.
// What the messaging parts share is the link's state (LinkState), which the
// tool owns and hands to each of them; each keeps the rest of its state in a
// member of its own.
#include <cstdint>
#include <optional>
#include <string>

#include "HostInterfaces.h"
#include "VantikToolSX.h"
#include "addin/ExchangeWatcher.h"
#include "addin/HostEventSink.h"
#include "com/ComObject.h"
#include "com/TypeInfoDispatch.h"
#include "coordination/ExchangeDirectory.h"
#include "coordination/LockFile.h"
#include "launch/SchematicLauncher.h"
#include "messaging/CommandChannel.h"
#include "messaging/IncomingReader.h"
#include "messaging/LinkState.h"
#include "messaging/SelectionTranslator.h"

namespace vantik {

extern const TypeLibraryId kHostTypeLibrary;
extern const TypeLibraryId kToolTypeLibrary;

class VantikTool final : public ComObject<VantikTool,
                                          DispatchFacet<IVantikTool, kToolTypeLibrary>,
                                          DispatchFacet<IHostToolLink, kHostTypeLibrary>,
                                          DispatchFacet<IHostToolLink2, kHostTypeLibrary>,
                                          Facet<ISupportErrorInfo>> {
public:
    VantikTool();

    HRESULT FinalConstruct();
    void FinalRelease();

    // IHostToolLink
    STDMETHODIMP StartLink(IHostDocument* document, BSTR designDirectory, VARIANT_BOOL launch) override;
    STDMETHODIMP EndLink() override;
    // IHostToolLink2
    STDMETHODIMP StartLinkWithName(IHostDocument* document, BSTR designDirectory, VARIANT_BOOL launch,
                                   BSTR toolName) override;
    // ISupportErrorInfo
    STDMETHODIMP InterfaceSupportsErrorInfo(REFIID iid) override;

    // Settles exchange from the environment, the design directory and the
    // host's preference; false (and empty paths) when there is none.
    bool ResolveExchangeDirectory();

    // Schematic tool launch, keeping the viewpoint it decided; an unusable
    // TLK_HOME is told to the user here.
    LaunchResult LaunchSchematicTool();

    // The link's state: what the messaging parts share, and the rest.
    LinkState link;
    std::string designDirectory;
    std::string viewpointPath;
    ComPtr<IUnknown> eventSource;
    bool preferLocalExchange = false;
    // Where this process's lock entry was registered, so that link end removes it
    // there; nothing when the last link start did not register. (An empty
    // exchange directory is a real one: the root of the current drive.)
    std::optional<std::string> registeredLockDirectory;

    // Made in this order, each from the ones before it.
    CommandChannel channel;
    SelectionTranslator translator;
    IncomingReader reader;
    // The early tick, while the poll timer runs.
    ExchangeWatcher watcher;

    HostEventSink& EventSink() { return sink_; }

private:
    HRESULT StartLinkSteps(IHostDocument* document, BSTR designDirectory, VARIANT_BOOL launch);
    void EndLinkSteps();
    void ConnectEvents(IHostDocument* document);
    void DisconnectEvents();
    void StoreDesignDirectory(BSTR designDirectory);
    void AskPreferLocalExchange();
    void DeleteStaleExchangeFiles();
    void BeginCleanLink();
    HRESULT RefuseRegistration(LockRegistration registration);
    void RemoveRegistration();
    void LeaveEarlierLockDirectory(const std::string& registeredDirectory);

    HostEventSink sink_;
};

// Module-wide: one active link per process.
extern VantikTool* currentTool;
extern UINT_PTR pollTimerId;
extern bool terminatedBySchematic;

void CALLBACK PollTick(HWND window, UINT message, UINT_PTR timerId, DWORD time);
// One tick, as the timer callback does it.
void PollStep(UINT_PTR timerId);
// The tick's work at once, when the schematic tool wrote or took an exchange file.
void EarlyTick(ExchangeChanges changes);
void StopPollTimer();

}  // namespace vantik
