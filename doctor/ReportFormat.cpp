#include "doctor/ReportFormat.h"

#include "launch/SchematicLauncher.h"

#include <cstdio>
#include <optional>
#include <vector>

namespace vantik::doctor {
namespace {

constexpr const char* kNoExchangeDirectory = "none (no exchange directory)";

std::string VariableSetTo(const ExchangePlan& plan) {
    return std::string(kExchangeDirectoryVariable) + "=" + plan.variableValue.value_or("");
}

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

std::string DirectoryText(const DoctorReport& report) {
    if (!report.plan.exchangeDirectory) {
        return IsLocalRule(report.plan.rule)
                   ? "none: no usable temporary directory (TMPDIR, TEMP, TMP or C:\\)"
                   : "none: the design directory is not an existing directory";
    }
    const std::string directory = report.plan.rule == ExchangeRule::Empty
                                      ? "the host's current directory, here " + report.currentDirectory
                                      : *report.plan.exchangeDirectory;
    switch (report.exchangeState) {
        case DirectoryState::Present:
            return directory + (report.exchangeWritable ? " (exists, writable)" : " (exists, not writable)");
        case DirectoryState::WouldBeMade:
            return directory + " (missing; link start makes it)";
        case DirectoryState::CannotBeMade:
            return directory + " (missing, and link start cannot make it)";
        case DirectoryState::NotNamed:
            break;
    }
    return directory;
}

bool HasExchangePaths(const DoctorReport& report) { return !report.lockFilePath.empty(); }

std::string HolderText(const LockHolder& holder) {
    std::string text = holder.entry.toolToken + " " + std::to_string(holder.entry.processId);
    if (holder.entry.viewpointToken) text += " " + *holder.entry.viewpointToken;
    return text + (holder.alive ? ": alive" : ": dead");
}

std::string LockFileText(const DoctorReport& report) {
    if (!HasExchangePaths(report)) return kNoExchangeDirectory;
    switch (report.lockState) {
        case LockFileState::Absent:
            return report.lockFilePath + " (none yet)";
        case LockFileState::Unreadable:
            return report.lockFilePath + " (there, but cannot be read now)";
        case LockFileState::Read:
            break;
    }
    const std::size_t count = report.holders.size();
    return report.lockFilePath + " (" + std::to_string(count) + (count == 1 ? " entry" : " entries") +
           (report.lockWritable ? ")" : ", not writable)");
}

std::string LinkText(const LinkJudgement& judgement) {
    if (judgement.verdict == LinkVerdict::Accepted) return "accepted";
    return "refused with message " + std::to_string(judgement.messageId) + ": " + judgement.message;
}

std::string FileText(const FileReport& file) {
    if (file.path.empty()) return file.name + ": " + kNoExchangeDirectory;
    if (!file.present) return file.path + ": none";
    return file.path + ": " + std::to_string(file.size) + " bytes, written " + std::to_string(file.ageSeconds) +
           " s ago";
}

std::string LoggingText(const DoctorReport& report) {
    return report.loggingEnabled ? std::string("on (") + kLoggingVariable + " is set)"
                                 : std::string("off (") + kLoggingVariable + " is not set)";
}

std::string ToolHomeText(const ToolHomeReport& home) {
    constexpr const char* kNoLaunch = "a link start with launch starts no schematic tool";
    if (!home.value) return std::string("not set (") + kNoLaunch + ")";
    if (!home.usable) return *home.value + " (names no existing path; " + kNoLaunch + ")";
    return *home.value + " (exists)";
}

std::string ProgramText(const ToolHomeReport& home) {
    if (!home.value) return "unknown without TLK_HOME";
    return home.programPath + (home.programPresent ? " (present)" : " (missing)");
}

std::string RegistrationText(const RegistrationReport& registration) {
    const std::string progId = kAddinProgId;
    switch (registration.state) {
        case RegistrationState::NotRegistered:
            return progId + " is not registered (regsvr32 VantikToolSX.DLL registers it)";
        case RegistrationState::NoClassId:
            return progId + " names no class";
        case RegistrationState::NoServer:
            return progId + " -> " + registration.classId + ", which has no in-process server";
        case RegistrationState::Registered:
            break;
    }
    return progId + " -> " + registration.classId + " -> " + registration.serverPath +
           (registration.serverExists ? " (exists)" : " (missing)");
}

void AddLine(std::string& text, const char* subject, const std::string& finding) {
    text += subject;
    text += ": ";
    text += finding;
    text += '\n';
}

// JSON members, written in the order they are added.
class JsonObject {
public:
    JsonObject& Add(const char* key, const std::string& rendered) {
        text_ += text_.empty() ? "{" : ",";
        text_ += JsonQuoted(key) + ":" + rendered;
        return *this;
    }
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

std::string JsonArray(const std::vector<std::string>& items) {
    std::string text = "[";
    for (const std::string& item : items) text += (text.size() > 1 ? "," : "") + item;
    return text + "]";
}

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

std::optional<std::string> Unless(bool absent, const std::string& text) {
    return absent ? std::nullopt : std::optional<std::string>(text);
}

std::string JsonExchange(const DoctorReport& report) {
    return JsonObject()
        .Add("variable", JsonText(report.plan.variableValue))
        .Add("rule", JsonQuoted(RuleName(report.plan.rule)))
        .Add("preferLocal", JsonBool(report.preferLocal))
        .Add("directory", JsonText(report.plan.exchangeDirectory))
        .Add("currentDirectory", JsonQuoted(report.currentDirectory))
        .Add("state", JsonQuoted(StateName(report.exchangeState)))
        .Add("writable", JsonBool(report.exchangeWritable))
        .Add("local", JsonBool(report.plan.exchangeIsLocal))
        .Text();
}

std::string JsonHolder(const LockHolder& holder) {
    return JsonObject()
        .Add("tool", JsonQuoted(holder.entry.toolToken))
        .Add("pid", JsonNumber(holder.entry.processId))
        .Add("viewpoint", JsonText(holder.entry.viewpointToken))
        .Add("alive", JsonBool(holder.alive))
        .Text();
}

std::string JsonLockFile(const DoctorReport& report) {
    std::vector<std::string> holders;
    for (const LockHolder& holder : report.holders) holders.push_back(JsonHolder(holder));
    return JsonObject()
        .Add("path", JsonText(Unless(!HasExchangePaths(report), report.lockFilePath)))
        .Add("state", JsonQuoted(StateName(report.lockState)))
        .Add("writable", report.lockState == LockFileState::Absent ? "null" : JsonBool(report.lockWritable))
        .Add("entries", JsonArray(holders))
        .Text();
}

std::string JsonLink(const LinkJudgement& judgement) {
    const bool accepted = judgement.verdict == LinkVerdict::Accepted;
    return JsonObject()
        .Add("accepted", JsonBool(accepted))
        .Add("message", accepted ? "null" : JsonNumber(judgement.messageId))
        .Add("text", JsonText(Unless(accepted, judgement.message)))
        .Text();
}

std::string JsonFile(const FileReport& file) {
    return JsonObject()
        .Add("name", JsonQuoted(file.name))
        .Add("path", JsonText(Unless(file.path.empty(), file.path)))
        .Add("present", JsonBool(file.present))
        .Add("size", file.present ? JsonNumber(file.size) : "null")
        .Add("ageSeconds", file.present ? JsonNumber(file.ageSeconds) : "null")
        .Text();
}

std::string JsonLogging(const DoctorReport& report) {
    return JsonObject()
        .Add("enabled", JsonBool(report.loggingEnabled))
        .Add("logs", JsonArray({JsonFile(report.incomingLog), JsonFile(report.outgoingLog)}))
        .Text();
}

std::string JsonToolHome(const ToolHomeReport& home) {
    return JsonObject()
        .Add("value", JsonText(home.value))
        .Add("usable", JsonBool(home.usable))
        .Add("program", JsonText(Unless(!home.value, home.programPath)))
        .Add("programPresent", JsonBool(home.programPresent))
        .Text();
}

std::string JsonRegistration(const RegistrationReport& registration) {
    const RegistrationState state = registration.state;
    return JsonObject()
        .Add("progId", JsonQuoted(kAddinProgId))
        .Add("state", JsonQuoted(StateName(state)))
        .Add("classId", JsonText(Unless(state == RegistrationState::NotRegistered ||
                                            state == RegistrationState::NoClassId,
                                        registration.classId)))
        .Add("server", JsonText(Unless(state != RegistrationState::Registered, registration.serverPath)))
        .Add("serverExists", JsonBool(registration.serverExists))
        .Text();
}

}  // namespace

std::string FormatReportText(const DoctorReport& report) {
    const LinkJudgement judgement = JudgeLink(report);
    std::string text;
    AddLine(text, "design directory",
            report.designDirectory + (report.designDirectoryExists ? " (exists)" : " (not an existing directory)"));
    AddLine(text, "tool", report.toolName);
    AddLine(text, "exchange rule", RuleText(report.plan));
    AddLine(text, "exchange directory", DirectoryText(report));
    AddLine(text, "lock file", LockFileText(report));
    for (const LockHolder& holder : report.holders) AddLine(text, "lock entry", HolderText(holder));
    AddLine(text, "link", LinkText(judgement));
    AddLine(text, "outgoing file", FileText(report.outgoing));
    if (OutgoingLooksStale(report)) {
        AddLine(text, "hint",
                "the outgoing file is older than " + std::to_string(kStaleOutgoingSeconds) +
                    " s: the schematic tool is not taking its commands");
    }
    AddLine(text, "incoming file", FileText(report.incoming));
    AddLine(text, "logging", LoggingText(report));
    AddLine(text, "log file", FileText(report.incomingLog));
    AddLine(text, "log file", FileText(report.outgoingLog));
    AddLine(text, kToolHomeVariable, ToolHomeText(report.toolHome));
    AddLine(text, "schematic program", ProgramText(report.toolHome));
    AddLine(text, "registration", RegistrationText(report.registration));
    return text;
}

std::string FormatReportJson(const DoctorReport& report) {
    const LinkJudgement judgement = JudgeLink(report);
    return JsonObject()
               .Add("designDirectory", JsonQuoted(report.designDirectory))
               .Add("designDirectoryExists", JsonBool(report.designDirectoryExists))
               .Add("tool", JsonQuoted(report.toolName))
               .Add("exchange", JsonExchange(report))
               .Add("lockFile", JsonLockFile(report))
               .Add("link", JsonLink(judgement))
               .Add("outgoing", JsonFile(report.outgoing))
               .Add("outgoingStale", JsonBool(OutgoingLooksStale(report)))
               .Add("incoming", JsonFile(report.incoming))
               .Add("logging", JsonLogging(report))
               .Add("toolHome", JsonToolHome(report.toolHome))
               .Add("registration", JsonRegistration(report.registration))
               .Add("exitCode", JsonNumber(ExitCodeOf(judgement)))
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
                if (byte < 0x20 || byte >= 0x80) {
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
