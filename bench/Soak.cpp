// Soak: the add-in as an installed host meets it, created by its registration
// in the reference host, through many link starts and ends and many poll ticks
// that apply incoming files. The process's handles and committed memory are
// taken once the first rounds have filled every cache and again at the end; a
// handle or a few bytes kept per round shows there as growth, and the program
// then exits 1. Nothing here is timed.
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
#include "refhost/HostSession.h"
#include "refhost/ReferenceDocument.h"

using namespace vantik;

namespace {

constexpr DWORD kTickPatienceMilliseconds = 5000;
// Handle values are small multiples of four; no process here holds more.
constexpr ULONG_PTR kHighestProbedHandle = 0x40000;
// The heap hands out committed memory in steps; growth below one step is not
// a leak that the rounds could show.
constexpr SIZE_T kCommitSlackBytes = 64 * 1024;

struct Footprint {
    std::size_t handles = 0;
    SIZE_T commitBytes = 0;
    std::size_t heapBytes = 0;  // in blocks handed out, over every heap of the process
};

// Wine answers 0 for the process's handle count, so each value is asked about.
std::size_t CountOpenHandles() {
    std::size_t count = 0;
    for (ULONG_PTR value = 4; value < kHighestProbedHandle; value += 4) {
        DWORD flags = 0;
        if (::GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags)) ++count;
    }
    return count;
}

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
    return {CountOpenHandles(), counters.PagefileUsage, HeapBytesInUse()};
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
    explicit Soak(const std::string& designDirectory)
        : designDirectory_(designDirectory),
          outgoing_(designDirectory + "\\ly_to_sx_pipe"),
          incoming_(designDirectory + "\\sx_to_ly_pipe") {}

    bool Create() {
        const HRESULT status = refhost::CreateTool(kAddinProgId, link_);
        if (FAILED(status)) std::fprintf(stderr, "soak: no add-in by \"%s\" (0x%08lX); is it registered?\n",
                                         kAddinProgId, static_cast<unsigned long>(status));
        return SUCCEEDED(status);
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
        return SUCCEEDED(status);
    }

    bool EndLink() {
        const HRESULT status = link_->EndLink();
        TakeOutgoing();
        ForgetHostCalls();
        return SUCCEEDED(status);
    }

private:
    void SendLayoutSelections() {
        for (DISPID event : {EventComponentSelectionChanged, EventNetSelectionChanged}) {
            document_->Fire(event);
            TakeOutgoing();
        }
    }

    void TakeOutgoing() { ::DeleteFileA(outgoing_.c_str()); }

    // The host's record of calls is the host's memory, not the add-in's: it
    // goes, room and all, after every round.
    void ForgetHostCalls() { document_->layout.calls = {}; }

    std::string designDirectory_;
    std::string outgoing_;
    std::string incoming_;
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
int RunSoak(const Options& options) {
    Soak soak(options.designDirectory);
    if (!soak.Create()) return 1;
    const int warmCycles = options.cycles / 10 + 1;
    const int warmTicks = options.ticks / 10 + 1;
    Footprint before;
    for (int cycle = 0; cycle < options.cycles; ++cycle) {
        if (!soak.LinkCycle()) return 1;
        if (cycle + 1 == warmCycles) {
            if (!soak.StartLink()) return 1;
            for (int tick = 0; tick < warmTicks; ++tick) {
                if (!soak.TickWithIncomingFile(tick)) return 1;
            }
            if (!soak.EndLink()) return 1;
            before = TakeFootprint();
        }
    }
    if (!soak.StartLink()) return 1;
    for (int tick = 0; tick < options.ticks - warmTicks; ++tick) {
        if (!soak.TickWithIncomingFile(tick)) return 1;
    }
    if (!soak.EndLink()) return 1;
    const Footprint after = TakeFootprint();

    std::printf("Soak: %d link cycles, %d poll ticks applying incoming files\n", options.cycles, options.ticks);
    std::printf("    %-16s %12s %12s\n", "", "after warm-up", "at the end");
    const bool handlesGrew = Grew("open handles", before.handles, after.handles, 0);
    const bool commitGrew = Grew("commit (bytes)", before.commitBytes, after.commitBytes, kCommitSlackBytes);
    const bool heapGrew = Grew("heap in use", before.heapBytes, after.heapBytes, 0);
    if (handlesGrew || commitGrew || heapGrew) {
        std::printf("soak: FAILED, the process kept %s\n", handlesGrew ? "handles" : "memory");
        return 1;
    }
    std::printf("soak: passed, nothing grew\n");
    return 0;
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
    return RunSoak(options);
}
