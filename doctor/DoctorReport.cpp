#include "doctor/DoctorReport.h"

#include "coordination/LinkMessages.h"
#include "coordination/LockFile.h"

namespace vantik::doctor {
namespace {

LinkJudgement Refused(LinkVerdict verdict, unsigned messageId, const char* format, const std::string& toolName) {
    return {verdict, messageId, WithToolName(format, toolName)};
}

// The liveness the gatherer saw, so that the judgement asks no process again.
bool SeenAlive(const DoctorReport& report, std::int32_t processId) {
    for (const LockHolder& holder : report.holders) {
        if (holder.entry.processId == processId) return holder.alive;
    }
    return false;
}

// A directory that link start makes is its own and takes the new lock file.
bool LockFileWritable(const DoctorReport& report) {
    if (report.exchangeState == DirectoryState::Present && !report.exchangeWritable) return false;
    return report.lockState == LockFileState::Absent || report.lockWritable;
}

}  // namespace

LinkJudgement JudgeLink(const DoctorReport& report) {
    const std::string& tool = report.toolName;
    if (!HasExchangeDirectory(report.exchangeState)) {
        return Refused(LinkVerdict::NoExchangeDirectory, kSchematicDirectoryMessageId,
                       VANTIK_SCHEMATIC_DIRECTORY_TEXT, tool);
    }
    if (report.lockState == LockFileState::Unreadable) {
        return Refused(LinkVerdict::LockNotUpdated, kLockUpdateMessageId, VANTIK_LOCK_UPDATE_TEXT, tool);
    }
    LockEntries entries;
    for (const LockHolder& holder : report.holders) entries.push_back(holder.entry);
    const RegistrationDecision decision =
        DecideRegistration(entries, kLayoutToolToken, report.callerProcessId,
                           [&](std::int32_t processId) { return SeenAlive(report, processId); });
    if (decision == RegistrationDecision::HeldBySameTool) {
        return Refused(LinkVerdict::SameApplication, kSameApplicationMessageId, VANTIK_SAME_APPLICATION_TEXT, tool);
    }
    if (decision == RegistrationDecision::SchematicToolTaken) {
        return Refused(LinkVerdict::OtherApplication, kOtherApplicationMessageId, VANTIK_OTHER_APPLICATION_TEXT,
                       tool);
    }
    if (!LockFileWritable(report)) {
        return Refused(LinkVerdict::LockNotUpdated, kLockUpdateMessageId, VANTIK_LOCK_UPDATE_TEXT, tool);
    }
    return {};
}

int ExitCodeOf(const LinkJudgement& judgement) { return judgement.verdict == LinkVerdict::Accepted ? 0 : 1; }

bool OutgoingLooksStale(const DoctorReport& report) {
    return report.outgoing.present && report.outgoing.ageSeconds > kStaleOutgoingSeconds;
}

}  // namespace vantik::doctor
