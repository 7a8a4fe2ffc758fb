// The add-in's registration as the doctor reads it, from keys of the test's
// own laid out as HKEY_CLASSES_ROOT is: the shared classes are left alone.
#include "doctor/ReportGathering.h"

#include "base/UniqueResource.h"
#include "tests/support/ScratchDirectory.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace vantik::doctor {
namespace {

constexpr const char* kClassId = "{0A1B2C3D-0000-4000-8000-00000000D0C7}";

// A classes root of its own under HKEY_CURRENT_USER, removed at the end.
class OwnClassesRoot {
public:
    OwnClassesRoot() : path_("Software\\VantikDoctorTests\\" + std::to_string(::GetCurrentProcessId())) {
        ::RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, root_.Put(),
                          nullptr);
    }
    ~OwnClassesRoot() {
        root_.Reset();
        ::RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
    }
    OwnClassesRoot(const OwnClassesRoot&) = delete;
    OwnClassesRoot& operator=(const OwnClassesRoot&) = delete;

    HKEY Get() const { return root_.Get(); }

    // The key, made when missing, with its default value when one is given.
    void Set(const std::string& subkey, const char* value = nullptr, DWORD type = REG_SZ) const {
        UniqueRegistryKey key;
        ASSERT_EQ(::RegCreateKeyExA(root_.Get(), subkey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, key.Put(),
                                    nullptr),
                  ERROR_SUCCESS);
        if (value == nullptr) return;
        ASSERT_EQ(::RegSetValueExA(key.Get(), nullptr, 0, type, reinterpret_cast<const BYTE*>(value),
                                   static_cast<DWORD>(std::strlen(value) + 1)),
                  ERROR_SUCCESS);
    }

private:
    std::string path_;
    UniqueRegistryKey root_;
};

TEST(RegistrationLookup, EachLinkOfTheChainFromProgIdToServerFile) {
    test::ScratchDirectory scratch;
    const std::string server = scratch.MakeFile("VantikToolSX.DLL", 10);
    OwnClassesRoot classes;
    ASSERT_TRUE(classes.Get());
    const std::string serverKey = std::string("CLSID\\") + kClassId + "\\InprocServer32";

    EXPECT_EQ(ReadRegistration(classes.Get(), "Vantik.SX").state, RegistrationState::NotRegistered);

    classes.Set("Vantik.SX", "VantikTool Class");
    EXPECT_EQ(ReadRegistration(classes.Get(), "Vantik.SX").state, RegistrationState::NoClassId);

    classes.Set("Vantik.SX\\CLSID", kClassId);
    RegistrationReport registration = ReadRegistration(classes.Get(), "Vantik.SX");
    EXPECT_EQ(registration.state, RegistrationState::NoServer);
    EXPECT_EQ(registration.classId, kClassId);

    classes.Set(serverKey, (scratch.Root() + "gone.DLL").c_str());
    registration = ReadRegistration(classes.Get(), "Vantik.SX");
    EXPECT_EQ(registration.state, RegistrationState::Registered);
    EXPECT_EQ(registration.serverPath, scratch.Root() + "gone.DLL");
    EXPECT_FALSE(registration.serverExists);

    classes.Set(serverKey, server.c_str());
    registration = ReadRegistration(classes.Get(), "Vantik.SX");
    EXPECT_EQ(registration.serverPath, server);
    EXPECT_TRUE(registration.serverExists);
    EXPECT_EQ(registration.machine, ServerMachine::Other) << "ten bytes are no DLL";

    // An expandable value names the file its variables expand to.
    test::ScopedEnvironment folder("VANTIK_DOCTOR_TEST_FOLDER", scratch.Root().c_str());
    classes.Set(serverKey, "%VANTIK_DOCTOR_TEST_FOLDER%VantikToolSX.DLL", REG_EXPAND_SZ);
    registration = ReadRegistration(classes.Get(), "Vantik.SX");
    EXPECT_EQ(registration.serverPath, server);
    EXPECT_TRUE(registration.serverExists);

    // Another ProgID under the same root is not the add-in's.
    EXPECT_EQ(ReadRegistration(classes.Get(), "Vantik.SX.2").state, RegistrationState::NotRegistered);
}

// A host loads only a DLL of its own bitness: the PE header tells which.
TEST(RegistrationLookup, MachineOfTheServerFile) {
    char program[MAX_PATH] = {};
    ASSERT_GT(::GetModuleFileNameA(nullptr, program, sizeof program), 0u);
#ifdef _WIN64
    EXPECT_EQ(MachineOf(program), ServerMachine::X64);
#else
    EXPECT_EQ(MachineOf(program), ServerMachine::X86);
#endif
    test::ScratchDirectory scratch;
    ASSERT_TRUE(test::WriteBytes(scratch.Path("short.DLL"), "MZ"));
    EXPECT_EQ(MachineOf(scratch.Path("short.DLL")), ServerMachine::Other);
    EXPECT_EQ(MachineOf(scratch.Path("missing.DLL")), ServerMachine::Unknown);
}

}  // namespace
}  // namespace vantik::doctor
