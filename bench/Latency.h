#pragma once
// How long the layout and the schematic tool wait for each other through the
// exchange files, with the one-second tick alone and with the early tick, and
// what the early tick costs a link that idles.
#include <string>

namespace vantik::bench {

// Both ways, `messages` messages each, first without VANTIK_XPROBE_NOTIFY and
// then with it, in the exchange directory given; prints the distributions.
void MeasureLatencies(const std::string& exchangeDirectory, int messages);

}  // namespace vantik::bench
