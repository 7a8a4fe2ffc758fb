/*
 * Gives each test a VantikTool made through COM and bound to the host document, with its exchange
 * paths set directly rather than by a link start. MakeTool drops any earlier link's connections
 * before releasing it. It reapplies a set exchange directory to the new tool.
 */
#include "tests/addin/ToolFixture.h"

namespace vantik::test {

ToolFixture::ToolFixture() {
    MakeTool();
    // The trailing backslash is needed because UseExchange appends the pipe file names straight
    // onto the directory.
    exchange = designDirectory + "\\";
    UseExchange(exchange);
}

ToolFixture::~ToolFixture() {
    if (link) {
        document->DropConnections();
        link.Reset();
    }
}

void ToolFixture::MakeTool() {
    if (link) {
        document->DropConnections();
        link.Reset();
    }
    CreateComInstance<VantikTool>(IID_IHostToolLink, link.PutVoid());
    // Tests reach the object's fields through this raw pointer, while link holds the reference
    // that keeps the object alive.
    tool = static_cast<VantikTool*>(link.Get());
    tool->link.hostDocument = document->Document();
    if (!exchange.empty()) UseExchange(exchange);
}

void ToolFixture::UseExchange(const std::string& directory) {
    tool->link.exchange.resolved = true;
    tool->link.exchange.exchangeDirectory = directory;
    tool->link.exchange.inFilePath = directory + "sx_to_ly_pipe";
    tool->link.exchange.outFilePath = directory + "ly_to_sx_pipe";
}

}  // namespace vantik::test
