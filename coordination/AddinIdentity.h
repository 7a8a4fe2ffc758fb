#pragma once
// The name by which hosts find the add-in, in the one place it is written:
// the add-in's registry script registers it (as %PROGID%), the reference host
// creates the add-in by it, and the doctor looks it up as a host would.

namespace vantik {

// The version-independent ProgID; the registry script adds the versioned one
// after it, with its ".1".
constexpr const char* kAddinProgId = "Vantik.SX";

}  // namespace vantik
