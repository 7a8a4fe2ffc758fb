#include "addin/ExchangeChanges.h"

#include <windows.h>

#include <cstddef>
#include <cstring>
#include <string>

#include "coordination/ExchangeDirectory.h"
#include "messaging/IncomingProgress.h"

namespace vantik {
namespace {

// File names compare without regard to case, as the file system does.
bool SameName(std::wstring_view name, std::string_view expected) {
    if (name.size() != expected.size()) return false;
    for (std::size_t index = 0; index < name.size(); ++index) {
        const wchar_t c = name[index];
        const wchar_t lower = c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c;
        if (lower != static_cast<unsigned char>(expected[index])) return false;
    }
    return true;
}

// Only the add-in names a taken file, in its own letters; no other name narrows.
bool IsTakenIncomingFile(std::wstring_view name) {
    std::string narrow;
    for (const wchar_t c : name) {
        if (c >= 0x80) return false;
        narrow.push_back(static_cast<char>(c));
    }
    return TakenIncomingFileProcessId(narrow).has_value();
}

constexpr std::size_t kEntryHeaderSize = offsetof(FILE_NOTIFY_INFORMATION, FileName);

}  // namespace

ExchangeChanges ChangeOf(std::uint32_t action, std::wstring_view fileName) {
    // The reader's own rename of the incoming file shows as its old name going
    // and the taken name coming: neither is a write.
    if (SameName(fileName, kIncomingExchangeFileName)) {
        const bool appeared = action == FILE_ACTION_ADDED || action == FILE_ACTION_MODIFIED ||
                              action == FILE_ACTION_RENAMED_NEW_NAME;
        return appeared ? kIncomingWritten : kNoExchangeChange;
    }
    if (SameName(fileName, kOutgoingExchangeFileName)) {
        const bool went = action == FILE_ACTION_REMOVED || action == FILE_ACTION_RENAMED_OLD_NAME;
        return went ? kOutgoingTaken : kNoExchangeChange;
    }
    if (action == FILE_ACTION_MODIFIED && IsTakenIncomingFile(fileName)) return kIncomingWritten;
    return kNoExchangeChange;
}

ExchangeChanges ChangesInBlock(const void* block, std::size_t size) {
    if (size == 0) return kEveryExchangeChange;
    const char* const bytes = static_cast<const char*>(block);
    ExchangeChanges changes = kNoExchangeChange;
    std::size_t offset = 0;
    for (;;) {
        if (size - offset < kEntryHeaderSize) return kEveryExchangeChange;
        DWORD header[3];  // the next entry's offset, the action, the name's length in bytes
        std::memcpy(header, bytes + offset, sizeof header);
        const std::size_t nameBytes = header[2];
        if (nameBytes % sizeof(wchar_t) != 0 || size - offset - kEntryHeaderSize < nameBytes) {
            return kEveryExchangeChange;
        }
        std::wstring name(nameBytes / sizeof(wchar_t), L'\0');
        std::memcpy(name.data(), bytes + offset + kEntryHeaderSize, nameBytes);
        changes |= ChangeOf(header[1], name);
        if (header[0] == 0) return changes;
        if (header[0] > size - offset) return kEveryExchangeChange;
        offset += header[0];
    }
}

bool CallsForEarlyTick(ExchangeChanges changes, bool commandsHeldBack) {
    return (changes & kIncomingWritten) != 0 || ((changes & kOutgoingTaken) != 0 && commandsHeldBack);
}

}  // namespace vantik
