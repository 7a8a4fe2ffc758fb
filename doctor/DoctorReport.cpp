/*
 * Judges a gathered DoctorReport without any I/O: whether link start would refuse the link and
 * with which message, whether a launch would start the schematic tool, whether hosts of each
 * bitness can create the add-in, and which of these count as problems. JudgeLink follows link
 * start's own order (exchange directory, reading the lock file, the registration decision, the
 * write), and the first step that fails gives the refusal. Liveness is never asked anew: the
 * report's liveProcesses map answers every question DecideRegistration asks, and an id missing
 * from it counts as dead. Problems runs the judges and turns each failure into one sentence;
 * ExitCodeOf and the untaken hints are built on them.
 */
#include "doctor/DoctorReport.h"

#include "coordination/LinkMessages.h"
#include "coordination/LockFile.h"

namespace vantik::doctor {
namespace {

// Below this, the lock file's line may still fit, but the batches of commands
// and the logs soon do not: a link on such a drive does not work.
constexpr std::uint64_t kLeastFreeBytes = 64 * 1024;

// The message is the add-in's text for that refusal with the tool name put in; the reason is kept
// separately for the report.
LinkJudgement Refused(MessageId refusal, const std::string& toolName, std::string reason) {
    LinkJudgement judgement;
    judgement.refusal = refusal;
    judgement.message = WithToolName(MessageText(refusal), toolName);
    judgement.reason = std::move(reason);
    return judgement;
}

// Every failure to read or write the lock file shares the one refusal that
// LockRegistration::NotUpdated maps to.
LinkJudgement RefusedByTheLockFile(const std::string& toolName, std::string reason) {
    return Refused(RefusalMessage(LockRegistration::NotUpdated), toolName, std::move(reason));
}

// With the liveness the gatherer saw, so that the judgement asks no process
// again; firstAlive receives the first id it finds alive.
RegistrationDecision Decide(const DoctorReport& report, const LockEntries& entries,
                            std::optional<std::int32_t>* firstAlive = nullptr) {
    // firstAlive is filled only once, and is left null by default so that the re-runs in
    // DecidingEntry record nothing.
    return DecideRegistration(entries, kLayoutToolToken, report.callerProcessId, [&](std::int32_t processId) {
        const bool alive = LiveProcess(report, processId) != nullptr;
        if (alive && firstAlive != nullptr && !*firstAlive) *firstAlive = processId;
        return alive;
    });
}

// The registration stops at the entry that decides, and asks about a process
// only for an entry that could refuse: the first live one it asks about is the
// one that refused. Of the entries with that id, the deciding one is the first
// whose entries up to it already give the decision.
std::optional<std::size_t> DecidingEntry(const DoctorReport& report, RegistrationDecision decision,
                                         std::int32_t processId) {
    const LockEntries& entries = report.lockEntries;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].processId != processId) continue;
        // The entries up to and including this one; e.g. with entries A (pid 5, dead), B (pid 7),
        // C (pid 7) and pid 7, the prefix A B is tried first, so B is reported when it already
        // gives the decision.
        const LockEntries upToIt(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(index) + 1);
        if (Decide(report, upToIt) == decision) return index;
    }
    return std::nullopt;
}

// A process started after the lock file's last write cannot have written the entry, whatever the
// decision. Only for HeldBySameTool does a loaded add-in tell a running link from a reused id; it
// is Unknown when the modules could not be listed.
HolderKind KindOfHolder(const ProcessIdentity& process, RegistrationDecision decision) {
    if (process.startedAfterLockFileWritten.value_or(false)) return HolderKind::Stale;
    if (decision != RegistrationDecision::HeldBySameTool) return HolderKind::None;
    if (process.hasAddinLoaded) return *process.hasAddinLoaded ? HolderKind::RunningLink : HolderKind::Stale;
    return HolderKind::Unknown;
}

std::string HolderReason(const LockEntry& entry, std::size_t index, const ProcessIdentity& process,
                         HolderKind kind) {
    // The index is shown counting from one: index 0 reads as "entry 1".
    const std::string holder = "entry " + std::to_string(index + 1) + " \"" + EntryText(entry) + "\": process " +
                               std::to_string(entry.processId) + " (" + ProgramName(process) + ")";
    switch (kind) {
        case HolderKind::RunningLink:
            return holder + " has the add-in loaded";
        case HolderKind::Stale:
            return holder +
                   (process.startedAfterLockFileWritten.value_or(false)
                        ? " started after the lock file was last written"
                        : " does not have the add-in loaded") +
                   ", so it did not write the entry: the entry is left from a process that ended, and "
                   "the system gave its id to another";
        case HolderKind::Unknown:
            return holder +
                   " runs; whether it is a layout process linked here or one that took over the id of "
                   "one that ended cannot be told from here";
        case HolderKind::None:
            break;
    }
    return holder + " runs";
}

LinkJudgement RefusedByEntry(const DoctorReport& report, RegistrationDecision decision,
                             std::optional<std::int32_t> firstAlive) {
    // The reason starts empty; without a live process or a deciding entry, the judgement carries
    // only the message.
    LinkJudgement judgement = Refused(RefusalMessage(RegistrationAnswer(decision)), report.toolName, "");
    if (!firstAlive) return judgement;
    judgement.decidingEntry = DecidingEntry(report, decision, *firstAlive);
    if (!judgement.decidingEntry) return judgement;
    // The dereference holds because firstAlive is recorded only for an id that LiveProcess found.
    const ProcessIdentity& process = *LiveProcess(report, *firstAlive);
    judgement.holder = KindOfHolder(process, decision);
    judgement.reason =
        HolderReason(report.lockEntries[*judgement.decidingEntry], *judgement.decidingEntry, process, judgement.holder);
    return judgement;
}

// Why link start could not make or write the lock file, or nothing.
std::optional<std::string> WriteTrouble(const DoctorReport& report) {
    // Only an existing directory is tested; one that link start would make is not.
    if (report.exchangeState == DirectoryState::Present && !report.exchangeWritable) {
        return std::string("no file can be made in the exchange directory");
    }
    // An absent lock file is made by link start, so only an existing one has to open for writing.
    if (report.lockState != LockFileState::Absent && !report.lockWritable) {
        return std::string("the lock file does not open for writing");
    }
    // When the free space is not known, no check is made.
    if (report.freeBytes && *report.freeBytes < kLeastFreeBytes) {
        return "the exchange directory's drive is full (" + std::to_string(*report.freeBytes) + " bytes free)";
    }
    return std::nullopt;
}

std::string TlkHomeText(const ToolHomeReport& home) {
    return home.value ? std::string("TLK_HOME=") + *home.value : std::string("TLK_HOME");
}

bool IsDirectoryTrouble(const FileReport& file) { return file.present && file.isDirectory; }

bool UntakenWhileLinkRuns(const DoctorReport& report, const FileReport& file) {
    // A file exactly kUntakenSeconds old is not yet untaken. This runs the whole link judgement
    // again for each file.
    return file.present && !file.isDirectory && file.ageSeconds > kUntakenSeconds &&
           JudgeLink(report).holder == HolderKind::RunningLink;
}

std::string CreationReasonOf(const RegistrationReport& registration, bool bits64) {
    const std::string hosts = bits64 ? "64-bit hosts" : "32-bit hosts";
    switch (registration.state) {
        case RegistrationState::NotRegistered:
            return std::string(kAddinProgId) + " is not registered for " + hosts;
        case RegistrationState::NoClassId:
            return std::string(kAddinProgId) + " names no class for " + hosts;
        case RegistrationState::NoServer:
            return "the class has no in-process server for " + hosts;
        case RegistrationState::Registered:
            break;
    }
    // Only a Registered class reaches here; its checks run in order and the first one that fails
    // gives the reason.
    if (!registration.serverExists) return "the DLL registered for " + hosts + " is missing";
    if (registration.machine == ServerMachine::Other) return "the file registered for " + hosts + " is no Windows DLL";
    // A 64-bit host with an x86 DLL, or a 32-bit host with an x64 DLL; a machine of Unknown
    // passes.
    if (registration.machine == (bits64 ? ServerMachine::X86 : ServerMachine::X64)) {
        return std::string("the DLL registered for ") + hosts + " is a " + (bits64 ? "32" : "64") +
               "-bit DLL, which they cannot load";
    }
    // An empty reason means creatable, which JudgeCreation relies on.
    return {};
}

}  // namespace

const ProcessIdentity* LiveProcess(const DoctorReport& report, std::int32_t processId) {
    const auto found = report.liveProcesses.find(processId);
    return found == report.liveProcesses.end() ? nullptr : &found->second;
}

std::string ProgramName(const ProcessIdentity& identity) {
    return identity.imageName.empty() ? "a program that cannot be named" : identity.imageName;
}

std::string EntryText(const LockEntry& entry) {
    std::string text = entry.toolToken + " " + std::to_string(entry.processId);
    if (entry.viewpointToken) text += " " + *entry.viewpointToken;
    return text;
}

LinkJudgement JudgeLink(const DoctorReport& report) {
    const std::string& tool = report.toolName;
    // The order of these steps is link start's, so the refusal reported is the one link start
    // would meet first.
    if (!HasExchangeDirectory(report.exchangeState)) {
        return Refused(kSchematicDirectoryMessage, tool, "there is no exchange directory");
    }
    if (report.lockState == LockFileState::Unreadable) {
        return RefusedByTheLockFile(tool, "the lock file cannot be read now");
    }
    if (report.lockState == LockFileState::TooLarge) {
        return RefusedByTheLockFile(tool, "the lock file holds " + std::to_string(report.lockSize) +
                                              " bytes, more than the " + std::to_string(kMaxLockFileBytes) +
                                              " the add-in reads");
    }
    std::optional<std::int32_t> firstAlive;
    const RegistrationDecision decision = Decide(report, report.lockEntries, &firstAlive);
    // Only these two decisions refuse; the others go on to the write checks.
    if (decision == RegistrationDecision::HeldBySameTool || decision == RegistrationDecision::SchematicToolTaken) {
        return RefusedByEntry(report, decision, firstAlive);
    }
    if (const std::optional<std::string> trouble = WriteTrouble(report)) {
        return RefusedByTheLockFile(tool, *trouble);
    }
    // No refusal: the link would be accepted.
    return {};
}

LaunchJudgement JudgeLaunch(const DoctorReport& report) {
    if (!report.launch) return {LaunchVerdict::NotAsked, "the host starts its links without a launch"};
    const ToolHomeReport& home = report.toolHome;
    if (!home.usable) {
        return {LaunchVerdict::NoToolHome,
                home.value ? TlkHomeText(home) + " names no existing path" : std::string("TLK_HOME is not set")};
    }
    if (!report.shell.path) {
        return {LaunchVerdict::NoShell, "no sh.exe or sh in the directories of PATH"};
    }
    // A missing answer counts as not finding the program.
    if (!report.shell.findsProgram.value_or(false)) {
        return {LaunchVerdict::ProgramNotFound, "with " + TlkHomeText(home) + " the shell " + *report.shell.path +
                                                    " looks for " + report.shell.program + ", which is not there"};
    }
    return {LaunchVerdict::Starts, ""};
}

CreationJudgement JudgeCreation(const HostRegistration& hosts, bool bits64) {
    // The reason names why the view is missing, since the registration is not looked at without
    // it.
    if (!hosts.viewExists) return {false, "32-bit Windows has no 64-bit hosts"};
    std::string reason = CreationReasonOf(hosts.registration, bits64);
    return {reason.empty(), std::move(reason)};
}

std::vector<std::string> Problems(const DoctorReport& report) {
    std::vector<std::string> problems;
    const LinkJudgement link = JudgeLink(report);
    // A refusal by this tool's own running link is no problem: a link already works here.
    if (link.refusal && link.holder != HolderKind::RunningLink) {
        problems.push_back("a link start is refused with message " + std::to_string(*link.refusal) + ": " +
                           link.reason);
    }
    const LaunchJudgement launch = JudgeLaunch(report);
    // Only a missing shell refuses the link; a missing TLK_HOME or a missing program lets it start
    // without a schematic tool, and NotAsked and Starts add nothing.
    if (launch.verdict == LaunchVerdict::NoShell) {
        problems.push_back("a link start with launch is refused with message " +
                           std::to_string(kLaunchFailedMessage) + ": " + launch.reason);
    } else if (launch.verdict == LaunchVerdict::NoToolHome || launch.verdict == LaunchVerdict::ProgramNotFound) {
        problems.push_back("a link start with launch starts no schematic tool: " + launch.reason);
    }
    const CreationJudgement hosts32 = JudgeCreation(report.hosts32, false);
    const CreationJudgement hosts64 = JudgeCreation(report.hosts64, true);
    // With bitness Either, one creatable bitness is enough; only both failing is a problem, and
    // both reasons are given.
    if (report.hostBits == HostBits::Bits32 && !hosts32.creatable) {
        problems.push_back("a 32-bit host cannot create the add-in: " + hosts32.reason);
    } else if (report.hostBits == HostBits::Bits64 && !hosts64.creatable) {
        problems.push_back("a 64-bit host cannot create the add-in: " + hosts64.reason);
    } else if (report.hostBits == HostBits::Either && !hosts32.creatable && !hosts64.creatable) {
        problems.push_back("no host can create the add-in: " + hosts32.reason + "; " + hosts64.reason);
    }
    if (IsDirectoryTrouble(report.outgoing)) {
        problems.push_back(report.outgoing.path + " is a directory: the add-in cannot write its commands");
    }
    if (IsDirectoryTrouble(report.incoming)) {
        problems.push_back(report.incoming.path + " is a directory: the schematic tool cannot write its messages");
    }
    // Log paths matter only while logging is on.
    if (report.loggingEnabled) {
        for (const FileReport* log : {&report.incomingLog, &report.outgoingLog}) {
            if (IsDirectoryTrouble(*log)) problems.push_back(log->path + " is a directory: nothing is logged there");
        }
    }
    return problems;
}

// Judges everything again through Problems rather than reusing any earlier result.
int ExitCodeOf(const DoctorReport& report) { return Problems(report).empty() ? 0 : 1; }

bool OutgoingUntaken(const DoctorReport& report) { return UntakenWhileLinkRuns(report, report.outgoing); }

bool IncomingUntaken(const DoctorReport& report) { return UntakenWhileLinkRuns(report, report.incoming); }

}  // namespace vantik::doctor
