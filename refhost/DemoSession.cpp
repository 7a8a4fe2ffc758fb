/*
 * Plays a scripted cross-probe session between the add-in, loaded into this reference host, and a
 * schematic tool simulator run as a child process. DemoSession runs fixed steps in order: it
 * creates the tool from the registry, starts the link, writes a command file and a scenario, and
 * starts the simulator. It then fires layout events and waits for their effects. Each wait pumps
 * the host's messages while Narrator rereads the simulator's transcript and the layout's recorded
 * calls, prints what is new and tests the step's condition. A step that does not come within its
 * bound fails the session.
 */
#include "refhost/DemoSession.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <vector>

#include "base/UniqueResource.h"
#include "com/Bstr.h"
#include "refhost/HostSession.h"
#include "refhost/ReferenceDocument.h"

namespace vantik::refhost {
namespace {

// Only a bound for a step that does not come, never a measurement.
constexpr DWORD kStepPatienceMilliseconds = 30000;

// What the schematic side does in the demo, in the simulator's scenario steps.
constexpr const char* kSchematicScenario =
    "# The schematic side of the demo session.\n"
    "wait-for @pin\n"
    "send instance S I4\n"
    "send net S VCC\n"
    "send pin S U7-12\n"
    "wait-taken\n"
    "send instance H\n"
    "wait-for @highlight, @instance, [\"I1\"]\n"
    "terminate\n";

// A file that cannot be opened, such as a transcript the simulator has not written yet, reads as
// an empty text.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        // Strips the CR of CRLF line ends so that prefix tests and printed lines are the same
        // whichever line end the file uses.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::string ForwardSlashes(std::string path) {
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

bool StartsWith(const std::string& text, const std::string& start) { return text.rfind(start, 0) == 0; }

std::string HexStatus(HRESULT status) {
    char text[16] = {};
    // The status is printed as its unsigned bit pattern, so E_FAIL prints as 0x80004005; the
    // 16-byte buffer holds the 10 characters and the NUL.
    std::snprintf(text, sizeof text, "0x%08lx", static_cast<unsigned long>(status));
    return text;
}

// The schematic tool's process, started as the launch script starts it: the
// command file on its standard input. Ended when it outlives the demo.
class SchematicProcess {
public:
    SchematicProcess() = default;
    SchematicProcess(const SchematicProcess&) = delete;
    SchematicProcess& operator=(const SchematicProcess&) = delete;
    // A simulator still running after the session gets 5 seconds to end by itself before it is
    // terminated with exit code 1.
    ~SchematicProcess() {
        if (!child_.process) return;
        if (::WaitForSingleObject(child_.process.Get(), 5000) == WAIT_TIMEOUT) {
            ::TerminateProcess(child_.process.Get(), 1);
        }
    }

    bool Start(const std::string& program, const std::string& arguments, const std::string& inputPath) {
        // The file handle must be inheritable, and CreateProcessA is called with bInheritHandles
        // TRUE, so that the child receives it as its standard input.
        SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        const UniqueHandle input(::CreateFileA(inputPath.c_str(), GENERIC_READ, FILE_SHARE_READ, &inheritable,
                                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!input) return false;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input.Get();
        startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        // Only the program is quoted here, so a path with spaces stays one word; the arguments go
        // in as the caller quoted them.
        std::string commandLine = "\"" + program + "\" " + arguments;
        PROCESS_INFORMATION created{};
        // commandLine.data() is passed because CreateProcessA takes a writable command-line
        // buffer.
        if (!::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                              &created)) {
            return false;
        }
        child_ = Adopt(created);
        return true;
    }

    // The exit code, or STILL_ACTIVE when it is still running after the time.
    DWORD WaitForExit(DWORD milliseconds) const {
        // A timeout or a failed wait both leave STILL_ACTIVE, which callers treat as not exited.
        DWORD code = STILL_ACTIVE;
        if (::WaitForSingleObject(child_.process.Get(), milliseconds) == WAIT_OBJECT_0) {
            ::GetExitCodeProcess(child_.process.Get(), &code);
        }
        return code;
    }

private:
    OwnedProcess child_;
};

// Tells the session as it happens: what this host does, what the schematic
// side recorded in its transcript and what the add-in applied to the layout.
class Narrator {
public:
    Narrator(const HostLayout& layout, std::string transcriptPath)
        : layout_(layout), transcriptPath_(std::move(transcriptPath)) {}

    static void Say(const std::string& who, const std::string& what) {
        std::printf("%-10s %s\n", who.c_str(), what.c_str());
        std::fflush(stdout);
    }

    void ShowFile(const std::string& who, const std::string& path) {
        const std::vector<std::string> lines = LinesOf(ReadWholeFile(path));
        Say(who, path + (lines.empty() ? ": (no entries)" : ":"));
        for (const std::string& line : lines) Say("", "  | " + line);
    }

    void CatchUp() {
        // The whole transcript is reread on each call, and only the lines past toldLines_ are
        // told. This relies on the simulator only ever appending to the file.
        transcript_ = LinesOf(ReadWholeFile(transcriptPath_));
        for (; toldLines_ < transcript_.size(); ++toldLines_) TellSchematicLine(transcript_[toldLines_]);
        // layout_.calls is the layout's record of what the add-in applied; toldCalls_ keeps each
        // call from being told twice.
        for (; toldCalls_ < layout_.calls.size(); ++toldCalls_) TellHostCall(layout_.calls[toldCalls_]);
    }

    // The schematic side recorded a transcript line starting with the text.
    bool Heard(const std::string& start) const {
        // Only transcript_ as of the last CatchUp is searched; Await refreshes it before each
        // test.
        for (const std::string& line : transcript_) {
            if (StartsWith(line, start)) return true;
        }
        return false;
    }

    // Pumps the host's messages (so the add-in's timer ticks) until the
    // condition holds; a step that does not come ends the demo as failed.
    bool Await(const std::string& what, const std::function<bool()>& condition) {
        // CatchUp runs before every test, so lines are printed as they arrive and the condition
        // always sees the latest transcript.
        if (PumpUntil([&] { CatchUp(); return condition(); }, kStepPatienceMilliseconds)) return true;
        Say("demo", "gave up waiting for " + what);
        return false;
    }

private:
    // What crossed the exchange directory is named by the file it crossed in.
    void TellSchematicLine(const std::string& line) {
        // The offsets 9 and 5 are the lengths of "received " and "sent ". Lines with any other
        // start than the listed ones are not told.
        if (StartsWith(line, "received ")) return Say("schematic", "took from ly_to_sx_pipe: " + line.substr(9));
        if (StartsWith(line, "sent ")) return Say("schematic", "wrote into sx_to_ly_pipe: " + line.substr(5));
        for (const char* kind : {"registered ", "unregistered ", "note ", "exit "}) {
            if (StartsWith(line, kind)) return Say("schematic", line);
        }
    }

    void TellHostCall(const std::string& call) {
        static const std::set<std::string> applying = {"SelectInstance", "SelectNet",      "SelectPin",
                                                       "UnselectAll",    "SwitchToLayout", "ToolTerminated"};
        // The call's first word is its name; a call with no space is taken whole, because find
        // returns npos and substr then keeps everything. Only calls that change the layout are
        // told.
        if (applying.count(call.substr(0, call.find(' '))) > 0) Say("layout", "applied " + call);
    }

    const HostLayout& layout_;
    std::string transcriptPath_;
    std::vector<std::string> transcript_;
    std::size_t toldLines_ = 0;
    std::size_t toldCalls_ = 0;
};

class DemoSession {
public:
    // exchange_ is the design directory itself, with a trailing backslash. narrator_ may use
    // document_ here because document_ is declared earlier, so its default initializer runs first.
    DemoSession(const std::string& designDirectory, const std::string& simulatorPath)
        : designDirectory_(designDirectory),
          exchange_(designDirectory + "\\"),
          simulatorPath_(simulatorPath),
          narrator_(document_->layout, exchange_ + "schematic-transcript.txt") {}

    int Play() {
        // Setup failures return before EndLink, because a link that never started has nothing to
        // end; the session steps short-circuit at the first failed one.
        if (!LoadAddIn() || !StartLink() || !StartSchematicTool()) return 1;
        const bool played = LayoutSelects() && SchematicSelects() && HighlightsFollow() && SchematicEndsLink();
        EndLink();
        Narrator::Say("demo", played ? "the session went as planned" : "the session did not go as planned");
        return played ? 0 : 1;
    }

private:
    HostLayout& Layout() { return document_->layout; }

    bool Awaiting(const std::string& what, const std::function<bool()>& condition) {
        return narrator_.Await(what, condition);
    }

    bool SchematicReceived(const std::string& text) {
        // The text is matched as the start of a received command, so a command prefix matches
        // whatever names follow it.
        return Awaiting("the schematic side to receive " + text, [&] { return narrator_.Heard("received " + text); });
    }

    bool LayoutApplied(const std::string& call) {
        return Awaiting("the layout to apply " + call, [&] { return Layout().Called(call); });
    }

    // As an installed host does: the tools come from the add-ins' registration,
    // and the one for "SX" is created by the ProgID its key names.
    bool LoadAddIn() {
        const std::vector<RegisteredTool> tools = ListRegisteredTools();
        Narrator::Say("host", "finds " + std::to_string(tools.size()) + " tools under HKEY_LOCAL_MACHINE\\" +
                                  kToolListKey + ":");
        const RegisteredTool* chosen = nullptr;
        for (const RegisteredTool& tool : tools) {
            Narrator::Say("", "  " + tool.key + " \"" + tool.name + "\" served by " + tool.progId);
            // chosen points into tools and stays valid only while that vector lives, for the rest
            // of this function.
            if (tool.key == "SX") chosen = &tool;
        }
        if (!chosen) {
            Narrator::Say("host", "no SX tool is registered; register the add-in with regsvr32 first");
            return false;
        }
        Narrator::Say("host", "creates " + chosen->progId + ", served by " +
                                  RegisteredServerPath(chosen->progId).value_or("(no server registered)"));
        // tool_ is set only on success; every later step uses tool_ and runs only after this one
        // succeeded.
        if (const HRESULT created = CreateTool(chosen->progId, tool_); FAILED(created)) {
            Narrator::Say("host", "the add-in made no tool object: " + HexStatus(created));
            return false;
        }
        return true;
    }

    bool StartLink() {
        Narrator::Say("host", "starts a link on the design directory " + designDirectory_);
        const HRESULT started =
            tool_->StartLink(document_->Document(), Bstr::FromAnsi(designDirectory_).Get(), VARIANT_FALSE);
        if (FAILED(started)) {
            Narrator::Say("add-in", "refused the link");
            return false;
        }
        Narrator::Say("add-in", "link up; the exchange directory is " + exchange_);
        return true;
    }

    // The add-in's own launcher is not used here: the demo starts the
    // simulator with the command file a launcher writes.
    bool StartSchematicTool() {
        Layout().highlightedComponents = {"U3"};
        Narrator::Say("layout", "has U3 highlighted");
        // The command file carries the design path with forward slashes.
        const std::string design = ForwardSlashes(designDirectory_);
        const std::string commandFile = exchange_ + "lycmds";
        const std::string scenario = exchange_ + "schematic-scenario.txt";
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before the simulator reads it as its input.
        std::ofstream(commandFile) << "$ly_sx_set_crossprobe_viewpoint_component(\"" << design
                                   << "/pcb_design_vpt\", \"" << design << "\");\n$ly_sx_enable_crossprobe();\n";
        std::ofstream(scenario) << kSchematicScenario;
        Narrator::Say("host", "starts the schematic tool simulator with the command file " + commandFile);
        if (!schematic_.Start(simulatorPath_,
                              "--quiet --timeout 60 --scenario \"" + scenario + "\" --transcript \"" +
                                  exchange_ + "schematic-transcript.txt\"",
                              commandFile)) {
            Narrator::Say("host", "cannot start " + simulatorPath_);
            return false;
        }
        // The lock file is shown only once the simulator's transcript records its registration.
        if (!Awaiting("the schematic side to register", [&] { return narrator_.Heard("registered "); })) {
            return false;
        }
        narrator_.ShowFile("lock file", exchange_ + "sx_ly.lock");
        return true;
    }

    bool LayoutSelects() {
        Layout().selectedComponents = {"U1", "U2"};
        Narrator::Say("layout", "selects components U1 and U2");
        document_->Fire(EventComponentSelectionChanged);
        if (!SchematicReceived("$ly_sx_action([[@select, @instance,")) return false;

        Layout().selectedNets = {"GND"};
        Narrator::Say("layout", "selects net GND");
        document_->Fire(EventNetSelectionChanged);
        if (!SchematicReceived("$ly_sx_action([[@select, @net,")) return false;

        // A pin event within two seconds of another selection is taken as
        // part of that selection and not sent.
        Narrator::Say("layout", "waits three seconds, then selects pin U7-12");
        // The translator drops a pin event while the time since its last stamp is at most 2, so
        // 3200 ms of pumping puts the gap past that with margin. The pumping also lets the
        // add-in's timer run.
        PumpMessages(3200);
        Layout().selectedPins = {"U7-12"};
        document_->Fire(EventPinSelectionChanged);
        return SchematicReceived("$ly_sx_action([[@select, @pin,");
    }

    bool SchematicSelects() {
        // These calls are the layout applying what the scenario sent. The pin arrives as U7-12 and
        // is applied as component U7, pin 12, split at its last hyphen.
        return LayoutApplied("SelectInstance I4") && LayoutApplied("SelectNet VCC") &&
               LayoutApplied("SelectPin U7 12");
    }

    bool HighlightsFollow() {
        // Every path that sends a highlight command does so only with highlight mode on. Once one
        // is received, the event fired next is sent and not dropped.
        if (!SchematicReceived("$ly_sx_action([[@highlight, @instance, [\"I4\"]]]);")) return false;
        Layout().highlightedComponents = {"U3", "U1"};
        // SendHighlightedComponents feeds only the event's components, so the expected command
        // names I1 alone although U3 stays highlighted.
        Layout().highlightEventComponents = {"U1"};
        Narrator::Say("layout", "highlights U1 as well");
        document_->Fire(EventHighlightChanged);
        return SchematicReceived("$ly_sx_action([[@highlight, @instance, [\"I1\"]]]);");
    }

    bool SchematicEndsLink() {
        if (!LayoutApplied("ToolTerminated Design Ostrine")) return false;
        // A simulator that has not exited in time yields STILL_ACTIVE, which is not 0, so the step
        // fails. CatchUp then tells the transcript's last lines.
        const DWORD exitCode = schematic_.WaitForExit(kStepPatienceMilliseconds);
        narrator_.CatchUp();
        return exitCode == 0;
    }

    void EndLink() {
        Narrator::Say("host", "ends the link");
        tool_->EndLink();
        // After EndLink, whether ly_to_sx_pipe still exists shows whether commands were left
        // unsent.
        const bool commandLeft = ::GetFileAttributesA((exchange_ + "ly_to_sx_pipe").c_str()) != INVALID_FILE_ATTRIBUTES;
        Narrator::Say("add-in", commandLeft ? "left commands in ly_to_sx_pipe" : "sent nothing more");
        narrator_.ShowFile("lock file", exchange_ + "sx_ly.lock");
    }

    std::string designDirectory_;
    std::string exchange_;
    std::string simulatorPath_;
    // The document exists before narrator_ is built and before any step reads its layout.
    ComPtr<ReferenceDocument> document_ = ReferenceDocument::Create(SampleLayout());
    ComPtr<IHostToolLink> tool_;
    SchematicProcess schematic_;
    // Declared last, so it is destroyed first and schematic_ after it, which waits for or ends the
    // simulator.
    Narrator narrator_;
};

}  // namespace

int PlayDemoSession(const std::string& designDirectory, const std::string& simulatorPath) {
    // The apartment is made before the session and outlives it: the temporary DemoSession and its
    // COM pointers are gone at the end of the next statement, before CoUninitialize runs.
    const ComApartment apartment;
    return DemoSession(designDirectory, simulatorPath).Play();
}

}  // namespace vantik::refhost
