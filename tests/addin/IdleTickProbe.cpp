// One idle poll tick between two markers, for a run under Wine's relay log:
// the link is up, nothing is held back and no incoming file is there. Prints
// the timer the link start armed and how many allocations the tick made.
// Exits 0 when the link started.
//   vantik_idle_tick_probe EXCHANGE_DIRECTORY
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "addin/VantikTool.h"
#include "com/Bstr.h"
#include "refhost/ReferenceDocument.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* memory = std::malloc(size ? size : 1)) return memory;
    throw std::bad_alloc();
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

int main(int argc, char** argv) {
    using namespace vantik;
    if (argc != 2) return 2;
    ::CoInitialize(nullptr);
    ::SetEnvironmentVariableA("TLK_SX_XPROBE_DIR", nullptr);
    int status = 1;
    {
        ComPtr<refhost::ReferenceDocument> document = refhost::ReferenceDocument::Create(refhost::SampleLayout());
        ComPtr<IHostToolLink> link;
        CreateComInstance<vantik::VantikTool>(IID_IHostToolLink, link.PutVoid());
        if (link->StartLink(document->Document(), Bstr::FromAnsi(argv[1]).Get(), VARIANT_FALSE) == S_OK) {
            const UINT_PTR armed = pollTimerId;
            const long before = allocations;
            ::OutputDebugStringA("idle-tick-begin");
            PollTick(nullptr, WM_TIMER, armed, 0);
            ::OutputDebugStringA("idle-tick-end");
            std::printf("armed timer: %llx\n", static_cast<unsigned long long>(armed));
            std::printf("allocations: %ld\n", allocations - before);
            status = pollTimerId != 0 ? 0 : 1;
        }
        link->EndLink();
        document->DropConnections();
    }
    ::CoUninitialize();
    return status;
}
