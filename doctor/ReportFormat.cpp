/*
 * Renders a gathered DoctorReport in two forms: plain text lines for people and one JSON object
 * for scripts. Both walk the report in a fixed order and take their judgements from JudgeLink,
 * JudgeLaunch, JudgeCreation and Problems, so the two forms agree on a verdict. Text findings pass
 * through AddLine, which escapes control bytes in each finding. Every JSON string passes through
 * JsonQuoted, and every object is built by JsonObject from values that arrive already rendered.
 * Small enumerator helpers give the words for the text form and fixed lower-case tokens for the
 * JSON form.
 */
#include "doctor/ReportFormat.h"

#include "coordination/LinkMessages.h"
#include "launch/SchematicLauncher.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace vantik::doctor {
namespace {

// Shown for the lock file and for each file whose path is empty, which is the case when no
// exchange directory was taken.
constexpr const char* kNoExchangeDirectory = "none (no exchange directory)";

// Used only for the rules where the variable is set; an absent value would print as nothing after
// the '='.
std::string VariableSetTo(const ExchangePlan& plan) {
    return std::string(kExchangeDirectoryVariable) + "=" + plan.variableValue.value_or("");
}

// One sentence per exchange rule. HostDesign and HostLocal both mean the variable is unset and
// differ only in the host's preference. The other rules quote the variable's value before naming
// where the files go. The trailing empty return covers a value outside the listed enumerators.
std::string RuleText(const ExchangePlan& plan) {
    const std::string unset = std::string(kExchangeDirectoryVariable) + " is not set and the host ";
    const std::string localDirectory = std::string(kLocalExchangeFolderName) +
                                       "\\<last part of the design directory> under the temporary directory";
    switch (plan.rule) {
        case ExchangeRule::HostDesign:
            return unset + "does not prefer a local directory: the design directory";
        case ExchangeRule::HostLocal:
            return unset + "prefers a local directory: " + localDirectory;
        case ExchangeRule::Design:
            return VariableSetTo(plan) + ": the design directory";
        case ExchangeRule::Local:
            return VariableSetTo(plan) + ": " + localDirectory;
        case ExchangeRule::Path:
            return VariableSetTo(plan) + ": that directory";
        case ExchangeRule::Empty:
            return std::string(kExchangeDirectoryVariable) +
                   " is set to nothing: the exchange files go under their bare names into the host's "
                   "current directory";
    }
    return {};
}

// Whole units, rounded down, in binary steps. 5,000,000 bytes is under 1024 MB, so it reads "4 MB
// free" (5,000,000 / 1,048,576 = 4.77). 3,500,000,000 bytes reads "3 GB free".
std::string FreeSpaceText(std::uint64_t bytes) {
    constexpr std::uint64_t kMegabyte = 1024 * 1024;
    if (bytes < kMegabyte) return std::to_string(bytes) + " bytes free";
    if (bytes < 1024 * kMegabyte) return std::to_string(bytes / kMegabyte) + " MB free";
    return std::to_string(bytes / (1024 * kMegabyte)) + " GB free";
}

// With no directory, the reason depends on the rule: local rules fail for want of a temporary
// directory, and the others fail because the design directory does not exist. The Empty rule names
// no path of its own, so the host's current directory is shown instead. Free space is appended
// only when it was measured, and a NotNamed state adds no note.
std::string DirectoryText(const DoctorReport& report) {
    if (!report.plan.exchangeDirectory) {
        return IsLocalRule(report.plan.rule)
                   ? "none: no usable temporary directory (TMPDIR, TEMP, TMP or C:\\)"
                   : "none: the design directory is not an existing directory";
    }
    const std::string directory = report.plan.rule == ExchangeRule::Empty
                                      ? "the host's current directory, here " + report.currentDirectory
                                      : *report.plan.exchangeDirectory;
    const std::string freeSpace = report.freeBytes ? ", " + FreeSpaceText(*report.freeBytes) : "";
    switch (report.exchangeState) {
        case DirectoryState::Present:
            return directory + (report.exchangeWritable ? " (exists, writable" : " (exists, not writable") +
                   freeSpace + ")";
        case DirectoryState::WouldBeMade:
            return directory + " (missing; link start makes it)";
        case DirectoryState::CannotBeMade:
            return directory + " (missing, and link start cannot make it)";
        case DirectoryState::NotNamed:
            break;
    }
    return directory;
}

// The lock file path is filled in only when an exchange directory was taken, so an empty one marks
// every exchange path as unknown.
bool HasExchangePaths(const DoctorReport& report) { return !report.lockFilePath.empty(); }

// Appends only what was learned: an unknown age or an unknown module state adds nothing. A full
// line reads "<program>, started 3 min 20 s ago, the add-in loaded".
std::string IdentityText(const ProcessIdentity& identity) {
    std::string text = ProgramName(identity);
    if (identity.startedSecondsAgo) text += ", started " + AgeText(*identity.startedSecondsAgo) + " ago";
    if (identity.hasAddinLoaded) {
        text += *identity.hasAddinLoaded ? ", the add-in loaded" : ", without the add-in";
    }
    return text;
}

// A process id for which LiveProcess returns null is reported as dead; otherwise its identity
// follows.
std::string EntryFinding(const DoctorReport& report, const LockEntry& entry) {
    const ProcessIdentity* process = LiveProcess(report, entry.processId);
    return EntryText(entry) + (process ? ": alive, " + IdentityText(*process) : ": dead");
}

// Absent and Unreadable show no age. TooLarge shows size and age but no entries, since the file
// was not parsed. Read shows the entry count, singular for exactly one, then the age, and a note
// when the file would not open for appending.
std::string LockFileText(const DoctorReport& report) {
    if (!HasExchangePaths(report)) return kNoExchangeDirectory;
    const std::string written = ", written " + AgeText(report.lockAgeSeconds) + " ago";
    switch (report.lockState) {
        case LockFileState::Absent:
            return report.lockFilePath + " (none yet)";
        case LockFileState::Unreadable:
            return report.lockFilePath + " (there, but cannot be read now)";
        case LockFileState::TooLarge:
            return report.lockFilePath + " (" + std::to_string(report.lockSize) +
                   " bytes, too large to be read" + written + ")";
        case LockFileState::Read:
            break;
    }
    const std::size_t count = report.lockEntries.size();
    return report.lockFilePath + " (" + std::to_string(count) + (count == 1 ? " entry" : " entries") + written +
           (report.lockWritable ? ")" : ", not writable)");
}

// An unset refusal means the link would be accepted. When the deciding holder is a running link,
// the refusal is phrased as a second link being turned away, with the judgement's reason
// describing the running one. Otherwise the reason follows in parentheses, and only when there is
// one.
std::string LinkText(const DoctorReport& report, const LinkJudgement& judgement) {
    if (!judgement.refusal) return "accepted";
    const std::string refusal = "refused with message " + std::to_string(*judgement.refusal) + ": " +
                                judgement.message;
    if (judgement.holder == HolderKind::RunningLink) {
        return "a link of " + report.toolName + " runs here (" + judgement.reason + "); another one is " + refusal;
    }
    return refusal + (judgement.reason.empty() ? "" : " (" + judgement.reason + ")");
}

// Indexes lockEntries through decidingEntry without a check, so it is called only for a Stale
// holder, where the judgement names the entry that decided.
std::string StaleEntryHint(const DoctorReport& report, const LinkJudgement& judgement) {
    const LockEntry& entry = report.lockEntries[*judgement.decidingEntry];
    return "the entry \"" + EntryText(entry) + "\" holds the place for a process that is gone: while no link of " +
           report.toolName + " runs through this directory, remove that line from the lock file";
}

// Checks go from least to most known: no path, not present, a directory in the file's place, and
// only then size and age.
std::string FileText(const FileReport& file) {
    if (file.path.empty()) return file.name + ": " + kNoExchangeDirectory;
    if (!file.present) return file.path + ": none";
    if (file.isDirectory) return file.path + ": a directory, not a file";
    return file.path + ": " + std::to_string(file.size) + " bytes, written " + AgeText(file.ageSeconds) + " ago";
}

// An exchange file there without a link running is left from an earlier one.
std::string ExchangeFileText(const FileReport& file, bool linkRuns) {
    // Only a real file counts as left over. A missing entry or a directory in its place never
    // does, and nothing does while a link runs.
    const bool leftOver = file.present && !file.isDirectory && !linkRuns;
    return FileText(file) + (leftOver ? " (left from an earlier link; the next link start deletes it)" : "");
}

// Whether a variable that switches something on, present whatever its value, is set.
std::string SwitchText(bool on, const char* variable) {
    return on ? std::string("on (") + variable + " is set)" : std::string("off (") + variable + " is not set)";
}

// The Starts case dereferences the shell path, so it relies on a launch being judged to start only
// when a shell was found. NotAsked and the failure cases quote the judgement's reason.
std::string LaunchText(const DoctorReport& report, const LaunchJudgement& launch) {
    switch (launch.verdict) {
        case LaunchVerdict::NotAsked:
            return "not asked (--no-launch: " + launch.reason + ")";
        case LaunchVerdict::Starts:
            return "a link start with launch runs " + StartLine(report.toolName, report.shell.toolHome) + " through " + *report.shell.path;
        case LaunchVerdict::NoToolHome:
            return "the add-in shows message " + std::to_string(kToolHomeMessage) +
                   " and starts no schematic tool; the link goes on without it (" + launch.reason + ")";
        case LaunchVerdict::NoShell:
            return "refused with message " + std::to_string(kLaunchFailedMessage) + ": " +
                   std::string(MessageText(kLaunchFailedMessage)) + " (" + launch.reason + ")";
        case LaunchVerdict::ProgramNotFound:
            return "the launch script starts nothing (" + launch.reason + ")";
    }
    return {};
}

// Three states: unset, set to a path that does not exist, and set to one that does.
std::string ToolHomeText(const ToolHomeReport& home) {
    if (!home.value) return "not set";
    if (!home.usable) return *home.value + " (names no existing path)";
    return *home.value + " (exists)";
}

std::string ProgramText(const ToolHomeReport& home) {
    // The program path is derived from TLK_HOME, so without that variable nothing can be said
    // about it.
    if (!home.value) return "unknown without TLK_HOME";
    return home.programPath + (home.programPresent ? " (present)" : " (missing)");
}

std::string ShellText(const ShellReport& shell) {
    if (!shell.path) return "none: no sh.exe or sh in the directories of PATH";
    std::string text = *shell.path + (shell.native ? " (the system's own shell, under Wine)" : "");
    // findsProgram is filled only when TLK_HOME was usable and a lookup was made; otherwise
    // nothing is added after the shell's path.
    if (shell.findsProgram) text += (*shell.findsProgram ? ": finds " : ": finds no ") + shell.program;
    return text;
}

// Each text starts with a comma so it can be appended inside the parentheses after the server's
// existence; Unknown appends nothing.
const char* MachineText(ServerMachine machine) {
    switch (machine) {
        case ServerMachine::X86: return ", 32-bit";
        case ServerMachine::X64: return ", 64-bit";
        case ServerMachine::Other: return ", not a Windows DLL";
        case ServerMachine::Unknown: break;
    }
    return "";
}

// Describes one registry view's chain from the ProgID to its class id and in-process server, then
// appends whether hosts of that width can create the add-in, as JudgeCreation decides. A missing
// view returns early with no creation note. For a missing registration, bits64 picks the regsvr32
// width and the DLL folder to name.
std::string RegistrationText(const HostRegistration& hosts, bool bits64) {
    const RegistrationReport& registration = hosts.registration;
    const std::string progId = kAddinProgId;
    if (!hosts.viewExists) return "none on 32-bit Windows";
    std::string text;
    switch (registration.state) {
        case RegistrationState::NotRegistered:
            text = progId + " is not registered (the " + (bits64 ? "64" : "32") + "-bit regsvr32 registers " +
                   (bits64 ? "x64" : "x86") + "\\VantikToolSX.DLL)";
            break;
        case RegistrationState::NoClassId:
            text = progId + " names no class";
            break;
        case RegistrationState::NoServer:
            text = progId + " -> " + registration.classId + ", which has no in-process server";
            break;
        case RegistrationState::Registered:
            text = progId + " -> " + registration.classId + " -> " + registration.serverPath +
                   (registration.serverExists ? " (exists" : " (missing") + MachineText(registration.machine) + ")";
            break;
    }
    const CreationJudgement creation = JudgeCreation(hosts, bits64);
    return text + (creation.creatable ? ": hosts can create the add-in" : ": hosts cannot create the add-in");
}

// Every byte a line takes from outside (a path, a lock-file token, a variable)
// is shown: control bytes as <XX>, so that none acts on the terminal.
std::string Shown(const std::string& text) {
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // Only bytes below 0x20 and DEL are escaped: a tab becomes "<09>" and an escape byte
        // becomes "<1B>". Bytes from 0x80 up pass through unchanged, unlike in JsonQuoted.
        if (byte < 0x20 || byte == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "<%02X>", byte);
            shown += escape;
        } else {
            shown += c;
        }
    }
    return shown;
}

// Only the finding is escaped; subjects are fixed texts from this file or variable names.
void AddLine(std::string& text, const char* subject, const std::string& finding) {
    text += subject;
    text += ": ";
    text += Shown(finding);
    text += '\n';
}

// JSON members, written in the order they are added.
class JsonObject {
public:
    // The first member opens the brace, and each later one is preceded by a comma. The key is
    // quoted here, but the value is inserted as given, so it must already be valid JSON. Add("a",
    // "1").Add("b", "true") gives {"a":1,"b":true}.
    JsonObject& Add(const char* key, const std::string& rendered) {
        text_ += text_.empty() ? "{" : ",";
        text_ += JsonQuoted(key) + ":" + rendered;
        return *this;
    }
    // An object with no members still comes out as "{}".
    std::string Text() const { return text_.empty() ? "{}" : text_ + "}"; }

private:
    std::string text_;
};

std::string JsonBool(bool value) { return value ? "true" : "false"; }

template <typename Number>
std::string JsonNumber(Number value) {
    return std::to_string(value);
}

std::string JsonText(const std::optional<std::string>& text) { return text ? JsonQuoted(*text) : "null"; }

std::string JsonOptionalBool(const std::optional<bool>& value) { return value ? JsonBool(*value) : "null"; }

template <typename Number>
std::string JsonOptionalNumber(const std::optional<Number>& value) {
    return value ? JsonNumber(*value) : "null";
}

// Items are inserted as already rendered. A length above one means something follows the opening
// bracket, so a comma goes before every item but the first.
std::string JsonArray(const std::vector<std::string>& items) {
    std::string text = "[";
    for (const std::string& item : items) text += (text.size() > 1 ? "," : "") + item;
    return text + "]";
}

// These name functions give the JSON form one fixed lower-case token per enumerator, and an empty
// text for any other value.
const char* RuleName(ExchangeRule rule) {
    switch (rule) {
        case ExchangeRule::HostDesign: return "unset-design";
        case ExchangeRule::HostLocal: return "unset-local";
        case ExchangeRule::Design: return "design";
        case ExchangeRule::Local: return "local";
        case ExchangeRule::Path: return "path";
        case ExchangeRule::Empty: return "empty";
    }
    return "";
}

const char* StateName(DirectoryState state) {
    switch (state) {
        case DirectoryState::Present: return "present";
        case DirectoryState::WouldBeMade: return "would-be-made";
        case DirectoryState::CannotBeMade: return "cannot-be-made";
        case DirectoryState::NotNamed: return "not-named";
    }
    return "";
}

const char* StateName(LockFileState state) {
    switch (state) {
        case LockFileState::Absent: return "absent";
        case LockFileState::Read: return "read";
        case LockFileState::Unreadable: return "unreadable";
        case LockFileState::TooLarge: return "too-large";
    }
    return "";
}

const char* StateName(RegistrationState state) {
    switch (state) {
        case RegistrationState::NotRegistered: return "not-registered";
        case RegistrationState::NoClassId: return "no-class";
        case RegistrationState::NoServer: return "no-server";
        case RegistrationState::Registered: return "registered";
    }
    return "";
}

const char* HolderName(HolderKind kind) {
    switch (kind) {
        case HolderKind::None: return "none";
        case HolderKind::RunningLink: return "running-link";
        case HolderKind::Stale: return "stale";
        case HolderKind::Unknown: return "unknown";
    }
    return "";
}

const char* LaunchName(LaunchVerdict verdict) {
    switch (verdict) {
        case LaunchVerdict::NotAsked: return "not-asked";
        case LaunchVerdict::Starts: return "starts";
        case LaunchVerdict::NoToolHome: return "no-tool-home";
        case LaunchVerdict::NoShell: return "no-shell";
        case LaunchVerdict::ProgramNotFound: return "program-not-found";
    }
    return "";
}

const char* MachineName(ServerMachine machine) {
    switch (machine) {
        case ServerMachine::Unknown: return "unknown";
        case ServerMachine::X86: return "x86";
        case ServerMachine::X64: return "x64";
        case ServerMachine::Other: return "other";
    }
    return "";
}

// Turns an empty or inapplicable text into nullopt, which JsonText writes as null rather than as
// an empty string.
std::optional<std::string> Unless(bool absent, const std::string& text) {
    return absent ? std::nullopt : std::optional<std::string>(text);
}

// The directory is null when none was taken; currentDirectory is always written, because the Empty
// rule relies on it.
std::string JsonExchange(const DoctorReport& report) {
    return JsonObject()
        .Add("variable", JsonText(report.plan.variableValue))
        .Add("rule", JsonQuoted(RuleName(report.plan.rule)))
        .Add("preferLocal", JsonBool(report.preferLocal))
        .Add("directory", JsonText(report.plan.exchangeDirectory))
        .Add("currentDirectory", JsonQuoted(report.currentDirectory))
        .Add("state", JsonQuoted(StateName(report.exchangeState)))
        .Add("writable", JsonBool(report.exchangeWritable))
        .Add("freeBytes", JsonOptionalNumber(report.freeBytes))
        .Add("local", JsonBool(report.plan.exchangeIsLocal))
        .Text();
}

// An empty image name, from a process that could not be opened or named, is written as null.
std::string JsonIdentity(const ProcessIdentity& identity) {
    return JsonObject()
        .Add("image", JsonText(Unless(identity.imageName.empty(), identity.imageName)))
        .Add("startedSecondsAgo", JsonOptionalNumber(identity.startedSecondsAgo))
        .Add("startedAfterLockFileWritten", JsonOptionalBool(identity.startedAfterLockFileWritten))
        .Add("addinLoaded", JsonOptionalBool(identity.hasAddinLoaded))
        .Text();
}

// alive and process both come from the same LiveProcess lookup, so process is null exactly when
// alive is false.
std::string JsonEntry(const DoctorReport& report, const LockEntry& entry) {
    const ProcessIdentity* process = LiveProcess(report, entry.processId);
    return JsonObject()
        .Add("tool", JsonQuoted(entry.toolToken))
        .Add("pid", JsonNumber(entry.processId))
        .Add("viewpoint", JsonText(entry.viewpointToken))
        .Add("alive", JsonBool(process != nullptr))
        .Add("process", process ? JsonIdentity(*process) : "null")
        .Text();
}

// entries holds at most kListedLockEntries objects while entryCount counts them all, so a script
// can see that the list was cut. With no lock file, writable, size and age are null rather than
// zeros.
std::string JsonLockFile(const DoctorReport& report) {
    std::vector<std::string> entries;
    for (std::size_t index = 0; index < report.lockEntries.size() && index < kListedLockEntries; ++index) {
        entries.push_back(JsonEntry(report, report.lockEntries[index]));
    }
    const bool absent = report.lockState == LockFileState::Absent;
    return JsonObject()
        .Add("path", JsonText(Unless(!HasExchangePaths(report), report.lockFilePath)))
        .Add("state", JsonQuoted(StateName(report.lockState)))
        .Add("writable", absent ? "null" : JsonBool(report.lockWritable))
        .Add("size", absent ? "null" : JsonNumber(report.lockSize))
        .Add("ageSeconds", absent ? "null" : JsonNumber(report.lockAgeSeconds))
        .Add("entryCount", JsonNumber(report.lockEntries.size()))
        .Add("entries", JsonArray(entries))
        .Text();
}

// decidingEntry is written one-based, so the entry at index 0 appears as 1. message and text are
// null when the link is accepted.
std::string JsonLink(const LinkJudgement& judgement) {
    const bool accepted = !judgement.refusal;
    return JsonObject()
        .Add("accepted", JsonBool(accepted))
        .Add("message", accepted ? "null" : JsonNumber(*judgement.refusal))
        .Add("text", JsonText(Unless(accepted, judgement.message)))
        .Add("decidingEntry", judgement.decidingEntry ? JsonNumber(*judgement.decidingEntry + 1) : "null")
        .Add("holder", JsonQuoted(HolderName(judgement.holder)))
        .Add("reason", JsonText(Unless(judgement.reason.empty(), judgement.reason)))
        .Text();
}

// size and ageSeconds are null for an absent file, even though the report holds zeros there.
std::string JsonFile(const FileReport& file) {
    return JsonObject()
        .Add("name", JsonQuoted(file.name))
        .Add("path", JsonText(Unless(file.path.empty(), file.path)))
        .Add("present", JsonBool(file.present))
        .Add("directory", JsonBool(file.isDirectory))
        .Add("size", file.present ? JsonNumber(file.size) : "null")
        .Add("ageSeconds", file.present ? JsonNumber(file.ageSeconds) : "null")
        .Text();
}

// The logs array always holds the incoming log first, then the outgoing one.
std::string JsonLogging(const DoctorReport& report) {
    return JsonObject()
        .Add("enabled", JsonBool(report.loggingEnabled))
        .Add("logs", JsonArray({JsonFile(report.incomingLog), JsonFile(report.outgoingLog)}))
        .Text();
}

// program is null without TLK_HOME, and shellProgram is null when no lookup was made, as in
// ProgramText and ShellText.
std::string JsonLaunch(const DoctorReport& report, const LaunchJudgement& launch) {
    const ToolHomeReport& home = report.toolHome;
    return JsonObject()
        .Add("verdict", JsonQuoted(LaunchName(launch.verdict)))
        .Add("reason", JsonText(Unless(launch.reason.empty(), launch.reason)))
        .Add("toolHome", JsonText(home.value))
        .Add("toolHomeUsable", JsonBool(home.usable))
        .Add("program", JsonText(Unless(!home.value, home.programPath)))
        .Add("programPresent", JsonBool(home.programPresent))
        .Add("shell", JsonText(report.shell.path))
        .Add("shellNative", JsonBool(report.shell.native))
        .Add("shellProgram", JsonText(Unless(!report.shell.findsProgram, report.shell.program)))
        .Add("shellFindsProgram", JsonOptionalBool(report.shell.findsProgram))
        .Text();
}

// classId is written only from NoServer on, once a class id was read, and server only when
// Registered. reason appears only when the add-in cannot be created.
std::string JsonRegistration(const HostRegistration& hosts, bool bits64) {
    const RegistrationReport& registration = hosts.registration;
    const RegistrationState state = registration.state;
    const CreationJudgement creation = JudgeCreation(hosts, bits64);
    return JsonObject()
        .Add("view", JsonBool(hosts.viewExists))
        .Add("progId", JsonQuoted(kAddinProgId))
        .Add("state", JsonQuoted(StateName(state)))
        .Add("classId", JsonText(Unless(state == RegistrationState::NotRegistered ||
                                            state == RegistrationState::NoClassId,
                                        registration.classId)))
        .Add("server", JsonText(Unless(state != RegistrationState::Registered, registration.serverPath)))
        .Add("serverExists", JsonBool(registration.serverExists))
        .Add("machine", JsonQuoted(MachineName(registration.machine)))
        .Add("creatable", JsonBool(creation.creatable))
        .Add("reason", JsonText(Unless(creation.creatable, creation.reason)))
        .Text();
}

}  // namespace

// Negative spans clamp to 0. At most two units are shown, both rounded down, and the smaller is
// dropped when it is zero: 200 gives "3 min 20 s", 3600 gives "1 h", and 190,000 gives "2 d 4 h"
// (190,000 − 172,800 = 17,200 s, which is 4 h).
std::string AgeText(std::int64_t seconds) {
    if (seconds < 0) seconds = 0;
    const auto pair = [](std::int64_t large, const char* largeUnit, std::int64_t small, const char* smallUnit) {
        std::string text = std::to_string(large) + " " + largeUnit;
        if (small != 0) text += " " + std::to_string(small) + " " + smallUnit;
        return text;
    };
    if (seconds < 60) return std::to_string(seconds) + " s";
    if (seconds < 3600) return pair(seconds / 60, "min", seconds % 60, "s");
    if (seconds < 86400) return pair(seconds / 3600, "h", seconds % 3600 / 60, "min");
    return pair(seconds / 86400, "d", seconds % 86400 / 3600, "h");
}

std::string FormatReportText(const DoctorReport& report) {
    // The link judgement is made once and reused for the link line, the stale hint, and the
    // linkRuns flag. That flag decides whether exchange files count as left over and what the
    // all-clear verdict says.
    const LinkJudgement judgement = JudgeLink(report);
    const bool linkRuns = judgement.holder == HolderKind::RunningLink;
    std::string text;
    AddLine(text, "design directory",
            report.designDirectory + (report.designDirectoryExists ? " (exists)" : " (not an existing directory)"));
    AddLine(text, "tool", report.toolName);
    AddLine(text, "exchange rule", RuleText(report.plan));
    AddLine(text, "exchange directory", DirectoryText(report));
    AddLine(text, "lock file", LockFileText(report));
    const LockEntries& entries = report.lockEntries;
    // At most kListedLockEntries entries get their own line; the rest are counted on one further
    // line.
    for (std::size_t index = 0; index < entries.size() && index < kListedLockEntries; ++index) {
        AddLine(text, "lock entry", EntryFinding(report, entries[index]));
    }
    if (entries.size() > kListedLockEntries) {
        AddLine(text, "lock entry", "... and " + std::to_string(entries.size() - kListedLockEntries) +
                                        " more entries");
    }
    AddLine(text, "link", LinkText(report, judgement));
    if (judgement.holder == HolderKind::Stale) AddLine(text, "hint", StaleEntryHint(report, judgement));
    AddLine(text, "outgoing file", ExchangeFileText(report.outgoing, linkRuns));
    // Each untaken hint follows the file it concerns; whether a file counts as untaken is left to
    // OutgoingUntaken and IncomingUntaken.
    if (OutgoingUntaken(report)) {
        AddLine(text, "hint",
                "the outgoing file is older than " + std::to_string(kUntakenSeconds) +
                    " s while the link runs: the schematic tool is not taking its commands");
    }
    AddLine(text, "incoming file", ExchangeFileText(report.incoming, linkRuns));
    if (IncomingUntaken(report)) {
        AddLine(text, "hint",
                "the incoming file is older than " + std::to_string(kUntakenSeconds) +
                    " s while the link runs: the layout is not reading the schematic tool's messages (is the "
                    "host busy, or does its link use another exchange directory?)");
    }
    AddLine(text, "logging", SwitchText(report.loggingEnabled, kLoggingVariable));
    AddLine(text, "log file", FileText(report.incomingLog));
    AddLine(text, "log file", FileText(report.outgoingLog));
    AddLine(text, "early tick", SwitchText(report.earlyTickEnabled, kNotifyVariable));
    AddLine(text, "launch", LaunchText(report, JudgeLaunch(report)));
    AddLine(text, kToolHomeVariable, ToolHomeText(report.toolHome));
    AddLine(text, "schematic program", ProgramText(report.toolHome));
    AddLine(text, "shell", ShellText(report.shell));
    AddLine(text, "registration, 32-bit hosts", RegistrationText(report.hosts32, false));
    AddLine(text, "registration, 64-bit hosts", RegistrationText(report.hosts64, true));
    // Problems is asked once. An empty list gives an all-clear verdict; otherwise the verdict
    // counts the problems, singular for exactly one.
    const std::vector<std::string> problems = Problems(report);
    for (const std::string& problem : problems) AddLine(text, "problem", problem);
    if (problems.empty()) {
        AddLine(text, "verdict", linkRuns ? "all clear: a link of " + report.toolName + " runs here" : "all clear");
    } else {
        AddLine(text, "verdict", "a link would not work (" + std::to_string(problems.size()) +
                                     (problems.size() == 1 ? " problem)" : " problems)"));
    }
    return text;
}

// Draws on the same judgements as the text form, plus the dotted version and the exit code, in one
// object on one line ended by a newline. Control bytes in paths and tokens are escaped by
// JsonQuoted, not by Shown.
std::string FormatReportJson(const DoctorReport& report) {
    const LinkJudgement judgement = JudgeLink(report);
    std::vector<std::string> problems;
    for (const std::string& problem : Problems(report)) problems.push_back(JsonQuoted(problem));
    return JsonObject()
               .Add("version", JsonQuoted(VANTIK_VERSION_DOTTED))
               .Add("designDirectory", JsonQuoted(report.designDirectory))
               .Add("designDirectoryExists", JsonBool(report.designDirectoryExists))
               .Add("tool", JsonQuoted(report.toolName))
               .Add("exchange", JsonExchange(report))
               .Add("lockFile", JsonLockFile(report))
               .Add("link", JsonLink(judgement))
               .Add("outgoing", JsonFile(report.outgoing))
               .Add("outgoingUntaken", JsonBool(OutgoingUntaken(report)))
               .Add("incoming", JsonFile(report.incoming))
               .Add("incomingUntaken", JsonBool(IncomingUntaken(report)))
               .Add("logging", JsonLogging(report))
               .Add("earlyTick", JsonObject().Add("enabled", JsonBool(report.earlyTickEnabled)).Text())
               .Add("launch", JsonLaunch(report, JudgeLaunch(report)))
               .Add("registration32", JsonRegistration(report.hosts32, false))
               .Add("registration64", JsonRegistration(report.hosts64, true))
               .Add("problems", JsonArray(problems))
               .Add("exitCode", JsonNumber(ExitCodeOf(report)))
               .Text() +
           "\n";
}

std::string JsonQuoted(std::string_view text) {
    std::string quoted = "\"";
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"': quoted += "\\\""; break;
            case '\\': quoted += "\\\\"; break;
            case '\n': quoted += "\\n"; break;
            case '\r': quoted += "\\r"; break;
            case '\t': quoted += "\\t"; break;
            default:
                if (byte < 0x20 || byte >= 0x7F) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", byte);
                    quoted += escape;
                } else {
                    quoted += c;
                }
        }
    }
    return quoted + "\"";
}

}  // namespace vantik::doctor
