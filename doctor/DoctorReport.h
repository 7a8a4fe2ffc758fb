#pragma once
// What the doctor finds out about a link the layout host would start now, as
// plain values: filled by GatherReport, judged and printed by pure code, so
// that every sentence the user reads can be checked without a file system.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "coordination/AddinIdentity.h"
#include "coordination/ExchangeDirectory.h"
#include "coordination/LinkMessages.h"
#include "coordination/LockFileText.h"
#include "launch/LaunchText.h"

namespace vantik::doctor {

// While a link runs, the schematic tool takes each batch within the second or
// two between the layout's poll ticks, and the add-in reads each message at
// its next tick: an exchange file older than this was not taken.
constexpr std::int64_t kUntakenSeconds = 5;

// The file name the add-in's DLL has in every process that loaded it.
constexpr const char* kAddinFileName = "VantikToolSX.DLL";

// The report lists this many lock entries at most; the judgement reads them all.
constexpr std::size_t kListedLockEntries = 50;

enum class HostBits { Either, Bits32, Bits64 };

struct DoctorOptions {
    std::string designDirectory;  // as given
    bool preferLocal = false;     // the host prefers a local exchange directory
    bool json = false;
    std::string toolName = kDefaultToolName;
    bool launch = true;                     // the host may ask the add-in to start the schematic tool
    HostBits hostBits = HostBits::Either;  // the layout host's bitness, when known
};

enum class DirectoryState {
    Present,       // an existing directory
    WouldBeMade,   // missing; link start makes it
    CannotBeMade,  // missing, and making it would fail (a file in the way, a relative path)
    NotNamed,      // the rule names no directory
};

// A link started now would have its exchange directory: there, or made by link start.
inline bool HasExchangeDirectory(DirectoryState state) {
    return state == DirectoryState::Present || state == DirectoryState::WouldBeMade;
}

struct FileReport {
    std::string name;
    std::string path;  // empty when there is no exchange directory
    bool present = false;
    bool isDirectory = false;  // a directory stands where the file belongs
    std::uint64_t size = 0;
    std::int64_t ageSeconds = 0;  // since the last write
};

enum class LockFileState {
    Absent,
    Read,
    Unreadable,  // there, but it could not be opened or read now
    TooLarge,    // larger than the add-in reads: it counts as unreadable
};

// Who runs under a live process id now: what tells the process that wrote a
// lock entry from one that took over its id after it ended.
struct ProcessIdentity {
    std::string imageName;            // the program's file name; empty when it cannot be asked
    std::optional<std::int64_t> startedSecondsAgo;
    std::optional<bool> startedAfterLockFileWritten;
    std::optional<bool> hasAddinLoaded;  // nothing when its modules cannot be listed
};

struct ToolHomeReport {
    std::optional<std::string> value;  // TLK_HOME, when set
    bool usable = false;               // set and naming an existing path, as a launch checks it
    std::string programPath;           // what the launch script runs; empty without TLK_HOME
    bool programPresent = false;
};

// The shell the launch starts "launchSX.sh" with, and whether that shell
// finds the schematic program where the launch script looks for it.
struct ShellReport {
    std::optional<std::string> path;  // the "sh" the launch would start
    bool native = false;              // the system's own shell under Wine
    std::string toolHome;             // TLK_HOME as the launch hands it to that shell
    std::string program;              // $TLK_HOME/bin/<name> as that shell reads it
    std::optional<bool> findsProgram; // nothing without a shell or a usable TLK_HOME
};

enum class RegistrationState {
    NotRegistered,  // no ProgID key
    NoClassId,      // the ProgID names no class
    NoServer,       // the class has no in-process server
    Registered,
};

// What the registered server file is built for.
enum class ServerMachine { Unknown, X86, X64, Other };

struct RegistrationReport {
    RegistrationState state = RegistrationState::NotRegistered;
    std::string classId;
    std::string serverPath;
    bool serverExists = false;
    ServerMachine machine = ServerMachine::Unknown;
};

// The registry as hosts of one bitness see it.
struct HostRegistration {
    bool viewExists = true;  // false for 64-bit hosts on 32-bit Windows
    RegistrationReport registration;
};

struct DoctorReport {
    std::string designDirectory;  // with backslashes, as link start passes it on
    bool designDirectoryExists = false;
    bool preferLocal = false;
    std::string toolName;
    bool launch = true;
    HostBits hostBits = HostBits::Either;
    // Who asks: the doctor itself, never in the lock file, so the lock file
    // is judged as for a layout process that has not registered yet.
    std::int32_t callerProcessId = 0;
    std::string currentDirectory;  // where bare exchange file names are looked up

    ExchangePlan plan;
    DirectoryState exchangeState = DirectoryState::NotNamed;
    bool exchangeWritable = false;              // a file can be made in it now
    std::optional<std::uint64_t> freeBytes;     // on its drive, when known

    std::string lockFilePath;  // empty without an exchange directory
    LockFileState lockState = LockFileState::Absent;
    bool lockWritable = false;  // it opens for appending
    std::uint64_t lockSize = 0;
    std::int64_t lockAgeSeconds = 0;  // since its last write
    LockEntries lockEntries;  // every entry, in file order
    // The live processes among the entries' ids, by id: those of the listed
    // entries and every one link start would ask about. Any other id counts
    // as dead.
    std::map<std::int32_t, ProcessIdentity> liveProcesses;

    FileReport outgoing;
    FileReport incoming;
    bool loggingEnabled = false;
    FileReport incomingLog;
    FileReport outgoingLog;
    bool earlyTickEnabled = false;

    ToolHomeReport toolHome;
    ShellReport shell;
    HostRegistration hosts32;
    HostRegistration hosts64;
};

// An entry as the lock file holds it: tool, process id and viewpoint.
std::string EntryText(const LockEntry& entry);
// The program a live process runs, or words saying it cannot be named.
std::string ProgramName(const ProcessIdentity& identity);

// The process behind an entry's id when it is alive, else null.
const ProcessIdentity* LiveProcess(const DoctorReport& report, std::int32_t processId);

// Behind a refusal by a live lock entry: a link of this tool running here, a
// process that took over the id of one that ended, or no telling which.
enum class HolderKind { None, RunningLink, Stale, Unknown };

struct LinkJudgement {
    // The message link start would refuse the link with: 103 without an
    // exchange directory, else the lock file's refusal (107, 108, 109);
    // nothing when the link is accepted.
    std::optional<MessageId> refusal;
    std::string message;  // as the add-in shows it, the tool name in place
    std::optional<std::size_t> decidingEntry;  // the lock entry that refused, by its index
    HolderKind holder = HolderKind::None;
    std::string reason;  // why, in words, for a refusal
};

// What link start would answer, step by step as it goes: the exchange
// directory, the lock file's reading, the registration decision, the write.
LinkJudgement JudgeLink(const DoctorReport& report);

enum class LaunchVerdict {
    NotAsked,         // the host does not ask the add-in to launch
    Starts,           // the shell starts and finds the schematic program
    NoToolHome,       // kToolHomeMessage (101); the link goes on without a schematic tool
    NoShell,          // kLaunchFailedMessage (104); the link is refused
    ProgramNotFound,  // the shell starts but finds no schematic program
};

struct LaunchJudgement {
    LaunchVerdict verdict = LaunchVerdict::NotAsked;
    std::string reason;
};

LaunchJudgement JudgeLaunch(const DoctorReport& report);

// Whether a host of that bitness can create the add-in, and why not.
struct CreationJudgement {
    bool creatable = false;
    std::string reason;  // empty when creatable
};

CreationJudgement JudgeCreation(const HostRegistration& hosts, bool bits64);

// Everything that keeps a link from working, one sentence each; empty when
// all is clear. A running link of this tool is no problem.
std::vector<std::string> Problems(const DoctorReport& report);

// 0 when there is no problem, 1 when there is.
int ExitCodeOf(const DoctorReport& report);

// Exchange-file hints: only while a link of this tool runs does an old file
// mean that one side is not taking what the other wrote.
bool OutgoingUntaken(const DoctorReport& report);
bool IncomingUntaken(const DoctorReport& report);

}  // namespace vantik::doctor
