// Soak: the add-in as an installed host meets it, created by its registration
// in the reference host, through many link starts and ends and many poll ticks
// that apply incoming files, once as it runs by default and once with the early
// tick (VANTIK_XPROBE_NOTIFY set, a new tool object). The process's handles and
// committed memory are taken once the first rounds have filled every cache and
// again at the end; a handle or a few bytes kept per round shows there as
// growth, and the program then exits 1. Every link start and end also counts
// the add-in's own threads and message-only windows: the early tick's watching
// while linked, nothing once the link has ended. Nothing here is timed.
//
//   vantik_soak.exe [--cycles N] [--ticks N] DESIGN_DIRECTORY
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/UniqueResource.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "coordination/ExchangeDirectory.h"
#include "refhost/HostSession.h"
#include "refhost/ProcessFootprint.h"
#include "refhost/ReferenceDocument.h"

using namespace vantik;

namespace {

constexpr DWORD kTickPatienceMilliseconds = 5000;
// The heap hands out committed memory in steps; growth below one step is not
// a leak that the rounds could show.
constexpr SIZE_T kCommitSlackBytes = 64 * 1024;

struct Footprint {
    std::size_t handles = 0;
    SIZE_T commitBytes = 0;
    std::size_t heapBytes = 0;  // in blocks handed out, over every heap of the process
};

// Commit moves in whole pages and only when a heap runs out of room; the
// blocks in use show a leak of a few bytes a round long before that.
std::size_t HeapBytesInUse() {
    HANDLE heaps[256];
    const DWORD count = std::min<DWORD>(::GetProcessHeaps(256, heaps), 256);
    std::size_t bytes = 0;
    for (DWORD index = 0; index < count; ++index) {
        if (!::HeapLock(heaps[index])) continue;
        PROCESS_HEAP_ENTRY entry = {};
        while (::HeapWalk(heaps[index], &entry)) {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) bytes += entry.cbData;
        }
        ::HeapUnlock(heaps[index]);
    }
    return bytes;
}

Footprint TakeFootprint() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return {refhost::CountOwnOpenHandles(), counters.PagefileUsage, HeapBytesInUse()};
}

bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
    UniqueFile file(std::fopen(path.c_str(), "wb"));
    return file && std::fwrite(bytes.data(), 1, bytes.size(), file.Get()) == bytes.size();
}

// What the schematic tool writes in one go: selections of each kind, and the
// bytes that readers stumble over (a NUL, a Ctrl-Z, a lone CR, a line longer
// than one read piece).
std::string IncomingBatch(int round) {
    const std::string number = std::to_string(round % 3 + 1);
    std::string batch = "instance S U" + number + "\r\n";
    batch += "net S GND\r\n";
    batch += "pin S U7-" + number + "\r\n";
    batch += std::string("net S VCC\0junk\r\n", 17);
    batch += "instance S \x1AU2\rU3\r\n";
    batch += "component S " + std::string(3000, 'x') + "\r\n";
    batch += "unselectall S\r\n";
    return batch;
}

class Soak {
public:
    Soak(const std::string& designDirectory, bool notify)
        : designDirectory_(designDirectory),
          outgoing_(designDirectory + "\\ly_to_sx_pipe"),
          incoming_(designDirectory + "\\sx_to_ly_pipe"),
          notify_(notify) {}

    // The variable is read as the tool object is made.
    bool Create() {
        ::SetEnvironmentVariableA(kNotifyVariable, notify_ ? "1" : nullptr);
        const HRESULT status = refhost::CreateTool(kAddinProgId, link_);
        if (FAILED(status)) std::fprintf(stderr, "soak: no add-in by \"%s\" (0x%08lX); is it registered?\n",
                                         kAddinProgId, static_cast<unsigned long>(status));
        const std::optional<std::string> server = refhost::RegisteredServerPath(kAddinProgId);
        addIn_ = server ? ::GetModuleHandleA(server->c_str()) : nullptr;
        return SUCCEEDED(status) && addIn_ != nullptr;
    }

    // A link started and ended with a selection of each layout kind in between,
    // each batch taken as the schematic tool takes it.
    bool LinkCycle() {
        if (!StartLink()) return false;
        SendLayoutSelections();
        return EndLink();
    }

    // One poll tick that finds a file from the schematic tool and applies it,
    // with the layout's own selections going out beside it.
    bool TickWithIncomingFile(int round) {
        if (!WriteFileBytes(incoming_, IncomingBatch(round))) {
            std::fprintf(stderr, "soak: cannot write %s\n", incoming_.c_str());
            return false;
        }
        if (!refhost::PumpUntil([&] { return !FileExists(incoming_); }, kTickPatienceMilliseconds)) {
            std::fprintf(stderr, "soak: the add-in did not take %s\n", incoming_.c_str());
            return false;
        }
        SendLayoutSelections();
        ForgetHostCalls();
        return true;
    }

    bool StartLink() {
        const HRESULT status =
            link_->StartLink(document_->Document(), Bstr::FromAnsi(designDirectory_).Get(), VARIANT_FALSE);
        if (FAILED(status)) std::fprintf(stderr, "soak: link start refused (0x%08lX)\n", static_cast<unsigned long>(status));
        const std::size_t expected = notify_ ? 1 : 0;
        CountWatching(expected, expected);
        return SUCCEEDED(status);
    }

    bool EndLink() {
        const HRESULT status = link_->EndLink();
        CountWatching(0, 0);
        TakeOutgoing();
        ForgetHostCalls();
        return SUCCEEDED(status);
    }

    // Link starts and ends whose count of the add-in's threads or windows was not as expected.
    int UnexpectedWatching() const { return unexpectedWatching_; }

private:
    void SendLayoutSelections() {
        for (DISPID event : {EventComponentSelectionChanged, EventNetSelectionChanged}) {
            document_->Fire(event);
            TakeOutgoing();
        }
    }

    void TakeOutgoing() { ::DeleteFileA(outgoing_.c_str()); }

    // The add-in's own threads and message-only windows.
    void CountWatching(std::size_t threads, std::size_t windows) {
        unexpectedWatching_ += refhost::CountThreadsStartedIn(addIn_) != threads ||
                               refhost::CountMessageOnlyWindowsOf(addIn_) != windows;
    }

    // The host's record of calls is the host's memory, not the add-in's: it
    // goes, room and all, after every round.
    void ForgetHostCalls() { document_->layout.calls = {}; }

    std::string designDirectory_;
    std::string outgoing_;
    std::string incoming_;
    bool notify_;
    HMODULE addIn_ = nullptr;
    int unexpectedWatching_ = 0;
    ComPtr<refhost::ReferenceDocument> document_ = refhost::ReferenceDocument::Create(SelectedLayout());
    ComPtr<IHostToolLink> link_;

    static refhost::HostLayout SelectedLayout() {
        refhost::HostLayout layout = refhost::SampleLayout();
        layout.selectedComponents = {"U1", "U2"};
        layout.selectedNets = {"GND"};
        return layout;
    }
};

bool Grew(const char* what, std::size_t before, std::size_t after, std::size_t slack) {
    std::printf("    %-16s %12zu %12zu\n", what, before, after);
    return after > before + slack;
}

struct Options {
    int cycles = 1000;
    int ticks = 30;
    std::string designDirectory;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int index = 1; index < argc; ++index) {
        const bool hasValue = index + 1 < argc;
        if (std::strcmp(argv[index], "--cycles") == 0 && hasValue) {
            options.cycles = std::atoi(argv[++index]);
        } else if (std::strcmp(argv[index], "--ticks") == 0 && hasValue) {
            options.ticks = std::atoi(argv[++index]);
        } else if (argv[index][0] != '-' && options.designDirectory.empty()) {
            options.designDirectory = argv[index];
        } else {
            return false;
        }
    }
    return !options.designDirectory.empty() && options.cycles >= 2 && options.ticks >= 2;
}

// The first tenth of each kind of round warms up; the rest is measured.
bool RunSoak(const Options& options, bool notify) {
    Soak soak(options.designDirectory, notify);
    if (!soak.Create()) return false;
    const int warmCycles = options.cycles / 10 + 1;
    const int warmTicks = options.ticks / 10 + 1;
    Footprint before;
    for (int cycle = 0; cycle < options.cycles; ++cycle) {
        if (!soak.LinkCycle()) return false;
        if (cycle + 1 == warmCycles) {
            if (!soak.StartLink()) return false;
            for (int tick = 0; tick < warmTicks; ++tick) {
                if (!soak.TickWithIncomingFile(tick)) return false;
            }
            if (!soak.EndLink()) return false;
            before = TakeFootprint();
        }
    }
    if (!soak.StartLink()) return false;
    for (int tick = 0; tick < options.ticks - warmTicks; ++tick) {
        if (!soak.TickWithIncomingFile(tick)) return false;
    }
    if (!soak.EndLink()) return false;
    const Footprint after = TakeFootprint();

    std::printf("Soak, %s: %d link cycles, %d poll ticks applying incoming files\n",
                notify ? "early tick (VANTIK_XPROBE_NOTIFY set)" : "one-second tick", options.cycles, options.ticks);
    std::printf("    %-16s %12s %12s\n", "", "after warm-up", "at the end");
    const bool handlesGrew = Grew("open handles", before.handles, after.handles, 0);
    const bool commitGrew = Grew("commit (bytes)", before.commitBytes, after.commitBytes, kCommitSlackBytes);
    const bool heapGrew = Grew("heap in use", before.heapBytes, after.heapBytes, 0);
    std::printf("    link starts and ends where the add-in's threads and windows were not %s: %d\n",
                notify ? "one each while linked and none after" : "none", soak.UnexpectedWatching());
    if (handlesGrew || commitGrew || heapGrew || soak.UnexpectedWatching() != 0) {
        std::printf("soak: FAILED, the process kept %s\n",
                    handlesGrew ? "handles" : soak.UnexpectedWatching() != 0 ? "threads or windows" : "memory");
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: vantik_soak.exe [--cycles N>=2] [--ticks N>=2] DESIGN_DIRECTORY\n");
        return 2;
    }
    refhost::ComApartment apartment;
    refhost::RegisterHostTypeLibrary();
    ::SetEnvironmentVariableA("TLK_SX_XPROBE_DIR", nullptr);
    for (const bool notify : {false, true}) {
        if (!RunSoak(options, notify)) return 1;
    }
    std::printf("soak: passed, nothing grew\n");
    return 0;
}
