#include "messaging/SelectionCommands.h"

#include <algorithm>

namespace vantik {

namespace {
// Beyond the closing length: the name that takes a command past it, and the suffix.
constexpr std::size_t kCommandRoomForLastName = 64;

// The bytes a command cannot carry, as a table: looked up without a branch.
struct UnsafeCharacters {
    bool refused[0x100] = {};
    constexpr UnsafeCharacters() {
        refused[static_cast<unsigned char>('"')] = true;
        refused[static_cast<unsigned char>('\r')] = true;
        refused[static_cast<unsigned char>('\n')] = true;
        refused[0] = true;
    }
    constexpr bool operator[](unsigned index) const { return refused[index]; }
};
constexpr UnsafeCharacters kUnsafeInCommand;
}  // namespace

// A plain loop: the library's search for any of a set calls out once per character.
bool IsSafeCommandName(std::string_view name) {
    for (const char c : name) {
        if (kUnsafeInCommand[static_cast<unsigned char>(c)]) return false;
    }
    return true;
}

CommandBuilder::CommandBuilder(std::string_view prefix, CommandList storage)
    : command_(prefix), prefixLength_(prefix.size()), length_(prefix.size()), commands_(std::move(storage)) {
    command_.resize(kCommandCloseLength + kCommandRoomForLastName);
}

// Opens a command when none is open, writes the separator and opening quote,
// and leaves room for the name and its closing quote.
inline char* CommandBuilder::WriteOpeningQuote(std::size_t nameSize) {
    OpenCommand();
    const bool first = !hasName_;
    hasName_ = true;
    char* out = Extend((first ? 1 : 3) + nameSize + 1);
    if (!first) {
        *out++ = ',';
        *out++ = ' ';
    }
    *out++ = '"';
    return out;
}

inline char* CommandBuilder::Extend(std::size_t count) {
    if (length_ + count > command_.size()) command_.resize(std::max(command_.size() * 2, length_ + count));
    char* room = command_.data() + length_;
    length_ += count;
    return room;
}

void CommandBuilder::AppendName(std::string_view name) {
    if (!IsSafeCommandName(name)) return;
    AppendQuoted(name);
    CloseIfLong();
}

// Narrowed a character at a time straight into the command: host names are
// short, and a library call per name would cost more than the name.
bool CommandBuilder::AppendAsciiName(std::wstring_view name) {
    const std::size_t lengthBefore = length_;
    const bool wasOpen = isOpen_;
    const bool hadName = hasName_;
    char* out = WriteOpeningQuote(name.size());
    // Written as it is checked, without a branch per character: the bits of
    // every character, and whether any is one a command cannot carry.
    wchar_t allBits = 0;
    bool unsafe = false;
    for (const wchar_t c : name) {
        allBits |= c;
        unsafe |= kUnsafeInCommand[c & 0x7F];
        *out++ = static_cast<char>(c);
    }
    const bool ascii = allBits < 0x80;
    if (!ascii || unsafe) {
        // As if the name had never come.
        length_ = lengthBefore;
        isOpen_ = wasOpen;
        hasName_ = hadName;
        return ascii;
    }
    *out = '"';
    CloseIfLong();
    return true;
}

void CommandBuilder::OpenCommand() {
    if (isOpen_) return;
    length_ = prefixLength_;
    isOpen_ = true;
    hasName_ = false;
}

void CommandBuilder::AppendPinName(std::string_view instance, std::string_view pin) {
    if (!IsSafeCommandName(instance) || !IsSafeCommandName(pin)) return;
    std::string name;
    name.reserve(instance.size() + 1 + pin.size());
    name.append(instance).append(1, '/').append(pin);
    AppendQuoted(name);
}

void CommandBuilder::EndPin() { CloseIfLong(); }

CommandList CommandBuilder::Finish() {
    if (isOpen_) Close();
    commands_.resize(closed_);
    closed_ = 0;
    CommandList finished;
    finished.swap(commands_);
    return finished;
}

void CommandBuilder::AppendQuoted(std::string_view name) {
    char* out = WriteOpeningQuote(name.size());
    name.copy(out, name.size());
    out[name.size()] = '"';
}

void CommandBuilder::CloseIfLong() {
    if (isOpen_ && length_ > kCommandCloseLength) Close();
}

void CommandBuilder::Close() {
    char* out = Extend(kCommandSuffix.size());
    kCommandSuffix.copy(out, kCommandSuffix.size());
    if (closed_ < commands_.size()) {
        commands_[closed_].assign(command_.data(), length_);
    } else {
        commands_.emplace_back(command_.data(), length_);
    }
    ++closed_;
    isOpen_ = false;
    hasName_ = false;
}

CommandList BuildCommands(std::string_view prefix, const std::vector<std::string>& names) {
    CommandBuilder builder(prefix);
    for (const std::string& name : names) builder.AppendName(name);
    return builder.Finish();
}

LayoutPin SplitPinAtLastHyphen(std::string_view text) {
    const std::size_t hyphen = text.rfind('-');
    if (hyphen == std::string_view::npos) return {std::string(), std::string(text)};
    return {std::string(text.substr(0, hyphen)), std::string(text.substr(hyphen + 1))};
}

}  // namespace vantik
