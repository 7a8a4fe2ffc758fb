// vantik-tryout: the add-in at work on this machine, in one command. After
// the add-in was registered with regsvr32, it plays a short cross-probe
// session, as a layout host does, against the schematic tool simulator in a
// scratch design directory, and tells what crossed the exchange directory.
//   vantik-tryout [DESIGN_DIRECTORY]
//   vantik-tryout --version | --help
#include <windows.h>
#include <oleauto.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "base/Environment.h"
#include "coordination/ExchangeDirectory.h"
#include "fsutil/DirectoryOperation.h"
#include "fsutil/PathChecks.h"
#include "refhost/DemoSession.h"
#include "refhost/HostSession.h"

using namespace vantik;
using namespace vantik::refhost;

namespace {

// The same code is listed as bad usage in UsageText.
constexpr int kBadUsage = 2;
constexpr const char* kSimulatorName = "vantik_sxsim.exe";
#ifdef _WIN64
constexpr const char* kBits = "64-bit";
#else
constexpr const char* kBits = "32-bit";
#endif

const char* UsageText() {
    return "usage: vantik-tryout [DESIGN_DIRECTORY]\n"
           "       vantik-tryout --version | --help\n"
           "Plays a short cross-probe session between the registered add-in, loaded into\n"
           "this program as a layout host loads it, and the schematic tool simulator\n"
           "(vantik_sxsim.exe beside this program or one folder up), in a scratch design\n"
           "directory under TEMP unless one is given, and tells line by line what crossed\n"
           "the exchange directory. Register the add-in of this program's bitness first.\n"
           "Exit code: 0 the session went as planned, 1 it did not, 2 bad usage.\n";
}

// A return equal to the buffer size means the path was cut off, so the buffer is doubled (260,
// 520, …) and the call repeated. A failure gives an empty path.
std::string ProgramPath() {
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) return std::string(path.data(), length);
        path.resize(path.size() * 2);
    }
}

// "C:\tools\x.exe" gives "C:\tools", while a path with no backslash gives an empty string.
std::string FolderOf(const std::string& path) {
    const std::size_t separator = path.find_last_of('\\');
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

// The package keeps one simulator for both bitnesses above their folders.
std::optional<std::string> FindSimulator(const std::string& programFolder) {
    // Tries the program's folder first, then its parent. An empty folder is skipped so that no
    // relative "\vantik_sxsim.exe" is probed.
    for (const std::string& folder : {programFolder, FolderOf(programFolder)}) {
        const std::string candidate = folder + "\\" + kSimulatorName;
        if (!folder.empty() && PathExists(candidate)) return candidate;
    }
    return std::nullopt;
}

// A fresh folder under TEMP, so that no earlier session's files take part.
std::optional<std::string> MakeScratchFolder() {
    const std::optional<std::string> temp = ReadEnvironmentVariable("TEMP");
    if (!temp) return std::nullopt;
    // CreateDirectoryA fails on an existing folder, so a name already in use gives nullopt rather
    // than reusing it.
    const std::string folder = *temp + "\\vantik-tryout-" + std::to_string(::GetCurrentProcessId()) + "-" +
                               std::to_string(::GetTickCount());
    if (!::CreateDirectoryA(folder.c_str(), nullptr)) return std::nullopt;
    return folder;
}

// The host's type library is part of this program; it is registered for the
// session and taken out again unless it was registered before.
class HostTypeLibrary {
public:
    // hadIt_ is taken before registering, so the destructor removes the registration only when
    // this run added it.
    explicit HostTypeLibrary(const std::string& programPath) {
        ComPtr<ITypeLib> library;
        hadIt_ = SUCCEEDED(::LoadRegTypeLib(LIBID_RoutanaHostLib, 1, 0, LOCALE_NEUTRAL, library.Put()));
        registered_ = SUCCEEDED(RegisterHostTypeLibrary(programPath));
    }
    ~HostTypeLibrary() {
        if (registered_ && !hadIt_) UnregisterHostTypeLibrary();
    }
    HostTypeLibrary(const HostTypeLibrary&) = delete;
    HostTypeLibrary& operator=(const HostTypeLibrary&) = delete;
    bool Registered() const { return registered_; }

private:
    bool hadIt_ = false;
    bool registered_ = false;
};

// The simulator is looked up before anything is created, so a missing simulator leaves nothing
// behind. The type library stays registered for the whole PlayDemoSession call because hostLibrary
// lives to the end of this function.
int TryOut(const std::optional<std::string>& givenDesignDirectory) {
    const std::string programPath = ProgramPath();
    std::printf("vantik-tryout %s (%s): a cross-probe session with the add-in registered for %s hosts\n",
                VANTIK_VERSION_DOTTED, kBits, kBits);
    const std::optional<std::string> simulator = FindSimulator(FolderOf(programPath));
    if (!simulator) {
        std::fprintf(stderr, "vantik-tryout: no %s beside this program or one folder up\n", kSimulatorName);
        return 1;
    }
    // The session's exchange directory is its design directory.
    if (const std::optional<std::string> exchange = ReadEnvironmentVariable(kExchangeDirectoryVariable)) {
        std::printf("note: %s=%s is set; this session uses the design directory instead\n",
                    kExchangeDirectoryVariable, exchange->c_str());
        ::SetEnvironmentVariableA(kExchangeDirectoryVariable, nullptr);
    }
    std::optional<std::string> scratch;
    std::string designDirectory;
    if (givenDesignDirectory) {
        designDirectory = *givenDesignDirectory;
    } else {
        scratch = MakeScratchFolder();
        if (!scratch || !::CreateDirectoryA((*scratch + "\\board").c_str(), nullptr)) {
            std::fprintf(stderr, "vantik-tryout: cannot make a scratch design directory under TEMP\n");
            return 1;
        }
        designDirectory = *scratch + "\\board";
    }
    const HostTypeLibrary hostLibrary(programPath);
    if (!hostLibrary.Registered()) {
        std::fprintf(stderr, "vantik-tryout: cannot register the host's type library from %s\n",
                     programPath.c_str());
        return 1;
    }
    const int result = PlayDemoSession(designDirectory, *simulator);
    // Only a scratch folder is removed, and only after a session that returned 0. A design
    // directory given by the user is never touched.
    if (scratch && result == 0) {
        DirectoryOperation(scratch->c_str()).RemoveTree(true);
    } else if (scratch) {
        std::printf("the session's files stay in %s\n", designDirectory.c_str());
    }
    return result;
}

}  // namespace

// A help flag anywhere wins over --version. --version anywhere wins over an argument count check,
// so "--version extra" still prints the version.
int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h" || argument == "/?") {
            std::fputs(UsageText(), stdout);
            return 0;
        }
    }
    for (const std::string& argument : arguments) {
        if (argument == "--version") {
            std::printf("vantik-tryout %s (%s)\n", VANTIK_VERSION_DOTTED, kBits);
            return 0;
        }
    }
    // More than one argument, or one starting with "-", is bad usage, e.g. "vantik-tryout -x"
    // exits with 2.
    if (arguments.size() > 1 || (arguments.size() == 1 && !arguments[0].empty() && arguments[0][0] == '-')) {
        std::fputs(UsageText(), stderr);
        return kBadUsage;
    }
    return TryOut(arguments.empty() ? std::nullopt : std::optional<std::string>(arguments[0]));
}
