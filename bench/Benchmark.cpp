// Costs of the add-in's hot paths against the reference host in this process,
// each beside a baseline measured in the same run: what the path cannot avoid
// (the file-system queries and timer calls of an idle tick, the host calls a
// send or a read makes) and a plain write or read of the same bytes. Each size
// is ten times the last, so the growth ratios show anything faster than linear.
// Nothing is asserted: the figures are for reading.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/BenchLink.h"
#include "bench/Latency.h"
#include "base/UniqueResource.h"
#include "refhost/HostSession.h"

using namespace vantik;
using namespace vantik::bench;

namespace {

constexpr int kFilesInExchangeDirectory = 10000;

double Seconds(const std::function<void()>& work) {
    const LONGLONG start = ClockTicks();
    work();
    return TicksToSeconds(ClockTicks() - start);
}

// A ratio of two figures, each the best of this many runs: on a shared
// machine fewer leave one side or the other disturbed often enough to move the
// ratio by a fifth from one run of the benchmark to the next.
constexpr int kRatioRuns = 9;

// A figure's work, and what makes ready for each run of it.
struct Timed {
    std::function<void()> prepare;
    std::function<void()> work;
};

// Each figure the best of `runs`, the runs of the figures taken in turn: a
// slow spell of the machine then falls on a figure and its baselines alike.
std::vector<double> BestInTurn(int runs, const std::vector<Timed>& figures) {
    std::vector<double> best(figures.size(), 1e30);
    for (int run = 0; run < runs; ++run) {
        for (std::size_t figure = 0; figure < figures.size(); ++figure) {
            figures[figure].prepare();
            best[figure] = std::min(best[figure], Seconds(figures[figure].work));
        }
    }
    return best;
}

// The best of a few runs: the figure least disturbed by the rest of the machine.
double BestSeconds(int runs, const std::function<void()>& prepare, const std::function<void()>& work) {
    return BestInTurn(runs, {{prepare, work}})[0];
}

std::string NineCharacters(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "I%08d", index);
    return name;
}

std::string ReadAll(const std::string& path) {
    std::string bytes;
    UniqueFile file(std::fopen(path.c_str(), "rb"));
    char chunk[65536];
    std::size_t count = 0;
    while (file && (count = std::fread(chunk, 1, sizeof chunk, file.Get())) > 0) bytes.append(chunk, count);
    return bytes;
}

void WriteAll(const std::string& path, const std::string& bytes) {
    UniqueFile file(std::fopen(path.c_str(), "wb"));
    if (file) std::fwrite(bytes.data(), 1, bytes.size(), file.Get());
}

void IdleTick(const BenchLink& bench, int filesBeside) {
    constexpr int kTicks = 500;
    const std::string outgoing = bench.tool->link.exchange.outFilePath;
    const std::string incoming = bench.tool->link.exchange.inFilePath;
    const double tick = BestSeconds(3, [] {}, [] {
        for (int count = 0; count < kTicks; ++count) PollTick(nullptr, WM_TIMER, pollTimerId, 0);
    }) / kTicks;
    const double oneQuery = BestSeconds(3, [] {}, [&] {
        for (int count = 0; count < kTicks; ++count) ::GetFileAttributesA(incoming.c_str());
    }) / kTicks;
    const double unavoidable = BestSeconds(3, [] {}, [&] {
        for (int count = 0; count < kTicks; ++count) {
            ::GetFileAttributesA(outgoing.c_str());
            ::GetFileAttributesA(incoming.c_str());
            const UINT_PTR timer = ::SetTimer(nullptr, 1, 1000, nullptr);
            ::KillTimer(nullptr, timer);
        }
    }) / kTicks;
    std::printf("\nIdle poll tick, the exchange directory holding %d other files:\n", filesBeside);
    std::printf("    tick                                                    %9.1f us\n", tick * 1e6);
    std::printf("    one missing-file query (GetFileAttributesA)             %9.1f us\n", oneQuery * 1e6);
    std::printf("    two missing-file queries, one KillTimer, one SetTimer   %9.1f us\n", unavoidable * 1e6);
    PrintRatio("tick against one missing-file query (it makes two)", tick, oneQuery, nullptr);
    PrintRatio("tick against the calls it cannot avoid", tick, unavoidable, "<= 1.2");
}

// One kind of layout selection: how the layout gets it, the add-in's handler
// that sends it, and the host calls that handler makes, made raw.
struct SendKind {
    const char* name;
    void (*select)(refhost::HostLayout& layout, int size);
    void (*send)(SelectionTranslator& translator);
    void (*hostCalls)(IHostDocument* document);
};

void ReleaseAll(IHostNameList* const* lists, int count) {
    for (int index = 0; index < count; ++index) lists[index]->Release();
}

// Every name of a list, taken and freed.
void TakeNames(IHostNameList* list) {
    long count = 0;
    list->Count(&count);
    for (long index = 1; index <= count; ++index) {
        BSTR name = nullptr;
        list->Item(index, &name);
        ::SysFreeString(name);
    }
}

void SelectComponents(refhost::HostLayout& layout, int size) {
    layout.componentInstances.clear();
    layout.selectedComponents.clear();
    for (int index = 0; index < size; ++index) {
        const std::string component = "C" + std::to_string(index);
        layout.componentInstances[component] = {NineCharacters(index)};
        layout.selectedComponents.push_back(component);
    }
}

void SelectNets(refhost::HostLayout& layout, int size) {
    layout.selectedNets.clear();
    for (int index = 0; index < size; ++index) layout.selectedNets.push_back(NineCharacters(index));
}

void SelectPins(refhost::HostLayout& layout, int size) {
    layout.pinInstances.clear();
    layout.selectedPins.clear();
    for (int index = 0; index < size; ++index) {
        const std::string pin = "C" + std::to_string(index) + "-1";
        layout.pinInstances[pin] = {NineCharacters(index)};
        layout.selectedPins.push_back(pin);
    }
}

void RawComponentCalls(IHostDocument* document) {
    IHostNameList* components = nullptr;
    document->SelectedComponents(&components);
    long count = 0;
    components->Count(&count);
    for (long index = 1; index <= count; ++index) {
        BSTR component = nullptr;
        components->Item(index, &component);
        IHostNameList* lists[3] = {};
        document->GetComponentInstances(component, &lists[0], &lists[1], &lists[2]);
        TakeNames(lists[0]);
        ReleaseAll(lists, 3);
        ::SysFreeString(component);
    }
    components->Release();
}

void RawNetCalls(IHostDocument* document) {
    IHostNameList* nets = nullptr;
    document->SelectedNets(&nets);
    TakeNames(nets);
    nets->Release();
}

void RawPinCalls(IHostDocument* document) {
    IHostNameList* pins = nullptr;
    document->SelectedPins(&pins);
    long count = 0;
    pins->Count(&count);
    for (long index = 1; index <= count; ++index) {
        BSTR item = nullptr;
        pins->Item(index, &item);
        // The host gets component and pin apart, as the add-in passes them.
        const std::wstring text(item, ::SysStringLen(item));
        const std::size_t hyphen = text.rfind(L'-');
        BSTR component = ::SysAllocStringLen(text.data(), static_cast<UINT>(hyphen));
        BSTR pin = ::SysAllocString(text.c_str() + hyphen + 1);
        IHostNameList* lists[4] = {};
        document->GetPinInstances(component, pin, &lists[0], &lists[1], &lists[2], &lists[3]);
        TakeNames(lists[0]);
        ReleaseAll(lists, 4);
        ::SysFreeString(pin);
        ::SysFreeString(component);
        ::SysFreeString(item);
    }
    pins->Release();
}

const SendKind kSendKinds[] = {
    {"components, one 9-character instance each", &SelectComponents,
     [](SelectionTranslator& translator) { translator.SendSelectedComponents(); }, &RawComponentCalls},
    {"nets of 9 characters", &SelectNets, [](SelectionTranslator& translator) { translator.SendSelectedNets(); },
     &RawNetCalls},
    {"pins, one 9-character instance each", &SelectPins,
     [](SelectionTranslator& translator) { translator.SendSelectedPins(); }, &RawPinCalls},
};

void Sends(BenchLink& bench, const SendKind& kind) {
    std::printf("Send of the selected %s:\n", kind.name);
    std::printf("    %7s %12s %12s %12s %7s %7s\n", "size", "send", "host calls", "one write", "ratio", "growth");
    refhost::HostLayout& layout = bench.document->layout;
    const std::string written = bench.directory + "bench-write";
    double previous = 0;
    for (int size : {1000, 10000, 100000}) {
        kind.select(layout, size);
        const auto prepare = [&] {
            std::remove(bench.tool->link.exchange.outFilePath.c_str());
            // Long past: a pin event right after a layout event is not sent.
            bench.tool->translator.lastLayoutEvent = 0;
            layout.ClearCalls();
        };
        const auto send = [&] { kind.send(bench.tool->translator); };
        prepare();
        send();
        const std::string bytes = ReadAll(bench.tool->link.exchange.outFilePath);
        const std::vector<double> best =
            BestInTurn(kRatioRuns, {{prepare, send},
                                    {prepare, [&] { kind.hostCalls(bench.document->Document()); }},
                                    {[&] { std::remove(written.c_str()); }, [&] { WriteAll(written, bytes); }}});
        const double sent = best[0], hostCalls = best[1], write = best[2];
        // What a send must do in any case: its host calls and one create-write-close of its bytes.
        std::printf("    %7d %9.2f ms %9.2f ms %9.2f ms %7.2f", size, sent * 1e3, hostCalls * 1e3, write * 1e3,
                    sent / (hostCalls + write));
        if (previous > 0) std::printf(" %7.1f", sent / previous);
        std::printf("\n");
        previous = sent;
    }
    std::remove(written.c_str());
    std::printf("    (ratio: the send to the host calls and one write; goals: ratio <= 1.2, growth <= 11)\n\n");
}

// The host's own part of applying "instance S" lines: its selection calls and
// the selection events they fire into the add-in, which ignores them meanwhile.
void HostCallsOfAnIncomingFile(BenchLink& bench, int size) {
    IHostDocument* document = bench.document->Document();
    bench.tool->link.applyingIncoming = true;
    document->BeginUpdate();
    for (int index = 0; index < size; ++index) {
        const Bstr name = Bstr::FromAnsi(NineCharacters(index));
        document->SelectInstance(name.Get());
    }
    document->EndUpdate();
    bench.tool->link.applyingIncoming = false;
}

// What reading a file exactly once must do whoever does it: take it away from
// later writers under another name, read it, delete it.
void TakeReadAndDelete(const std::string& path) {
    const std::string taken = path + ".bench";
    ::MoveFileA(path.c_str(), taken.c_str());
    ReadAll(taken);
    ::DeleteFileA(taken.c_str());
}

void IncomingFiles(BenchLink& bench) {
    std::printf("Reading an incoming file of \"instance S\" lines (the host answers each with its event):\n");
    std::printf("    %7s %12s %12s %12s %7s %7s %14s %7s\n", "size", "read", "host calls", "one read", "ratio", "growth",
                "take+read+del", "ratio");
    bench.document->layout = refhost::SampleLayout();
    const std::string& path = bench.tool->link.exchange.inFilePath;
    double previous = 0;
    for (int size : {1000, 10000, 100000}) {
        std::string bytes;
        for (int index = 0; index < size; ++index) bytes += "instance S " + NineCharacters(index) + "\r\n";
        const auto prepare = [&] {
            WriteAll(path, bytes);
            bench.document->layout.ClearCalls();
        };
        const std::vector<double> best =
            BestInTurn(kRatioRuns, {{prepare, [&] { bench.tool->reader.ReadIncoming(); }},
                                    {prepare, [&] { HostCallsOfAnIncomingFile(bench, size); }},
                                    {prepare, [&] { ReadAll(path); }},
                                    {prepare, [&] { TakeReadAndDelete(path); }}});
        const double read = best[0], hostCalls = best[1], plainRead = best[2], takeReadDelete = best[3];
        std::remove(path.c_str());
        // What a read must do in any case: the host calls and one read of the file.
        std::printf("    %7d %9.2f ms %9.2f ms %9.2f ms %7.2f", size, read * 1e3, hostCalls * 1e3, plainRead * 1e3,
                    read / (hostCalls + plainRead));
        if (previous > 0) {
            std::printf(" %7.1f", read / previous);
        } else {
            std::printf(" %7s", "");
        }
        std::printf(" %11.2f ms %7.2f\n", takeReadDelete * 1e3, read / (hostCalls + takeReadDelete));
        previous = read;
    }
    // What a file costs whatever it holds: being found, opened, read and deleted.
    const double oneLine = BestSeconds(5, [&] { WriteAll(path, "instance S I00000001\r\n"); },
                                       [&] { bench.tool->reader.ReadIncoming(); });
    std::printf("    a file of one line: %.2f ms\n", oneLine * 1e3);
    std::printf("    (ratio: the read to the host calls and one read; goals: ratio <= 1.2, growth <= 11;\n"
                "     the last ratio: the read to the host calls and a rename, one read and a delete of the file)\n");
}

// What an earlier run left.
void RemoveFiles(const std::string& directory) {
    WIN32_FIND_DATAA entry;
    UniqueFindHandle find(::FindFirstFileA((directory + "\\*").c_str(), &entry));
    if (!find) return;
    do {
        ::DeleteFileA((directory + "\\" + entry.cFileName).c_str());
    } while (::FindNextFileA(find.Get(), &entry));
}

void FillWithFiles(const std::string& directory) {
    for (int index = 0; index < kFilesInExchangeDirectory; ++index) {
        const std::string path = directory + "\\design-" + std::to_string(index) + ".dat";
        if (::GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) WriteAll(path, "");
    }
}

}  // namespace

// vantik_bench.exe [--latency-messages N]: N messages each way for the
// latencies (200 unless given; 0 leaves them out).
int main(int argc, char** argv) {
    int latencyMessages = 200;
    if (argc == 3 && std::strcmp(argv[1], "--latency-messages") == 0) {
        latencyMessages = std::atoi(argv[2]);
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: vantik_bench.exe [--latency-messages N]\n");
        return 2;
    }
    ::CoInitialize(nullptr);
    refhost::RegisterHostTypeLibrary();
    char current[MAX_PATH] = {};
    ::GetCurrentDirectoryA(MAX_PATH, current);
    const std::string directory = std::string(current) + "\\bench-exchange";
    RemoveFiles(directory);
    ::CreateDirectoryA(directory.c_str(), nullptr);
    ::SetEnvironmentVariableA("TLK_SX_XPROBE_DIR", nullptr);
    ::SetEnvironmentVariableA("TLK_ENABLE_VANTIK_LOG", nullptr);
    {
        BenchLink bench(directory);
        if (pollTimerId == 0) {
            std::fprintf(stderr, "the link did not start in %s\n", directory.c_str());
            return 1;
        }
        // Sends and reads in an exchange directory of their own; the idle tick
        // there and in one as full as a large design directory, where every
        // query for a missing file costs a scan of the directory.
        for (const SendKind& kind : kSendKinds) Sends(bench, kind);
        IncomingFiles(bench);
        IdleTick(bench, 0);
    }
    if (latencyMessages > 0) MeasureLatencies(directory, latencyMessages);
    {
        BenchLink bench(directory);
        FillWithFiles(directory);
        IdleTick(bench, kFilesInExchangeDirectory);
    }
    ::CoUninitialize();
    return 0;
}
