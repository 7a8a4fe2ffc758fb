// Where the doctor looks for the launch's shell, and the program path that
// shell reads from the start line: pure text, from tables.
#include "doctor/ShellLookup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantik::doctor {
namespace {

using Paths = std::vector<std::string>;

// Only fixed places are searched: a relative entry would find an "sh" in the
// design directory, which the launch makes current.
TEST(ShellLookup, CandidatesFromTheSearchPathOnly) {
    struct Case { const char* searchPath; Paths candidates; };
    const Case cases[] = {
        {"Z:\\bin;Z:\\usr\\bin\\", {"Z:\\bin\\sh.exe", "Z:\\bin\\sh", "Z:\\usr\\bin\\sh.exe", "Z:\\usr\\bin\\sh"}},
        {";;.;bin;C:bin;\"C:\\Program Files\\Git\\bin\";/usr/bin/",
         {"C:\\Program Files\\Git\\bin\\sh.exe", "C:\\Program Files\\Git\\bin\\sh", "/usr/bin/sh.exe", "/usr/bin/sh"}},
        {"\\\\server\\tools", {"\\\\server\\tools\\sh.exe", "\\\\server\\tools\\sh"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.searchPath);
        EXPECT_EQ(ShellCandidates(c.searchPath), c.candidates);
    }
}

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
