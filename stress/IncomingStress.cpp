// Stress of the incoming and outgoing exchange through the installed add-in,
// created by its registration in the reference host, against the schematic
// tool simulator as its own process:
//
// - for each kind of writer of the incoming file (a stream kept open sharing
//   reading and writing, the same sharing deletion too, and a writer that
//   opens, appends and closes for each message), the simulator writes N
//   messages, one every few milliseconds, while the add-in polls; every one
//   must reach the host exactly once;
// - a burst of layout selections, one every 30 ms, while the simulator takes
//   each outgoing file within a tenth of a second; every command must reach
//   the simulator exactly once;
// - all of it again with the early tick (VANTIK_XPROBE_NOTIFY set, a new tool
//   object), the writers writing each message in three pieces, so that the
//   add-in, looking within a moment of each write, often finds half a message;
//   one applied before it was whole shows as lost or as applied twice.
//
// It prints what was sent, lost and applied more than once, and exits 1 when
// anything was lost or applied twice, 2 for bad usage. Nothing is timed.
//
//   vantik_incoming_stress.exe --simulator PROGRAM [--messages N] [--interval MS]
//                              [--burst N] DESIGN_DIRECTORY
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/UniqueResource.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "coordination/ExchangeDirectory.h"
#include "fsutil/FileText.h"
#include "launch/ProcessRunner.h"
#include "refhost/HostSession.h"
#include "refhost/ReferenceDocument.h"

using namespace vantik;

namespace {

constexpr DWORD kPatienceMilliseconds = 120000;  // a bound for waiting only
constexpr DWORD kBurstIntervalMilliseconds = 30;
constexpr const char* kScenarioEnd = "exit 0 the scenario ended the link";

struct Options {
    std::string simulator;
    int messages = 2000;
    int intervalMs = 2;
    int burst = 3000;
    std::string designDirectory;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int index = 1; index < argc; ++index) {
        const bool hasValue = index + 1 < argc;
        if (std::strcmp(argv[index], "--simulator") == 0 && hasValue) {
            options.simulator = argv[++index];
        } else if (std::strcmp(argv[index], "--messages") == 0 && hasValue) {
            options.messages = std::atoi(argv[++index]);
        } else if (std::strcmp(argv[index], "--interval") == 0 && hasValue) {
            options.intervalMs = std::atoi(argv[++index]);
        } else if (std::strcmp(argv[index], "--burst") == 0 && hasValue) {
            options.burst = std::atoi(argv[++index]);
        } else if (argv[index][0] != '-' && options.designDirectory.empty()) {
            options.designDirectory = argv[index];
        } else {
            return false;
        }
    }
    return !options.simulator.empty() && !options.designDirectory.empty() && options.messages >= 1 &&
           options.intervalMs >= 0 && options.burst >= 1;
}

bool WriteText(const std::string& path, const std::string& text) {
    UniqueFile file(std::fopen(path.c_str(), "wb"));
    return file && std::fwrite(text.data(), 1, text.size(), file.Get()) == text.size();
}

std::vector<std::string> TranscriptLines(const std::string& path) {
    std::vector<std::string> lines;
    UniqueFile file(std::fopen(path.c_str(), "rb"));
    std::string text;
    if (!file || !ReadToEnd(file.Get(), text)) return lines;
    // Written in text mode: CR LF line ends.
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        if (!lines.back().empty() && lines.back().back() == '\r') lines.back().pop_back();
        start = end + 1;
    }
    return lines;
}

bool TranscriptHas(const std::string& path, const std::string& line) {
    for (const std::string& found : TranscriptLines(path)) {
        if (found == line) return true;
    }
    return false;
}

// How often each of name1 .. name<count> was seen; the rest is not counted.
struct Tally {
    int sent = 0;
    int once = 0;
    int lost = 0;
    int twice = 0;  // seen more than once
};

Tally Count(const std::map<int, int>& seen, int sent) {
    Tally tally;
    tally.sent = sent;
    for (int number = 1; number <= sent; ++number) {
        const auto found = seen.find(number);
        const int times = found == seen.end() ? 0 : found->second;
        tally.once += times == 1;
        tally.lost += times == 0;
        tally.twice += times > 1;
    }
    return tally;
}

// The number after prefix at the start of text, or 0.
int NumberAfter(const std::string& text, const std::string& prefix) {
    const std::size_t at = text.find(prefix);
    return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + prefix.size());
}

class Stress {
public:
    explicit Stress(const Options& options)
        : options_(options),
          design_(options.designDirectory),
          scenario_(design_ + "\\stress-scenario.txt"),
          transcript_(design_ + "\\stress-transcript.txt"),
          commandFile_(design_ + "\\stress-lycmds") {}

    // A new tool object: the variable is read as it is made.
    bool Create(bool notify) {
        ::SetEnvironmentVariableA(kNotifyVariable, notify ? "1" : nullptr);
        const HRESULT status = refhost::CreateTool(kAddinProgId, link_);
        if (FAILED(status)) {
            std::fprintf(stderr, "stress: no add-in by \"%s\" (0x%08lX); is it registered?\n", kAddinProgId,
                         static_cast<unsigned long>(status));
        }
        return SUCCEEDED(status) && WriteText(commandFile_, "$ly_sx_set_crossprobe_viewpoint_component(\"" +
                                                               design_ + "/pcb_design_vpt\", \"" + design_ +
                                                               "\");\n$ly_sx_enable_crossprobe();\n");
    }

    // The simulator streams the messages; the host's calls are counted.
    bool Writer(const char* writer, Tally& tally) {
        document_->fireSelectionEvents = false;
        document_->layout.calls.clear();
        const std::string scenario = "stream " + std::to_string(options_.messages) + " " +
                                     std::to_string(options_.intervalMs) + " " + writer +
                                     " instance S M\nwait-taken\nexit\n";
        if (!StartLinkAndSimulator(scenario)) return false;
        const bool ended = refhost::PumpUntil([&] { return TranscriptHas(transcript_, kScenarioEnd); },
                                              kPatienceMilliseconds);
        // One more tick: nothing may be applied again.
        refhost::PumpMessages(1500);
        link_->EndLink();
        if (!ended) return Complain("the simulator did not end its scenario");
        std::map<int, int> seen;
        for (const std::string& call : document_->layout.calls) {
            if (call.rfind("SelectInstance M", 0) == 0) ++seen[NumberAfter(call, "SelectInstance M")];
        }
        tally = Count(seen, options_.messages);
        return true;
    }

    // Layout selections every 30 ms; the simulator's transcript is counted.
    bool Burst(Tally& tally) {
        document_->fireSelectionEvents = true;
        refhost::HostLayout& layout = document_->layout;
        for (int number = 1; number <= options_.burst; ++number) {
            layout.componentInstances["C" + std::to_string(number)] = {"B" + std::to_string(number)};
        }
        const std::string last = "[\"B" + std::to_string(options_.burst) + "\"]";
        if (!StartLinkAndSimulator("wait-for " + last + "\nexit\n")) return false;
        for (int number = 1; number <= options_.burst; ++number) {
            layout.selectedComponents = {"C" + std::to_string(number)};
            document_->Fire(EventComponentSelectionChanged);
            refhost::PumpMessages(kBurstIntervalMilliseconds);
        }
        const bool ended = refhost::PumpUntil([&] { return TranscriptHas(transcript_, kScenarioEnd); },
                                              kPatienceMilliseconds);
        link_->EndLink();
        if (!ended) return Complain("the simulator did not receive the last command");
        std::map<int, int> seen;
        for (const std::string& line : TranscriptLines(transcript_)) {
            if (line.rfind("received $ly_sx_action([[@select, @instance, [", 0) == 0) ++seen[NumberAfter(line, "[\"B")];
        }
        tally = Count(seen, options_.burst);
        return true;
    }

private:
    bool StartLinkAndSimulator(const std::string& scenario) {
        ::DeleteFileA(transcript_.c_str());
        if (!WriteText(scenario_, scenario)) return Complain("cannot write " + scenario_);
        const HRESULT status = link_->StartLink(document_->Document(), Bstr::FromAnsi(design_).Get(), VARIANT_FALSE);
        if (FAILED(status)) return Complain("link start refused");
        const std::string commandLine = "\"" + options_.simulator + "\" --quiet --timeout 600 --scenario \"" +
                                        scenario_ + "\" --transcript \"" + transcript_ + "\"";
        DWORD exitCode = 0;
        if (LaunchRedirected(commandLine.c_str(), commandFile_.c_str(), nullptr, false, nullptr, false, true, true,
                             exitCode) != 0) {
            link_->EndLink();
            return Complain("cannot start " + options_.simulator);
        }
        const std::string registered = "registered SX ";
        if (!refhost::PumpUntil(
                [&] {
                    for (const std::string& line : TranscriptLines(transcript_)) {
                        if (line.rfind(registered, 0) == 0) return true;
                    }
                    return false;
                },
                kPatienceMilliseconds)) {
            link_->EndLink();
            return Complain("the simulator did not register");
        }
        return true;
    }

    static bool Complain(const std::string& what) {
        std::fprintf(stderr, "stress: %s\n", what.c_str());
        return false;
    }

    const Options& options_;
    std::string design_;
    std::string scenario_;
    std::string transcript_;
    std::string commandFile_;
    ComPtr<refhost::ReferenceDocument> document_ = refhost::ReferenceDocument::Create(refhost::SampleLayout());
    ComPtr<IHostToolLink> link_;
};

bool Report(const char* what, const Tally& tally) {
    std::printf("%-56s %6d sent %6d once %6d lost %6d more than once\n", what, tally.sent, tally.once, tally.lost,
                tally.twice);
    std::fflush(stdout);
    return tally.lost == 0 && tally.twice == 0;
}

struct WriterCase {
    const char* writer;
    const char* what;
};

// One tool object's rounds: the writers, then the burst.
bool RunPhase(const Options& options, bool notify, const WriterCase (&writers)[3], bool& clean) {
    Stress stress(options);
    if (!stress.Create(notify)) return false;
    for (const WriterCase& writer : writers) {
        Tally tally;
        if (!stress.Writer(writer.writer, tally)) return false;
        clean = Report(writer.what, tally) && clean;
    }
    Tally tally;
    if (!stress.Burst(tally)) return false;
    clean = Report(notify ? "outgoing: a selection every 30 ms, early tick" : "outgoing: a selection every 30 ms",
                   tally) && clean;
    return true;
}

int Run(const Options& options) {
    const WriterCase writers[] = {
        {"kept-open", "incoming: stream kept open (read-write sharing)"},
        {"kept-open-delete", "incoming: stream kept open (delete sharing)"},
        {"per-message", "incoming: open, append, close per message"},
    };
    const WriterCase writersInPieces[] = {
        {"kept-open/3", "incoming: kept open (read-write), 3 pieces, early tick"},
        {"kept-open-delete/3", "incoming: kept open (delete), 3 pieces, early tick"},
        {"per-message/3", "incoming: per message, 3 pieces, early tick"},
    };
    bool clean = true;
    if (!RunPhase(options, false, writers, clean) || !RunPhase(options, true, writersInPieces, clean)) return 1;
    return clean ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: vantik_incoming_stress.exe --simulator PROGRAM [--messages N] [--interval MS]\n"
                     "                                  [--burst N] DESIGN_DIRECTORY\n");
        return 2;
    }
    refhost::ComApartment apartment;
    refhost::RegisterHostTypeLibrary();
    for (const char* name : {"TLK_SX_XPROBE_DIR", "TLK_ENABLE_VANTIK_LOG"}) ::SetEnvironmentVariableA(name, nullptr);
    return Run(options);
}
