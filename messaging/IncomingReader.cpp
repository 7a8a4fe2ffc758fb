// Messages from the schematic tool, read from the incoming exchange file on each
// tick and applied to the layout. The host's selection events raised by these
// calls are not sent back: applyingIncoming is set meanwhile.
#include <string>
#include <string_view>

#include "messaging/IncomingReader.h"

#include "host/HostDocument.h"
#include "messaging/ExchangeFileOperations.h"
#include "fsutil/FileStamp.h"
#include "fsutil/PathChecks.h"
#include "fsutil/UniqueResource.h"
#include "messaging/IncomingMessage.h"
#include "messaging/SelectionTranslator.h"

namespace vantik {
namespace {

// Takes the file one piece at a time while its lines are applied: memory stays
// bounded by a piece, and lines the schematic tool appends meanwhile are read
// in their turn.
class PieceReader {
public:
    explicit PieceReader(HANDLE file) : file_(file) {}

    // The piece keeps its storage from one call to the next.
    bool Next(ReadPiece& piece) {
        for (;;) {
            if (CutReadPieceInto(std::string_view(buffer_).substr(start_), ended_, piece)) {
                start_ += piece.consumed;
                return true;
            }
            if (ended_) return false;
            Fill();
        }
    }

private:
    void Fill() {
        buffer_.erase(0, start_);
        start_ = 0;
        char chunk[4096];
        DWORD count = 0;
        // A read that fails ends the file there, as it ends a line reader's.
        if (!::ReadFile(file_, chunk, sizeof chunk, &count, nullptr) || count == 0) {
            ended_ = true;
            return;
        }
        buffer_.append(chunk, count);
    }

    HANDLE file_;
    std::string buffer_;
    std::size_t start_ = 0;
    bool ended_ = false;
};

// Set while the file is applied, cleared on every way out.
class ApplyingScope {
public:
    explicit ApplyingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~ApplyingScope() { flag_ = false; }
    ApplyingScope(const ApplyingScope&) = delete;
    ApplyingScope& operator=(const ApplyingScope&) = delete;

private:
    bool& flag_;
};

// The host's update bracket: EndUpdate follows only a BeginUpdate that succeeded.
class UpdateBracket {
public:
    explicit UpdateBracket(const HostDocument& document)
        : document_(document), updating_(SUCCEEDED(document.BeginUpdate())) {}
    ~UpdateBracket() {
        if (!updating_) return;
        try {
            document_.EndUpdate();
        } catch (const HostError&) {
        }
    }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    const HostDocument& document_;
    bool updating_;
};

// Where to go on in a file that could not be removed: only what was added to
// it since, when it has grown (the schematic tool appends); all of it when it
// was written anew.
std::int64_t ResumeOffset(const FileStamp& left, const FileStamp& now) {
    return now.size > left.size ? static_cast<std::int64_t>(left.size) : 0;
}

// Shared as a reader of the file always is: the schematic tool may append meanwhile.
UniqueHandle OpenIncomingFile(const std::string& path, std::int64_t offset) {
    UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER position;
    position.QuadPart = offset;
    if (file && offset > 0 && !::SetFilePointerEx(file.Get(), position, nullptr, FILE_BEGIN)) file.Reset();
    return file;
}

// Only a file that is still there: one the schematic tool took away meanwhile
// must not come back as an empty one of ours.
bool EmptyFile(const std::string& path) {
    const UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(file);
}

}  // namespace

IncomingReader::IncomingReader(IHostDocument* const& document, const ExchangeLocation& exchange,
                               const std::string& toolName, CommandChannel& channel, SelectionTranslator& translator,
                               SchematicEndHandler schematicEnded)
    : document_(document),
      exchange_(exchange),
      toolName_(toolName),
      channel_(channel),
      translator_(translator),
      schematicEnded_(schematicEnded) {}

// While nothing arrives, one question a tick: whether the incoming file is
// there (its directory then is).
bool IncomingReader::ReadIncoming() {
    if (!exchange_.resolved) return true;
    const std::string& inFilePath = exchange_.inFilePath;
    std::int64_t offset = 0;
    if (!incomingLeftBehind) {
        if (!PathExists(inFilePath)) return true;
    } else {
        const std::optional<FileStamp> now = StampOf(inFilePath);
        // Gone: whatever comes under the name next is a file of its own.
        if (!now) {
            incomingLeftBehind.reset();
            return true;
        }
        // Already applied: it comes again only once the schematic tool writes
        // to it, and goes as soon as it can.
        if (*now == *incomingLeftBehind) {
            if (ExchangeFileIo().remove(inFilePath.c_str())) incomingLeftBehind.reset();
            return true;
        }
        offset = ResumeOffset(*incomingLeftBehind, *now);
    }
    UniqueHandle file = OpenIncomingFile(inFilePath, offset);
    // Tried again on the next tick.
    if (!file) return true;

    bool terminate = false;
    try {
        ApplyIncomingFile(file.Get(), terminate);
    } catch (...) {
        // Whatever ended the reading, the lines taken are not applied twice.
        file.Reset();
        DisposeOfIncomingFile();
        throw;
    }
    file.Reset();
    DisposeOfIncomingFile();

    if (!terminate) return true;
    try {
        HostDocument(document_).ToolTerminated(toolName_);
    } catch (const HostError&) {
    }
    return false;
}

void IncomingReader::ApplyIncomingFile(HANDLE file, bool& terminate) {
    const HostDocument document(document_);
    const ApplyingScope applying(applyingIncoming);
    const UpdateBracket update(document);
    PieceReader reader(file);
    ReadPiece piece;
    while (reader.Next(piece)) {
        channel_.LogIncoming(MessageText(piece.text));
        if (!ParseMessage(piece.text, terminate)) break;
    }
}

// A file once applied is never applied again: it is deleted, else emptied,
// else remembered as it is now and passed over until it changes.
void IncomingReader::DisposeOfIncomingFile() {
    const std::string& inFilePath = exchange_.inFilePath;
    if (ExchangeFileIo().remove(inFilePath.c_str())) {
        incomingLeftBehind.reset();
        return;
    }
    EmptyFile(inFilePath);
    incomingLeftBehind = StampOf(inFilePath);
}

bool IncomingReader::ParseMessage(const std::string& line, bool& terminate) {
    const IncomingMessage message = ParseIncomingLine(line);
    if (message.action == IncomingAction::Terminate) {
        schematicEnded_();
        terminate = true;
        return false;
    }
    try {
        ApplyIncomingMessage(message);
    } catch (const HostError&) {
        return true;
    }
    return message.continueReading;
}

void IncomingReader::ApplyIncomingMessage(const IncomingMessage& message) {
    const HostDocument document(document_);
    switch (message.action) {
        case IncomingAction::SelectInstance: return document.SelectInstance(message.first);
        case IncomingAction::HighlightOn: return translator_.SetHighlightMode(true);
        case IncomingAction::HighlightOff: return translator_.SetHighlightMode(false);
        case IncomingAction::UnselectAll: return document.UnselectAll();
        case IncomingAction::SelectPin: return document.SelectPin(message.first, message.second);
        case IncomingAction::SelectNet: return document.SelectNet(message.first);
        case IncomingAction::SwitchToLayout: return document.SwitchToLayout();
        case IncomingAction::None:
        case IncomingAction::Terminate: return;
    }
}

}  // namespace vantik
