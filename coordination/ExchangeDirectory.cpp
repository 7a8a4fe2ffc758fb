#include "coordination/ExchangeDirectory.h"

#include "base/Environment.h"
#include "fsutil/DirectoryOperation.h"
#include "fsutil/MultiByteScan.h"
#include "fsutil/PathChecks.h"
#include "fsutil/PathResolution.h"
#include "fsutil/PathString.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace vantik {
namespace {

constexpr const char* kLocalRule = "-local";
constexpr const char* kDesignRule = "-design";
constexpr const char* kFallbackTemporaryDirectory = "C:\\";

bool IsUsableTemporaryDirectory(const std::string& path) {
    return IsReadWritablePath(path) && IsDirectoryPath(path);
}

// MakePath answers 0 when it made the missing levels and 8 when there were none.
bool DirectoryExistsOrMade(const std::string& directory) {
    DirectoryOperation operation(directory.c_str());
    const DirectoryResult result = operation.MakePath();
    return result == DirectoryResult::Success || result == DirectoryResult::AlreadyDirectory;
}

// The directory with its drive, as the system resolves the text now: the link
// start's current directory and drive are not those of later (the launch makes
// the design directory current), and the add-in, the lock file, the launch
// script's export and the schematic tool must all name one place. Made full
// before its slashes are turned, since Wine takes a path that begins with "/"
// as a Unix one, on a drive of its own.
std::string AnchoredDirectoryName(const std::string& text) {
    PathString directory(FullPathName(text).value_or(text));
    directory.ToBackslashes();
    directory.AddTrailingBackslash();
    return directory;
}

// A relative path that names no directory yet stays relative: only the levels
// below a root are ever made, so the resolution refuses it. An empty value
// stays empty: the exchange files under their bare names.
std::string ExplicitDirectoryName(const std::string& value) {
    const std::string anchored = AnchoredDirectoryName(value);
    if (!IsRelativePath(value) || IsDirectoryPath(anchored)) return anchored;
    PathString relative(value);
    relative.ToBackslashes();
    relative.AddTrailingBackslash();
    return relative;
}

void SetExchangeFiles(ExchangeLocation& location) {
    location.inFilePath = location.exchangeDirectory + kIncomingExchangeFileName;
    location.outFilePath = location.exchangeDirectory + kOutgoingExchangeFileName;
}

void ClearLocation(ExchangeLocation& location) { location = ExchangeLocation(); }

void PlanRule(ExchangeRule rule, const std::string& designDirectory, ExchangePlan& plan) {
    plan.rule = rule;
    const bool local = IsLocalRule(rule);
    std::string directory;
    if (local ? LocalDirectoryName(designDirectory, directory) : UseDesignDirectory(designDirectory, directory)) {
        plan.exchangeDirectory = directory;
    }
    plan.exchangeIsLocal = local && plan.exchangeDirectory.has_value();
    plan.madeWhenMissing = local;
}

}  // namespace

ExchangePlan PlanExchangeDirectory(const std::string& designDirectory, bool preferLocalExchange) {
    ExchangePlan plan;
    plan.variableValue = ReadEnvironmentVariable(kExchangeDirectoryVariable);
    const std::optional<std::string>& value = plan.variableValue;
    if (!value) {
        PlanRule(preferLocalExchange ? ExchangeRule::HostLocal : ExchangeRule::HostDesign, designDirectory, plan);
    } else if (*value == kLocalRule) {
        PlanRule(ExchangeRule::Local, designDirectory, plan);
    } else if (*value == kDesignRule) {
        PlanRule(ExchangeRule::Design, designDirectory, plan);
    } else {
        plan.rule = value->empty() ? ExchangeRule::Empty : ExchangeRule::Path;
        plan.exchangeDirectory = ExplicitDirectoryName(*value);
        plan.madeWhenMissing = true;
    }
    return plan;
}

bool ResolveExchangeDirectory(const std::string& designDirectory, bool preferLocalExchange,
                              ExchangeLocation& location) {
    const ExchangePlan plan = PlanExchangeDirectory(designDirectory, preferLocalExchange);
    if (!plan.exchangeDirectory || (plan.madeWhenMissing && !DirectoryExistsOrMade(*plan.exchangeDirectory))) {
        ClearLocation(location);
        return false;
    }
    location.exchangeDirectory = *plan.exchangeDirectory;
    location.exchangeIsLocal = plan.exchangeIsLocal;
    SetExchangeFiles(location);
    location.resolved = true;
    return true;
}

bool ExchangeDirectoryExists(const ExchangeLocation& location) {
    return location.resolved &&
           IsDirectoryPath(location.exchangeDirectory.empty() ? "." : location.exchangeDirectory.c_str());
}

bool UseDesignDirectory(const std::string& designDirectory, std::string& exchangeDirectory) {
    PathString directory(designDirectory);
    directory.AddTrailingBackslash();
    if (!IsDirectoryPath(directory)) return false;
    exchangeDirectory = AnchoredDirectoryName(directory);
    return true;
}

std::string LastDesignComponent(const std::string& designDirectory) {
    PathString directory(designDirectory);
    directory.RemoveTrailingBackslash();
    std::size_t start = 0;
    const std::size_t slashOrColon = directory.find_last_of("/:");
    if (slashOrColon != std::string::npos) start = slashOrColon + 1;
    if (const char* backslash = FindLastBackslash(directory.c_str())) {
        const std::size_t afterBackslash = static_cast<std::size_t>(backslash - directory.c_str()) + 1;
        if (afterBackslash > start) start = afterBackslash;
    }
    return directory.substr(start);
}

bool LocalDirectoryName(const std::string& designDirectory, std::string& exchangeDirectory) {
    std::string temporaryDirectory;
    if (!FindTemporaryDirectory(temporaryDirectory)) return false;
    PathString directory(AnchoredDirectoryName(temporaryDirectory));
    directory += kLocalExchangeFolderName;
    directory.AddTrailingBackslash();
    directory += LastDesignComponent(designDirectory);
    directory.AddTrailingBackslash();
    exchangeDirectory = directory;
    return true;
}

bool UseLocalDirectory(const std::string& designDirectory, std::string& exchangeDirectory) {
    std::string directory;
    if (!LocalDirectoryName(designDirectory, directory) || !DirectoryExistsOrMade(directory)) return false;
    exchangeDirectory = directory;
    return true;
}

bool FindTemporaryDirectory(std::string& directory) {
    directory.clear();
    for (const char* name : {"TMPDIR", "TEMP", "TMP"}) {
        const std::optional<std::string> value = ReadEnvironmentVariable(name);
        if (value && IsUsableTemporaryDirectory(*value)) {
            directory = *value;
            return true;
        }
    }
    if (!IsUsableTemporaryDirectory(kFallbackTemporaryDirectory)) return false;
    directory = kFallbackTemporaryDirectory;
    return true;
}

}  // namespace vantik
