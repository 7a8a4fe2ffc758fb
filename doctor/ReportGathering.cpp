#include "doctor/ReportGathering.h"

#include <cstdio>
#include <map>
#include <optional>
#include <vector>

#include "base/CurrentDirectory.h"
#include "base/Environment.h"
#include "base/SplitNumbers.h"
#include "base/UniqueResource.h"
#include "coordination/LockFile.h"
#include "doctor/ProcessIdentity.h"
#include "doctor/ShellLookup.h"
#include "fsutil/DirectoryOperation.h"
#include "fsutil/PathChecks.h"
#include "fsutil/PathString.h"
#include "fsutil/RegistryText.h"
#include "launch/SchematicLauncher.h"

namespace vantik::doctor {
namespace {

constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000;

std::uint64_t Now() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return FileTimeValue(now);
}

// A file written "in the future" (another machine's clock) counts as just written.
std::int64_t SecondsSince(std::uint64_t written, std::uint64_t now) {
    return now > written ? static_cast<std::int64_t>((now - written) / kFileTimeUnitsPerSecond) : 0;
}

// What the file system tells of an entry without opening it.
struct EntryFacts {
    bool isDirectory = false;
    std::uint64_t size = 0;
    std::uint64_t lastWritten = 0;
};

std::optional<EntryFacts> FactsOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return EntryFacts{(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                      JoinHalves(data.nFileSizeHigh, data.nFileSizeLow),
                      FileTimeValue(data.ftLastWriteTime)};
}

FileReport ExamineFile(const char* name, const std::optional<std::string>& directory, std::uint64_t now) {
    FileReport file;
    file.name = name;
    if (!directory) return file;
    file.path = *directory + name;
    if (const std::optional<EntryFacts> facts = FactsOf(file.path)) {
        file.present = true;
        file.isDirectory = facts->isDirectory;
        file.size = facts->isDirectory ? 0 : facts->size;
        file.ageSeconds = SecondsSince(facts->lastWritten, now);
    }
    return file;
}

// An empty exchange directory is the current one, as the bare file names are.
std::string ExistingDirectoryPath(const std::string& exchangeDirectory) {
    return exchangeDirectory.empty() ? "." : exchangeDirectory;
}

// Whether a file can be made in the directory, as link start makes the lock
// file there: by making one that goes again when it is closed. The rights
// bits alone do not tell (an administrator writes where they forbid it, and
// an immutable directory refuses what they allow).
bool CanMakeFileIn(const std::string& directory, std::int32_t processId) {
    PathString probe(directory);
    probe.AddTrailingBackslash();
    const std::string name = probe.str() + "vantik-doctor-" + std::to_string(processId) + ".probe";
    const UniqueHandle file(::CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
    return static_cast<bool>(file);
}

std::optional<std::uint64_t> FreeBytesOf(const std::string& directory) {
    ULARGE_INTEGER available{};
    if (!::GetDiskFreeSpaceExA(directory.c_str(), &available, nullptr, nullptr)) return std::nullopt;
    return available.QuadPart;
}

// Link start makes only a local directory or a path; the design directory
// is named at all only when it exists.
DirectoryState ExchangeStateOf(const ExchangePlan& plan, std::int32_t processId) {
    if (!plan.exchangeDirectory) return DirectoryState::NotNamed;
    if (!plan.madeWhenMissing) return DirectoryState::Present;
    // The first level link start makes goes where a file can be made.
    std::string deepestExisting;
    switch (DirectoryOperation(plan.exchangeDirectory->c_str()).ForeseeMakePath(&deepestExisting)) {
        case DirectoryResult::AlreadyDirectory:
            return DirectoryState::Present;
        case DirectoryResult::Success:
            return CanMakeFileIn(deepestExisting, processId) ? DirectoryState::WouldBeMade
                                                             : DirectoryState::CannotBeMade;
        default:
            return DirectoryState::CannotBeMade;
    }
}

// The whole text, read in one open; nothing when it cannot be read, or when it
// grew past what the add-in reads since its size was taken.
std::optional<std::string> ReadLockText(const std::string& path) {
    const UniqueFile file(std::fopen(path.c_str(), "rb"));
    if (!file) return std::nullopt;
    std::string text;
    char piece[64 * 1024];
    while (const std::size_t read = std::fread(piece, 1, sizeof piece, file.Get())) {
        if (text.size() + read > static_cast<std::uint64_t>(kMaxLockFileBytes)) return std::nullopt;
        text.append(piece, read);
    }
    if (std::ferror(file.Get())) return std::nullopt;
    return text;
}

// Opened for appending as registration opens it, and closed at once: nothing
// is written.
bool OpensForAppending(const std::string& path) {
    const UniqueHandle file(::CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
}

// One open, no retries: a lock file held elsewhere right now is reported as
// such rather than waited for. Larger than the add-in reads, it is not read.
void ExamineLockFile(DoctorReport& report, std::uint64_t now) {
    const std::optional<EntryFacts> facts = FactsOf(report.lockFilePath);
    if (!facts) return;
    report.lockSize = facts->size;
    report.lockAgeSeconds = SecondsSince(facts->lastWritten, now);
    if (facts->isDirectory) {
        report.lockState = LockFileState::Unreadable;
        return;
    }
    report.lockWritable = OpensForAppending(report.lockFilePath);
    if (facts->size > static_cast<std::uint64_t>(kMaxLockFileBytes)) {
        report.lockState = LockFileState::TooLarge;
        return;
    }
    const std::optional<std::string> text = ReadLockText(report.lockFilePath);
    if (!text) {
        report.lockState = LockFileState::Unreadable;
        return;
    }
    report.lockState = LockFileState::Read;
    report.lockEntries = ParseLockEntries(*text);
    // The ids the report lists and those link start would ask about, each
    // asked once however many entries carry it.
    std::map<std::int32_t, bool> asked;
    const auto alive = [&](std::int32_t processId) {
        const auto known = asked.find(processId);
        if (known != asked.end()) return known->second;
        return asked[processId] = IsProcessAlive(processId);
    };
    for (std::size_t index = 0; index < report.lockEntries.size() && index < kListedLockEntries; ++index) {
        alive(report.lockEntries[index].processId);
    }
    DecideRegistration(report.lockEntries, kLayoutToolToken, report.callerProcessId, alive);
    for (const auto& [processId, isAlive] : asked) {
        if (isAlive) report.liveProcesses[processId] = IdentifyProcess(processId, facts->lastWritten, now);
    }
}

void ExamineExchange(DoctorReport& report, std::uint64_t now) {
    report.plan = PlanExchangeDirectory(report.designDirectory, report.preferLocal);
    report.exchangeState = ExchangeStateOf(report.plan, report.callerProcessId);
    const std::optional<std::string> directory =
        HasExchangeDirectory(report.exchangeState) ? report.plan.exchangeDirectory : std::nullopt;
    if (report.exchangeState == DirectoryState::Present) {
        const std::string existing = ExistingDirectoryPath(*directory);
        report.exchangeWritable = CanMakeFileIn(existing, report.callerProcessId);
        report.freeBytes = FreeBytesOf(existing);
    }
    if (directory) {
        report.lockFilePath = LockFilePath(*directory);
        ExamineLockFile(report, now);
    }
    report.outgoing = ExamineFile(kOutgoingExchangeFileName, directory, now);
    report.incoming = ExamineFile(kIncomingExchangeFileName, directory, now);
    report.loggingEnabled = ReadEnvironmentVariable(kLoggingVariable).has_value();
    report.incomingLog = ExamineFile(kIncomingLogName, directory, now);
    report.outgoingLog = ExamineFile(kOutgoingLogName, directory, now);
    report.earlyTickEnabled = ReadEnvironmentVariable(kNotifyVariable).has_value();
}

ToolHomeReport ExamineToolHome(const std::string& toolName) {
    ToolHomeReport home;
    home.value = ReadEnvironmentVariable(kToolHomeVariable);
    home.usable = ToolHomeUsable();
    if (home.value) {
        home.programPath = ToolProgramPath(*home.value, toolName);
        home.programPresent = PathExists(home.programPath);
    }
    return home;
}

// The program matters only where a launch would start the shell: with a
// usable TLK_HOME.
ShellReport ExamineShell(const DoctorReport& report) {
    ShellReport shellReport;
    const std::optional<Shell> shell = FindShell();
    if (!shell) return shellReport;
    shellReport.path = shell->path;
    shellReport.native = shell->native;
    if (report.toolHome.usable) {
        shellReport.toolHome = ToolHomeForShell(*report.toolHome.value);
        const ProgramLookup lookup =
            LookUpProgram(*shell, shellReport.toolHome, report.toolName, report.designDirectory);
        shellReport.program = lookup.program;
        shellReport.findsProgram = lookup.found;
    }
    return shellReport;
}

bool KeyExists(HKEY root, const std::string& subkey, REGSAM view) {
    UniqueRegistryKey key;
    return ::RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE | view, key.Put()) == ERROR_SUCCESS;
}

// A 64-bit view exists where this 32-bit program runs on 64-bit Windows.
bool HasSixtyFourBitView() {
#ifdef _WIN64
    return true;
#else
    BOOL wow64 = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
#endif
}

}  // namespace

ServerMachine MachineOf(const std::string& path) {
    const UniqueFile file(std::fopen(path.c_str(), "rb"));
    if (!file) return ServerMachine::Unknown;
    IMAGE_DOS_HEADER dosHeader{};
    if (std::fread(&dosHeader, sizeof dosHeader, 1, file.Get()) != 1 || dosHeader.e_magic != IMAGE_DOS_SIGNATURE ||
        std::fseek(file.Get(), dosHeader.e_lfanew, SEEK_SET) != 0) {
        return ServerMachine::Other;
    }
    DWORD signature = 0;
    IMAGE_FILE_HEADER fileHeader{};
    if (std::fread(&signature, sizeof signature, 1, file.Get()) != 1 || signature != IMAGE_NT_SIGNATURE ||
        std::fread(&fileHeader, sizeof fileHeader, 1, file.Get()) != 1) {
        return ServerMachine::Other;
    }
    switch (fileHeader.Machine) {
        case IMAGE_FILE_MACHINE_I386: return ServerMachine::X86;
        case IMAGE_FILE_MACHINE_AMD64: return ServerMachine::X64;
        default: return ServerMachine::Other;
    }
}

RegistrationReport ReadRegistration(HKEY classesRoot, const std::string& progId, REGSAM view) {
    RegistrationReport registration;
    if (!KeyExists(classesRoot, progId, view)) return registration;
    const std::optional<std::string> classId = ReadRegistryString(classesRoot, progId + "\\CLSID", nullptr, view);
    if (!classId) {
        registration.state = RegistrationState::NoClassId;
        return registration;
    }
    registration.classId = *classId;
    const std::optional<std::string> server =
        ReadRegistryString(classesRoot, "CLSID\\" + *classId + "\\InprocServer32", nullptr, view);
    if (!server) {
        registration.state = RegistrationState::NoServer;
        return registration;
    }
    registration.state = RegistrationState::Registered;
    registration.serverPath = *server;
    registration.serverExists = PathExists(*server);
    if (registration.serverExists) registration.machine = MachineOf(*server);
    return registration;
}

DoctorReport GatherReport(const DoctorOptions& options) {
    const std::uint64_t now = Now();
    DoctorReport report;
    PathString designDirectory(options.designDirectory);
    // Link start turns the host's slashes into backslashes before anything else.
    designDirectory.ToBackslashes();
    report.designDirectory = designDirectory;
    std::string ignored;
    report.designDirectoryExists = UseDesignDirectory(report.designDirectory, ignored);
    report.preferLocal = options.preferLocal;
    report.toolName = options.toolName;
    report.launch = options.launch;
    report.hostBits = options.hostBits;
    report.callerProcessId = static_cast<std::int32_t>(::GetCurrentProcessId());
    report.currentDirectory = CurrentDirectory().value_or("");
    ExamineExchange(report, now);
    report.toolHome = ExamineToolHome(options.toolName);
    report.shell = ExamineShell(report);
    report.hosts32.registration = ReadRegistration(HKEY_CLASSES_ROOT, kAddinProgId, KEY_WOW64_32KEY);
    report.hosts64.viewExists = HasSixtyFourBitView();
    if (report.hosts64.viewExists) {
        report.hosts64.registration = ReadRegistration(HKEY_CLASSES_ROOT, kAddinProgId, KEY_WOW64_64KEY);
    }
    return report;
}

}  // namespace vantik::doctor
