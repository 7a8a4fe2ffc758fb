// Variables of the process environment itself: one set to nothing is there,
// one of any length is read whole.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "base/Environment.h"

namespace vantik::test {
namespace {

constexpr const char* kVariable = "VANTIK_BASE_TEST_VARIABLE";

TEST(EnvironmentTest, AVariableSetToNothingIsThereAndAnyLengthIsReadWhole) {
    struct Case {
        const char* name;
        const char* value;  // null: not set
    };
    const std::string longValue(5000, 'v');
    const Case cases[] = {
        {"not set", nullptr},
        {"set to nothing", ""},
        {"short", "x"},
        {"longer than the first buffer", longValue.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(::SetEnvironmentVariableA(kVariable, c.value));
        if (c.value) {
            EXPECT_EQ(ReadEnvironmentVariable(kVariable), std::string(c.value));
        } else {
            EXPECT_EQ(ReadEnvironmentVariable(kVariable), std::nullopt);
        }
    }
    ::SetEnvironmentVariableA(kVariable, nullptr);
}

}  // namespace
}  // namespace vantik::test
