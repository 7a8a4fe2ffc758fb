// Messages from the schematic tool, read from the incoming exchange file on each
// tick and applied to the layout. The host's selection events raised by these
// calls are not sent back: the link's applyingIncoming is set meanwhile.
#include <algorithm>
#include <string>
#include <string_view>

#include "messaging/IncomingReader.h"

#include "base/UniqueResource.h"
#include "base/SplitNumbers.h"
#include "coordination/LockFile.h"
#include "fsutil/DirectoryEntries.h"
#include "fsutil/FileOperations.h"
#include "fsutil/PathChecks.h"
#include "host/HostDocument.h"
#include "messaging/IncomingMessage.h"

namespace vantik {
namespace {

constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Takes the file one piece at a time while its lines are applied: memory stays
// bounded by a piece, and lines the schematic tool appends meanwhile are read
// in their turn. With a writer that may still add to the file, a last piece
// without its line end is left for later: it may be half a line.
class PieceReader {
public:
    PieceReader(HANDLE file, bool wholeLinesOnly) : file_(file), wholeLinesOnly_(wholeLinesOnly) {}

    // The piece keeps its storage from one call to the next.
    bool Next(ReadPiece& piece) {
        for (;;) {
            const bool endOfFile = atEnd_ && !wholeLinesOnly_;
            if (CutReadPieceInto(std::string_view(buffer_).substr(start_), endOfFile, piece)) {
                start_ += piece.consumed;
                return true;
            }
            if (atEnd_) return false;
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
            atEnd_ = true;
            return;
        }
        buffer_.append(chunk, count);
    }

    HANDLE file_;
    bool wholeLinesOnly_;
    std::string buffer_;
    std::size_t start_ = 0;
    bool atEnd_ = false;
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
        } catch (const HostError& error) {
            TraceHostError("ReadIncoming (EndUpdate)", error);
        }
    }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    const HostDocument& document_;
    bool updating_;
};

UniqueHandle OpenForReading(const std::string& path, DWORD share, DWORD access = GENERIC_READ) {
    return UniqueHandle(
        ::CreateFileA(path.c_str(), access, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// An open that denies writing, with the right to delete the file through it
// where the file and its other holders allow that: a file read whole is then
// deleted by the handle it was read through, without another open by its name.
UniqueHandle OpenUnwritten(const std::string& path, bool& deletable) {
    constexpr DWORD kShareAllButWriting = FILE_SHARE_READ | FILE_SHARE_DELETE;
    UniqueHandle file = OpenForReading(path, kShareAllButWriting, GENERIC_READ | DELETE);
    deletable = static_cast<bool>(file);
    if (!file && !IsMissing(::GetLastError())) file = OpenForReading(path, kShareAllButWriting);
    return file;
}

bool MarkForDeletion(HANDLE file) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) != FALSE;
}

std::optional<OpenFileState> StateOf(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(file, &information)) return std::nullopt;
    return OpenFileState{information.dwVolumeSerialNumber,
                         JoinHalves(information.nFileIndexHigh, information.nFileIndexLow),
                         JoinHalves(information.nFileSizeHigh, information.nFileSizeLow),
                         FileTimeValue(information.ftLastWriteTime)};
}

bool SeekTo(HANDLE file, std::uint64_t offset) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return ::SetFilePointerEx(file, position, nullptr, FILE_BEGIN) != FALSE;
}

// Shorter when the file ends first.
std::string ReadRange(HANDLE file, std::uint64_t offset, std::uint64_t size) {
    std::string bytes(static_cast<std::size_t>(size), '\0');
    DWORD count = 0;
    if (size == 0 || !SeekTo(file, offset) ||
        !::ReadFile(file, bytes.data(), static_cast<DWORD>(size), &count, nullptr)) {
        count = 0;
    }
    bytes.resize(count);
    return bytes;
}

IncomingProgress ProgressOf(HANDLE file, std::uint64_t applied) {
    IncomingProgress progress;
    progress.applied = applied;
    progress.state = StateOf(file).value_or(OpenFileState{});
    const RecognisedRanges ranges = RangesToRecognise(progress);
    progress.beginning = ReadRange(file, 0, ranges.beginningSize);
    progress.beforeApplied = ReadRange(file, ranges.beforeAppliedStart, ranges.beforeAppliedSize);
    return progress;
}

// Where reading goes on in a file seen through `file`; writerHoldsIt tells
// whether a writer may be halfway through a write meanwhile.
std::uint64_t ResumeAt(HANDLE file, const std::optional<IncomingProgress>& progress, bool writerHoldsIt) {
    if (!progress || progress->applied == 0) return 0;
    const std::optional<OpenFileState> now = StateOf(file);
    if (!now) return 0;
    const RecognisedRanges ranges = RangesToRecognise(*progress);
    return ResumeOffset(*progress, *now, ReadRange(file, 0, ranges.beginningSize),
                        ReadRange(file, ranges.beforeAppliedStart, ranges.beforeAppliedSize), writerHoldsIt);
}

std::uint32_t OwnProcessId() { return static_cast<std::uint32_t>(::GetCurrentProcessId()); }

}  // namespace

IncomingReader::IncomingReader(LinkState& link, CommandChannel& channel, SelectionTranslator& translator,
                               SchematicEndHandler schematicEnded)
    : link_(link), channel_(channel), translator_(translator), schematicEnded_(schematicEnded) {}

// While nothing arrives, one question a tick: whether the incoming file is
// there (its directory then is).
bool IncomingReader::ReadIncoming() {
    if (!link_.exchange.resolved) return true;
    bool terminate = false;
    // What was taken away earlier was written earlier.
    if (taken_) ReadTakenFile(terminate);
    if (!terminate) ReadIncomingFile(terminate);
    if (!terminate) return true;
    try {
        HostDocument(link_.hostDocument).ToolTerminated(link_.toolName);
    } catch (const HostError& error) {
        TraceHostError("ReadIncoming (ToolTerminated)", error);
    }
    return false;
}

void IncomingReader::ReadIncomingFile(bool& terminate) {
    const std::string& path = link_.exchange.inFilePath;
    if (!PathExists(path)) {
        // Whatever comes under the name next is a file of its own.
        inPlace_.reset();
        return;
    }
    if (!taken_ && TakeIncomingFile()) return ReadTakenFile(terminate);
    const UniqueHandle file = OpenForReading(path, kShareEverything);
    if (!file) return;
    std::uint64_t resumeAt = 0;
    {
        // Held only this long, an open that denies writing tells, by failing,
        // that a writer holds the file; while it is open no write is under way.
        const UniqueHandle unwritten = OpenForReading(path, FILE_SHARE_READ | FILE_SHARE_DELETE);
        resumeAt = ResumeAt(unwritten ? unwritten.Get() : file.Get(), inPlace_, !unwritten);
    }
    ApplyFile(file.Get(), resumeAt, inPlace_, true, true, terminate);
}

// Renamed, the file is out of reach of every writer but one that holds it open
// already (which the rename lets pass only when it shares deletion): the next
// writer makes a new one. Where it cannot be renamed (a writer holds it,
// another process holds it without delete sharing, the directory refuses), it
// is read where it lies.
bool IncomingReader::TakeIncomingFile() {
    if (!::MoveFileA(link_.exchange.inFilePath.c_str(), TakenFilePath().c_str())) return false;
    // The same file under another name: read on from where it was.
    taken_ = inPlace_ ? std::move(inPlace_) : IncomingProgress{};
    inPlace_.reset();
    return true;
}

void IncomingReader::ReadTakenFile(bool& terminate) {
    const std::string path = TakenFilePath();
    // An open that denies writing fails while a writer that held the file
    // before it was taken still holds it, and may add to it. Once it succeeds
    // the file is this process's alone for good: read whole, it can go.
    bool deletable = false;
    UniqueHandle file = OpenUnwritten(path, deletable);
    const bool writerMayAdd = !file;
    if (writerMayAdd) {
        if (IsMissing(::GetLastError())) {
            taken_.reset();
            return;
        }
        file = OpenForReading(path, kShareEverything);
        if (!file) return;
    }
    ApplyFile(file.Get(), ResumeAt(file.Get(), taken_, writerMayAdd), taken_, writerMayAdd, writerMayAdd, terminate);
    if (writerMayAdd) return;
    const bool deleted = deletable && MarkForDeletion(file.Get());
    file.Reset();
    if ((deleted || FileIo().remove(path.c_str())) && !PathExists(path)) {
        taken_.reset();
        return;
    }
    // A delete may report success while another process holding the file with
    // delete sharing keeps it there: remembered as applied whole, it is never
    // applied again.
    file = OpenForReading(path, kShareEverything);
    const std::optional<OpenFileState> state = file ? StateOf(file.Get()) : std::nullopt;
    if (state) taken_ = ProgressOf(file.Get(), state->size);
}

// How far the file was applied is remembered when asked for, and whenever the
// reading ends in an exception.
void IncomingReader::ApplyFile(HANDLE file, std::uint64_t resumeAt, std::optional<IncomingProgress>& progress,
                               bool writerMayAdd, bool rememberProgress, bool& terminate) {
    std::uint64_t applied = resumeAt;
    try {
        if (SeekTo(file, applied)) ApplyPieces(file, writerMayAdd, applied, terminate);
    } catch (...) {
        // Whatever ended the reading, the lines taken are not applied twice.
        progress = ProgressOf(file, applied);
        throw;
    }
    if (rememberProgress) progress = ProgressOf(file, applied);
}

// applied moves past each piece before it is applied.
void IncomingReader::ApplyPieces(HANDLE file, bool writerMayAdd, std::uint64_t& applied, bool& terminate) {
    PieceReader reader(file, writerMayAdd);
    ReadPiece piece;
    if (!reader.Next(piece)) return;

    const HostDocument document(link_.hostDocument);
    const ApplyingScope applying(link_.applyingIncoming);
    const UpdateBracket update(document);
    do {
        applied += piece.consumed;
        if (channel_.loggingEnabled) channel_.LogIncoming(MessageText(piece.text));
        if (!ParseMessage(piece.text, terminate)) {
            // The rest that is there goes unread, as it went with the file.
            if (const std::optional<OpenFileState> state = StateOf(file)) applied = std::max(applied, state->size);
            return;
        }
    } while (reader.Next(piece));
}

std::string IncomingReader::TakenFilePath() const {
    return TakenIncomingFileName(link_.exchange.inFilePath, OwnProcessId());
}

void IncomingReader::DiscardStaleIncoming() {
    inPlace_.reset();
    taken_.reset();
    DirectoryEntries entries(link_.exchange.exchangeDirectory + kIncomingExchangeFileName + ".*");
    DirectoryEntry entry;
    while (entries.Next(entry)) {
        const std::optional<std::uint32_t> processId = TakenIncomingFileProcessId(entry.name);
        if (!processId || entry.isDirectory) continue;
        if (*processId == OwnProcessId() || !IsProcessAlive(static_cast<std::int32_t>(*processId))) {
            FileIo().remove(entry.fullPath.c_str());
        }
    }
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
    } catch (const HostError& error) {
        TraceHostError("ReadIncoming (a message)", error);
        return true;
    }
    return message.continueReading;
}

void IncomingReader::ApplyIncomingMessage(const IncomingMessage& message) {
    const HostDocument document(link_.hostDocument);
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
