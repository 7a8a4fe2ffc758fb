// Names from the host, whatever bytes they hold, built into commands for the
// schematic tool's script. Every command is one whole line with balanced
// quotes, and the names read back from the commands are the safe names sent,
// in order.
//
// Input: a form byte ('p' pins, 'n' nets, 'h' highlights, 'u' unhighlights,
// anything else instances), a name separator byte, and for pins a pin
// separator byte; then the fields. A pin's first field is its name, the others
// its instances.

#include "messaging/SelectionCommands.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>

namespace vantik::fuzz {
namespace {

std::string_view PrefixFor(char form) {
    switch (form) {
        case 'n': return kSelectNetPrefix;
        case 'h': return kHighlightInstancePrefix;
        case 'u': return kUnhighlightInstancePrefix;
        default: return kSelectInstancePrefix;
    }
}

// What would break a quoted name on a script line: its quote, a line end, or
// the NUL that cuts the line.
bool IsSafe(std::string_view name) { return name.find_first_of(std::string_view("\"\r\n\0", 4)) == std::string_view::npos; }

struct ReadCommand {
    std::vector<std::string> names;
    std::size_t lengthBeforeLastName = 0;  // the command's length before its last name was added
};

ReadCommand ReadBack(const std::string& command, std::string_view prefix) {
    Require(command.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos,
            "no command holds a NUL, CR or LF");
    Require(std::count(command.begin(), command.end(), '"') % 2 == 0, "no command holds an unbalanced quote");
    const bool framed = command.size() >= prefix.size() + kCommandSuffix.size() &&
                        command.compare(0, prefix.size(), prefix) == 0 &&
                        command.compare(command.size() - kCommandSuffix.size(), kCommandSuffix.size(), kCommandSuffix) == 0;
    Require(framed, "a command is its prefix, its names and its suffix");
    ReadCommand read;
    const std::string_view body =
        std::string_view(command).substr(prefix.size(), command.size() - prefix.size() - kCommandSuffix.size());
    std::size_t position = 0;
    while (position < body.size()) {
        read.lengthBeforeLastName = prefix.size() + position;
        if (!read.names.empty()) {
            Require(body.substr(position, 2) == ", ", "names are separated by a comma and a blank");
            position += 2;
        }
        const std::size_t close = body.find('"', position + 1);
        Require(body[position] == '"' && close != std::string_view::npos, "every name is quoted");
        read.names.emplace_back(body.substr(position + 1, close - position - 1));
        position = close + 1;
    }
    return read;
}

std::vector<std::string> ReadBackAll(const CommandList& commands, std::string_view prefix, bool checkLengths) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        const ReadCommand read = ReadBack(commands[i], prefix);
        const std::size_t length = commands[i].size() - kCommandSuffix.size();
        if (i + 1 < commands.size()) Require(length > kCommandCloseLength, "a command is closed only once it is long");
        if (checkLengths && !read.names.empty()) {
            Require(read.lengthBeforeLastName <= kCommandCloseLength, "no name is added to a command already long");
        }
        names.insert(names.end(), read.names.begin(), read.names.end());
    }
    return names;
}

void CheckNames(std::string_view prefix, const std::vector<std::string>& names) {
    std::vector<std::string> safe;
    for (const std::string& name : names) {
        if (IsSafe(name)) safe.push_back(name);
    }
    const CommandList commands = BuildCommands(prefix, names);
    Require(ReadBackAll(commands, prefix, true) == safe, "the names read back are the safe names sent, in order");
    Require(commands.empty() == safe.empty(), "safe names give commands, none give none");
    // As the add-in feeds a host's names: wide, converted only when not all
    // ASCII, into the room of an earlier list (here the names themselves).
    CommandBuilder builder(prefix, CommandList(names.begin(), names.end()));
    for (const std::string& name : names) {
        std::wstring wide;
        for (const char c : name) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
        if (!builder.AppendAsciiName(wide)) builder.AppendName(name);
    }
    Require(builder.Finish() == commands, "wide names give the commands of their bytes, whatever the room held");
}

void CheckPins(const std::vector<std::string>& pins, char nameSeparator) {
    CommandBuilder builder(kSelectPinPrefix);
    std::vector<std::string> expected;
    for (const std::string& pinFields : pins) {
        const std::vector<std::string> fields = SplitFields(pinFields, nameSeparator);
        const std::string& pin = fields.front();
        builder.OpenCommand();
        for (std::size_t i = 1; i < fields.size(); ++i) {
            builder.AppendPinName(fields[i], pin);
            if (IsSafe(fields[i]) && IsSafe(pin)) expected.push_back(fields[i] + "/" + pin);
        }
        builder.EndPin();
    }
    const CommandList commands = builder.Finish();
    Require(ReadBackAll(commands, kSelectPinPrefix, false) == expected,
            "the pin names read back are the safe instance/pin names sent, in order");
    Require(!commands.empty(), "a selected pin opens a command");
    Require(!builder.HasOpenCommand() && builder.Finish().empty(), "a finished builder is empty");
}

void CheckPinSplit(const std::string& text) {
    const LayoutPin pin = SplitPinAtLastHyphen(text);
    const bool hasHyphen = text.find('-') != std::string::npos;
    Require(pin.pin.find('-') == std::string::npos &&
                (hasHyphen ? pin.component + "-" + pin.pin == text : pin.component.empty() && pin.pin == text),
            "a layout pin is split at its last hyphen and loses no byte");
}

}  // namespace
}  // namespace vantik::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantik::fuzz;
    if (size < 2) return 0;
    const char form = static_cast<char>(data[0]);
    const char nameSeparator = static_cast<char>(data[1]);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    if (form == 'p') {
        if (rest.empty()) return 0;
        CheckPins(SplitFields(rest.substr(1), rest[0]), nameSeparator);
        return 0;
    }
    const std::vector<std::string> names = SplitFields(rest, nameSeparator);
    CheckNames(PrefixFor(form), names);
    for (const std::string& name : names) CheckPinSplit(name);
    return 0;
}
