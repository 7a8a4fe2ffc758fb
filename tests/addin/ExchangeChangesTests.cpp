// Which changes in the exchange directory call for the tick's work at once.
// A change missed costs a message its wait for the next second; a change of
// the add-in's own taken for the schematic side's makes ticks for nothing.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "addin/ExchangeChanges.h"

namespace vantik::test {
namespace {

std::string Describe(ExchangeChanges changes) {
    if (changes == kNoExchangeChange) return "nothing";
    std::string text;
    if (changes & kIncomingWritten) text += "incoming written ";
    if (changes & kOutgoingTaken) text += "outgoing taken";
    return text;
}

TEST(ExchangeChanges, EachChangeOfEachFile) {
    struct Case {
        DWORD action;
        const wchar_t* name;
        ExchangeChanges expected;
    };
    const Case cases[] = {
        {FILE_ACTION_ADDED, L"sx_to_ly_pipe", kIncomingWritten},
        {FILE_ACTION_MODIFIED, L"sx_to_ly_pipe", kIncomingWritten},
        {FILE_ACTION_RENAMED_NEW_NAME, L"sx_to_ly_pipe", kIncomingWritten},  // written aside, renamed into place
        {FILE_ACTION_MODIFIED, L"SX_To_Ly_Pipe", kIncomingWritten},
        // The reader takes the file away by renaming and deletes what it took.
        {FILE_ACTION_RENAMED_OLD_NAME, L"sx_to_ly_pipe", kNoExchangeChange},
        {FILE_ACTION_REMOVED, L"sx_to_ly_pipe", kNoExchangeChange},
        {FILE_ACTION_RENAMED_NEW_NAME, L"sx_to_ly_pipe.4120.taken", kNoExchangeChange},
        {FILE_ACTION_REMOVED, L"sx_to_ly_pipe.4120.taken", kNoExchangeChange},
        // A writer that held the file before it was taken goes on writing into it.
        {FILE_ACTION_MODIFIED, L"sx_to_ly_pipe.4120.taken", kIncomingWritten},
        {FILE_ACTION_REMOVED, L"ly_to_sx_pipe", kOutgoingTaken},
        {FILE_ACTION_RENAMED_OLD_NAME, L"LY_TO_SX_PIPE", kOutgoingTaken},
        // The add-in's own batches.
        {FILE_ACTION_ADDED, L"ly_to_sx_pipe", kNoExchangeChange},
        {FILE_ACTION_MODIFIED, L"ly_to_sx_pipe", kNoExchangeChange},
        {FILE_ACTION_MODIFIED, L"LogSX.txt", kNoExchangeChange},
        {FILE_ACTION_MODIFIED, L"sx_ly.lock", kNoExchangeChange},
        {FILE_ACTION_MODIFIED, L"sx_to_ly_pipe2", kNoExchangeChange},
        {FILE_ACTION_MODIFIED, L"sx_to_ly_pipe.taken", kNoExchangeChange},
        {FILE_ACTION_MODIFIED, L"sx_to_ly_pipe.41\u00b2.taken", kNoExchangeChange},
        {FILE_ACTION_REMOVED, L"ly_to_sx_pipe.bak", kNoExchangeChange},
        {FILE_ACTION_ADDED, L"", kNoExchangeChange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.action) + " " + std::string(c.name, c.name + std::wcslen(c.name)));
        EXPECT_EQ(Describe(ChangeOf(c.action, c.name)), Describe(c.expected));
    }
}

// A block laid out as the system lays it out: each entry's offset to the next
// (0 for the last), its action, its name's length in bytes and the name,
// entries aligned to four bytes.
struct Entry {
    DWORD action;
    std::wstring name;
};
std::vector<char> Block(const std::vector<Entry>& entries) {
    std::vector<char> block;
    for (std::size_t index = 0; index < entries.size(); ++index) {
        const std::size_t start = block.size();
        const DWORD nameBytes = static_cast<DWORD>(entries[index].name.size() * sizeof(wchar_t));
        const DWORD size = (12 + nameBytes + 3) & ~3u;
        block.resize(start + size);
        const DWORD header[3] = {index + 1 < entries.size() ? size : 0, entries[index].action, nameBytes};
        std::memcpy(block.data() + start, header, sizeof header);
        std::memcpy(block.data() + start + 12, entries[index].name.data(), nameBytes);
    }
    return block;
}

void SetDword(std::vector<char>& block, std::size_t offset, DWORD value) {
    std::memcpy(block.data() + offset, &value, sizeof value);
}

TEST(ExchangeChanges, ABlockGivesEveryChangeItHoldsAndOneThatCannotBeReadGivesAll) {
    const std::vector<char> both = Block({{FILE_ACTION_MODIFIED, L"LogLY.txt"},
                                          {FILE_ACTION_REMOVED, L"ly_to_sx_pipe"},
                                          {FILE_ACTION_ADDED, L"sx_to_ly_pipe"}});
    std::vector<char> nameTooLong = both;
    SetDword(nameTooLong, 8, 4000);
    std::vector<char> chainedOutside = both;
    SetDword(chainedOutside, 0, 4000);
    std::vector<char> halfACharacter = both;
    SetDword(halfACharacter, 8, 17);
    struct Case {
        const char* name;
        std::vector<char> block;
        std::size_t cutAt;  // 0: the whole block
        ExchangeChanges expected;
    };
    const Case cases[] = {
        {"three entries", both, 0, kIncomingWritten | kOutgoingTaken},
        {"one entry, nothing for a tick", Block({{FILE_ACTION_ADDED, L"ly_to_sx_pipe"}}), 0, kNoExchangeChange},
        {"empty: the system lost count", {}, 0, kEveryExchangeChange},
        {"cut inside the second entry", both, 40, kEveryExchangeChange},
        {"cut inside a header", both, 6, kEveryExchangeChange},
        {"a name past the block", nameTooLong, 0, kEveryExchangeChange},
        {"a next entry past the block", chainedOutside, 0, kEveryExchangeChange},
        {"a name of half a character", halfACharacter, 0, kEveryExchangeChange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t size = c.cutAt == 0 ? c.block.size() : c.cutAt;
        EXPECT_EQ(Describe(ChangesInBlock(c.block.data(), size)), Describe(c.expected));
    }
}

TEST(ExchangeChanges, ATakenOutgoingFileCallsForATickOnlyWhileCommandsWaitForIt) {
    EXPECT_TRUE(CallsForEarlyTick(kIncomingWritten, false));
    EXPECT_TRUE(CallsForEarlyTick(kOutgoingTaken, true));
    EXPECT_FALSE(CallsForEarlyTick(kOutgoingTaken, false));
    EXPECT_TRUE(CallsForEarlyTick(kEveryExchangeChange, false));
    EXPECT_FALSE(CallsForEarlyTick(kNoExchangeChange, true));
}

}  // namespace
}  // namespace vantik::test
