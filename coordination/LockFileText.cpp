#include "coordination/LockFileText.h"

#include "base/AsciiText.h"

#include <limits>

namespace vantik {
namespace {

// The separators of the runtime's formatted input in the "C" locale.
bool IsSeparator(char c) { return IsAsciiSpace(c); }

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

// A separator within a line.
bool IsBlank(char c) { return IsSeparator(c) && !IsLineEnd(c); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsSchematicToolToken(std::string_view token) {
    return EqualsIgnoringAsciiCase(token, kSchematicToolToken);
}

// What the runtime's "%d" finds at a position: an optional sign and the
// decimal digits that follow, ending where the digits end.
struct NumberScan {
    enum class Kind { Missing, OutOfRange, Read };
    Kind kind = Kind::Missing;
    std::int32_t value = 0;
    std::size_t end = 0;  // just after the last digit
};

NumberScan ScanNumber(std::string_view text, std::size_t position) {
    NumberScan scan;
    bool negative = false;
    if (position < text.size() && (text[position] == '+' || text[position] == '-')) {
        negative = text[position] == '-';
        ++position;
    }
    if (position >= text.size() || !IsDigit(text[position])) return scan;
    // Accumulated as a negative value so that the most negative id still fits.
    const std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
    std::int64_t value = 0;
    bool inRange = true;
    for (; position < text.size() && IsDigit(text[position]); ++position) {
        if (inRange) value = value * 10 - (text[position] - '0');
        if (value < lowest) inRange = false;
    }
    if (inRange && !negative && -value > std::numeric_limits<std::int32_t>::max()) inRange = false;
    scan.end = position;
    scan.kind = inRange ? NumberScan::Kind::Read : NumberScan::Kind::OutOfRange;
    scan.value = static_cast<std::int32_t>(negative ? value : -value);
    return scan;
}

// Where an entry stands in the text: from its tool token to the end of its
// last field.
struct EntrySpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// Reads the text as the runtime's formatted input reads a stream: a token is
// a run of non-separators, a number ends where its digits end (so an entry
// appended straight after a last line without its line end is still an entry
// of its own).
class EntryReader {
public:
    explicit EntryReader(std::string_view text) : text_(text) {}

    // spans, when given, receives each entry's place, in the entries' order.
    LockEntries ReadAll(std::vector<EntrySpan>* spans = nullptr) {
        LockEntries entries;
        while (SkipSeparators()) {
            const std::size_t begin = next_;
            if (std::optional<LockEntry> entry = ReadEntry()) {
                entries.push_back(std::move(*entry));
                if (spans) spans->push_back({begin, next_});
            }
        }
        return entries;
    }

private:
    bool SkipSeparators() {
        while (next_ < text_.size() && IsSeparator(text_[next_])) ++next_;
        return next_ < text_.size();
    }

    std::size_t TokenEnd(std::size_t start) const {
        std::size_t end = start;
        while (end < text_.size() && !IsSeparator(text_[end])) ++end;
        return end;
    }

    // Starts at a token; consumes at least that token; returns an entry only
    // when it is usable.
    std::optional<LockEntry> ReadEntry() {
        const std::size_t toolEnd = TokenEnd(next_);
        const std::string_view toolToken = text_.substr(next_, toolEnd - next_);
        next_ = toolEnd;
        SkipSeparators();
        const NumberScan processId = ScanNumber(text_, next_);
        // Without its process id the tool token alone goes; what follows is
        // read as the next entry.
        if (processId.kind == NumberScan::Kind::Missing) return std::nullopt;
        next_ = processId.end;
        LockEntry entry;
        entry.processId = processId.value;
        if (IsSchematicToolToken(toolToken)) entry.viewpointToken = ReadViewpoint();
        if (processId.kind == NumberScan::Kind::OutOfRange || toolToken.size() > kMaxToolTokenLength) {
            return std::nullopt;
        }
        entry.toolToken = std::string(toolToken);
        return entry;
    }

    // The viewpoint is written on the process id's line. A token on another
    // line, or one that a process id follows on its own line, belongs to the
    // next entry: so an entry written without its viewpoint does not swallow
    // the entry after it, and a rewritten file reads back as it was read.
    std::optional<std::string> ReadViewpoint() {
        std::size_t start = next_;
        while (start < text_.size() && IsSeparator(text_[start]) && !IsLineEnd(text_[start])) ++start;
        if (start >= text_.size() || IsLineEnd(text_[start])) return std::nullopt;
        const std::size_t end = TokenEnd(start);
        if (ProcessIdFollowsOnSameLine(end)) return std::nullopt;
        next_ = end;
        if (end - start > kMaxViewpointTokenLength) return std::nullopt;
        return std::string(text_.substr(start, end - start));
    }

    bool ProcessIdFollowsOnSameLine(std::size_t position) const {
        while (position < text_.size() && IsSeparator(text_[position]) && !IsLineEnd(text_[position])) {
            ++position;
        }
        return ScanNumber(text_, position).kind != NumberScan::Kind::Missing;
    }

    std::string_view text_;
    std::size_t next_ = 0;
};

// The length of the line end at position: CR LF counts as one.
std::size_t LineEndLength(std::string_view text, std::size_t position) {
    if (position >= text.size() || !IsLineEnd(text[position])) return 0;
    return text.compare(position, 2, "\r\n") == 0 ? 2 : 1;
}

std::size_t SkipBlanks(std::string_view text, std::size_t position) {
    while (position < text.size() && IsBlank(text[position])) ++position;
    return position;
}

// Appends the text without the spans. An entry goes with the blanks before it
// on its line; one that begins its line takes the blanks after it too, and
// its line end when nothing else is on the line, so no empty line is left.
std::string CutSpans(std::string_view text, const std::vector<EntrySpan>& spans) {
    std::string kept;
    kept.reserve(text.size());
    std::size_t copied = 0;
    for (const EntrySpan& span : spans) {
        kept.append(text.substr(copied, span.begin - copied));
        while (!kept.empty() && IsBlank(kept.back())) kept.pop_back();
        copied = span.end;
        if (!kept.empty() && !IsLineEnd(kept.back())) continue;
        copied = SkipBlanks(text, span.end);
        copied += LineEndLength(text, copied);
    }
    kept.append(text.substr(copied));
    return kept;
}

}  // namespace

LockEntries ParseLockEntries(std::string_view text) { return EntryReader(text).ReadAll(); }

std::string FormatLockEntry(const LockEntry& entry) {
    std::string line = entry.toolToken;
    line += ' ';
    line += std::to_string(entry.processId);
    if (entry.viewpointToken) {
        line += ' ';
        line += *entry.viewpointToken;
    }
    line += kLockLineEnd;
    return line;
}

std::string FormatLockEntries(const LockEntries& entries) {
    std::string text;
    for (const LockEntry& entry : entries) text += FormatLockEntry(entry);
    return text;
}

bool EndsInsideToken(std::string_view text) { return !text.empty() && !IsSeparator(text.back()); }

LockEntries WithoutProcess(const LockEntries& entries, std::int32_t processId) {
    LockEntries kept;
    for (const LockEntry& entry : entries) {
        if (entry.processId != processId) kept.push_back(entry);
    }
    return kept;
}

std::string WithoutProcessEntries(std::string_view text, std::int32_t processId) {
    std::vector<EntrySpan> spans;
    const LockEntries entries = EntryReader(text).ReadAll(&spans);
    std::vector<EntrySpan> removed;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        if (entries[index].processId == processId) removed.push_back(spans[index]);
    }
    if (removed.empty()) return std::string(text);
    std::string kept = CutSpans(text, removed);
    const LockEntries expected = WithoutProcess(entries, processId);
    if (ParseLockEntries(kept) == expected) return kept;
    return FormatLockEntries(expected);
}

RegistrationDecision DecideRegistration(const LockEntries& entries, std::string_view callerTool,
                                        std::int32_t callerProcessId,
                                        const ProcessAliveCheck& isAlive) {
    // The viewpoint of the latest "SX" entry read so far: a live third tool
    // counts as holding the schematic tool only after one that shows the
    // default viewpoint.
    std::string viewpoint;
    for (const LockEntry& entry : entries) {
        if (entry.toolToken == kSchematicToolToken) viewpoint = entry.viewpointToken.value_or("");
        if (EqualsIgnoringAsciiCase(entry.toolToken, callerTool)) {
            if (entry.processId == callerProcessId) return RegistrationDecision::AlreadyRegistered;
            if (isAlive(entry.processId)) return RegistrationDecision::HeldBySameTool;
        } else if (IsSchematicToolToken(entry.toolToken)) {
            continue;
        } else if (viewpoint == kDefaultViewpointToken && isAlive(entry.processId)) {
            return RegistrationDecision::SchematicToolTaken;
        }
    }
    return RegistrationDecision::Append;
}

}  // namespace vantik
