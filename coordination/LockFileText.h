#pragma once
// The text of the cross-probe lock file, apart from any file access: reading
// entries out of it, writing entries into it, and deciding a registration.
//
// The file is read the way the schematic tool and older layout processes read
// it, with the runtime's formatted input: a tool token is a run of
// non-separators (any run of blanks, tabs, carriage returns and line feeds
// separates), a process id is an optional sign and decimal digits and ends
// where its digits end, so "Routana 99996Routana 32" holds two entries. Every
// byte is content: nothing ends the text early.
//
// How content that does not have the expected shape is treated, so that one
// bad entry never takes good ones with it:
//  - A tool token must be followed by a process id. When it is not, the tool
//    token alone is dropped and reading goes on with what follows as a new
//    tool token. A process id beyond 32 bits drops its entry.
//  - A tool token longer than kMaxToolTokenLength drops its whole entry (the
//    token and its process id).
//  - A schematic-tool entry ("sx" in any letter case) may carry a viewpoint
//    token on its process id's line. A token on a later line, or one followed
//    on its line by a process id, is the next entry's tool token instead, so
//    an entry written without its viewpoint does not swallow the entry after
//    it. A viewpoint longer than kMaxViewpointTokenLength is dropped; the
//    entry stays without a viewpoint.
//  - Only "SX" spelled exactly so names the viewpoint that a registration
//    compares; other spellings are schematic-tool entries all the same.
// Everything dropped is lost when removal rewrites the file; every entry read
// is written back so that it reads back the same, in its order.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantik {

constexpr std::size_t kMaxToolTokenLength = 127;
constexpr std::size_t kMaxViewpointTokenLength = 2047;

constexpr const char* kSchematicToolToken = "SX";
constexpr const char* kDefaultViewpointToken = "pcb_design_vpt";

struct LockEntry {
    std::string toolToken;
    std::int32_t processId = 0;
    std::optional<std::string> viewpointToken;

    bool operator==(const LockEntry& other) const {
        return toolToken == other.toolToken && processId == other.processId &&
               viewpointToken == other.viewpointToken;
    }
};

using LockEntries = std::vector<LockEntry>;

LockEntries ParseLockEntries(std::string_view text);

// One line per entry, as the bytes on disk: "tool pid" or "tool pid viewpoint",
// each ended by CR LF.
std::string FormatLockEntry(const LockEntry& entry);
std::string FormatLockEntries(const LockEntries& entries);

// Lines end in CR LF on disk, as the schematic tool writes and expects them.
constexpr const char* kLockLineEnd = "\r\n";

// True when the text's last character belongs to a token: a line appended
// straight after it would run into that token.
bool EndsInsideToken(std::string_view text);

// The entries that do not carry the given process id, in their order.
LockEntries WithoutProcess(const LockEntries& entries, std::int32_t processId);

// The text without the entries that carry the given process id. Every other
// byte stays as it was: text that does not read as an entry, and a viewpoint
// token written on the line after its "SX" entry, too. An entry goes with the
// blanks before it on its line; one that begins its line also takes the
// blanks after it and, when nothing else is on the line, its line end. Only
// where cutting an entry out would make the bytes around it read as other
// entries than before are the other entries written anew instead, one line
// each. Without such entries the text comes back unchanged.
std::string WithoutProcessEntries(std::string_view text, std::int32_t processId);

// Append means the place is free and the caller's entry still has to be
// written; RegistrationAnswer (coordination/LockFile.h) says what registration
// answers for each.
enum class RegistrationDecision {
    AlreadyRegistered,
    HeldBySameTool,
    SchematicToolTaken,
    Append,
};

using ProcessAliveCheck = std::function<bool(std::int32_t processId)>;

// Walks the entries in file order and stops at the first one that decides;
// isAlive is asked only about entries that could refuse the registration.
RegistrationDecision DecideRegistration(const LockEntries& entries, std::string_view callerTool,
                                        std::int32_t callerProcessId,
                                        const ProcessAliveCheck& isAlive);

}  // namespace vantik
