// Host strings reach the add-in as automation strings and leave it as the
// thread's ANSI code page; a text of plain ASCII takes a short way that must
// give the same bytes as the code page's own table, under any code page.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "com/Bstr.h"

namespace vantik::test {
namespace {

std::string ByTheCodePageTable(const std::wstring& text) {
    const int length = ::WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr,
                                             0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(length), '\0');
    ::WideCharToMultiByte(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length,
                          nullptr, nullptr);
    return bytes;
}

class ThreadLocale {
public:
    explicit ThreadLocale(LCID locale) : previous_(::GetThreadLocale()) { ::SetThreadLocale(locale); }
    ~ThreadLocale() { ::SetThreadLocale(previous_); }

private:
    LCID previous_;
};

TEST(AnsiTextTest, AutomationStringsBecomeTheThreadsCodePageBytes) {
    const std::wstring texts[] = {
        L"U1", L"C1-A-3", L"n\x00e9t", L"\x30a2\x30a4U", L"\\path\\x", std::wstring(L"I1\0junk", 7), L"\x007f\x0080",
    };
    // English, Polish and Japanese: a single-byte code page, another, and a double-byte one.
    for (LCID locale : {0x0409, 0x0415, 0x0411}) {
        ThreadLocale thread(locale);
        for (const std::wstring& text : texts) {
            SCOPED_TRACE(testing::Message() << "locale " << locale << ", text of " << text.size() << " characters");
            Bstr automation = Bstr::Attach(::SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
            EXPECT_EQ(automation.ToAnsi(), ByTheCodePageTable(text));
            EXPECT_EQ(Bstr::FromAnsi(automation.ToAnsi()).ToAnsi(), automation.ToAnsi());
        }
    }
}

TEST(AnsiTextTest, EmptyAndNullStringsGiveEmptyText) {
    EXPECT_EQ(BstrToAnsi(nullptr), "");
    EXPECT_EQ(Bstr::FromAnsi("").ToAnsi(), "");
}

}  // namespace
}  // namespace vantik::test
