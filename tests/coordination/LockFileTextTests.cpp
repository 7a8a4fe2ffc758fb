/*
 * Checks the text side of the lock file on its own, with no files or processes. Text is parsed
 * into entries of tool token, process id and optional viewpoint. Entries are formatted back into
 * CRLF lines, and one process's entries are cut either from the parsed list or from the raw bytes.
 * Parsed entries, together with a liveness predicate, yield a registration decision. Round-trip
 * tests tie parsing and formatting together, among them a seeded random run whose texts stress
 * token boundaries, and failures print entries through Describe rather than as bytes.
 */
#include "coordination/LockFileText.h"

#include <gtest/gtest.h>

#include <set>

namespace vantik {
namespace {

// Shorthands for the expected entries: one without a viewpoint, the other with one.
LockEntry Entry(const char* tool, std::int32_t pid) { return LockEntry{tool, pid, std::nullopt}; }
LockEntry Entry(const char* tool, std::int32_t pid, const std::string& viewpoint) {
    return LockEntry{tool, pid, viewpoint};
}

// Declared ahead because PrintTo, which sits in vantik outside the anonymous namespace so that
// googletest finds it through the LockEntry argument, calls Describe before its definition.
std::string Describe(const LockEntries& entries);

}  // namespace

// Failures name the entries rather than their bytes.
void PrintTo(const LockEntry& entry, std::ostream* out) { *out << Describe({entry}); }

namespace {

// Renders entries as "[tool pid]" or "[tool pid vp=...]" so that failure output stays short and
// readable.
std::string Describe(const LockEntries& entries) {
    std::string text;
    for (const LockEntry& entry : entries) {
        text += "[" + entry.toolToken + " " + std::to_string(entry.processId);
        // A viewpoint shows only its first 20 characters and its length, so the 2047-character
        // cases print as "vp=vvvv.../2047" rather than the whole token.
        if (entry.viewpointToken) text += " vp=" + entry.viewpointToken->substr(0, 20) + "/" +
                                          std::to_string(entry.viewpointToken->size());
        text += "]";
    }
    return text;
}

// The text is a std::string so that cases can hold built strings such as the long tokens below.
struct ParseCase {
    const char* name;
    std::string text;
    LockEntries expected;
};

TEST(LockFileText, ReadsEntriesAsWhitespaceSeparatedTokens) {
    // Each pair sits on either side of a length limit. A tool token of 127 characters is kept,
    // while one of 128 is dropped together with its pid. A viewpoint of 2047 characters is kept,
    // while one of 2048 is dropped but its SX entry stays.
    const std::string tool127(127, 'T');
    const std::string tool128(128, 'T');
    const std::string view2047(2047, 'v');
    const std::string view2048(2048, 'v');
    const ParseCase cases[] = {
        {"empty", "", {}},
        {"only blanks", " \r\n\t \r\n", {}},
        {"the usual two lines", "SX 4120 pcb_design_vpt\r\nRoutana 3376\r\n",
         {Entry("SX", 4120, "pcb_design_vpt"), Entry("Routana", 3376)}},
        {"final line without line end", "Routana 1\r\nRoutana 2", {Entry("Routana", 1), Entry("Routana", 2)}},
        {"fields spread over lines and tabs", "  Routana\t\r\n12\n\nSX\t5\tvp", {Entry("Routana", 12), Entry("SX", 5, "vp")}},
        // The formatted reading of a number ends where its digits end.
        {"entry appended straight after a last line", "Routana 99996Routana 32",
         {Entry("Routana", 99996), Entry("Routana", 32)}},
        {"pid with trailing letters", "Routana 12x 7\r\nRoutana 7\r\n", {Entry("Routana", 12), Entry("x", 7), Entry("Routana", 7)}},
        {"no byte ends the text early", "Routana 1\r\n\x1a 3\r\nRoutana 2\r\n",
         {Entry("Routana", 1), Entry("\x1a", 3), Entry("Routana", 2)}},
        {"0x1A at the start", "\x1aRoutana 1\r\nRoutana 2\r\n", {Entry("\x1aRoutana", 1), Entry("Routana", 2)}},
        {"several entries on one line", "Routana 1 Quill 2 SX 3 vp", {Entry("Routana", 1), Entry("Quill", 2), Entry("SX", 3, "vp")}},
        {"vertical tab and form feed separate", "Routana\v1\fQuill 2", {Entry("Routana", 1), Entry("Quill", 2)}},
        {"lone CR separates", "Routana 1\rQuill 2\r", {Entry("Routana", 1), Entry("Quill", 2)}},
        {"signed ids", "Routana -2147483648 Routana +7 Routana 2147483647",
         {Entry("Routana", INT32_MIN), Entry("Routana", 7), Entry("Routana", INT32_MAX)}},
        // Malformed content: the bad part goes, well-formed entries around it stay.
        {"non-numeric pid", "Routana abc\r\nRoutana 7\r\n", {Entry("Routana", 7)}},
        {"pid beyond 32 bits", "Routana 2147483648\r\nRoutana 7\r\n", {Entry("Routana", 7)}},
        {"pid below 32 bits", "Routana -2147483649\r\nRoutana 7\r\n", {Entry("Routana", 7)}},
        {"a sign alone", "Routana -\r\nRoutana 7\r\n", {Entry("Routana", 7)}},
        {"tool token without pid at the end", "Routana 7\r\nRoutana", {Entry("Routana", 7)}},
        {"stray token before an entry", "garbage Routana 7", {Entry("Routana", 7)}},
        {"tool token of 127 characters is kept", tool127 + " 5\r\n", {Entry(tool127.c_str(), 5)}},
        {"tool token of 128 characters goes with its pid", tool128 + " 5\r\nRoutana 6\r\n", {Entry("Routana", 6)}},
        {"viewpoint of 2047 characters is kept", "SX 5 " + view2047 + "\r\nRoutana 6\r\n",
         {Entry("SX", 5, view2047), Entry("Routana", 6)}},
        {"viewpoint of 2048 characters is dropped, entry stays", "SX 5 " + view2048 + "\r\nRoutana 6\r\n",
         {Entry("SX", 5), Entry("Routana", 6)}},
        {"SX without viewpoint does not swallow the next entry", "SX 4120\r\nRoutana 3376\r\n",
         {Entry("SX", 4120), Entry("Routana", 3376)}},
        {"SX without viewpoint, next entry on the same line", "SX 4120 Routana 3376",
         {Entry("SX", 4120), Entry("Routana", 3376)}},
        {"SX without viewpoint and line end, next entry appended", "SX 4120Routana 3376",
         {Entry("SX", 4120), Entry("Routana", 3376)}},
        {"SX viewpoint followed by an entry with a numeric tool token", "SX 4120 pcb_design_vpt\r\n7 3376\r\n",
         {Entry("SX", 4120, "pcb_design_vpt"), Entry("7", 3376)}},
        {"viewpoint on a later line belongs to the next entry", "SX 4120\r\npcb_design_vpt 7\r\n",
         {Entry("SX", 4120), Entry("pcb_design_vpt", 7)}},
        {"SX without viewpoint at the end", "Routana 1\r\nSX 4120\r\n", {Entry("Routana", 1), Entry("SX", 4120)}},
        {"numeric viewpoint", "SX 4120 77\r\nRoutana 3\r\n", {Entry("SX", 4120, "77"), Entry("Routana", 3)}},
        {"lower-case sx keeps its viewpoint", "sx 4120 pcb_design_vpt\r\nRoutana 3\r\n",
         {Entry("sx", 4120, "pcb_design_vpt"), Entry("Routana", 3)}},
        {"mixed-case Sx without viewpoint", "Sx 4120\r\nRoutana 3\r\n", {Entry("Sx", 4120), Entry("Routana", 3)}},
        {"SXA is a third tool", "SXA 4120 Routana 3", {Entry("SXA", 4120), Entry("Routana", 3)}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case parses its text from scratch, so no state carries over between cases.
        const LockEntries entries = ParseLockEntries(c.text);
        EXPECT_EQ(entries, c.expected) << Describe(entries);
    }
}

// An entry is its tokens joined by single spaces plus CRLF, with the viewpoint only when present.
// A list is its entries' lines in order, so an empty list gives an empty string.
TEST(LockFileText, WritesOneLinePerEntry) {
    EXPECT_EQ(FormatLockEntry(Entry("Routana", 3376)), "Routana 3376\r\n");
    EXPECT_EQ(FormatLockEntry(Entry("SX", 4120, "pcb_design_vpt")), "SX 4120 pcb_design_vpt\r\n");
    EXPECT_EQ(FormatLockEntry(Entry("Routana", -5)), "Routana -5\r\n");
    EXPECT_EQ(FormatLockEntries({}), "");
    EXPECT_EQ(FormatLockEntries({Entry("SX", 4120, "pcb_design_vpt"), Entry("SX", 9), Entry("Quill", 1)}),
              "SX 4120 pcb_design_vpt\r\nSX 9\r\nQuill 1\r\n");
}

// True only when the last byte is not whitespace. Appending "Routana 5\r\n" to "Routana 12"
// without a line end first would read back as the single entry "Routana 125".
TEST(LockFileText, TellsWhetherAnAppendedLineNeedsALineEndFirst) {
    EXPECT_TRUE(EndsInsideToken("Routana 12"));
    EXPECT_FALSE(EndsInsideToken("Routana 12\n"));
    EXPECT_FALSE(EndsInsideToken("Routana 12\r"));
    EXPECT_FALSE(EndsInsideToken("Routana 12 \t"));
    EXPECT_FALSE(EndsInsideToken(""));
}

TEST(LockFileText, WrittenEntriesReadBackUnchanged) {
    const LockEntries entries = {Entry("SX", 4120, "pcb_design_vpt"), Entry("routana", 1), Entry("SX", 9),
                                 Entry("Routana", 2), Entry("sx", 3, "other_vpt"), Entry("Quill", INT32_MIN)};
    // Formatting then parsing must give back the same list, including lower-case sx with its
    // viewpoint, SX without one, and INT32_MIN.
    EXPECT_EQ(ParseLockEntries(FormatLockEntries(entries)), entries);
}

// Removal writes back what it read; whatever the text held, the entries read
// back from what it writes must be the entries it kept. The texts are drawn
// entry by entry from parts that stress the reading: numbers that may be tool
// tokens, schematic entries with and without viewpoints, line ends in odd
// places or missing, odd bytes.
TEST(LockFileText, RewrittenEntriesReadBackAsTheyWereRead) {
    // Tool tokens include numbers and a viewpoint name, so the parser's choice between a viewpoint
    // and a new entry gets tested from both sides.
    const std::string tools[] = {"SX", "sx", "Routana", "Quill", "pcb_design_vpt", "7", "3376", "\x1a"};
    const std::string numbers[] = {"7", "3376", "12x", "+4", "-", "99999999999", ""};
    // The two empty strings leave about a third of the entries without a viewpoint. The lone NUL
    // byte is a viewpoint made of a single unusual byte.
    const std::string viewpoints[] = {"", "", "pcb_design_vpt", "7", "Routana", std::string(1, '\0')};
    // An empty end glues neighbouring parts together. For example, "Routana", "" and "3376" read
    // as the single token "Routana3376".
    const std::string ends[] = {" ", "\r\n", "\n", "\r", "", "\t"};
    // A fixed seed makes every run draw the same 50000 texts, so a failure can be repeated. Each
    // pick takes bits 16 to 30 of the state modulo the part count.
    std::uint32_t seed = 12345;
    const auto pick = [&seed](const auto& parts) -> const std::string& {
        seed = seed * 1103515245u + 12345u;
        return parts[((seed >> 16) & 0x7fff) % std::size(parts)];
    };
    for (int round = 0; round < 50000; ++round) {
        std::string text;
        for (int entry = 0; entry < 4; ++entry) {
            // Each text has four entries, each built as a tool, an end and a number, then an
            // optional end and viewpoint, then a closing end.
            text += pick(tools) + pick(ends) + pick(numbers);
            const std::string& viewpoint = pick(viewpoints);
            if (!viewpoint.empty()) text += pick(ends) + viewpoint;
            text += pick(ends);
        }
        const LockEntries read = ParseLockEntries(text);
        // No part holds the digit 0, so removing pid 0 keeps every entry and checks the plain
        // round trip. Pids 7 and 3376 do occur and really remove entries.
        for (const std::int32_t removed : {7, 3376, 0}) {
            const LockEntries kept = WithoutProcess(read, removed);
            // ASSERT stops at the first failing text and prints it, rather than repeating a
            // failure over many rounds.
            ASSERT_EQ(ParseLockEntries(FormatLockEntries(kept)), kept) << "text: " << text;
        }
    }
}

TEST(LockFileText, RemovalKeepsEveryOtherEntryInOrder) {
    const LockEntries entries = {Entry("SX", 4120, "vp"), Entry("Routana", 7), Entry("Routana", 3376),
                                 Entry("Quill", 7), Entry("SX", 7, "pcb_design_vpt")};
    // Removal goes by pid alone: Quill 7 and SX 7 go along with Routana 7, and the survivors keep
    // their order.
    EXPECT_EQ(WithoutProcess(entries, 7), (LockEntries{Entry("SX", 4120, "vp"), Entry("Routana", 3376)}));
    EXPECT_EQ(WithoutProcess(entries, 99), entries);
    EXPECT_EQ(WithoutProcess({}, 7), LockEntries{});
}

// Removal cuts this process's entries out of the text as it stands: whatever
// else is there, read as entries or not, keeps its bytes.
TEST(LockFileText, RemovalFromTheTextKeepsEveryOtherByte) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    // The case holding NUL bytes gives its lengths explicitly, since a C string would end at the
    // first NUL. 36 bytes shrink to 23 once the 13 bytes of "Routana 777\r\n" are cut.
    const Case cases[] = {
        {"lines as written", "SX 4120 pcb_design_vpt\r\nRoutana 777\r\nRoutana 3376\r\nQuill 777\r\n",
         "SX 4120 pcb_design_vpt\r\nRoutana 3376\r\n"},
        {"no entry of the process", "SX 4120 pcb_design_vpt\r\nRoutana 3376", "SX 4120 pcb_design_vpt\r\nRoutana 3376"},
        {"viewpoint on the line after its SX entry", "SX 4120\r\npcb_design_vpt\r\nRoutana 777\r\n",
         "SX 4120\r\npcb_design_vpt\r\n"},
        {"text that reads as no entry", std::string("Routana abc\r\n\x1a\r\nRoutana 777\r\n\0junk\r\n", 36),
         std::string("Routana abc\r\n\x1a\r\n\0junk\r\n", 23)},
        {"last line without line end", "Routana 1\r\nRoutana 777", "Routana 1\r\n"},
        {"first of several on a line", "  Routana 777 Quill 2\r\n", "Quill 2\r\n"},
        {"between others on a line", "Routana 1\tRoutana 777 Quill 2\r\n", "Routana 1 Quill 2\r\n"},
        {"last on a line", "Quill 2 Routana 777\r\nRoutana 1\r\n", "Quill 2\r\nRoutana 1\r\n"},
        {"spread over lines", "Routana\r\n777\r\nRoutana 1\r\n", "Routana 1\r\n"},
        {"lone line ends", "Routana 1\rRoutana 777\rRoutana 2\n", "Routana 1\rRoutana 2\n"},
        {"appended straight after a last line", "Routana 3376Routana 777Routana 12", "Routana 3376Routana 12"},
        {"SX entry with its viewpoint", "SX 777 board_vpt\r\nRoutana 1\r\n", "Routana 1\r\n"},
        // Cut out, the entry would leave "Routana" before "5": a new entry.
        {"bytes around it would read as a new entry", "Quill 9\r\nRoutana\r\nRoutana 777 5\r\n", "Quill 9\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Judging by these cases, a line left empty by the cut goes entirely, while a cut between
        // entries leaves a single space in place of the tab. When leftovers would parse as a new
        // entry, they go as well: the stray "Routana" line and the trailing "5" both vanish,
        // leaving "Quill 9\r\n".
        EXPECT_EQ(WithoutProcessEntries(c.text, 777), c.expected);
    }
}

struct DecisionCase {
    const char* name;
    const char* text;
    // The ids that count as running, standing in for real process checks.
    std::set<std::int32_t> alive;
    RegistrationDecision expected;
};

// The registering process's own id, written as 100 in the case texts.
constexpr std::int32_t kCaller = 100;

// The cases show the rules. Entries are scanned in order and ended processes are ignored. The
// caller's own entry, with its tool matched ignoring case, gives AlreadyRegistered if it comes
// before any live entry of the same tool, and a live same-tool entry seen first gives
// HeldBySameTool. A third tool's live entry gives SchematicToolTaken only while the last exact
// "SX" entry carried exactly pcb_design_vpt, whether or not that SX process is alive.
TEST(LockFileText, DecidesRegistration) {
    using D = RegistrationDecision;
    const DecisionCase cases[] = {
        {"empty file", "", {}, D::Append},
        {"own entry", "Routana 100", {}, D::AlreadyRegistered},
        {"own entry in another case", "ROUTANA 100", {}, D::AlreadyRegistered},
        {"own entry before a live conflict", "Routana 100 Routana 5", {5}, D::AlreadyRegistered},
        {"live conflict before own entry", "Routana 5 Routana 100", {5}, D::HeldBySameTool},
        {"live same tool in lower case", "routana 5", {5}, D::HeldBySameTool},
        {"ended same tool", "Routana 5", {}, D::Append},
        {"ended same tool, then own entry", "Routana 5 Routana 100", {}, D::AlreadyRegistered},
        {"only schematic entries, alive", "SX 5 pcb_design_vpt SX 6 other", {5, 6}, D::Append},
        {"default viewpoint then live third tool", "SX 5 pcb_design_vpt Quill 6", {6}, D::SchematicToolTaken},
        {"live third tool then default viewpoint", "Quill 6 SX 5 pcb_design_vpt", {5, 6}, D::Append},
        {"other viewpoint then live third tool", "SX 5 board_vpt Quill 6", {5, 6}, D::Append},
        {"default viewpoint then ended third tool", "SX 5 pcb_design_vpt Quill 6", {5}, D::Append},
        {"later SX entry replaces the viewpoint", "SX 5 pcb_design_vpt SX 7 board_vpt Quill 6", {6}, D::Append},
        {"later SX entry brings the default viewpoint", "SX 5 board_vpt SX 7 pcb_design_vpt Quill 6", {6}, D::SchematicToolTaken},
        {"SX without viewpoint clears it", "SX 5 pcb_design_vpt SX 7 Quill 6", {6}, D::Append},
        {"viewpoint compared exactly", "SX 5 PCB_DESIGN_VPT Quill 6", {6}, D::Append},
        {"only exact SX names the viewpoint", "sx 5 pcb_design_vpt Quill 6", {6}, D::Append},
        {"lower-case sx never refuses", "sx 5 pcb_design_vpt", {5}, D::Append},
        {"default viewpoint then live same tool", "SX 5 pcb_design_vpt Routana 6", {6}, D::HeldBySameTool},
        {"malformed pid does not hide a live entry", "Routana x5 Routana 6", {6}, D::HeldBySameTool},
    };
    for (const DecisionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Liveness comes from the case's set, so decisions are tested without real processes.
        const auto isAlive = [&](std::int32_t pid) { return c.alive.count(pid) > 0; };
        // Decides for the tool "Routana" registering as kCaller.
        EXPECT_EQ(DecideRegistration(ParseLockEntries(c.text), "Routana", kCaller, isAlive), c.expected);
    }
}

}  // namespace
}  // namespace vantik
