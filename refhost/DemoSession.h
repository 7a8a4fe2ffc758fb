#pragma once
// The demo: a short cross-probe session between the add-in in this host and
// the schematic tool simulator, told on standard output as it happens.
#include <string>

namespace vantik::refhost {

// The host's type library must be registered first (RegisterHostTypeLibrary):
// the add-in reads its events' names from there.
// Returns the process exit code: 0 when every step of the session happened.
int PlayDemoSession(const std::string& designDirectory, const std::string& simulatorPath);

}  // namespace vantik::refhost
