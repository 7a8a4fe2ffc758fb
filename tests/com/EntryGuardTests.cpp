// Every way in from outside: an exception ends the step, the entry answers the
// failure's own status where there is one, and with VANTIK_TRACE naming a file
// the failure is traced there, one line each, naming the entry and what failed.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "com/EntryGuard.h"

namespace vantik::test {
namespace {

// A trace file of the test's own in the temporary directory, named by the
// variable while the object lives.
class TraceFile {
public:
    TraceFile() {
        char directory[MAX_PATH] = {};
        char path[MAX_PATH] = {};
        ::GetTempPathA(MAX_PATH, directory);
        ::GetTempFileNameA(directory, "vtr", 0, path);
        path_ = path;
        ::DeleteFileA(path_.c_str());
        ::SetEnvironmentVariableA("VANTIK_TRACE", path_.c_str());
    }
    ~TraceFile() {
        ::SetEnvironmentVariableA("VANTIK_TRACE", nullptr);
        ::DeleteFileA(path_.c_str());
    }
    TraceFile(const TraceFile&) = delete;
    TraceFile& operator=(const TraceFile&) = delete;

    const std::string& Path() const { return path_; }
    // The lines written so far, without their CR LF; nothing when there is no file.
    std::vector<std::string> Lines() const {
        std::vector<std::string> lines;
        const HANDLE file = ::CreateFileA(path_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return lines;
        std::string text(65536, '\0');
        DWORD read = 0;
        ::ReadFile(file, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
        ::CloseHandle(file);
        text.resize(read);
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find("\r\n", start);
            lines.push_back(text.substr(start, end - start));
            start = end == std::string::npos ? text.size() : end + 2;
        }
        return lines;
    }

private:
    std::string path_;
};

// What a trace line holds after its time.
std::string AfterTheTime(const std::string& siteAndWhat) {
    return " process " + std::to_string(::GetCurrentProcessId()) + ": " + siteAndWhat;
}

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

HRESULT EntryThatMeetsAFailingHostCall() {
    return Guarded([]() -> HRESULT { throw HostError(E_ACCESSDENIED, "IHostDocument"); });
}

TEST(EntryGuardTest, AFailureAnswersItsOwnStatusAndIsTracedWithTheEntryAndWhatFailed) {
    struct Case {
        const char* name;
        HRESULT (*entry)();
        HRESULT status;
        const char* traced;  // site: what
    };
    const Case cases[] = {
        {"a failed host call", &EntryThatMeetsAFailingHostCall, E_ACCESSDENIED,
         "EntryThatMeetsAFailingHostCall: IHostDocument failed with 0x80070005"},
        {"a host call that failed without a failure status",
         [] { return Guarded([]() -> HRESULT { throw HostError(S_FALSE, "IHostNameList"); }, "Entry"); },
         E_UNEXPECTED, "Entry: IHostNameList failed with 0x00000001"},
        {"memory ran out", [] { return Guarded([]() -> HRESULT { throw std::bad_alloc(); }, "Entry"); },
         E_OUTOFMEMORY, "Entry: std::bad_alloc"},
        {"an exception with a text",
         [] { return Guarded([]() -> HRESULT { throw std::runtime_error("the lock file said no"); }, "Entry"); },
         E_UNEXPECTED, "Entry: the lock file said no"},
        {"anything else", [] { return Guarded([]() -> HRESULT { throw 7; }, "Entry"); }, E_UNEXPECTED,
         "Entry: an exception of an unknown type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TraceFile trace;
        EXPECT_EQ(c.entry(), c.status);
        const std::vector<std::string> lines = trace.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(EndsWith(lines[0], AfterTheTime(c.traced))) << lines[0];
        // The local time first: "2024-05-01 12:00:00.000".
        EXPECT_EQ(lines[0].find(' '), 10u) << lines[0];
    }
}

TEST(EntryGuardTest, AnEntryThatAnswersNothingEndsItsStepAndIsTracedToo) {
    const TraceFile trace;
    bool after = false;
    Guarded([&] { throw std::runtime_error("tick failed"); }, "PollTick");
    Guarded([&] { after = true; }, "PollTick");
    EXPECT_TRUE(after);
    const std::vector<std::string> lines = trace.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(EndsWith(lines[0], AfterTheTime("PollTick: tick failed"))) << lines[0];
}

TEST(EntryGuardTest, WithoutTheVariableNothingIsWritten) {
    const TraceFile trace;
    ::SetEnvironmentVariableA("VANTIK_TRACE", nullptr);
    EXPECT_EQ(EntryThatMeetsAFailingHostCall(), E_ACCESSDENIED);
    EXPECT_EQ(::GetFileAttributesA(trace.Path().c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
}  // namespace vantik::test
