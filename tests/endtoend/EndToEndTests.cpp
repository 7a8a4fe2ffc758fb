// A cross-probe link between the real add-in in a reference host and the
// schematic tool simulator as its own process.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "coordination/ExchangeDirectory.h"
#include "coordination/LockFileText.h"
#include "fsutil/PathResolution.h"
#include "tests/addin/HostFixture.h"
#include "tests/simulator/SimulatorProcess.h"
#include "tests/support/MessageBoxWatcher.h"

namespace vantik::test {
namespace {

constexpr const char* kTerminateCommand = "$ly_sx_terminate_crossprobe()";

std::string Received(const std::string& command) { return "received " + command; }

std::string SelectInstances(const std::string& quotedNames) {
    return "$ly_sx_action([[@select, @instance, [" + quotedNames + "]]]);";
}

class EndToEndTest : public HostFixture {
protected:
    EndToEndTest() : transcript(scratch.Path("transcript.txt")) {
        WriteFileText(scratch.Path("lycmds"), CommandFileText(designDirectory, "pcb_design_vpt"));
    }

    // Starts the simulator on the design directory, as the launcher would, and
    // waits until it has registered in the lock file.
    void StartSimulator(const std::string& scenario) {
        WriteFileText(scratch.Path("scenario.txt"), scenario);
        simulator = std::make_unique<SimulatorProcess>(
            "--scenario \"" + scratch.Path("scenario.txt") + "\" --transcript \"" + transcript.Path() +
                "\" --timeout 120",
            scratch.Path("lycmds"));
        ASSERT_TRUE(simulator->Started());
        ASSERT_TRUE(PumpUntilTranscriptHas("registered SX " + std::to_string(simulator->Pid()) +
                                           " pcb_design_vpt in " + designDirectory + "\\"));
    }

    // The host keeps its message loop going (so the poll timer ticks) while it waits.
    bool PumpUntilTranscriptHas(const std::string& line) {
        return refhost::PumpUntil([&] { return transcript.Has(line); }, kSimulatorPatienceMilliseconds);
    }

    std::vector<std::string> ReceivedContaining(const std::string& text) const {
        std::vector<std::string> found;
        for (const std::string& line : transcript.Lines()) {
            if (line.rfind("received ", 0) == 0 && line.find(text) != std::string::npos) found.push_back(line);
        }
        return found;
    }

    LockEntries LockEntriesNow() const { return ParseLockEntries(ReadFileBytes(Exchange("sx_ly.lock"))); }

    TranscriptFile transcript;
    std::unique_ptr<SimulatorProcess> simulator;
};

TEST_F(EndToEndTest, SelectionsAndHighlightsTravelBothWaysUntilTheSchematicSideEndsTheLink) {
    refhost::HostLayout& layout = document->layout;
    layout.highlightedComponents = {"U3"};
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_HRESULT_SUCCEEDED(StartLink(tool.Get(), designDirectory));
    StartSimulator(
        "wait-for " + SelectInstances("\"I1\"") + "\n"
        "send instance S I2\n"
        "send net S GND\n"
        "send pin S U7-12\n"
        "wait-taken\n"
        "send instance H\n"
        "wait-for @highlight, @instance, [\"I4\"]\n"
        "wait-for @highlight, @instance, [\"I7\"]\n"
        "send instance I\n"
        "wait-for @unhighlight, @instance, [\"I4\"]\n"
        "sleep 1500\n"
        "terminate\n");

    // Layout to schematic.
    layout.selectedComponents = {"U1"};
    document->Fire(EventComponentSelectionChanged);
    ASSERT_TRUE(PumpUntilTranscriptHas(Received(SelectInstances("\"I1\""))));

    // Schematic to layout; the host answers each selection with its own
    // selection event, which must not be echoed back.
    ASSERT_TRUE(PumpUntilCalled("SelectInstance I2", kSimulatorPatienceMilliseconds));
    ASSERT_TRUE(PumpUntilCalled("SelectNet GND", kSimulatorPatienceMilliseconds));
    ASSERT_TRUE(PumpUntilCalled("SelectPin U7 12", kSimulatorPatienceMilliseconds));

    // Highlight cross-probing on: the layout's highlighted components follow it.
    ASSERT_TRUE(PumpUntilTranscriptHas(Received("$ly_sx_action([[@highlight, @instance, [\"I4\"]]]);")));
    layout.highlightEventComponents = {"U7"};
    document->Fire(EventHighlightChanged);
    ASSERT_TRUE(PumpUntilTranscriptHas(Received("$ly_sx_action([[@highlight, @instance, [\"I7\"]]]);")));

    // And off again: a later highlight stays in the layout.
    ASSERT_TRUE(PumpUntilTranscriptHas(Received("$ly_sx_action([[@unhighlight, @instance, [\"I4\"]]]);")));
    layout.highlightEventComponents = {"U1"};
    document->Fire(EventHighlightChanged);

    ASSERT_TRUE(PumpUntilCalled("ToolTerminated Design Ostrine", kSimulatorPatienceMilliseconds));
    EXPECT_EQ(simulator->Finish(), 0u);
    tool->EndLink();

    EXPECT_EQ(ReceivedContaining("@select"), (std::vector<std::string>{Received(SelectInstances("\"I1\""))}));
    EXPECT_TRUE(ReceivedContaining("@highlight, @instance, [\"I1\"]").empty()) << "sent after highlighting went off";
    EXPECT_FALSE(FileExists(Exchange("ly_to_sx_pipe"))) << "a terminate command followed the schematic side's end";
    EXPECT_TRUE(LockEntriesNow().empty()) << ReadFileBytes(Exchange("sx_ly.lock"));
    transcript.ExpectInOrder({"sent instance S I2", "sent net S GND", "sent pin S U7-12", "sent instance H",
                              "sent instance I", "sent TerminateXprobe",
                              "unregistered " + std::to_string(simulator->Pid()),
                              "exit 0 the scenario ended the link"});
}

TEST_F(EndToEndTest, LinkEndTellsTheSchematicSideWhichLeavesAndRemovesItsEntry) {
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_HRESULT_SUCCEEDED(StartLink(tool.Get(), designDirectory));
    StartSimulator("# nothing to do but wait for the layout side to end the link\n");
    const LockEntries bothSides{{"Routana", static_cast<int>(::GetCurrentProcessId()), std::nullopt},
                                {"SX", simulator->Pid(), "pcb_design_vpt"}};
    EXPECT_EQ(LockEntriesNow(), bothSides);

    EXPECT_HRESULT_SUCCEEDED(tool->EndLink());
    EXPECT_EQ(simulator->Finish(), 0u);

    EXPECT_TRUE(transcript.Has(Received(kTerminateCommand)));
    EXPECT_TRUE(transcript.Has("exit 0 the layout side ended the link"));
    EXPECT_FALSE(FileExists(Exchange("ly_to_sx_pipe")));
    EXPECT_TRUE(LockEntriesNow().empty()) << ReadFileBytes(Exchange("sx_ly.lock"));
}

// How often the host was asked to select each of the instances M1 to M<count>,
// written so that a failure names what was lost, what was applied twice, and
// how many calls came of a message read before it was whole.
std::string LostAndDoubled(const std::vector<std::string>& calls, int count) {
    std::vector<int> applications(static_cast<std::size_t>(count) + 1, 0);
    int torn = 0;
    for (const std::string& call : calls) {
        const std::string prefix = "SelectInstance M";
        if (call.rfind(prefix, 0) != 0) {
            torn += call.rfind("Select", 0) == 0 || call == "UnselectAll";
            continue;
        }
        const int number = std::atoi(call.c_str() + prefix.size());
        if (number >= 1 && number <= count && call == prefix + std::to_string(number)) {
            ++applications[static_cast<std::size_t>(number)];
        } else {
            ++torn;
        }
    }
    int lost = 0;
    int doubled = 0;
    for (int number = 1; number <= count; ++number) {
        lost += applications[static_cast<std::size_t>(number)] == 0;
        doubled += applications[static_cast<std::size_t>(number)] > 1;
    }
    return std::to_string(lost) + " lost, " + std::to_string(doubled) + " applied more than once, " +
           std::to_string(torn) + " torn";
}

// The schematic side writes the incoming file as real programs do: a stream
// kept open (sharing reading and writing, and also deletion), or a writer that
// opens, appends and closes for each message, while the add-in polls: every
// message is applied exactly once. With the early tick the add-in looks
// within a moment of each write, so a writer that writes each message in three
// pieces is often caught half-way through one: it is still applied whole, once.
TEST_F(EndToEndTest, EveryMessageOfEveryKindOfWriterIsAppliedExactlyOnce) {
    struct Case {
        const char* writer;
        bool notify;
        int messages;
    };
    const Case cases[] = {
        {"kept-open", false, 2000},      {"kept-open-delete", false, 2000},   {"per-message", false, 2000},
        {"kept-open/3", true, 500},      {"kept-open-delete/3", true, 500},   {"per-message/3", true, 500},
    };
    document->fireSelectionEvents = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.writer) + (c.notify ? ", VANTIK_XPROBE_NOTIFY set" : ""));
        ScopedEnvironment notify("VANTIK_XPROBE_NOTIFY", c.notify ? "1" : nullptr);
        document->layout.ClearCalls();
        ComPtr<IHostToolLink> tool = NewTool();
        ASSERT_HRESULT_SUCCEEDED(StartLink(tool.Get(), designDirectory));
        StartSimulator("stream " + std::to_string(c.messages) + " 2 " + c.writer + " instance S M\nwait-taken\nexit\n");
        ASSERT_TRUE(PumpUntilTranscriptHas("exit 0 the scenario ended the link")) << ReadFileBytes(transcript.Path());
        // One more tick finds nothing to apply again.
        refhost::PumpMessages(1500);
        EXPECT_EQ(LostAndDoubled(document->layout.calls, c.messages), "0 lost, 0 applied more than once, 0 torn");
        EXPECT_EQ(simulator->Finish(), 0u);
        EXPECT_EQ(tool->EndLink(), S_OK);
    }
}

// A burst of layout selections, one every 30 ms, while the schematic side takes
// each outgoing file within a tenth of a second: commands held back meanwhile
// go with the next batch, and none is ever dropped as stale.
TEST_F(EndToEndTest, BurstOfSelectionsLosesNoCommandWhileTheSchematicSideTakesEveryFile) {
    constexpr int kSelections = 400;
    refhost::HostLayout& layout = document->layout;
    for (int number = 1; number <= kSelections; ++number) {
        layout.componentInstances["C" + std::to_string(number)] = {"B" + std::to_string(number)};
    }
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_HRESULT_SUCCEEDED(StartLink(tool.Get(), designDirectory));
    const std::string last = SelectInstances("\"B" + std::to_string(kSelections) + "\"");
    StartSimulator("wait-for " + last + "\nexit\n");
    for (int number = 1; number <= kSelections; ++number) {
        layout.selectedComponents = {"C" + std::to_string(number)};
        document->Fire(EventComponentSelectionChanged);
        refhost::PumpMessages(30);
    }
    ASSERT_TRUE(PumpUntilTranscriptHas("exit 0 the scenario ended the link"));
    EXPECT_EQ(simulator->Finish(), 0u);
    tool->EndLink();

    int missing = 0;
    for (int number = 1; number <= kSelections; ++number) {
        missing += ReceivedContaining("[\"B" + std::to_string(number) + "\"]").size() != 1;
    }
    EXPECT_EQ(missing, 0) << "commands not received exactly once";
}

// The add-in starts the simulator itself: "sh launchSX.sh" in the design
// directory, run by the machine's own /bin/sh, whose start line runs the
// wrapper that starts the simulator under Wine. The simulator takes its
// scenario, transcript and time-out from the environment it inherits.
class LaunchTest : public EndToEndTest {
protected:
    void UseScenario(const std::string& scenario) const { WriteFileText(scenarioPath, scenario); }

    // The simulator's process id once it has registered; 0 when it did not.
    int PumpUntilRegistered() {
        constexpr const char* kRegistered = "registered SX ";
        int processId = 0;
        refhost::PumpUntil(
            [&] {
                for (const std::string& line : transcript.Lines()) {
                    if (line.rfind(kRegistered, 0) == 0) processId = std::atoi(line.c_str() + std::strlen(kRegistered));
                }
                return processId != 0;
            },
            kSimulatorPatienceMilliseconds);
        return processId;
    }

    // The simulator has closed its transcript once it has ended.
    bool WaitUntilTheSimulatorHasEnded() const {
        return WaitUntil([&] { return ::DeleteFileA(transcript.Path().c_str()) != 0; });
    }

    void SelectAndExpectReceived() {
        document->layout.selectedComponents = {"U1"};
        document->Fire(EventComponentSelectionChanged);
        EXPECT_TRUE(PumpUntilTranscriptHas(Received(SelectInstances("\"I1\""))));
    }

    // A launched link whose schematic side is passed the local exchange
    // directory and works in it: it registers there, a selection reaches it,
    // and it leaves at link end.
    void LaunchWithTheLocalExchangeDirectory(const std::string& design, const std::string& exchange) {
        ComPtr<IHostToolLink> tool = NewTool();
        ASSERT_EQ(StartLink(tool.Get(), design, VARIANT_TRUE), S_OK);
        const int simulatorId = PumpUntilRegistered();
        ASSERT_NE(simulatorId, 0) << ReadFileBytes(transcript.Path());
        EXPECT_TRUE(transcript.Has("exported TLK_SX_XPROBE_DIR=" + WithSlashes(exchange)));
        EXPECT_TRUE(transcript.Has("registered SX " + std::to_string(simulatorId) + " pcb_design_vpt in " + exchange));
        SelectAndExpectReceived();

        EXPECT_EQ(tool->EndLink(), S_OK);
        EXPECT_TRUE(PumpUntilTranscriptHas("exit 0 the layout side ended the link"));
        EXPECT_TRUE(WaitUntilTheSimulatorHasEnded());
    }

    std::string scenarioPath = scratch.Path("scenario.txt");
    ScopedEnvironment scenarioVariable{"VANTIK_SXSIM_SCENARIO", scenarioPath.c_str()};
    ScopedEnvironment transcriptVariable{"VANTIK_SXSIM_TRANSCRIPT", transcript.Path().c_str()};
    ScopedEnvironment timeoutVariable{"VANTIK_SXSIM_TIMEOUT", "120"};
};

TEST_F(LaunchTest, LinkStartLaunchesTheSchematicToolWhichCrossProbesBothWays) {
    ScopedEnvironment toolHome("TLK_HOME", VANTIK_SXSIM_HOME);
    UseScenario("wait-for " + SelectInstances("\"I1\"") + "\nsend instance S I2\nwait-taken\n");
    ComPtr<IHostToolLink> tool = NewTool();
    ASSERT_EQ(StartLink(tool.Get(), designDirectory, VARIANT_TRUE), S_OK);
    const int simulatorId = PumpUntilRegistered();
    ASSERT_NE(simulatorId, 0) << ReadFileBytes(transcript.Path());
    EXPECT_TRUE(transcript.Has("registered SX " + std::to_string(simulatorId) + " pcb_design_vpt in " +
                               designDirectory + "\\"));
    const LockEntries bothSides{{"Routana", static_cast<int>(::GetCurrentProcessId()), std::nullopt},
                                {"SX", simulatorId, "pcb_design_vpt"}};
    EXPECT_EQ(LockEntriesNow(), bothSides);

    // The command file came on its input, and the exports reached it.
    const std::string design = WithSlashes(designDirectory);
    transcript.ExpectInOrder({"stdin $ly_sx_set_crossprobe_viewpoint_component(\"" + design + "/pcb_design_vpt\", \"" +
                                  design + "\");",
                              "stdin $ly_sx_enable_crossprobe();"});
    for (const char* exported : {"SXTOOL_PKGS_TO_LOAD=xprobe_sx", "MOTW_SX_CROSSPROBE=TRUE", "TLK_XPROBE_SX=enable"}) {
        EXPECT_TRUE(transcript.Has(std::string("exported ") + exported)) << exported;
    }

    SelectAndExpectReceived();
    EXPECT_TRUE(PumpUntilCalled("SelectInstance I2", kSimulatorPatienceMilliseconds));

    EXPECT_EQ(tool->EndLink(), S_OK);
    EXPECT_TRUE(PumpUntilTranscriptHas("exit 0 the layout side ended the link"));
    EXPECT_TRUE(LockEntriesNow().empty()) << ReadFileBytes(Exchange("sx_ly.lock"));
    EXPECT_TRUE(WaitUntilTheSimulatorHasEnded());
}

// A local exchange directory is named after the design directory and passed
// on by the launch script; the tool's install path holds a blank. Unquoted,
// the second name would "touch x" in the design directory.
TEST_F(LaunchTest, DesignDirectoriesWithBlanksOrShellMetacharactersLaunchAndRunNothingElse) {
    ScopedEnvironment toolHome("TLK_HOME", VANTIK_SXSIM_HOME_WITH_BLANK);
    const std::string temporary = scratch.MakeDirectory("temp");
    ScopedEnvironment noTmpdir("TMPDIR", nullptr);
    ScopedEnvironment temp("TEMP", temporary.c_str());
    document->layout.preferLocalExchange = true;
    UseScenario("wait-for " + SelectInstances("\"I1\"") + "\n");
    for (const std::string name : {"my board", "board;touch x;"}) {
        SCOPED_TRACE(name);
        const std::string design = scratch.MakeDirectory(name);
        LaunchWithTheLocalExchangeDirectory(design, temporary + "\\sx_xprobe\\" + name + "\\");
        EXPECT_EQ(scratch.Names(name), (std::vector<std::string>{"launchSX.sh", "lycmds"}));
    }
}

// A host under Wine finds TMPDIR as a Unix path while its current drive is C:.
// The add-in, its lock file, the script's export and the schematic tool must
// name one directory, and link end, after the launch made the design directory
// (on another drive) current, must find this process's entry there.
TEST_F(LaunchTest, LocalExchangeUnderAUnixStyleTemporaryDirectoryIsOneDirectoryForBothSides) {
    ScopedEnvironment toolHome("TLK_HOME", VANTIK_SXSIM_HOME);
    const std::string temporary = scratch.MakeDirectory("temp");
    const std::optional<std::string> unixTemporary = UnixPathOf(temporary);
    ASSERT_TRUE(unixTemporary) << "not under Wine";
    ScopedEnvironment tmpdir("TMPDIR", unixTemporary->c_str());
    ScopedEnvironment local("TLK_SX_XPROBE_DIR", "-local");
    ASSERT_TRUE(::SetCurrentDirectoryA("C:\\windows"));
    const std::string exchange = temporary + "\\sx_xprobe\\" + LastDesignComponent(designDirectory) + "\\";
    UseScenario("wait-for " + SelectInstances("\"I1\"") + "\n");

    MessageBoxWatcher watcher;
    LaunchWithTheLocalExchangeDirectory(designDirectory, exchange);
    EXPECT_TRUE(watcher.Boxes().empty()) << watcher.Boxes()[0].text;
    EXPECT_TRUE(ParseLockEntries(ReadFileBytes(exchange + "sx_ly.lock")).empty());
}

TEST_F(LaunchTest, WithoutAShellOnTheSearchPathTheLinkIsRefusedWithMessage104) {
    ScopedEnvironment toolHome("TLK_HOME", VANTIK_SXSIM_HOME);
    ScopedEnvironment searchPath("PATH", "C:\\windows\\system32;C:\\windows");
    MessageBoxWatcher watcher;
    ComPtr<IHostToolLink> tool = NewTool();
    EXPECT_EQ(StartLink(tool.Get(), designDirectory, VARIANT_TRUE), E_FAIL);
    const std::vector<SeenBox> boxes = watcher.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Unable to launch schematic tool.");
    EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
    EXPECT_TRUE(FileExists(Exchange("launchSX.sh")));
    EXPECT_TRUE(FileExists(Exchange("lycmds")));
    // The entry written just before stays until link end, and no timer was armed.
    EXPECT_EQ(LockEntriesNow(), (LockEntries{{"Routana", static_cast<int>(::GetCurrentProcessId()), std::nullopt}}));
    WriteFileText(Exchange("sx_to_ly_pipe"), "instance S I4\n");
    EXPECT_FALSE(PumpUntilCalled("SelectInstance I4", 2500));
    EXPECT_EQ(tool->EndLink(), S_OK);
    EXPECT_TRUE(LockEntriesNow().empty());
}

}  // namespace
}  // namespace vantik::test
