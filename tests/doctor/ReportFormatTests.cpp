// The doctor's judgement and its two ways of saying it, from reports built
// in the test: every finding a user or script reads, without a file system.
#include "doctor/ReportFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vantik::doctor {
namespace {

constexpr const char* kClassId = "{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}";

FileReport Absent(const char* name) { return {name, std::string("C:\\work\\board\\") + name, false, 0, 0}; }

// A link that would start: the design directory is the exchange directory,
// nothing waits in it, the schematic tool's home and the registration are fine.
DoctorReport AcceptedReport() {
    DoctorReport report;
    report.designDirectory = "C:\\work\\board";
    report.designDirectoryExists = true;
    report.toolName = "Design Ostrine";
    report.callerProcessId = 500;
    report.currentDirectory = "C:\\work";
    report.plan.rule = ExchangeRule::HostDesign;
    report.plan.exchangeDirectory = "C:\\work\\board\\";
    report.exchangeState = DirectoryState::Present;
    report.exchangeWritable = true;
    report.lockFilePath = "C:\\work\\board\\\\sx_ly.lock";
    report.outgoing = Absent("ly_to_sx_pipe");
    report.incoming = Absent("sx_to_ly_pipe");
    report.incomingLog = Absent("LogSX.txt");
    report.outgoingLog = Absent("LogLY.txt");
    report.toolHome = {std::string("/opt/tlk"), true, "/opt/tlk/bin/sx", true};
    report.registration = {RegistrationState::Registered, kClassId, "C:\\addin\\VantikToolSX.DLL", true};
    return report;
}

bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

TEST(ReportText, AcceptedLinkLineByLine) {
    EXPECT_EQ(FormatReportText(AcceptedReport()),
              "design directory: C:\\work\\board (exists)\n"
              "tool: Design Ostrine\n"
              "exchange rule: TLK_SX_XPROBE_DIR is not set and the host does not prefer a local directory: "
              "the design directory\n"
              "exchange directory: C:\\work\\board\\ (exists, writable)\n"
              "lock file: C:\\work\\board\\\\sx_ly.lock (none yet)\n"
              "link: accepted\n"
              "outgoing file: C:\\work\\board\\ly_to_sx_pipe: none\n"
              "incoming file: C:\\work\\board\\sx_to_ly_pipe: none\n"
              "logging: off (TLK_ENABLE_VANTIK_LOG is not set)\n"
              "log file: C:\\work\\board\\LogSX.txt: none\n"
              "log file: C:\\work\\board\\LogLY.txt: none\n"
              "TLK_HOME: /opt/tlk (exists)\n"
              "schematic program: /opt/tlk/bin/sx (present)\n"
              "registration: Vantik.SX -> {1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A} -> C:\\addin\\VantikToolSX.DLL "
              "(exists)\n");
}

TEST(ReportJson, AcceptedLinkAsOneObject) {
    EXPECT_EQ(FormatReportJson(AcceptedReport()),
              R"({"designDirectory":"C:\\work\\board","designDirectoryExists":true,"tool":"Design Ostrine",)"
              R"("exchange":{"variable":null,"rule":"unset-design","preferLocal":false,)"
              R"("directory":"C:\\work\\board\\","currentDirectory":"C:\\work","state":"present","writable":true,)"
              R"("local":false},)"
              R"("lockFile":{"path":"C:\\work\\board\\\\sx_ly.lock","state":"absent","writable":null,"entries":[]},)"
              R"("link":{"accepted":true,"message":null,"text":null},)"
              R"("outgoing":{"name":"ly_to_sx_pipe","path":"C:\\work\\board\\ly_to_sx_pipe","present":false,)"
              R"("size":null,"ageSeconds":null},"outgoingStale":false,)"
              R"("incoming":{"name":"sx_to_ly_pipe","path":"C:\\work\\board\\sx_to_ly_pipe","present":false,)"
              R"("size":null,"ageSeconds":null},)"
              R"("logging":{"enabled":false,"logs":[)"
              R"({"name":"LogSX.txt","path":"C:\\work\\board\\LogSX.txt","present":false,"size":null,)"
              R"("ageSeconds":null},)"
              R"({"name":"LogLY.txt","path":"C:\\work\\board\\LogLY.txt","present":false,"size":null,)"
              R"("ageSeconds":null}]},)"
              R"("toolHome":{"value":"/opt/tlk","usable":true,"program":"/opt/tlk/bin/sx","programPresent":true},)"
              R"("registration":{"progId":"Vantik.SX","state":"registered",)"
              R"("classId":"{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}","server":"C:\\addin\\VantikToolSX.DLL",)"
              R"("serverExists":true},"exitCode":0})"
              "\n");
}

LockHolder Holder(const char* tool, std::int32_t processId, bool alive, const char* viewpoint = nullptr) {
    LockEntry entry{tool, processId, viewpoint ? std::optional<std::string>(viewpoint) : std::nullopt};
    return {entry, alive};
}

void NoExchangeDirectory(DoctorReport& report) {
    report.lockFilePath.clear();
    for (FileReport* file : {&report.outgoing, &report.incoming, &report.incomingLog, &report.outgoingLog}) {
        file->path.clear();
    }
}

struct ReportCase {
    const char* name;
    std::function<void(DoctorReport&)> change;
    std::vector<std::string> lines;   // in the text
    std::vector<std::string> absent;  // lines the text must not hold
    std::vector<std::string> json;    // fragments of the JSON
    int exitCode;
};

TEST(ReportFindings, EachSituationInTextAndJson) {
    const ReportCase cases[] = {
        {"a live layout process of the same tool",
         [](DoctorReport& r) { r.holders = {Holder("Routana", 700, true)}; r.lockState = LockFileState::Read;
                               r.lockWritable = true; },
         {"lock file: C:\\work\\board\\\\sx_ly.lock (1 entry)", "lock entry: Routana 700: alive",
          "link: refused with message 107: Design Ostrine is already cross probing with another instance of "
          "this application."},
         {},
         {R"("entries":[{"tool":"Routana","pid":700,"viewpoint":null,"alive":true}])",
          R"("link":{"accepted":false,"message":107,"text":"Design Ostrine is already cross probing with another )"
          R"(instance of this application."})"},
         1},
        {"a dead one",
         [](DoctorReport& r) { r.holders = {Holder("Routana", 700, false)}; r.lockState = LockFileState::Read;
                               r.lockWritable = true; },
         {"lock entry: Routana 700: dead", "link: accepted"}, {}, {R"("alive":false)"}, 0},
        {"a live third tool after the schematic tool's default viewpoint, for another tool",
         [](DoctorReport& r) {
             r.toolName = "Board Ostrine";
             r.holders = {Holder("SX", 600, true, "pcb_design_vpt"), Holder("Kestrel", 601, true)};
             r.lockState = LockFileState::Read;
             r.lockWritable = true;
         },
         {"tool: Board Ostrine", "lock file: C:\\work\\board\\\\sx_ly.lock (2 entries)",
          "lock entry: SX 600 pcb_design_vpt: alive", "lock entry: Kestrel 601: alive",
          "link: refused with message 108: Board Ostrine is already cross probing with another application."},
         {},
         {R"({"tool":"SX","pid":600,"viewpoint":"pcb_design_vpt","alive":true})", R"("message":108)"},
         1},
        {"a lock file that cannot be read",
         [](DoctorReport& r) { r.lockState = LockFileState::Unreadable; },
         {"lock file: C:\\work\\board\\\\sx_ly.lock (there, but cannot be read now)",
          "link: refused with message 109: Unable to update locking file."},
         {}, {R"("state":"unreadable")", R"("message":109)"}, 1},
        {"a lock file that cannot be written",
         [](DoctorReport& r) { r.lockState = LockFileState::Read; r.lockWritable = false; },
         {"lock file: C:\\work\\board\\\\sx_ly.lock (0 entries, not writable)",
          "link: refused with message 109: Unable to update locking file."},
         {}, {R"("state":"read","writable":false)"}, 1},
        {"the same tool's holder is reported before a lock file that cannot be written",
         [](DoctorReport& r) { r.holders = {Holder("Routana", 700, true)}; r.lockState = LockFileState::Read; },
         {"link: refused with message 107: Design Ostrine is already cross probing with another instance of "
          "this application."},
         {}, {}, 1},
        {"an exchange directory that cannot be written",
         [](DoctorReport& r) { r.exchangeWritable = false; },
         {"exchange directory: C:\\work\\board\\ (exists, not writable)",
          "link: refused with message 109: Unable to update locking file."},
         {}, {R"("state":"present","writable":false)"}, 1},
        {"a missing design directory",
         [](DoctorReport& r) {
             r.designDirectoryExists = false;
             r.plan.exchangeDirectory.reset();
             r.exchangeState = DirectoryState::NotNamed;
             NoExchangeDirectory(r);
         },
         {"design directory: C:\\work\\board (not an existing directory)",
          "exchange directory: none: the design directory is not an existing directory",
          "lock file: none (no exchange directory)",
          "link: refused with message 103: Schematic directory not set or not found.",
          "outgoing file: ly_to_sx_pipe: none (no exchange directory)",
          "log file: LogLY.txt: none (no exchange directory)"},
         {},
         {R"("designDirectoryExists":false)", R"("directory":null)", R"("state":"not-named")",
          R"("lockFile":{"path":null,)", R"("path":null,"present":false)"},
         1},
        {"no usable temporary directory for a local one",
         [](DoctorReport& r) {
             r.plan = {ExchangeRule::Local, std::string("-local"), std::nullopt, false, true};
             r.exchangeState = DirectoryState::NotNamed;
             NoExchangeDirectory(r);
         },
         {"exchange directory: none: no usable temporary directory (TMPDIR, TEMP, TMP or C:\\)",
          "link: refused with message 103: Schematic directory not set or not found."},
         {}, {R"("variable":"-local","rule":"local")"}, 1},
        {"a path that cannot be made",
         [](DoctorReport& r) {
             r.plan = {ExchangeRule::Path, std::string("C:/blocked/x"), std::string("C:\\blocked\\x\\"), false, true};
             r.exchangeState = DirectoryState::CannotBeMade;
             NoExchangeDirectory(r);
         },
         {"exchange rule: TLK_SX_XPROBE_DIR=C:/blocked/x: that directory",
          "exchange directory: C:\\blocked\\x\\ (missing, and link start cannot make it)",
          "link: refused with message 103: Schematic directory not set or not found."},
         {}, {R"("variable":"C:/blocked/x","rule":"path")", R"("state":"cannot-be-made")"}, 1},
        {"a local directory that link start makes",
         [](DoctorReport& r) {
             r.plan = {ExchangeRule::Local, std::string("-local"), std::string("C:\\temp\\sx_xprobe\\board\\"), true,
                       true};
             r.exchangeState = DirectoryState::WouldBeMade;
             r.exchangeWritable = false;
         },
         {"exchange rule: TLK_SX_XPROBE_DIR=-local: sx_xprobe\\<last part of the design directory> under the "
          "temporary directory",
          "exchange directory: C:\\temp\\sx_xprobe\\board\\ (missing; link start makes it)", "link: accepted"},
         {}, {R"("state":"would-be-made")", R"("local":true)"}, 0},
        {"the host's preference for a local directory",
         [](DoctorReport& r) { r.plan.rule = ExchangeRule::HostLocal; r.preferLocal = true; },
         {"exchange rule: TLK_SX_XPROBE_DIR is not set and the host prefers a local directory: "
          "sx_xprobe\\<last part of the design directory> under the temporary directory"},
         {}, {R"("rule":"unset-local","preferLocal":true)"}, 0},
        {"-design",
         [](DoctorReport& r) { r.plan.rule = ExchangeRule::Design; r.plan.variableValue = "-design"; },
         {"exchange rule: TLK_SX_XPROBE_DIR=-design: the design directory"}, {},
         {R"("variable":"-design","rule":"design")"}, 0},
        {"an empty value",
         [](DoctorReport& r) {
             r.plan = {ExchangeRule::Empty, std::string(), std::string(), false, true};
             r.lockFilePath = "\\sx_ly.lock";
         },
         {"exchange rule: TLK_SX_XPROBE_DIR is set to nothing: the exchange files go under their bare names into "
          "the host's current directory",
          "exchange directory: the host's current directory, here C:\\work (exists, writable)",
          "lock file: \\sx_ly.lock (none yet)"},
         {}, {R"("variable":"","rule":"empty")", R"("directory":"")"}, 0},
        {"an outgoing file not taken for 6 s",
         [](DoctorReport& r) { r.outgoing.present = true; r.outgoing.size = 42; r.outgoing.ageSeconds = 6; },
         {"outgoing file: C:\\work\\board\\ly_to_sx_pipe: 42 bytes, written 6 s ago",
          "hint: the outgoing file is older than 5 s: the schematic tool is not taking its commands",
          "link: accepted"},
         {}, {R"("present":true,"size":42,"ageSeconds":6},"outgoingStale":true)"}, 0},
        {"an outgoing file 5 s old, and an incoming one",
         [](DoctorReport& r) {
             r.outgoing.present = true;
             r.outgoing.ageSeconds = 5;
             r.incoming.present = true;
             r.incoming.size = 9;
             r.incoming.ageSeconds = 600;
         },
         {"outgoing file: C:\\work\\board\\ly_to_sx_pipe: 0 bytes, written 5 s ago",
          "incoming file: C:\\work\\board\\sx_to_ly_pipe: 9 bytes, written 600 s ago"},
         {"hint: the outgoing file is older than 5 s: the schematic tool is not taking its commands"},
         {R"("outgoingStale":false)"}, 0},
        {"logging on, with a log",
         [](DoctorReport& r) {
             r.loggingEnabled = true;
             r.incomingLog.present = true;
             r.incomingLog.size = 120;
             r.incomingLog.ageSeconds = 3;
         },
         {"logging: on (TLK_ENABLE_VANTIK_LOG is set)",
          "log file: C:\\work\\board\\LogSX.txt: 120 bytes, written 3 s ago",
          "log file: C:\\work\\board\\LogLY.txt: none"},
         {}, {R"("logging":{"enabled":true,"logs":[{"name":"LogSX.txt")"}, 0},
        {"TLK_HOME not set",
         [](DoctorReport& r) { r.toolHome = {}; },
         {"TLK_HOME: not set (a link start with launch starts no schematic tool)",
          "schematic program: unknown without TLK_HOME"},
         {}, {R"("toolHome":{"value":null,"usable":false,"program":null,"programPresent":false})"}, 0},
        {"TLK_HOME naming nothing",
         [](DoctorReport& r) { r.toolHome = {std::string("/nowhere"), false, "/nowhere/bin/sx", false}; },
         {"TLK_HOME: /nowhere (names no existing path; a link start with launch starts no schematic tool)",
          "schematic program: /nowhere/bin/sx (missing)"},
         {}, {}, 0},
        {"not registered",
         [](DoctorReport& r) { r.registration = {}; },
         {"registration: Vantik.SX is not registered (regsvr32 VantikToolSX.DLL registers it)"}, {},
         {R"("registration":{"progId":"Vantik.SX","state":"not-registered","classId":null,"server":null,)"},
         0},
        {"a class without a server",
         [](DoctorReport& r) { r.registration = {RegistrationState::NoServer, kClassId, "", false}; },
         {"registration: Vantik.SX -> {1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}, which has no in-process server"},
         {}, {R"("state":"no-server","classId":"{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}","server":null)"}, 0},
        {"a registered server that is gone",
         [](DoctorReport& r) { r.registration.serverExists = false; },
         {"registration: Vantik.SX -> {1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A} -> C:\\addin\\VantikToolSX.DLL "
          "(missing)"},
         {}, {R"("serverExists":false)"}, 0},
    };
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        DoctorReport report = AcceptedReport();
        c.change(report);
        const std::string text = FormatReportText(report);
        for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(text, line)) << line << "\nin\n" << text;
        for (const std::string& line : c.absent) EXPECT_FALSE(HasLine(text, line)) << line;
        const std::string json = FormatReportJson(report);
        for (const std::string& fragment : c.json) {
            EXPECT_NE(json.find(fragment), std::string::npos) << fragment << "\nin\n" << json;
        }
        EXPECT_NE(json.find("\"exitCode\":" + std::to_string(c.exitCode) + "}"), std::string::npos);
        EXPECT_EQ(ExitCodeOf(JudgeLink(report)), c.exitCode);
    }
}

TEST(ReportJson, StringsAreEscaped) {
    struct Case { std::string text; const char* quoted; };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"C:\\my \"board\"", R"("C:\\my \"board\"")"},
        {"\n\r\t", R"("\n\r\t")"},
        {std::string("\x01\x1f\x7f", 3), "\"\\u0001\\u001f\x7f\""},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"caf\xe9 \x80\xff", R"("caf\u00e9 \u0080\u00ff")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(JsonQuoted(c.text), c.quoted);
    }
    // A design directory the user typed stays one string in the object.
    DoctorReport report = AcceptedReport();
    report.designDirectory = "C:\\a\"b\\\n";
    EXPECT_NE(FormatReportJson(report).find(R"({"designDirectory":"C:\\a\"b\\\n",)"), std::string::npos);
}

}  // namespace
}  // namespace vantik::doctor
