// The incoming exchange file as the schematic tool, or anything else, may have
// written it. It is cut into the pieces a line buffer takes, as a text-mode
// stream reads them, and each piece is read as a message: tokens as the
// runtime's formatted input takes them, nothing read past the bytes given.

#include "base/AsciiText.h"
#include "messaging/IncomingMessage.h"

#include "FuzzSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace vantik::fuzz {
namespace {

// The reference: the runtime's formatted input with the readers' field widths.
MessageTokens ScannedTokens(std::string_view line) {
    const std::string text(line.substr(0, line.find('\0')));
    char keyword[kKeywordTokenLimit + 1] = "";
    char second[kActionTokenLimit + 1] = "";
    char third[kNameTokenLimit + 1] = "";
    std::sscanf(text.c_str(), "%80s %80s %200s", keyword, second, third);
    return {keyword, second, third};
}

void CheckTokens(std::string_view line) {
    const MessageTokens tokens = ReadMessageTokens(MessageText(ExactBytes(line).view()));
    const MessageTokens scanned = ScannedTokens(line);
    Require(tokens.keyword == scanned.keyword && tokens.second == scanned.second && tokens.third == scanned.third,
            "a line is tokenised as the runtime's formatted input tokenises it");
}

bool IsSelectMessage(const MessageTokens& tokens, std::string_view keyword) {
    return EqualsIgnoringAsciiCase(tokens.keyword, keyword) && !tokens.second.empty() && tokens.second[0] == 'S';
}

// What reaches the host comes from the line's own tokens.
void CheckMessage(std::string_view line) {
    const IncomingMessage message = ParseIncomingLine(ExactBytes(line).view());
    const MessageTokens tokens = ScannedTokens(line);
    switch (message.action) {
        case IncomingAction::SelectInstance:
        case IncomingAction::SelectNet:
            Require(IsSelectMessage(tokens, message.action == IncomingAction::SelectNet ? "net" : "instance") &&
                        message.first == tokens.third && message.second.empty(),
                    "a selected instance or net is the third token of its select message");
            break;
        case IncomingAction::SelectPin:
            Require(IsSelectMessage(tokens, "pin") && message.first + "-" + message.second == tokens.third &&
                        message.first.find('-') == std::string::npos,
                    "a selected pin is the third token split at its first hyphen");
            break;
        case IncomingAction::Terminate:
            Require(!message.continueReading, "the schematic tool's end ends the reading");
            break;
        default:
            Require(message.first.empty() && message.second.empty(), "a message without a name carries none");
    }
    Require(!tokens.keyword.empty() || !message.continueReading, "an empty line ends the reading");
}

// A piece decided before the rest of the file arrived must be the piece that
// the whole file gives, and only the file's last piece may wait for more.
void CheckPieceTakenEarly(std::string_view rest, const ReadPiece& whole) {
    std::vector<std::size_t> lengths = {whole.consumed - 1, whole.consumed, whole.consumed + 1};
    if (rest.size() <= kReadPieceLimit + 2) lengths.push_back(rest.size());
    for (const std::size_t length : lengths) {
        if (length > rest.size()) continue;
        const ReadPiece early = CutReadPiece(ExactBytes(rest.substr(0, length)).view(), false);
        if (early.complete) {
            Require(early.text == whole.text && early.consumed == whole.consumed,
                    "a piece taken before the rest of the file arrived is the piece the whole file gives");
        } else if (length == rest.size()) {
            Require(whole.consumed == rest.size(), "only the file's last piece waits for more bytes");
        }
    }
}

void CheckPieces(std::string_view file) {
    std::string read;
    ReadPiece piece;  // its storage kept from piece to piece, as the reader keeps it
    for (std::size_t offset = 0; offset < file.size(); offset += piece.consumed) {
        const std::string_view rest = file.substr(offset);
        Require(CutReadPieceInto(rest, true, piece) && piece.consumed > 0 && !piece.text.empty(),
                "every piece of a whole file is complete and takes bytes");
        const std::string& text = piece.text;
        Require(text.size() <= kReadPieceLimit, "a piece fits the line buffer");
        Require(std::find(text.begin(), text.end() - 1, '\n') == text.end() - 1,
                "a line feed ends its piece");
        Require(text.back() == '\n' || text.size() == kReadPieceLimit || piece.consumed == rest.size(),
                "a piece ends at a line feed, at the buffer's limit or at the end of the file");
        CheckPieceTakenEarly(rest, piece);
        CheckTokens(text);
        CheckMessage(text);
        read += text;
    }
    Require(read == ReplaceAll(file, "\r\n", "\n"), "the pieces hold the file's bytes in order, CR LF read as LF");
}

}  // namespace
}  // namespace vantik::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vantik::fuzz;
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    CheckPieces(file);
    // A line of any length, as a caller other than the reader may hand one over.
    CheckTokens(file);
    CheckMessage(file);
    return 0;
}
