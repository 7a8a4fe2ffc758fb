// The reference layout host as a program:
//   refhost demo <design directory> [<simulator>]  a short cross-probe session, told as it happens
//   refhost hold-link <design directory> <s>       keeps a link up for s seconds, then ends it
//   refhost tools                                  lists the tools that registered add-ins serve
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "com/Bstr.h"
#include "refhost/DemoSession.h"
#include "refhost/HostSession.h"
#include "refhost/ReferenceDocument.h"

using namespace vantik;
using namespace vantik::refhost;

namespace {

// A second layout process for the tests: it holds the exchange directory's
// lock entry while the test starts a link of its own.
int HoldLink(const std::string& designDirectory, int seconds) {
    const ComApartment apartment;
    RegisterHostTypeLibrary();
    ComPtr<ReferenceDocument> document = ReferenceDocument::Create(SampleLayout());
    ComPtr<IHostToolLink> tool;
    if (const HRESULT created = CreateTool(kAddinProgId, tool); FAILED(created)) {
        std::fprintf(stderr, "cannot create the add-in %s: 0x%08lx\n", kAddinProgId,
                     static_cast<unsigned long>(created));
        return 2;
    }
    const HRESULT started =
        tool->StartLink(document->Document(), Bstr::FromAnsi(designDirectory).Get(), VARIANT_FALSE);
    std::printf("linked 0x%08lx pid %lu\n", static_cast<unsigned long>(started), ::GetCurrentProcessId());
    std::fflush(stdout);
    PumpMessages(static_cast<DWORD>(seconds) * 1000);
    tool->EndLink();
    return SUCCEEDED(started) ? 0 : 1;
}

// One line per tool: its key, its display name and the ProgID that serves it.
int ListTools() {
    const ComApartment apartment;
    const std::vector<RegisteredTool> tools = ListRegisteredTools();
    for (const RegisteredTool& tool : tools) {
        std::printf("%-8s %-20s %s\n", tool.key.c_str(), tool.name.c_str(), tool.progId.c_str());
    }
    if (tools.empty()) std::fprintf(stderr, "no tools are registered under HKEY_LOCAL_MACHINE\\%s\n", kToolListKey);
    return tools.empty() ? 1 : 0;
}

int PlayDemo(const std::string& designDirectory, const std::string& simulatorPath) {
    RegisterHostTypeLibrary();
    return PlayDemoSession(designDirectory, simulatorPath);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "demo" && (argc == 3 || argc == 4)) {
        return PlayDemo(argv[2], argc == 4 ? argv[3] : WindowsPath(VANTIK_SXSIM_PROGRAM));
    }
    if (mode == "hold-link" && argc == 4) return HoldLink(argv[2], std::atoi(argv[3]));
    if (mode == "tools" && argc == 2) return ListTools();
    std::fprintf(stderr, "usage: refhost demo <design directory> [<schematic tool simulator>]\n"
                         "       refhost hold-link <design directory> <seconds>\n"
                         "       refhost tools\n");
    return 2;
}
