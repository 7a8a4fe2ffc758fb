/*
 * Tests how lines from the schematic tool are read and parsed. ParseIncomingLine turns one line
 * into an action, up to two names and a flag saying whether reading goes on; it rests on
 * ReadMessageTokens, which cuts a line into three length-limited tokens, and on MessageText, which
 * ends the text at a NUL. CutReadPiece cuts raw file bytes into the pieces a 1024-byte line buffer
 * would read, turning CR LF into a line feed and reporting whether more bytes could still change
 * the piece. SplitIntoReadPieces chains CutReadPiece over a whole file, and ExpectParsed checks
 * each case of the parse tables.
 */
#include "messaging/IncomingMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantik {
namespace {

using Action = IncomingAction;

// One expected parse; continueReading false marks a line after which reading stops, as for
// TerminateXprobe and for empty or unknown lines.
struct LineCase {
    std::string line;
    Action action;
    std::string first;
    std::string second;
    bool continueReading;
};

void ExpectParsed(const LineCase& c) {
    SCOPED_TRACE("line: \"" + c.line + "\"");
    const IncomingMessage message = ParseIncomingLine(c.line);
    EXPECT_EQ(message.action, c.action);
    EXPECT_EQ(message.first, c.first);
    EXPECT_EQ(message.second, c.second);
    EXPECT_EQ(message.continueReading, c.continueReading);
}

// A pin name splits at its first hyphen into part and pin, so "U7-A-3" gives U7 and A-3. A known
// keyword with an action letter it does not take falls back to UnselectAll and keeps reading.
// "component" and "viewpoint" do nothing but keep reading, and words after the name are ignored.
TEST(ParseIncomingLine, KnownMessages) {
    const LineCase cases[] = {
        {"instance S U1\n", Action::SelectInstance, "U1", "", true},
        {"instance Select U1\n", Action::SelectInstance, "U1", "", true},
        {"instance H\n", Action::HighlightOn, "", "", true},
        {"instance I U1\n", Action::HighlightOff, "", "", true},
        {"instance X U1\n", Action::UnselectAll, "", "", true},
        {"instance\n", Action::UnselectAll, "", "", true},
        {"pin S U7-A-3\n", Action::SelectPin, "U7", "A-3", true},
        {"pin S -3\n", Action::SelectPin, "", "3", true},
        {"pin H U7-3\n", Action::UnselectAll, "", "", true},
        {"net S GND\n", Action::SelectNet, "GND", "", true},
        {"net U GND\n", Action::UnselectAll, "", "", true},
        {"component S U1\n", Action::None, "", "", true},
        {"viewpoint top\n", Action::None, "", "", true},
        {"unselectall\n", Action::UnselectAll, "", "", true},
        {"SwitchToTW\n", Action::SwitchToLayout, "", "", true},
        {"TerminateXprobe\n", Action::Terminate, "", "", false},
        {"net S GND and more words\n", Action::SelectNet, "GND", "", true},
    };
    for (const LineCase& c : cases) ExpectParsed(c);
}

// Only the uppercase letters select: "instance s U1" is not a selection and falls back to
// UnselectAll.
TEST(ParseIncomingLine, KeywordIgnoresCaseButActionLetterDoesNot) {
    const LineCase cases[] = {
        {"INSTANCE S U1", Action::SelectInstance, "U1", "", true},
        {"instance s U1", Action::UnselectAll, "", "", true},
        {"instance h", Action::UnselectAll, "", "", true},
        {"Pin S U7-3", Action::SelectPin, "U7", "3", true},
        {"pin s U7-3", Action::UnselectAll, "", "", true},
        {"NET s GND", Action::UnselectAll, "", "", true},
        {"terminatexprobe", Action::Terminate, "", "", false},
        {"UNSELECTALL", Action::UnselectAll, "", "", true},
        {"switchtotw", Action::SwitchToLayout, "", "", true},
    };
    for (const LineCase& c : cases) ExpectParsed(c);
}

// A pin without a hyphen does nothing, yet unlike an unknown keyword it does not stop the reading.
TEST(ParseIncomingLine, PinWithoutHyphenSelectsNothingAndReadingGoesOn) {
    ExpectParsed({"pin S U7\n", Action::None, "", "", true});
    ExpectParsed({"pin S\n", Action::None, "", "", true});
}

// Blank lines, whitespace-only lines and near-miss keywords such as "inst" or "instances" all stop
// the reading.
TEST(ParseIncomingLine, EmptyOrUnknownLinesEndTheReading) {
    const LineCase cases[] = {
        {"", Action::None, "", "", false},
        {"\n", Action::None, "", "", false},
        {" \t \r\n", Action::None, "", "", false},
        {"select S U1\n", Action::None, "", "", false},
        {"instances S U1\n", Action::None, "", "", false},
        {"inst S U1\n", Action::None, "", "", false},
    };
    for (const LineCase& c : cases) ExpectParsed(c);
}

TEST(ParseIncomingLine, AnyWhiteSpaceSeparatesTokens) {
    ExpectParsed({"\tinstance\tS\tU1\r\n", Action::SelectInstance, "U1", "", true});
    ExpectParsed({"   net    S \v\f GND", Action::SelectNet, "GND", "", true});
}

// Worked case: the 80 S's fill the second token, so "Q", the 81st character, becomes the third
// token and so the name; "U1" is never reached.
TEST(ParseIncomingLine, OverlongActionTokenRunsIntoTheName) {
    // The second token is cut at 80; its 81st character becomes the name.
    ExpectParsed({"instance " + std::string(80, 'S') + "Q U1\n", Action::SelectInstance, "Q", "", true});
    // An overlong keyword is cut too, so it never matches.
    ExpectParsed({std::string(80, 'x') + "instance S U1\n", Action::None, "", "", false});
}

// The keyword and the second token keep 80 characters and carry the rest into the next token; the
// third keeps 200 and drops the rest. A keyword of 161 k's thus gives 80, 80 and "k".
TEST(ReadMessageTokens, TokensAreCutAtTheirLimitsAndCarried) {
    struct Case { const char* label; std::string line; std::string keyword, second, third; };
    const std::string k80(80, 'k');
    const std::string s80(80, 's');
    const std::string t200(200, 't');
    const Case cases[] = {
        {"three short", "a b c", "a", "b", "c"},
        {"missing tokens", "  a  ", "a", "", ""},
        {"keyword cut", k80 + "rest x y", k80, "rest", "x"},
        {"second cut", "a " + s80 + "rest y", "a", s80, "rest"},
        {"third cut, rest dropped", "a b " + t200 + "rest", "a", "b", t200},
        {"keyword of 161 spans two tokens", k80 + k80 + "k", k80, k80, "k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const MessageTokens tokens = ReadMessageTokens(c.line);
        EXPECT_EQ(tokens.keyword, c.keyword);
        EXPECT_EQ(tokens.second, c.second);
        EXPECT_EQ(tokens.third, c.third);
    }
}

// The name is the third token: 200 characters stay and "tail" is dropped.
TEST(ParseIncomingLine, InstanceNameKeepsUpTo200Characters) {
    const std::string name(200, 'n');
    ExpectParsed({"instance S " + name + "tail\n", Action::SelectInstance, name, "", true});
}

// A leading NUL leaves an empty text, which stops the reading; without a NUL the line end stays in
// the text.
TEST(ParseIncomingLine, NulEndsTheLinesText) {
    using namespace std::string_literals;
    ExpectParsed({"net S A\0junk\n"s, Action::SelectNet, "A", "", true});
    ExpectParsed({"\0instance S U1\n"s, Action::None, "", "", false});
    EXPECT_EQ(MessageText("net S A\0junk\n"s), "net S A");
    EXPECT_EQ(MessageText("net S A\n"), "net S A\n");
}

// All pieces of a whole file in order, each with the line end it was read with.
std::vector<std::string> SplitIntoReadPieces(std::string_view bytes) {
    // True says no more bytes will come, so the last line is complete without a line end; the loop
    // stops at the first incomplete piece, which only an empty rest gives here.
    std::vector<std::string> pieces;
    while (!bytes.empty()) {
        const ReadPiece piece = CutReadPiece(bytes, true);
        if (!piece.complete) break;
        pieces.push_back(piece.text);
        bytes.remove_prefix(piece.consumed);
    }
    return pieces;
}

// The buffer holds 1023 characters and its terminator: 1500 a's give 1023, then 477 and the line
// feed. 1022 characters and a line feed fit in one piece; 1023 characters push the line feed into
// a piece of its own.
TEST(CutReadPiece, LinesAreTakenAsALineBufferOf1024BytesTakesThem) {
    struct Case { const char* label; std::string text; std::vector<std::string> pieces; };
    const std::string a1500(1500, 'a');
    const Case cases[] = {
        {"empty text", "", {}},
        {"two lines", "instance S U1\nnet S GND\n", {"instance S U1\n", "net S GND\n"}},
        {"last line without line end", "a\nb", {"a\n", "b"}},
        {"empty line kept", "a\n\nb\n", {"a\n", "\n", "b\n"}},
        {"1500 characters", a1500 + "\nx\n",
         {a1500.substr(0, 1023), a1500.substr(1023) + "\n", "x\n"}},
        {"1022 characters and line feed fit", std::string(1022, 'b') + "\n", {std::string(1022, 'b') + "\n"}},
        {"1023 characters leave the line feed alone", std::string(1023, 'c') + "\n",
         {std::string(1023, 'c'), "\n"}},
        // As a text-mode stream reads them.
        {"CR LF is a line feed", "a\r\nb\r\n", {"a\n", "b\n"}},
        {"lone CR stays", "a\rb\n\r", {"a\rb\n", "\r"}},
        {"CR LF counts as one character", std::string(1022, 'd') + "\r\nx", {std::string(1022, 'd') + "\n", "x"}},
        // Unlike a text-mode stream, nothing ends the file early.
        {"0x1A is a character", "\x1a\nnet S A\n", {"\x1a\n", "net S A\n"}},
        {"NUL is a character", std::string("a\0b\nc\n", 6), {std::string("a\0b\n", 4), "c\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(SplitIntoReadPieces(c.text), c.pieces);
    }
}

// With more bytes possible, a line without a line feed is incomplete, and so is a trailing CR,
// since a following LF would make it a line feed.
TEST(CutReadPiece, WaitsForMoreBytesWhereTheyDecideThePiece) {
    EXPECT_FALSE(CutReadPiece("net S A", false).complete);
    EXPECT_FALSE(CutReadPiece("net S A\r", false).complete);
    EXPECT_FALSE(CutReadPiece("", true).complete);
    // A full buffer's worth needs no more bytes: 1023 are taken from the 1100.
    const ReadPiece full = CutReadPiece(std::string(1100, 'e'), false);
    EXPECT_TRUE(full.complete);
    EXPECT_EQ(full.consumed, 1023u);
    // Consumed counts raw bytes, 9 for "net S A\r\n", while the text holds 8 characters with the
    // CR LF turned into one line feed.
    const ReadPiece line = CutReadPiece("net S A\r\nnet", false);
    EXPECT_TRUE(line.complete);
    EXPECT_EQ(line.text, "net S A\n");
    EXPECT_EQ(line.consumed, 9u);
}

// 1500 - 1023 leaves 477 characters, and the line feed makes the second piece 478 long.
TEST(CutReadPiece, SecondPieceOf1500CharacterLineIs477AndTheLineFeed) {
    const std::vector<std::string> pieces = SplitIntoReadPieces(std::string(1500, 'z') + "\n");
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), 1023u);
    EXPECT_EQ(pieces[1].size(), 478u);
    EXPECT_EQ(pieces[1].back(), '\n');
}

}  // namespace
}  // namespace vantik
