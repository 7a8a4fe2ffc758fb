/*
 * Checks how name lists become host command text: quoted names go between a prefix and
 * kCommandSuffix, joined by ", ", and a command closes once it grows past 500 bytes, with the next
 * name starting another. Names holding a quote, CR, LF or NUL are left out. Pin names are joined
 * as instance/pin, with the length check made only at EndPin. Wide names go through
 * AppendAsciiName, which hands non-ASCII names back for the narrow path. Commands are parsed back
 * with NamesIn and compared as name lists.
 */
#include "messaging/SelectionCommands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantik {
namespace {

// Nine-character names: "N00000001", "N00000002", ...
std::vector<std::string> NineCharacterNames(int count, int first = 1) {
    std::vector<std::string> names;
    for (int i = first; i < first + count; ++i) {
        // The number is padded with zeros to eight digits, so with the leading N each name is nine
        // characters as long as the number stays within eight digits.
        std::string number = std::to_string(i);
        names.push_back("N" + std::string(8 - number.size(), '0') + number);
    }
    return names;
}

// The names of a command, read back from between its quotes; fails the test
// when the command is not prefix, quoted names separated by ", ", suffix.
std::vector<std::string> NamesIn(const std::string& command, std::string_view prefix) {
    std::vector<std::string> names;
    EXPECT_EQ(command.substr(0, prefix.size()), prefix) << command;
    EXPECT_GE(command.size(), prefix.size() + kCommandSuffix.size()) << command;
    // Stops here when the command is too short, since the suffix substr below would otherwise run
    // past the text.
    if (command.size() < prefix.size() + kCommandSuffix.size()) return names;
    EXPECT_EQ(command.substr(command.size() - kCommandSuffix.size()), kCommandSuffix) << command;
    std::string body = command.substr(prefix.size(), command.size() - prefix.size() - kCommandSuffix.size());
    std::size_t position = 0;
    while (position < body.size()) {
        // The separator is expected only between names, not before the first.
        if (!names.empty()) {
            EXPECT_EQ(body.substr(position, 2), ", ") << command;
            position += 2;
        }
        EXPECT_EQ(body[position], '"') << command;
        const std::size_t close = body.find('"', position + 1);
        EXPECT_NE(close, std::string::npos) << command;
        // Without a closing quote the loop could not advance, so parsing stops with the names
        // found so far.
        if (close == std::string::npos) break;
        names.push_back(body.substr(position + 1, close - position - 1));
        position = close + 1;
    }
    return names;
}

std::vector<std::string> Slice(const std::vector<std::string>& names, std::size_t from, std::size_t count) {
    // The caller keeps from + count within the list; the sliced tests stay inside 100 names.
    return std::vector<std::string>(names.begin() + from, names.begin() + from + count);
}

TEST(BuildCommands, ExactTextOfASmallSelection) {
    EXPECT_EQ(BuildCommands(kSelectInstancePrefix, {"U1", "U2"}),
              CommandList{"$ly_sx_action([[@select, @instance, [\"U1\", \"U2\"]]]);"});
    EXPECT_EQ(BuildCommands(kSelectNetPrefix, {"GND"}),
              CommandList{"$ly_sx_action([[@select, @net, [\"GND\"]]]);"});
    EXPECT_EQ(BuildCommands(kUnhighlightInstancePrefix, {"R7"}),
              CommandList{"$ly_sx_action([[@unhighlight, @instance, [\"R7\"]]]);"});
}

TEST(BuildCommands, NoNamesGiveNoCommand) {
    EXPECT_TRUE(BuildCommands(kSelectInstancePrefix, {}).empty());
}

// The prefix is 37 bytes and each quoted nine-character name is 11, plus 2 for each separator, so
// n names make 35 + 13n bytes. For 35 names that is 490, still open; the 36th name reaches 503,
// which closes the command, and the 5-byte suffix makes 508. The remaining 28 names fill the third
// command.
TEST(BuildCommands, HundredNineCharacterNamesSplitAs36And36And28) {
    const std::vector<std::string> names = NineCharacterNames(100);
    const CommandList commands = BuildCommands(kSelectInstancePrefix, names);
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].size(), 508u);  // 503 after the 36th name, then the suffix
    EXPECT_EQ(commands[1].size(), 508u);
    EXPECT_EQ(NamesIn(commands[0], kSelectInstancePrefix), Slice(names, 0, 36));
    EXPECT_EQ(NamesIn(commands[1], kSelectInstancePrefix), Slice(names, 36, 36));
    EXPECT_EQ(NamesIn(commands[2], kSelectInstancePrefix), Slice(names, 72, 28));
}

TEST(BuildCommands, ClosesOnlyWhenStrictlyLongerThan500) {
    // The prefix is 37 bytes, so a lone name of n characters makes 39 + n.
    struct Case { std::size_t firstNameLength; std::size_t expectedCommands; };
    // With 460 the lone name makes 499 bytes and with 461 exactly 500, so "B" still joins the same
    // command; 462 gives 501, which closes it first.
    const Case cases[] = {{460, 1}, {461, 1}, {462, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstNameLength);
        const std::vector<std::string> names{std::string(c.firstNameLength, 'a'), "B"};
        const CommandList commands = BuildCommands(kSelectInstancePrefix, names);
        ASSERT_EQ(commands.size(), c.expectedCommands);
        std::vector<std::string> found;
        for (const std::string& command : commands) {
            for (std::string& name : NamesIn(command, kSelectInstancePrefix)) found.push_back(name);
        }
        EXPECT_EQ(found, names);
    }
}

TEST(BuildCommands, LongNameIsNeverSplit) {
    const std::string name(700, 'x');
    // A 700-character name gives 739 bytes on its own; it is kept whole in one command, which then
    // closes, and GND starts the next.
    const CommandList commands = BuildCommands(kSelectNetPrefix, {name, "GND"});
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[0], std::string(kSelectNetPrefix) + "\"" + name + "\"" + std::string(kCommandSuffix));
    EXPECT_EQ(NamesIn(commands[1], kSelectNetPrefix), std::vector<std::string>{"GND"});
}

TEST(CommandBuilder, OpenCommandCarriesOverBetweenSourceLists) {
    // 30 names make 425 bytes, so the command stays open across the two runs, and the second run's
    // first six names complete it at 36.
    const std::vector<std::string> first = NineCharacterNames(30, 1);
    const std::vector<std::string> second = NineCharacterNames(30, 31);
    CommandBuilder builder(kSelectInstancePrefix);
    for (const std::string& name : first) builder.AppendName(name);
    EXPECT_TRUE(builder.HasOpenCommand());
    for (const std::string& name : second) builder.AppendName(name);
    const CommandList commands = builder.Finish();

    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(NamesIn(commands[0], kSelectInstancePrefix), NineCharacterNames(36, 1));
    EXPECT_EQ(NamesIn(commands[1], kSelectInstancePrefix), NineCharacterNames(24, 37));
}

TEST(CommandBuilder, FinishEmptiesTheBuilderForTheNextRun) {
    CommandBuilder builder(kHighlightInstancePrefix);
    builder.AppendName("U1");
    EXPECT_EQ(builder.Finish().size(), 1u);
    EXPECT_FALSE(builder.HasOpenCommand());
    // After Finish, a second Finish yields nothing, and the next name starts a new list.
    EXPECT_TRUE(builder.Finish().empty());
    builder.AppendName("U2");
    EXPECT_EQ(builder.Finish(), CommandList{"$ly_sx_action([[@highlight, @instance, [\"U2\"]]]);"});
}

// As the add-in feeds a host's names: wide, through the code page only when
// a name is not all ASCII.
CommandList BuildFromWide(std::string_view prefix, const std::vector<std::string>& names, CommandList storage = {}) {
    CommandBuilder builder(prefix, std::move(storage));
    for (const std::string& name : names) {
        std::wstring wide;
        // Each byte is widened through unsigned char, so bytes from 0x80 up become non-ASCII code
        // units that AppendAsciiName refuses, sending the name to AppendName as its narrow bytes.
        for (const char c : name) wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
        if (!builder.AppendAsciiName(wide)) builder.AppendName(name);
    }
    return builder.Finish();
}

TEST(CommandBuilder, WideNamesGiveTheCommandsOfTheirBytes) {
    const std::vector<std::vector<std::string>> lists = {
        {"U1", "U2"},
        NineCharacterNames(100),
        {""},
        {std::string(600, 'L'), "GND"},
        // Unsafe names are left out wherever they come, a command's first included.
        {"A\"B", "C", "D\rE", "F\nG", std::string("H\0I", 3), "J"},
        {"\"", "\n"},
        // Not ASCII: handed back to be converted, with nothing written meanwhile.
        {"\xC4" "1", "U1", "\xE9\"", "\xFF"},
        {"U1", std::string(495, 'x') + "\xE9", "U2"},
    };
    for (const std::vector<std::string>& names : lists) {
        SCOPED_TRACE(names.size() > 0 ? names[0] : "");
        // The wide path must give exactly what the narrow BuildCommands gives for the same bytes,
        // whether a name is refused, left out or split.
        EXPECT_EQ(BuildFromWide(kSelectNetPrefix, names), BuildCommands(kSelectNetPrefix, names));
    }
}

TEST(CommandBuilder, NameThatIsNotAsciiIsHandedBackUntouched) {
    CommandBuilder builder(kSelectNetPrefix);
    EXPECT_FALSE(builder.AppendAsciiName(L"\x00C4" L"1"));
    EXPECT_FALSE(builder.HasOpenCommand());
    // True means the name was dealt with, not that it was written: an unsafe ASCII name is
    // accepted and left out, so no command opens.
    EXPECT_TRUE(builder.AppendAsciiName(L"A\"B"));
    EXPECT_FALSE(builder.HasOpenCommand());
    EXPECT_TRUE(builder.Finish().empty());
}

TEST(CommandBuilder, StorageOfAnEarlierListLeavesNothingBehind) {
    const CommandList large = BuildCommands(kHighlightInstancePrefix, NineCharacterNames(200));
    ASSERT_GT(large.size(), 5u);
    const std::vector<std::string> names = NineCharacterNames(40, 7);
    // The earlier lists are moved in as storage; none of their text may show in the new commands,
    // and with no names the result is still empty.
    for (const CommandList& storage : {large, CommandList{"x"}, CommandList{std::string(5000, 'y'), ""}}) {
        SCOPED_TRACE(storage.size());
        EXPECT_EQ(BuildFromWide(kSelectNetPrefix, names, storage), BuildCommands(kSelectNetPrefix, names));
        EXPECT_TRUE(BuildFromWide(kSelectNetPrefix, {}, storage).empty());
    }
}

TEST(CommandBuilder, PinNamesAreInstanceSlashPin) {
    CommandBuilder builder(kSelectPinPrefix);
    // Each pin is framed by OpenCommand and EndPin; its instance names go in between, and an empty
    // pin still gives "I3/".
    builder.OpenCommand();
    builder.AppendPinName("I1", "12");
    builder.AppendPinName("I2", "12");
    builder.EndPin();
    builder.OpenCommand();
    builder.AppendPinName("I3", "");
    builder.EndPin();
    EXPECT_EQ(builder.Finish(),
              CommandList{"$ly_sx_action([[@select, @pin, [\"I1/12\", \"I2/12\", \"I3/\"]]]);"});
}

TEST(CommandBuilder, PinsWithoutInstancesStillYieldOneEmptyCommand) {
    CommandBuilder builder(kSelectPinPrefix);
    for (int pin = 0; pin < 3; ++pin) {
        builder.OpenCommand();
        builder.EndPin();
    }
    // Pins that add no name still open one command, which closes with an empty name list.
    EXPECT_EQ(builder.Finish(), CommandList{"$ly_sx_action([[@select, @pin, []]]);"});
}

TEST(CommandBuilder, PinLengthTestComesAfterAllNamesOfThePin) {
    const std::vector<std::string> instances = NineCharacterNames(60);
    CommandBuilder builder(kSelectPinPrefix);
    builder.OpenCommand();
    for (const std::string& instance : instances) builder.AppendPinName(instance, "1");
    // 60 names come to more than 700 bytes, yet the command stays open until the pin ends.
    EXPECT_TRUE(builder.HasOpenCommand());  // far past 500, but the pin is not done
    builder.EndPin();
    // EndPin makes the length check and closes the long command, so the next pin starts a second
    // one.
    EXPECT_FALSE(builder.HasOpenCommand());
    builder.OpenCommand();
    builder.AppendPinName("I1", "2");
    builder.EndPin();

    const CommandList commands = builder.Finish();
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(NamesIn(commands[0], kSelectPinPrefix).size(), 60u);
    EXPECT_EQ(NamesIn(commands[1], kSelectPinPrefix), std::vector<std::string>{"I1/2"});
}

TEST(SplitPinAtLastHyphen, ComponentBeforeTheLastHyphen) {
    struct Case { const char* text; const char* component; const char* pin; };
    const Case cases[] = {
        {"U7-12", "U7", "12"}, {"A-B-3", "A-B", "3"}, {"U7", "", "U7"},
        {"-3", "", "3"},       {"U7-", "U7", ""},     {"", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const LayoutPin pin = SplitPinAtLastHyphen(c.text);
        EXPECT_EQ(pin.component, c.component);
        EXPECT_EQ(pin.pin, c.pin);
    }
}

TEST(UnsafeNames, NamesThatWouldBreakTheQuotedCommandAreLeftOut) {
    struct Case { std::string name; bool safe; };
    const Case cases[] = {
        {"U1", true},          {"", true},           {"A/B-C 1", true}, {"\\U1", true},
        {"U\"1", false},       {"U1\r", false},      {"U1\n", false},
        {"U1\"]]]);\n$evil(", false},
        // A NUL would cut the command's line and leave its string open.
        {std::string("I1\0x", 4), false}, {std::string(1, '\0'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSafeCommandName(c.name), c.safe);
        const CommandList commands = BuildCommands(kSelectInstancePrefix, {"U0", c.name, "U9"});
        ASSERT_EQ(commands.size(), 1u);
        const std::vector<std::string> expected =
            c.safe ? std::vector<std::string>{"U0", c.name, "U9"} : std::vector<std::string>{"U0", "U9"};
        EXPECT_EQ(NamesIn(commands[0], kSelectInstancePrefix), expected);
        // The terminator set is built with an explicit length of 3, since a plain literal would
        // end at the NUL and leave it unchecked.
        EXPECT_EQ(commands[0].find_first_of(std::string("\r\n\0", 3)), std::string::npos);
    }
}

TEST(UnsafeNames, OnlyUnsafeNamesGiveNoCommand) {
    // When every name is left out, no command is made at all, not even an empty one.
    EXPECT_TRUE(BuildCommands(kSelectNetPrefix, {"A\"", "B\n"}).empty());
}

TEST(UnsafeNames, PinNameLeftOutWhenInstanceOrPinIsUnsafe) {
    CommandBuilder builder(kSelectPinPrefix);
    builder.OpenCommand();
    // Either part being unsafe drops the whole pin name; only I3/2 remains.
    builder.AppendPinName("I\"1", "2");
    builder.AppendPinName("I2", "2\n$x()");
    builder.AppendPinName("I3", "2");
    builder.EndPin();
    EXPECT_EQ(builder.Finish(), CommandList{"$ly_sx_action([[@select, @pin, [\"I3/2\"]]]);"});
}

}  // namespace
}  // namespace vantik
