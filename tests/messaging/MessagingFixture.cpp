/*
 * Gives each test a fresh messaging setup: a COM apartment, a reference document on a sample
 * layout, a scratch exchange directory the link state points at, and the channel, translator and
 * reader built on that state. Teardown releases them in reverse order.
 */
#include "tests/messaging/MessagingFixture.h"

#include "base/Environment.h"

namespace vantik::test {

MessagingFixture::MessagingFixture() : apartment(::CoInitialize(nullptr)) {
    // The counter is static, so it is reset here for each test to count from zero.
    schematicEnds = 0;
    document = refhost::ReferenceDocument::Create(refhost::SampleLayout());
    link.hostDocument = document->Document();
    link.toolName = "Design Ostrine";
    exchangeDirectory = scratch.MakeDirectory("board");
    // UseExchange appends file names directly, so the directory needs its trailing backslash.
    if (exchangeDirectory.back() != '\\') exchangeDirectory.push_back('\\');
    UseExchange(exchangeDirectory);
    MakeMessaging();
}

MessagingFixture::~MessagingFixture() {
    // The subsystems reach the document through the link, so they go first, and the COM document
    // goes before the apartment closes.
    wiring_.reset();
    document.Reset();
    ::CoUninitialize();
}

void MessagingFixture::MakeMessaging() {
    wiring_.reset();
    // Logging is read from the environment only here, so a test sets the variable and then calls
    // MakeMessaging again.
    const bool logging = ReadEnvironmentVariable("TLK_ENABLE_VANTIK_LOG").has_value();
    wiring_ = std::make_unique<Wiring>(link, logging, &CountSchematicEnd);
    channel = &wiring_->channel;
    translator = &wiring_->translator;
    reader = &wiring_->reader;
}

void MessagingFixture::UseExchange(const std::string& directory) {
    link.exchange.resolved = true;
    link.exchange.exchangeDirectory = directory;
    link.exchange.inFilePath = directory + "sx_to_ly_pipe";
    link.exchange.outFilePath = directory + "ly_to_sx_pipe";
}

}  // namespace vantik::test
