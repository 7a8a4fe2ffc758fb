#include "addin/VantikTool.h"

#include <windows.h>

#include <cstdio>

#include "addin/Messages.h"
#include "addin/ToolLauncher.h"
#include "base/Environment.h"
#include "com/Bstr.h"
#include "com/EntryGuard.h"
#include "coordination/LockFile.h"
#include "fsutil/PathChecks.h"
#include "fsutil/PathString.h"
#include "host/HostDocument.h"

namespace vantik {

const TypeLibraryId kHostTypeLibrary = {&LIBID_RoutanaHostLib, 1, 0};
const TypeLibraryId kToolTypeLibrary = {&LIBID_VANTIKTOOLSXLib, 1, 0};

VantikTool* currentTool = nullptr;
UINT_PTR pollTimerId = 0;
bool terminatedBySchematic = false;

namespace {
constexpr UINT kPollTimerEvent = 1;
constexpr UINT kPollIntervalMs = 1000;

void DeleteIfPresent(const std::string& path) { std::remove(path.c_str()); }

std::int32_t OwnProcessId() { return static_cast<std::int32_t>(::GetCurrentProcessId()); }

// The schematic tool announced its end: link end sends it nothing, and the
// polling stops until the next link start.
void SchematicEnded() {
    terminatedBySchematic = true;
    StopPollTimer();
}

void SetPollTimer() { pollTimerId = ::SetTimer(nullptr, kPollTimerEvent, kPollIntervalMs, &PollTick); }

// One timer per process, whatever the earlier link starts left behind.
void ArmPollTimer() {
    StopPollTimer();
    SetPollTimer();
}

bool tickRunning = false;
bool tickWanted = false;

// The work of a tick, for the timer and the early tick alike. A tick that a
// host call lets in meanwhile is not run inside the running one: that one
// works once more when it is through. False once the schematic tool has ended.
bool RunTick(VantikTool& tool) {
    if (tickRunning) {
        tickWanted = true;
        return true;
    }
    tickRunning = true;
    bool goOn = true;
    do {
        tickWanted = false;
        // A tick that fails half-way ends there; the polling goes on.
        Guarded([&] {
            tool.channel.SendCommand(std::string());
            goOn = tool.reader.ReadIncoming();
        });
    } while (goOn && tickWanted && currentTool == &tool);
    tickRunning = false;
    return goOn;
}
}  // namespace

VantikTool::VantikTool()
    : channel(link, ReadEnvironmentVariable(kLoggingVariable).has_value()),
      translator(link, channel),
      reader(link, channel, translator, &SchematicEnded),
      watcher(ReadEnvironmentVariable(kNotifyVariable).has_value(), &EarlyTick),
      sink_(*this) {}

HRESULT VantikTool::FinalConstruct() {
    currentTool = this;
    terminatedBySchematic = false;
    link.applyingIncoming = false;
    link.toolName = kDefaultToolName;
    return S_OK;
}

void VantikTool::FinalRelease() {
    eventSource.Reset();
    // A timer still armed for this object must never reach it after it is gone.
    if (currentTool == this) {
        StopPollTimer();
        currentTool = nullptr;
    }
}

STDMETHODIMP VantikTool::StartLinkWithName(IHostDocument* document, BSTR designDirectoryText, VARIANT_BOOL launch,
                                           BSTR toolNameText) {
    return Guarded([&] {
        link.toolName = BstrToAnsi(toolNameText);
        return StartLink(document, designDirectoryText, launch);
    });
}

STDMETHODIMP VantikTool::StartLink(IHostDocument* document, BSTR designDirectoryText, VARIANT_BOOL launch) {
    return Guarded([&] { return StartLinkSteps(document, designDirectoryText, launch); });
}

HRESULT VantikTool::StartLinkSteps(IHostDocument* document, BSTR designDirectoryText, VARIANT_BOOL launch) {
    if (!document) return E_FAIL;
    watcher.Stop();
    link.hostDocument = document;
    ConnectEvents(document);
    StoreDesignDirectory(designDirectoryText);
    AskPreferLocalExchange();
    if (!ResolveExchangeDirectory()) {
        ShowMessageById(kSchematicDirectoryMessage, MB_ICONERROR);
        StopPollTimer();
        return E_FAIL;
    }
    const LockRegistration registration =
        RegisterLockEntry(kLayoutToolToken, OwnProcessId(), link.exchange.exchangeDirectory);
    if (registration != LockRegistration::Registered) return RefuseRegistration(registration);
    LeaveEarlierLockDirectory(link.exchange.exchangeDirectory);
    registeredLockDirectory = link.exchange.exchangeDirectory;
    BeginCleanLink();
    if (launch == VARIANT_TRUE && RefusesLink(LaunchSchematicTool())) {
        ShowMessageById(kLaunchFailedMessage, MB_ICONERROR);
        return E_FAIL;
    }
    ArmPollTimer();
    watcher.Start(link.exchange.exchangeDirectory);
    return S_OK;
}

STDMETHODIMP VantikTool::EndLink() {
    return Guarded([&] {
        // Whatever the send meets, the rest of link end still runs: above all
        // the lock entry must go.
        Guarded(
            [&] {
                if (!terminatedBySchematic) channel.SendCommand(std::string(kTerminateCrossprobeCommand));
            },
            "EndLink (the terminate command)");
        EndLinkSteps();
        return S_OK;
    });
}

void VantikTool::EndLinkSteps() {
    StopPollTimer();
    DisconnectEvents();
    RemoveRegistration();
    link.exchange = ExchangeLocation();
    preferLocalExchange = false;
}

// A process that did not register has no entry to remove, and rewriting the
// other processes' entries for nothing would only put them at risk.
void VantikTool::RemoveRegistration() {
    if (registeredLockDirectory && !RemoveLockEntry(OwnProcessId(), *registeredLockDirectory)) {
        ShowMessageById(kLockRemovalMessage, MB_ICONWARNING);
    }
    registeredLockDirectory.reset();
}

// A link start into another exchange directory leaves the earlier one behind:
// this process's entry there would refuse every other layout process in it
// for as long as this process lives. The new link is up whatever the removal
// meets, so a failure shows nothing; and where the lock file is gone there is
// no entry to remove (a removal would fall back on an old backup there).
void VantikTool::LeaveEarlierLockDirectory(const std::string& registeredDirectory) {
    if (!registeredLockDirectory || SameLockFile(*registeredLockDirectory, registeredDirectory)) return;
    if (PathExists(LockFilePath(*registeredLockDirectory))) RemoveLockEntry(OwnProcessId(), *registeredLockDirectory);
}

STDMETHODIMP VantikTool::InterfaceSupportsErrorInfo(REFIID iid) {
    return ::IsEqualIID(iid, IID_IVantikTool) ? S_OK : S_FALSE;
}

void VantikTool::ConnectEvents(IHostDocument* document) {
    // A second link start without link end replaces the first connection.
    DisconnectEvents();
    if (SUCCEEDED(document->QueryInterface(IID_IUnknown, eventSource.PutVoid()))) {
        sink_.Connect(eventSource.Get());
    }
}

void VantikTool::DisconnectEvents() {
    if (!eventSource) return;
    sink_.Disconnect(eventSource.Get());
    sink_.ForgetConnection();
    eventSource.Reset();
}

void VantikTool::StoreDesignDirectory(BSTR designDirectoryText) {
    PathString directory(BstrToAnsi(designDirectoryText));
    directory.ToBackslashes();
    designDirectory = std::move(directory);
}

void VantikTool::AskPreferLocalExchange() {
    try {
        preferLocalExchange = HostDocument(link.hostDocument).PreferLocalExchange();
    } catch (const HostError& error) {
        TraceHostError(__func__, error);
        preferLocalExchange = false;
    }
}

void VantikTool::DeleteStaleExchangeFiles() {
    reader.DiscardStaleIncoming();
    DeleteIfPresent(link.exchange.inFilePath);
    DeleteIfPresent(link.exchange.outFilePath);
    if (channel.loggingEnabled) {
        DeleteIfPresent(link.exchange.exchangeDirectory + kIncomingLogName);
        DeleteIfPresent(link.exchange.exchangeDirectory + kOutgoingLogName);
    }
}

// Only now is the exchange this process's: the files of a link that another
// layout process holds stay untouched by a start that is refused. Nothing of
// an earlier link, held back or left in the directory, reaches this one.
void VantikTool::BeginCleanLink() {
    DeleteStaleExchangeFiles();
    channel.pendingCommands.clear();
}

// A refused process holds no link: whatever the host then sends, or link end,
// must not reach the schematic tool that another process may be linked to
// through this directory. The host's events still arrive until link end.
HRESULT VantikTool::RefuseRegistration(LockRegistration registration) {
    link.exchange = ExchangeLocation();
    ShowMessageText(FormatMessageWithToolName(RefusalMessage(registration), link.toolName), MB_ICONWARNING);
    return E_FAIL;
}

bool VantikTool::ResolveExchangeDirectory() {
    return vantik::ResolveExchangeDirectory(designDirectory, preferLocalExchange, link.exchange);
}

void CALLBACK PollTick(HWND, UINT, UINT_PTR timerId, DWORD) { Guarded([&] { PollStep(timerId); }); }

void PollStep(UINT_PTR timerId) {
    if (timerId != pollTimerId) return;
    // Killed first: a tick that waits on the host is never entered again by its own timer.
    ::KillTimer(nullptr, timerId);
    VantikTool* tool = currentTool;
    if (!tool) {
        pollTimerId = 0;
        return;
    }
    const bool goOn = RunTick(*tool);
    // The host may have closed the document (event 3) or ended or restarted the
    // link while this tick called it; then the timer stays as that left it.
    // The tick's own timer is already gone.
    if (goOn && pollTimerId == timerId) SetPollTimer();
}

// The one-second chain goes on as it was: an early tick only comes sooner.
void EarlyTick(ExchangeChanges changes) {
    Guarded([&] {
        VantikTool* tool = currentTool;
        if (tool && CallsForEarlyTick(changes, !tool->channel.pendingCommands.empty())) RunTick(*tool);
    });
}

void StopPollTimer() {
    if (pollTimerId != 0) ::KillTimer(nullptr, pollTimerId);
    pollTimerId = 0;
    // The early tick goes with the chain it hurries.
    if (currentTool) currentTool->watcher.Stop();
}

}  // namespace vantik
