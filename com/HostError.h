#pragma once
// A call of the host's interfaces that failed: its status and the name of the
// interface. Raised by every failing host call (host/HostDocument.h); a catch
// site that ends the step there hands it to the failure trace, and Guarded
// answers its status.
#include <windows.h>

#include <string>

namespace vantik {

class HostError {
public:
    HostError(HRESULT status, const char* interfaceName) : status_(status), interfaceName_(interfaceName) {}
    HRESULT Status() const { return status_; }
    const char* InterfaceName() const { return interfaceName_; }

private:
    HRESULT status_;
    const char* interfaceName_;
};

// "IHostDocument failed with 0x80004005", as the failure trace says it.
std::string Describe(const HostError& error);

// Hands the failure to the failure trace (base/FailureTrace.h).
void TraceHostError(const char* site, const HostError& error) noexcept;

}  // namespace vantik
