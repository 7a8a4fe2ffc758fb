#pragma once
// What the benchmark's parts share: a tool object linked in this process to a
// reference host's document, and the clock they read.
#include <windows.h>

#include <cstdio>
#include <string>

#include "addin/VantikTool.h"
#include "com/Bstr.h"
#include "refhost/ReferenceDocument.h"

namespace vantik::bench {

// A tool object made now (so with the environment as it is now), linked to a
// sample document through an exchange directory of its own.
struct BenchLink {
    std::string directory;  // the exchange directory, ending in a backslash
    ComPtr<refhost::ReferenceDocument> document = refhost::ReferenceDocument::Create(refhost::SampleLayout());
    ComPtr<IHostToolLink> link;
    VantikTool* tool = nullptr;

    explicit BenchLink(const std::string& exchange) : directory(exchange + "\\") {
        CreateComInstance<VantikTool>(IID_IHostToolLink, link.PutVoid());
        tool = static_cast<VantikTool*>(link.Get());
        link->StartLink(document->Document(), Bstr::FromAnsi(exchange).Get(), VARIANT_FALSE);
    }
    ~BenchLink() {
        link->EndLink();
        document->DropConnections();
        std::remove(tool->link.exchange.outFilePath.c_str());
    }
    BenchLink(const BenchLink&) = delete;
    BenchLink& operator=(const BenchLink&) = delete;
};

inline LONGLONG ClockTicks() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return now.QuadPart;
}

inline double TicksToSeconds(LONGLONG ticks) {
    LARGE_INTEGER frequency;
    ::QueryPerformanceFrequency(&frequency);
    return static_cast<double>(ticks) / static_cast<double>(frequency.QuadPart);
}

// goal may be null: a ratio for reading only.
inline void PrintRatio(const char* what, double measured, double baseline, const char* goal) {
    std::printf("    %-58s x%.2f", what, measured / baseline);
    if (goal != nullptr) std::printf("   (goal %s)", goal);
    std::printf("\n");
}

}  // namespace vantik::bench
