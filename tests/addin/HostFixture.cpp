/*
 * Implements the reference-host fixture and a direct handle on the add-in DLL. AddInFile loads the
 * DLL with LoadLibraryA, looks up the DllGetClassObject and DllCanUnloadNow exports on each call,
 * and frees the module when it is destroyed. HostFixture's constructor initializes COM, makes the
 * design directory, registers the host type library, loads the DLL and creates the sample
 * document. Its destructor releases the document before uninitializing COM. Tools come from the
 * ProgID's registration, and links are started on the fixture's document.
 */
#include "tests/addin/HostFixture.h"

#include <optional>

namespace vantik::test {
namespace {
using GetClassObjectFunction = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
using CanUnloadNowFunction = HRESULT(STDAPICALLTYPE*)();

// The cast goes through void* so that the FARPROC from GetProcAddress becomes the typed function
// pointer; a missing export gives null.
template <class Function>
Function Export(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}
}  // namespace

std::string BuiltAddInPath() { return refhost::WindowsPath(VANTIK_ADDIN_DLL); }

AddInFile::~AddInFile() {
    // module_ stays null when Load was never called or failed, and then nothing is freed.
    if (module_) ::FreeLibrary(module_);
}

bool AddInFile::Load(const std::string& path) {
    module_ = ::LoadLibraryA(path.c_str());
    return module_ != nullptr;
}

HRESULT AddInFile::GetClassObject(REFCLSID classId, REFIID iid, void** object) const {
    auto getClassObject = Export<GetClassObjectFunction>(module_, "DllGetClassObject");
    // E_UNEXPECTED stands for an export that could not be found.
    return getClassObject ? getClassObject(classId, iid, object) : E_UNEXPECTED;
}

HRESULT AddInFile::CanUnloadNow() const {
    auto canUnloadNow = Export<CanUnloadNowFunction>(module_, "DllCanUnloadNow");
    return canUnloadNow ? canUnloadNow() : E_UNEXPECTED;
}

// apartment keeps CoInitialize's result, but the destructor calls CoUninitialize either way.
HostFixture::HostFixture() : apartment(::CoInitialize(nullptr)) {
    designDirectory = scratch.MakeDirectory("board");
    if (!designDirectory.empty() && designDirectory.back() == '\\') designDirectory.pop_back();
    EXPECT_HRESULT_SUCCEEDED(refhost::RegisterHostTypeLibrary());
    EXPECT_TRUE(addIn.Load()) << BuiltAddInPath();
    document = refhost::ReferenceDocument::Create(refhost::SampleLayout());
}

HostFixture::~HostFixture() {
    // The document is released while the apartment still exists, because COM objects must be gone
    // before CoUninitialize.
    document.Reset();
    ::CoUninitialize();
}

ComPtr<IHostToolLink> HostFixture::NewTool() const {
    // The registration must name this build's DLL, compared without regard to letter case;
    // otherwise the tools would come from some other file.
    const std::optional<std::string> server = refhost::RegisteredServerPath(kAddinProgId);
    EXPECT_TRUE(server && ::_stricmp(server->c_str(), BuiltAddInPath().c_str()) == 0)
        << "tools are created by the add-in's registration, which names " << server.value_or("no file")
        << "; register " << BuiltAddInPath() << " with regsvr32 (CTest's register_addin does)";
    ComPtr<IHostToolLink> tool;
    EXPECT_HRESULT_SUCCEEDED(refhost::CreateTool(kAddinProgId, tool));
    return tool;
}

HRESULT HostFixture::StartLink(IHostToolLink* tool, const std::string& directory, VARIANT_BOOL launch) {
    return tool->StartLink(document->Document(), Bstr::FromAnsi(directory).Get(), launch);
}

HRESULT HostFixture::StartLinkWithName(IHostToolLink* tool, const std::string& directory, const std::string& name) {
    // A null tool gives an empty pointer and so E_NOINTERFACE, the same as a tool without
    // IHostToolLink2.
    ComPtr<IHostToolLink2> named = tool ? ComPtr<IHostToolLink>(tool).TryAs<IHostToolLink2>() : ComPtr<IHostToolLink2>();
    if (!named) return E_NOINTERFACE;
    return named->StartLinkWithName(document->Document(), Bstr::FromAnsi(directory).Get(), VARIANT_FALSE,
                                    Bstr::FromAnsi(name).Get());
}

bool HostFixture::PumpUntilCalled(const std::string& call, DWORD milliseconds) {
    // Messages are pumped while waiting, so the add-in's timer ticks can run; the result is false
    // if the call is not recorded within the timeout.
    return refhost::PumpUntil([&] { return document->layout.Called(call); }, milliseconds);
}

}  // namespace vantik::test
