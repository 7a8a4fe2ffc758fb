#include "messaging/SelectionCommands.h"

namespace vantik {

namespace {
// Beyond the closing length: the name that takes a command past it, and the suffix.
constexpr std::size_t kCommandRoomForLastName = 64;
}  // namespace

// A plain loop: the library's search for any of a set calls out once per character.
bool IsSafeCommandName(std::string_view name) {
    for (const char c : name) {
        if (c == '"' || c == '\r' || c == '\n' || c == '\0') return false;
    }
    return true;
}

CommandBuilder::CommandBuilder(std::string_view prefix) : prefix_(prefix) {}

void CommandBuilder::AppendName(std::string_view name) {
    if (!IsSafeCommandName(name)) return;
    AppendQuoted(name);
    CloseIfLong();
}

void CommandBuilder::OpenCommand() {
    if (isOpen_) return;
    // Room for a whole command at once: the last one took its room along.
    current_.reserve(kCommandCloseLength + kCommandRoomForLastName);
    current_ = prefix_;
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
    CommandList finished;
    finished.swap(commands_);
    return finished;
}

void CommandBuilder::AppendQuoted(std::string_view name) {
    OpenCommand();
    current_.append(hasName_ ? std::string_view(", \"") : std::string_view("\"")).append(name).push_back('"');
    hasName_ = true;
}

void CommandBuilder::CloseIfLong() {
    if (isOpen_ && current_.size() > kCommandCloseLength) Close();
}

void CommandBuilder::Close() {
    current_ += kCommandSuffix;
    commands_.push_back(std::move(current_));
    current_.clear();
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
