#pragma once
// A reference host in the test process: COM apartment, the host's type library
// registered, tool objects created by the add-in's ProgID from its registration,
// a sample layout document and a fresh design directory; the exchange and
// launch environment variables are cleared.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "com/Bstr.h"
#include "refhost/HostSession.h"
#include "refhost/ReferenceDocument.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestFiles.h"

namespace vantik::test {

// This build's add-in DLL, as a Windows path.
std::string BuiltAddInPath();

// The DLL loaded by this process as well, for the tests of its exports: while
// it is held, the file the COM runtime loads for the class stays the same one.
class AddInFile {
public:
    AddInFile() = default;
    AddInFile(const AddInFile&) = delete;
    AddInFile& operator=(const AddInFile&) = delete;
    ~AddInFile();

    bool Load(const std::string& path = BuiltAddInPath());
    HRESULT GetClassObject(REFCLSID classId, REFIID iid, void** object) const;
    HRESULT CanUnloadNow() const;

private:
    HMODULE module_ = nullptr;
};

class HostFixture : public ::testing::Test {
protected:
    HostFixture();
    ~HostFixture() override;

    // A new tool object by the add-in's ProgID, as a host creates it.
    ComPtr<IHostToolLink> NewTool() const;
    HRESULT StartLink(IHostToolLink* tool, const std::string& directory, VARIANT_BOOL launch = VARIANT_FALSE);
    HRESULT StartLinkWithName(IHostToolLink* tool, const std::string& directory, const std::string& name);
    // The exchange directory of a default link: the design directory.
    std::string Exchange(const std::string& name) const { return designDirectory + "\\" + name; }
    // Pumps until the host recorded the call.
    bool PumpUntilCalled(const std::string& call, DWORD milliseconds = 4000);

    HRESULT apartment;
    ScopedEnvironment exchangeVariable{"TLK_SX_XPROBE_DIR", nullptr};
    ScopedEnvironment loggingVariable{"TLK_ENABLE_VANTIK_LOG", nullptr};
    ScopedEnvironment toolHomeVariable{"TLK_HOME", nullptr};
    ScopedEnvironment viewpointDialogVariable{"TLK_ENABLE_ALTVIEWPOINT", nullptr};
    ScratchDirectory scratch;
    // A launch makes the design directory current; it goes back before the scratch directory goes.
    ScopedCurrentDirectory keptCurrentDirectory;
    std::string designDirectory;  // without a trailing backslash, as hosts pass it
    AddInFile addIn;
    ComPtr<refhost::ReferenceDocument> document;
};

}  // namespace vantik::test
