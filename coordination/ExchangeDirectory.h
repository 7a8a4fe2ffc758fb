#pragma once
// Which directory the layout process and the schematic tool exchange their
// files through, made when it is missing, and the two exchange file paths in it.
//
// The choice comes from TLK_SX_XPROBE_DIR: "-design" (the design directory
// itself), "-local" (a directory of its own under the temporary directory),
// any other value an explicit path; without the variable the host's preference
// picks one of the two rules.

#include <optional>
#include <string>

namespace vantik {

constexpr const char* kExchangeDirectoryVariable = "TLK_SX_XPROBE_DIR";
constexpr const char* kIncomingExchangeFileName = "sx_to_ly_pipe";
constexpr const char* kOutgoingExchangeFileName = "ly_to_sx_pipe";
constexpr const char* kLocalExchangeFolderName = "sx_xprobe";
// The logs of the exchange lie in the exchange directory; logging is on while
// the variable exists, whatever its value.
constexpr const char* kLoggingVariable = "TLK_ENABLE_VANTIK_LOG";
constexpr const char* kIncomingLogName = "LogSX.txt";
constexpr const char* kOutgoingLogName = "LogLY.txt";
// While the variable exists, whatever its value, a link also watches the
// exchange directory and runs the tick's work as soon as the schematic tool
// writes or takes an exchange file.
constexpr const char* kNotifyVariable = "VANTIK_XPROBE_NOTIFY";

struct ExchangeLocation {
    std::string exchangeDirectory;  // ends in a backslash once resolved
    std::string inFilePath;         // exchangeDirectory + "sx_to_ly_pipe"
    std::string outFilePath;        // exchangeDirectory + "ly_to_sx_pipe"
    bool exchangeIsLocal = false;   // the "-local" rule made exchangeDirectory
    // A resolution succeeded: the paths belong to a link. An empty
    // exchangeDirectory is then the current directory, where the exchange
    // files lie under their bare names; without a link nothing is exchanged.
    bool resolved = false;
};

// Which rule picks the exchange directory.
enum class ExchangeRule {
    HostDesign,  // TLK_SX_XPROBE_DIR not set, and the host does not prefer a local directory
    HostLocal,   // not set, and the host prefers a local directory
    Design,      // "-design"
    Local,       // "-local"
    Path,        // any other value names the directory
    Empty,       // set to nothing: the exchange files go under their bare names
};

// The rules that make a directory of its own under the temporary directory.
inline bool IsLocalRule(ExchangeRule rule) { return rule == ExchangeRule::HostLocal || rule == ExchangeRule::Local; }

// What a resolution would use, found without making anything.
struct ExchangePlan {
    ExchangeRule rule = ExchangeRule::HostDesign;
    std::optional<std::string> variableValue;  // TLK_SX_XPROBE_DIR, when set
    // As a resolution sets ExchangeLocation::exchangeDirectory; nothing when the
    // rule names no directory (the design directory is not an existing
    // directory, or no temporary directory is usable for a local one).
    std::optional<std::string> exchangeDirectory;
    bool exchangeIsLocal = false;
    // Local directories and paths get their missing levels made at resolution;
    // the design directory is only ever taken as it is.
    bool madeWhenMissing = false;
};

// Reads the environment and asks the file system; creates nothing.
ExchangePlan PlanExchangeDirectory(const std::string& designDirectory, bool preferLocalExchange);

// There is a link and its exchange directory exists.
bool ExchangeDirectoryExists(const ExchangeLocation& location);

// The plan, with the missing levels made where the rule makes them.
// designDirectory uses backslashes. On success every field of location is set;
// on failure the three paths are empty and exchangeIsLocal and resolved are false. Nothing is
// created in any directory except the exchange directory's own levels.
bool ResolveExchangeDirectory(const std::string& designDirectory, bool preferLocalExchange,
                              ExchangeLocation& location);

// The design directory with a trailing backslash, when it is an existing
// directory; exchangeDirectory is left alone otherwise. Creates nothing.
bool UseDesignDirectory(const std::string& designDirectory, std::string& exchangeDirectory);

// The temporary directory, "sx_xprobe" and the last component of the design
// directory, each level made when missing. exchangeDirectory is set only on
// success; the caller marks the location as local then.
bool UseLocalDirectory(const std::string& designDirectory, std::string& exchangeDirectory);

// The directory UseLocalDirectory uses, without making any of it; false when
// no temporary directory is usable.
bool LocalDirectoryName(const std::string& designDirectory, std::string& exchangeDirectory);

// The first of TMPDIR, TEMP and TMP whose value is a readable and writable
// directory, unchanged; else "C:\" when it is one. Empties directory first.
bool FindTemporaryDirectory(std::string& directory);

// The text after the last slash, backslash or colon of the design directory,
// once one trailing backslash is ignored; empty for a drive root.
std::string LastDesignComponent(const std::string& designDirectory);

}  // namespace vantik
