#pragma once
// What the doctor finds out about a link the layout host would start now, as
// plain values: filled by GatherReport, judged and printed by pure code, so
// that every sentence the user reads can be checked without a file system.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "coordination/ExchangeDirectory.h"
#include "coordination/LockFileText.h"
#include "launch/LaunchText.h"

namespace vantik::doctor {

// An outgoing file older than this was not taken: the schematic tool takes a
// batch within the second or two between the layout's poll ticks.
constexpr std::int64_t kStaleOutgoingSeconds = 5;

// The ProgID the add-in's registry script registers, by which hosts create it.
constexpr const char* kAddinProgId = "Vantik.SX";

struct DoctorOptions {
    std::string designDirectory;  // as given
    bool preferLocal = false;     // the host prefers a local exchange directory
    bool json = false;
    std::string toolName = kDefaultToolName;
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
    std::uint64_t size = 0;
    std::int64_t ageSeconds = 0;  // since the last write
};

enum class LockFileState { Absent, Read, Unreadable };

struct LockHolder {
    LockEntry entry;
    bool alive = false;
};

struct ToolHomeReport {
    std::optional<std::string> value;  // TLK_HOME, when set
    bool usable = false;               // set and naming an existing path, as a launch checks it
    std::string programPath;           // what the launch script runs; empty without TLK_HOME
    bool programPresent = false;
};

enum class RegistrationState {
    NotRegistered,  // no ProgID key
    NoClassId,      // the ProgID names no class
    NoServer,       // the class has no in-process server
    Registered,
};

struct RegistrationReport {
    RegistrationState state = RegistrationState::NotRegistered;
    std::string classId;
    std::string serverPath;
    bool serverExists = false;
};

struct DoctorReport {
    std::string designDirectory;  // with backslashes, as link start passes it on
    bool designDirectoryExists = false;
    bool preferLocal = false;
    std::string toolName;
    // Who asks: the doctor itself, never in the lock file, so the lock file
    // is judged as for a layout process that has not registered yet.
    std::int32_t callerProcessId = 0;
    std::string currentDirectory;  // where bare exchange file names are looked up

    ExchangePlan plan;
    DirectoryState exchangeState = DirectoryState::NotNamed;
    bool exchangeWritable = false;

    std::string lockFilePath;  // empty without an exchange directory
    LockFileState lockState = LockFileState::Absent;
    bool lockWritable = false;
    std::vector<LockHolder> holders;

    FileReport outgoing;
    FileReport incoming;
    bool loggingEnabled = false;
    FileReport incomingLog;
    FileReport outgoingLog;

    ToolHomeReport toolHome;
    RegistrationReport registration;
};

enum class LinkVerdict {
    Accepted,
    NoExchangeDirectory,  // message 103
    SameApplication,      // 107
    OtherApplication,     // 108
    LockNotUpdated,       // 109
};

struct LinkJudgement {
    LinkVerdict verdict = LinkVerdict::Accepted;
    unsigned messageId = 0;  // 0 when accepted
    std::string message;     // as the add-in shows it, the tool name in place
};

// What link start would answer, step by step as it goes: the exchange
// directory, the lock file's reading, the registration decision, the write.
LinkJudgement JudgeLink(const DoctorReport& report);

// 0 when a link would start, 1 when it would be refused.
int ExitCodeOf(const LinkJudgement& judgement);

bool OutgoingLooksStale(const DoctorReport& report);

}  // namespace vantik::doctor
