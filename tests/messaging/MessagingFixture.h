#pragma once
// The messaging subsystems wired as a link wires them, on a reference host's
// document and an exchange directory in a scratch folder, with the clock
// driven by the test.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "coordination/ExchangeDirectory.h"
#include "messaging/CommandChannel.h"
#include "messaging/IncomingReader.h"
#include "messaging/LinkState.h"
#include "messaging/SelectionTranslator.h"
#include "refhost/ReferenceDocument.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestClock.h"
#include "tests/support/TestFiles.h"

namespace vantik::test {

class MessagingFixture : public ::testing::Test {
protected:
    MessagingFixture();
    ~MessagingFixture() override;

    // Fresh subsystems (made after the environment of the test is set).
    void MakeMessaging();
    // Points the link at an exchange directory (ending in a backslash).
    void UseExchange(const std::string& directory);
    std::string Outgoing() const { return ReadFileBytes(link.exchange.outFilePath); }
    bool OutgoingExists() const { return FileExists(link.exchange.outFilePath); }
    void RemoveOutgoing() const { std::remove(link.exchange.outFilePath.c_str()); }
    void WriteIncoming(const std::string& text) const { WriteFileText(link.exchange.inFilePath, text); }

    static constexpr std::int64_t kStartTime = 1'000'000;
    static void SetTime(std::int64_t seconds) { ManualClock::Set(seconds); }
    // How often the reader said the schematic tool ended, since the test began.
    static int SchematicEnds() { return schematicEnds; }

    // Each test starts at the same second, whatever the one before it set.
    ManualClock clock{kStartTime};
    HRESULT apartment;
    ScopedEnvironment loggingVariable{"TLK_ENABLE_VANTIK_LOG", nullptr};
    ScratchDirectory scratch;
    ComPtr<refhost::ReferenceDocument> document;
    // The link's state, as a tool object owns it.
    LinkState link;
    std::string exchangeDirectory;  // ends in a backslash

    CommandChannel* channel = nullptr;
    SelectionTranslator* translator = nullptr;
    IncomingReader* reader = nullptr;

private:
    // The three share the link's state as the members of a link's tool object do.
    struct Wiring {
        Wiring(LinkState& link, bool loggingEnabled, SchematicEndHandler schematicEnded)
            : channel(link, loggingEnabled),
              translator(link, channel),
              reader(link, channel, translator, schematicEnded) {}
        CommandChannel channel;
        SelectionTranslator translator;
        IncomingReader reader;
    };
    std::unique_ptr<Wiring> wiring_;

    static void CountSchematicEnd() { ++schematicEnds; }
    static inline int schematicEnds = 0;
};

}  // namespace vantik::test
