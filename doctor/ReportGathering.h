#pragma once
// Looks at everything a link start would look at, with the add-in's own
// rules, and changes nothing: no directory is made, the lock file is read
// once and never written, no exchange file or log is opened.
#include <windows.h>

#include <string>

#include "doctor/DoctorReport.h"

namespace vantik::doctor {

DoctorReport GatherReport(const DoctorOptions& options);

// The registration of a ProgID under a classes root: HKEY_CLASSES_ROOT, or a
// key laid out the same way, in the registry view given (KEY_WOW64_32KEY or
// KEY_WOW64_64KEY; 0 for this program's own).
RegistrationReport ReadRegistration(HKEY classesRoot, const std::string& progId, REGSAM view = 0);

// What the file is built for, read from its PE header.
ServerMachine MachineOf(const std::string& path);

}  // namespace vantik::doctor
