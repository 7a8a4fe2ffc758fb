// The lock file's text as any process may have left it. What is read is
// written back so that it reads back the same; removal keeps every other entry
// as it was, and from written entries leaves their lines byte for byte; an
// entry appended the way registration appends it is read after the entries
// that were there, which stay as they were; and written entries are read back
// unchanged whatever text follows them.

#include "base/AsciiText.h"
#include "coordination/LockFileText.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vantik::fuzz {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

bool IsOneToken(const std::string& token, std::size_t limit) {
    return !token.empty() && token.size() <= limit && std::none_of(token.begin(), token.end(), IsBlank);
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool BeginsAsNumber(const std::string& token) {
    const std::size_t digit = token[0] == '+' || token[0] == '-' ? 1 : 0;
    return digit < token.size() && IsDigit(token[digit]);
}

void CheckEntryShapes(const LockEntries& entries) {
    for (const LockEntry& entry : entries) {
        Require(IsOneToken(entry.toolToken, kMaxToolTokenLength), "a tool is one token within its limit");
        if (!entry.viewpointToken) continue;
        Require(EqualsIgnoringAsciiCase(entry.toolToken, kSchematicToolToken),
                "only a schematic-tool entry carries a viewpoint");
        Require(IsOneToken(*entry.viewpointToken, kMaxViewpointTokenLength), "a viewpoint is one token within its limit");
    }
}

void CheckRewrite(const LockEntries& entries) {
    Require(ParseLockEntries(FormatLockEntries(entries)) == entries, "entries written back read back as they were read");
}

// The ids of the entries read (a few of them) and one that none of them has.
std::vector<std::int32_t> IdsToRemove(const LockEntries& entries) {
    std::vector<std::int32_t> ids;
    for (const LockEntry& entry : entries) {
        if (ids.size() == 8) break;
        if (std::find(ids.begin(), ids.end(), entry.processId) == ids.end()) ids.push_back(entry.processId);
    }
    std::int32_t absent = 0;
    while (std::find(ids.begin(), ids.end(), absent) != ids.end()) ++absent;
    ids.push_back(absent);
    return ids;
}

// Removal cuts the entries out of the text as it is; from a file written as
// entries, one line each, it leaves exactly the other entries' lines.
void CheckRemoval(std::string_view text, const LockEntries& entries) {
    const std::string written = FormatLockEntries(entries);
    for (const std::int32_t removed : IdsToRemove(entries)) {
        LockEntries others;
        std::copy_if(entries.begin(), entries.end(), std::back_inserter(others),
                     [removed](const LockEntry& entry) { return entry.processId != removed; });
        const std::string rewritten = FormatLockEntries(WithoutProcess(entries, removed));
        Require(ParseLockEntries(rewritten) == others, "removal keeps every other entry unchanged and in order");
        Require(ParseLockEntries(WithoutProcessEntries(ExactBytes(text).view(), removed)) == others,
                "removal from the text keeps every other entry unchanged and in order");
        Require(WithoutProcessEntries(written, removed) == rewritten,
                "removal from written entries leaves the other entries' lines byte for byte");
    }
}

// As the add-in and the schematic tool append their own entries: a line end
// first when the text ends inside a token.
void CheckAppend(std::string_view text, const LockEntries& entries) {
    const std::int32_t size = static_cast<std::int32_t>(text.size());
    const LockEntry appended[] = {
        {"Routana", size, std::nullopt},
        {kSchematicToolToken, std::numeric_limits<std::int32_t>::min() + size, kDefaultViewpointToken},
    };
    for (const LockEntry& entry : appended) {
        std::string grown(text);
        if (EndsInsideToken(grown)) grown += kLockLineEnd;
        grown += FormatLockEntry(entry);
        LockEntries expected = entries;
        expected.push_back(entry);
        Require(ParseLockEntries(ExactBytes(grown).view()) == expected,
                "an appended entry is read after the entries that were there, which stay as they were");
    }
}

// A rewritten file may be followed by anything another process appends: the
// written lines, a schematic-tool entry without viewpoint first among them,
// take nothing from the text after them, which reads as it did alone; nor
// does such an entry take anything from the entries after it on its line.
void CheckWrittenBeforeText(std::string_view text, const LockEntries& entries) {
    LockEntries written = {{kSchematicToolToken, 4120, std::nullopt}};
    written.insert(written.end(), entries.begin(), entries.end());
    LockEntries expected = written;
    expected.insert(expected.end(), entries.begin(), entries.end());
    Require(ParseLockEntries(FormatLockEntries(written) + std::string(text)) == expected,
            "written entries read back unchanged whatever text follows them");

    // Other writers may put several entries on one line. There a tool token
    // that begins as a number would be the process id after a viewpoint, so
    // such entries are left out.
    LockEntries onOneLine;
    std::string oneLine;
    for (const LockEntry& entry : written) {
        if (BeginsAsNumber(entry.toolToken)) continue;
        onOneLine.push_back(entry);
        const std::string line = FormatLockEntry(entry);
        oneLine += line.substr(0, line.size() - std::string_view(kLockLineEnd).size()) + " ";
    }
    Require(ParseLockEntries(oneLine) == onOneLine, "entries on one line, separated by blanks, read back unchanged");
}

// A process that has ended never refuses a registration: only the caller's
// own entry decides then.
void CheckRegistrationAmongEndedProcesses(const LockEntries& entries) {
    const std::int32_t caller = entries.empty() ? 1 : entries.back().processId;
    const bool registered = std::any_of(entries.begin(), entries.end(), [caller](const LockEntry& entry) {
        return EqualsIgnoringAsciiCase(entry.toolToken, "Routana") && entry.processId == caller;
    });
    const RegistrationDecision decision =
        DecideRegistration(entries, "Routana", caller, [](std::int32_t) { return false; });
    Require(decision == (registered ? RegistrationDecision::AlreadyRegistered : RegistrationDecision::Append),
            "among ended processes only the caller's own entry decides a registration");
}

}  // namespace
}  // namespace vantik::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantik::fuzz;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const vantik::LockEntries entries = vantik::ParseLockEntries(text);
    CheckEntryShapes(entries);
    CheckRewrite(entries);
    CheckRemoval(text, entries);
    CheckAppend(text, entries);
    CheckWrittenBeforeText(text, entries);
    CheckRegistrationAmongEndedProcesses(entries);
    return 0;
}
