// The early tick through the real DLL: with VANTIK_XPROBE_NOTIFY set, what the
// schematic side writes or takes is acted on without waiting for the poll
// timer, and the watching lives exactly as long as the link. To tell an early
// tick from the timer's, the host here dispatches every message but the
// timer's: whatever happens then happened without a tick of the timer.
#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "refhost/ProcessFootprint.h"
#include "tests/addin/HostFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MessageBoxWatcher.h"

namespace vantik::test {
namespace {

constexpr DWORD kPatienceMilliseconds = 4000;
// Past the timer's second: without the early tick nothing could happen in it
// but a tick of the timer, which is held back.
constexpr DWORD kLongerThanATickMilliseconds = 1500;

// Dispatches this thread's messages but the timers' until the condition holds
// or the time is up; true when it held.
bool PumpWithoutTimersUntil(const std::function<bool()>& condition, DWORD milliseconds) {
    const ULONGLONG deadline = ::GetTickCount64() + milliseconds;
    for (;;) {
        MSG message;
        while (::PeekMessageA(&message, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
               ::PeekMessageA(&message, nullptr, WM_TIMER + 1, 0xFFFFFFFF, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageA(&message);
        }
        if (condition()) return true;
        if (::GetTickCount64() >= deadline) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

struct Footprint {
    std::size_t threads;
    std::size_t windows;
    constexpr bool operator==(const Footprint& other) const {
        return threads == other.threads && windows == other.windows;
    }
};

// The add-in's own: the system's threads and windows come and go as it pleases.
Footprint AddInFootprint() {
    const HMODULE addIn = ::GetModuleHandleA(BuiltAddInPath().c_str());
    return {refhost::CountThreadsStartedIn(addIn), refhost::CountMessageOnlyWindowsOf(addIn)};
}
constexpr Footprint kNothing{0, 0};
constexpr Footprint kOneWatch{1, 1};

std::ostream& operator<<(std::ostream& out, const Footprint& footprint) {
    return out << footprint.threads << " threads, " << footprint.windows << " message-only windows";
}

class EarlyTickTest : public HostFixture {
protected:
    int Applications(const std::string& call) const {
        int count = 0;
        for (const std::string& made : document->layout.calls) count += made == call;
        return count;
    }
};

TEST_F(EarlyTickTest, IncomingMessagesAreAppliedWithoutATickOnlyWithTheVariable) {
    for (const bool notify : {true, false}) {
        SCOPED_TRACE(notify ? "VANTIK_XPROBE_NOTIFY set" : "not set");
        ScopedEnvironment variable("VANTIK_XPROBE_NOTIFY", notify ? "1" : nullptr);
        ComPtr<IHostToolLink> tool = NewTool();
        ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
        const char* const instances[] = {"I1", "I2", "I3"};
        for (const char* instance : instances) {
            SCOPED_TRACE(instance);
            const std::string call = std::string("SelectInstance ") + instance;
            WriteFileText(Exchange("sx_to_ly_pipe"), std::string("instance S ") + instance + "\n");
            const DWORD patience = notify ? kPatienceMilliseconds : kLongerThanATickMilliseconds;
            EXPECT_EQ(PumpWithoutTimersUntil([&] { return Applications(call) > 0; }, patience), notify);
            EXPECT_TRUE(PumpUntilCalled(call));
        }
        // The timer's ticks, once let through, find nothing to apply again.
        refhost::PumpMessages(kLongerThanATickMilliseconds);
        for (const char* instance : instances) EXPECT_EQ(Applications(std::string("SelectInstance ") + instance), 1);
        EXPECT_FALSE(FileExists(Exchange("sx_to_ly_pipe")));
        EXPECT_EQ(tool->EndLink(), S_OK);
        std::remove(Exchange("ly_to_sx_pipe").c_str());
        document->layout.ClearCalls();
    }
}

TEST_F(EarlyTickTest, HeldBackCommandsGoOutWhenTheSchematicSideTakesTheFileOnlyWithTheVariable) {
    const std::string heldBack = "$ly_sx_action([[@select, @instance, [\"I1\"]]]);\r\n";
    for (const bool notify : {true, false}) {
        SCOPED_TRACE(notify ? "VANTIK_XPROBE_NOTIFY set" : "not set");
        ScopedEnvironment variable("VANTIK_XPROBE_NOTIFY", notify ? "1" : nullptr);
        ComPtr<IHostToolLink> tool = NewTool();
        ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
        WriteFileText(Exchange("ly_to_sx_pipe"), "$previous()\n");
        document->layout.selectedComponents = {"U1"};
        ASSERT_HRESULT_SUCCEEDED(document->Fire(EventComponentSelectionChanged));
        ASSERT_EQ(ReadFileBytes(Exchange("ly_to_sx_pipe")), "$previous()\n");

        // The schematic side takes the file.
        ASSERT_EQ(std::remove(Exchange("ly_to_sx_pipe").c_str()), 0);
        const DWORD patience = notify ? kPatienceMilliseconds : kLongerThanATickMilliseconds;
        EXPECT_EQ(PumpWithoutTimersUntil([&] { return FileExists(Exchange("ly_to_sx_pipe")); }, patience), notify);
        EXPECT_TRUE(refhost::PumpUntil([&] { return FileExists(Exchange("ly_to_sx_pipe")); }, kPatienceMilliseconds));
        EXPECT_EQ(ReadFileBytes(Exchange("ly_to_sx_pipe")), heldBack);

        std::remove(Exchange("ly_to_sx_pipe").c_str());
        EXPECT_EQ(tool->EndLink(), S_OK);
        std::remove(Exchange("ly_to_sx_pipe").c_str());
    }
}

// A tick that the host lets others in during (a host call that dispatches
// messages, as a dialog of the host's does) is never entered a second time:
// the message written meanwhile is applied once it is through, in a bracket
// of its own.
TEST_F(EarlyTickTest, TicksNeverOverlapWhenAHostCallDispatchesMessages) {
    ScopedEnvironment variable("VANTIK_XPROBE_NOTIFY", "1");
    document->fireSelectionEvents = false;
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
    bool dispatched = false;
    document->onCall = [&](const std::string& call) {
        if (call != "SelectInstance I1" || std::exchange(dispatched, true)) return;
        WriteFileText(Exchange("sx_to_ly_pipe"), "instance S I2\n");
        // Both the early tick and the timer's come due meanwhile.
        refhost::PumpUntil([&] { return document->layout.Called("SelectInstance I2"); },
                           kLongerThanATickMilliseconds);
    };
    WriteFileText(Exchange("sx_to_ly_pipe"), "instance S I1\n");
    ASSERT_TRUE(PumpUntilCalled("SelectInstance I2"));
    document->onCall = nullptr;
    refhost::PumpMessages(kLongerThanATickMilliseconds);

    const std::vector<std::string> expected = {"Advise",      "PreferLocalExchange", "BeginUpdate", "SelectInstance I1",
                                               "EndUpdate",   "BeginUpdate",         "SelectInstance I2", "EndUpdate"};
    EXPECT_EQ(document->layout.calls, expected);
    EXPECT_EQ(tool->EndLink(), S_OK);
}

// The watching's thread and window come with a link start and go with every
// way the link or its polling ends.
TEST_F(EarlyTickTest, TheWatchingLivesExactlyAsLongAsThePolling) {
    ChildProcess other("sleep 60");
    ASSERT_TRUE(other.Started());
    ScopedEnvironment variable("VANTIK_XPROBE_NOTIFY", "1");
    struct Case {
        const char* name;
        std::function<void(ComPtr<IHostToolLink>& tool)> end;
    };
    const Case cases[] = {
        {"link end", [](ComPtr<IHostToolLink>& tool) { tool->EndLink(); }},
        {"release without link end",
         [this](ComPtr<IHostToolLink>& tool) {
             document->DropConnections();
             tool.Reset();
         }},
        {"a link start refused with 103",
         [this](ComPtr<IHostToolLink>& tool) {
             MessageBoxWatcher watcher;
             EXPECT_EQ(StartLink(tool.Get(), scratch.Path("missing")), E_FAIL);
         }},
        {"a link start refused with 107",
         [&](ComPtr<IHostToolLink>& tool) {
             const std::string lock = ReadFileBytes(Exchange("sx_ly.lock"));
             WriteFileText(Exchange("sx_ly.lock"), "Routana " + std::to_string(other.Id()) + "\r\n");
             MessageBoxWatcher watcher;
             EXPECT_EQ(StartLink(tool.Get(), designDirectory), E_FAIL);
             WriteFileText(Exchange("sx_ly.lock"), lock);
         }},
        {"the host closing the document", [this](ComPtr<IHostToolLink>&) { document->Fire(EventDocumentClosing); }},
        {"the schematic tool's end",
         [this](ComPtr<IHostToolLink>&) {
             WriteFileText(Exchange("sx_to_ly_pipe"), "TerminateXprobe\n");
             EXPECT_TRUE(PumpUntilCalled("ToolTerminated Design Ostrine"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComPtr<IHostToolLink> tool = NewTool();
        ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
        EXPECT_EQ(AddInFootprint(), kOneWatch);
        c.end(tool);
        EXPECT_EQ(AddInFootprint(), kNothing);
        if (tool) tool->EndLink();
        EXPECT_EQ(AddInFootprint(), kNothing);
        std::remove(Exchange("ly_to_sx_pipe").c_str());
        document->layout.ClearCalls();
    }
}

TEST_F(EarlyTickTest, WithoutTheVariableNoThreadAndNoWindowAreMade) {
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_EQ(StartLink(tool.Get(), designDirectory), S_OK);
    WriteFileText(Exchange("sx_to_ly_pipe"), "instance S I1\n");
    ASSERT_TRUE(PumpUntilCalled("SelectInstance I1"));
    EXPECT_EQ(AddInFootprint(), kNothing);
    EXPECT_EQ(tool->EndLink(), S_OK);
}

}  // namespace
}  // namespace vantik::test
