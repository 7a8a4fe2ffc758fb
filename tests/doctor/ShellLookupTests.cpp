// The program path that the launch's shell reads from the start line: pure
// text, from a table.
#include "doctor/ShellLookup.h"

#include <gtest/gtest.h>

#include <string>

namespace vantik::doctor {
namespace {

// The system's own shell under Wine has no drives: a Windows path in TLK_HOME
// is a relative one to it, under the design directory it starts in.
TEST(ShellLookup, ProgramAsEachShellReadsTheStartLine) {
    const Shell native{"Z:\\bin\\sh", true};
    const Shell windows{"C:\\Git\\bin\\sh.exe", false};
    struct Case { const Shell* shell; const char* toolHome; const char* toolName; const char* program; };
    const Case cases[] = {
        {&native, "/opt/tlk", "Design Ostrine", "/opt/tlk/bin/sx"},
        {&native, "Z:\\opt\\tlk", "Board Ostrine", "/work/board/Z:\\opt\\tlk/bin/ky"},
        {&native, "tlk", "Design Ostrine DMS", "/work/board/tlk/bin/sx_dms"},
        {&windows, "C:\\tlk", "Board Ostrine DMS", "C:\\tlk/bin/ky_dms"},
        {&windows, "C:/tlk", "Design Ostrine", "C:/tlk/bin/sx"},
        {&windows, "\\tlk", "Design Ostrine", "\\tlk/bin/sx"},
        {&windows, "tlk", "Design Ostrine", "C:\\work\\board\\tlk/bin/sx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shell->path) + " " + c.toolHome);
        EXPECT_EQ(ProgramAsShellReadsIt(*c.shell, c.toolHome, c.toolName, "C:\\work\\board", "/work/board"),
                  c.program);
    }
}

}  // namespace
}  // namespace vantik::doctor
