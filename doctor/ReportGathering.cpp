#include "doctor/ReportGathering.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "coordination/LockFile.h"
#include "fsutil/DirectoryOperation.h"
#include "fsutil/Environment.h"
#include "fsutil/FileStamp.h"
#include "fsutil/FileText.h"
#include "fsutil/PathChecks.h"
#include "fsutil/PathString.h"
#include "fsutil/RegistryText.h"
#include "fsutil/UniqueResource.h"
#include "launch/SchematicLauncher.h"

namespace vantik::doctor {
namespace {

constexpr std::uint64_t kFileTimeUnitsPerSecond = 10000000;

std::string CurrentDirectoryText() {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return {};
        if (length < buffer.size()) return std::string(buffer.data(), length);
        buffer.resize(length);
    }
}

std::uint64_t Now() {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

// A file written "in the future" (another machine's clock) counts as just written.
std::int64_t SecondsSince(std::uint64_t written) {
    const std::uint64_t now = Now();
    return now > written ? static_cast<std::int64_t>((now - written) / kFileTimeUnitsPerSecond) : 0;
}

FileReport ExamineFile(const char* name, const std::optional<std::string>& directory) {
    FileReport file;
    file.name = name;
    if (!directory) return file;
    file.path = *directory + name;
    if (const std::optional<FileStamp> stamp = StampOf(file.path)) {
        file.present = true;
        file.size = stamp->size;
        file.ageSeconds = SecondsSince(stamp->lastWritten);
    }
    return file;
}

// Link start makes only a local directory or a path; the design directory
// is named at all only when it exists.
DirectoryState ExchangeStateOf(const ExchangePlan& plan) {
    if (!plan.exchangeDirectory) return DirectoryState::NotNamed;
    if (!plan.madeWhenMissing) return DirectoryState::Present;
    switch (DirectoryOperation(plan.exchangeDirectory->c_str()).ForeseeMakePath()) {
        case DirectoryResult::AlreadyDirectory:
            return DirectoryState::Present;
        case DirectoryResult::Success:
            return DirectoryState::WouldBeMade;
        default:
            return DirectoryState::CannotBeMade;
    }
}

// An empty exchange directory is the current one, as the bare file names are.
std::string ExistingDirectoryPath(const std::string& exchangeDirectory) {
    return exchangeDirectory.empty() ? "." : exchangeDirectory;
}

// One open, no retries: a lock file held elsewhere right now is reported as
// such rather than waited for.
void ExamineLockFile(DoctorReport& report) {
    if (!PathExists(report.lockFilePath)) return;
    report.lockWritable = IsReadWritablePath(report.lockFilePath);
    std::string text;
    const UniqueFile file(std::fopen(report.lockFilePath.c_str(), "rb"));
    if (!file || !ReadToEnd(file.Get(), text)) {
        report.lockState = LockFileState::Unreadable;
        return;
    }
    report.lockState = LockFileState::Read;
    for (const LockEntry& entry : ParseLockEntries(text)) {
        report.holders.push_back({entry, IsProcessAlive(entry.processId)});
    }
}

void ExamineExchange(DoctorReport& report) {
    report.plan = PlanExchangeDirectory(report.designDirectory, report.preferLocal);
    report.exchangeState = ExchangeStateOf(report.plan);
    const std::optional<std::string> directory =
        HasExchangeDirectory(report.exchangeState) ? report.plan.exchangeDirectory : std::nullopt;
    if (report.exchangeState == DirectoryState::Present) {
        report.exchangeWritable = IsReadWritablePath(ExistingDirectoryPath(*directory));
    }
    if (directory) {
        report.lockFilePath = LockFilePath(*directory);
        ExamineLockFile(report);
    }
    report.outgoing = ExamineFile(kOutgoingExchangeFileName, directory);
    report.incoming = ExamineFile(kIncomingExchangeFileName, directory);
    report.loggingEnabled = ReadEnvironmentVariable(kLoggingVariable).has_value();
    report.incomingLog = ExamineFile(kIncomingLogName, directory);
    report.outgoingLog = ExamineFile(kOutgoingLogName, directory);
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

bool KeyExists(HKEY root, const std::string& subkey) {
    UniqueRegistryKey key;
    return ::RegOpenKeyExA(root, subkey.c_str(), 0, KEY_QUERY_VALUE, key.Put()) == ERROR_SUCCESS;
}

}  // namespace

RegistrationReport ReadRegistration(HKEY classesRoot, const std::string& progId) {
    RegistrationReport registration;
    if (!KeyExists(classesRoot, progId)) return registration;
    const std::optional<std::string> classId = ReadRegistryString(classesRoot, progId + "\\CLSID", nullptr);
    if (!classId) {
        registration.state = RegistrationState::NoClassId;
        return registration;
    }
    registration.classId = *classId;
    const std::optional<std::string> server =
        ReadRegistryString(classesRoot, "CLSID\\" + *classId + "\\InprocServer32", nullptr);
    if (!server) {
        registration.state = RegistrationState::NoServer;
        return registration;
    }
    registration.state = RegistrationState::Registered;
    registration.serverPath = *server;
    registration.serverExists = PathExists(*server);
    return registration;
}

DoctorReport GatherReport(const DoctorOptions& options) {
    DoctorReport report;
    PathString designDirectory(options.designDirectory);
    // Link start turns the host's slashes into backslashes before anything else.
    designDirectory.ToBackslashes();
    report.designDirectory = designDirectory;
    std::string ignored;
    report.designDirectoryExists = UseDesignDirectory(report.designDirectory, ignored);
    report.preferLocal = options.preferLocal;
    report.toolName = options.toolName;
    report.callerProcessId = static_cast<std::int32_t>(::GetCurrentProcessId());
    report.currentDirectory = CurrentDirectoryText();
    ExamineExchange(report);
    report.toolHome = ExamineToolHome(options.toolName);
    report.registration = ReadRegistration(HKEY_CLASSES_ROOT, kAddinProgId);
    return report;
}

}  // namespace vantik::doctor
