#include "messaging/IncomingMessage.h"

#include "base/AsciiText.h"

#include <algorithm>

namespace vantik {
namespace {

// A plain loop: the library's search for any of a set calls out once per
// character, and every byte of an incoming file passes here.
std::size_t FindLineEndByte(std::string_view bytes, std::size_t position) {
    while (position < bytes.size() && bytes[position] != '\r' && bytes[position] != '\n') ++position;
    return position;
}

// The C locale's white space, as the formatted reader of the C runtime sees it.
bool IsSeparator(char c) { return IsAsciiSpace(c); }

// Skips white space, then takes at most limit non-blank characters; the
// position moves past what was taken, so the rest of a cut token comes next.
std::string TakeToken(std::string_view line, std::size_t& position, std::size_t limit) {
    while (position < line.size() && IsSeparator(line[position])) ++position;
    const std::size_t start = position;
    while (position < line.size() && position - start < limit && !IsSeparator(line[position])) {
        ++position;
    }
    return std::string(line.substr(start, position - start));
}

char ActionLetter(const std::string& token) { return token.empty() ? '\0' : token.front(); }

IncomingMessage Continue(IncomingAction action, std::string first = {}, std::string second = {}) {
    return {action, std::move(first), std::move(second), true};
}

IncomingMessage InstanceMessage(const MessageTokens& tokens) {
    switch (ActionLetter(tokens.second)) {
        case 'S': return Continue(IncomingAction::SelectInstance, tokens.third);
        case 'H': return Continue(IncomingAction::HighlightOn);
        case 'I': return Continue(IncomingAction::HighlightOff);
        default: return Continue(IncomingAction::UnselectAll);
    }
}

// The schematic side splits at the first hyphen, so the pin name may hold more.
IncomingMessage PinMessage(const MessageTokens& tokens) {
    if (ActionLetter(tokens.second) != 'S') return Continue(IncomingAction::UnselectAll);
    const std::size_t hyphen = tokens.third.find('-');
    if (hyphen == std::string::npos) return Continue(IncomingAction::None);
    return Continue(IncomingAction::SelectPin, tokens.third.substr(0, hyphen),
                    tokens.third.substr(hyphen + 1));
}

IncomingMessage NetMessage(const MessageTokens& tokens) {
    if (ActionLetter(tokens.second) != 'S') return Continue(IncomingAction::UnselectAll);
    return Continue(IncomingAction::SelectNet, tokens.third);
}

}  // namespace

MessageTokens ReadMessageTokens(std::string_view line) {
    std::size_t position = 0;
    MessageTokens tokens;
    tokens.keyword = TakeToken(line, position, kKeywordTokenLimit);
    tokens.second = TakeToken(line, position, kActionTokenLimit);
    tokens.third = TakeToken(line, position, kNameTokenLimit);
    return tokens;
}

// A plain loop: the runtime's byte search is a call of its own, and this runs
// for every line read.
std::string_view MessageText(std::string_view piece) {
    std::size_t length = 0;
    while (length < piece.size() && piece[length] != '\0') ++length;
    return piece.substr(0, length);
}

IncomingMessage ParseIncomingLine(std::string_view line) {
    const MessageTokens tokens = ReadMessageTokens(MessageText(line));
    const std::string& keyword = tokens.keyword;
    if (EqualsIgnoringAsciiCase(keyword, "instance")) return InstanceMessage(tokens);
    if (EqualsIgnoringAsciiCase(keyword, "pin")) return PinMessage(tokens);
    if (EqualsIgnoringAsciiCase(keyword, "net")) return NetMessage(tokens);
    if (EqualsIgnoringAsciiCase(keyword, "component")) return Continue(IncomingAction::None);
    if (EqualsIgnoringAsciiCase(keyword, "viewpoint")) return Continue(IncomingAction::None);
    if (EqualsIgnoringAsciiCase(keyword, kTerminateMessageKeyword)) {
        return {IncomingAction::Terminate, {}, {}, false};
    }
    if (EqualsIgnoringAsciiCase(keyword, "unselectall")) return Continue(IncomingAction::UnselectAll);
    if (EqualsIgnoringAsciiCase(keyword, "SwitchToTW")) return Continue(IncomingAction::SwitchToLayout);
    return {};
}

bool CutReadPieceInto(std::string_view bytes, bool endOfFile, ReadPiece& piece) {
    std::string& text = piece.text;
    text.clear();
    std::size_t position = 0;
    while (position < bytes.size() && text.size() < kReadPieceLimit) {
        // The plain run up to the next CR or LF is taken as it is.
        const std::size_t room = kReadPieceLimit - text.size();
        const std::size_t runEnd = FindLineEndByte(bytes, position);
        const std::size_t run = std::min(runEnd - position, room);
        text.append(bytes.substr(position, run));
        position += run;
        if (position == bytes.size() || text.size() == kReadPieceLimit) break;
        const char c = bytes[position++];
        if (c == '\r') {
            // Whether this is a line end depends on the byte after it.
            if (position == bytes.size() && !endOfFile) break;
            if (position < bytes.size() && bytes[position] == '\n') continue;
        }
        text += c;
        if (c == '\n') break;
    }
    piece.consumed = position;
    piece.complete = text.size() == kReadPieceLimit || (!text.empty() && text.back() == '\n') ||
                     (endOfFile && !text.empty() && position == bytes.size());
    return piece.complete;
}

ReadPiece CutReadPiece(std::string_view bytes, bool endOfFile) {
    ReadPiece piece;
    return CutReadPieceInto(bytes, endOfFile, piece) ? piece : ReadPiece{};
}

}  // namespace vantik
