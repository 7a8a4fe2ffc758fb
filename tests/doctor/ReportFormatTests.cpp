// The doctor's judgement and its two ways of saying it, from reports built
// in the test: every finding a user or script reads, without a file system.
#include "doctor/ReportFormat.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vantik::doctor {
namespace {

// Class id that every registration built here carries; the expected text and JSON repeat it
// literally, so a change here must be made in those strings too.
constexpr const char* kClassId = "{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}";
// Refusal for message 107, quoted whole: the running-link cases expect it after "another one is ",
// and the stale-entry cases right after "link: ".
constexpr const char* kSameApplication =
    "refused with message 107: Design Ostrine is already cross probing with another instance of this "
    "application.";

// A file that is not there, under the design directory: its path is the directory plus the name,
// giving "C:\work\board\ly_to_sx_pipe", the form the accepted text prints.
FileReport Absent(const char* name) { return {name, std::string("C:\\work\\board\\") + name, false, false, 0, 0}; }

// A registration in the Registered state whose server file exists. Only the path and its machine
// vary, which is what decides whether a host of a given bitness can load it.
RegistrationReport Registered(const char* path, ServerMachine machine) {
    return {RegistrationState::Registered, kClassId, path, true, machine};
}

// A link that would work: the design directory is the exchange directory,
// nothing waits in it, the launch finds its shell and program, and the
// add-in is registered for 32-bit hosts.
DoctorReport AcceptedReport() {
    // Starts from a default report, so any field not set below keeps its default; the expected
    // accepted output pins those defaults down too.
    DoctorReport report;
    report.designDirectory = "C:\\work\\board";
    report.designDirectoryExists = true;
    report.toolName = "Design Ostrine";
    // This id appears in neither expected output of the accepted report.
    report.callerProcessId = 500;
    // Shows only in the JSON's exchange object here; under the Empty rule it becomes the directory
    // the text names ("here C:\work").
    report.currentDirectory = "C:\\work";
    // Printed as "TLK_SX_XPROBE_DIR is not set and the host does not prefer a local directory" in
    // the text and as "unset-design" in the JSON.
    report.plan.rule = ExchangeRule::HostDesign;
    // Ends in a backslash, and the lock path below appends another before the file name, so that
    // path holds a doubled separator which both outputs print as given.
    report.plan.exchangeDirectory = "C:\\work\\board\\";
    report.exchangeState = DirectoryState::Present;
    report.exchangeWritable = true;
    // 5 << 30 is 5368709120 bytes: the text rounds it to "5 GB free", the JSON keeps the exact
    // number.
    report.freeBytes = std::uint64_t{5} << 30;
    // Set directly rather than derived from the exchange directory, so the formatter prints
    // whatever path the gatherer stored.
    report.lockFilePath = "C:\\work\\board\\\\sx_ly.lock";
    // The four exchange and log files start absent, so their text lines read "none" and no
    // untaken-file hint can arise.
    report.outgoing = Absent("ly_to_sx_pipe");
    report.incoming = Absent("sx_to_ly_pipe");
    report.incomingLog = Absent("LogSX.txt");
    report.outgoingLog = Absent("LogLY.txt");
    // TLK_HOME, whether it is usable, the schematic program under it and whether that program is
    // present; the JSON names them toolHome, toolHomeUsable, program and programPresent.
    report.toolHome = {std::string("/opt/tlk"), true, "/opt/tlk/bin/sx", true};
    // A shell that is not the system's own (shellNative false) and finds the program it looks for;
    // the fourth field is the program path the shell searches for.
    report.shell = {std::string("C:\\Git\\bin\\sh.exe"), false, "/opt/tlk", "/opt/tlk/bin/sx", true};
    // Only the 32-bit view is registered; hosts64 keeps its default, which both outputs show as an
    // existing view with Vantik.SX not registered. The verdict stays all clear because the default
    // host bitness does not need a 64-bit registration.
    report.hosts32.registration = Registered("C:\\addin\\x86\\VantikToolSX.DLL", ServerMachine::X86);
    return report;
}

// True when the text holds exactly this line: prefixing a newline lets the first line match, and
// the trailing newline in the search stops a prefix from matching. For example "verdict: all
// clear" does not match "verdict: all clear: a link of Design Ostrine runs here". It relies on
// every line, the last included, ending in a newline.
bool HasLine(const std::string& text, const std::string& line) {
    return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

// Compares the whole text, so the order of lines, their wording and the final verdict line are all
// fixed by this one expectation.
TEST(ReportText, AcceptedLinkLineByLine) {
    EXPECT_EQ(FormatReportText(AcceptedReport()),
              "design directory: C:\\work\\board (exists)\n"
              "tool: Design Ostrine\n"
              "exchange rule: TLK_SX_XPROBE_DIR is not set and the host does not prefer a local directory: "
              "the design directory\n"
              "exchange directory: C:\\work\\board\\ (exists, writable, 5 GB free)\n"
              "lock file: C:\\work\\board\\\\sx_ly.lock (none yet)\n"
              "link: accepted\n"
              "outgoing file: C:\\work\\board\\ly_to_sx_pipe: none\n"
              "incoming file: C:\\work\\board\\sx_to_ly_pipe: none\n"
              "logging: off (TLK_ENABLE_VANTIK_LOG is not set)\n"
              "log file: C:\\work\\board\\LogSX.txt: none\n"
              "log file: C:\\work\\board\\LogLY.txt: none\n"
              "early tick: off (VANTIK_XPROBE_NOTIFY is not set)\n"
              "launch: a link start with launch runs $TLK_HOME/bin/sx  < lycmds through C:\\Git\\bin\\sh.exe\n"
              "TLK_HOME: /opt/tlk (exists)\n"
              "schematic program: /opt/tlk/bin/sx (present)\n"
              "shell: C:\\Git\\bin\\sh.exe: finds /opt/tlk/bin/sx\n"
              "registration, 32-bit hosts: Vantik.SX -> {1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A} -> "
              "C:\\addin\\x86\\VantikToolSX.DLL (exists, 32-bit): hosts can create the add-in\n"
              "registration, 64-bit hosts: Vantik.SX is not registered (the 64-bit regsvr32 registers "
              "x64\\VantikToolSX.DLL): hosts cannot create the add-in\n"
              "verdict: all clear\n");
}

// The JSON is one object on one line followed by a newline. Values the report lacks are null
// rather than left out, and the version comes from the build's VANTIK_VERSION_DOTTED macro.
TEST(ReportJson, AcceptedLinkAsOneObject) {
    EXPECT_EQ(FormatReportJson(AcceptedReport()),
              std::string(R"({"version":")") + VANTIK_VERSION_DOTTED + R"(",)" +
              R"("designDirectory":"C:\\work\\board","designDirectoryExists":true,"tool":"Design Ostrine",)"
              R"("exchange":{"variable":null,"rule":"unset-design","preferLocal":false,)"
              R"("directory":"C:\\work\\board\\","currentDirectory":"C:\\work","state":"present","writable":true,)"
              R"("freeBytes":5368709120,"local":false},)"
              R"("lockFile":{"path":"C:\\work\\board\\\\sx_ly.lock","state":"absent","writable":null,"size":null,)"
              R"("ageSeconds":null,"entryCount":0,"entries":[]},)"
              R"("link":{"accepted":true,"message":null,"text":null,"decidingEntry":null,"holder":"none",)"
              R"("reason":null},)"
              R"("outgoing":{"name":"ly_to_sx_pipe","path":"C:\\work\\board\\ly_to_sx_pipe","present":false,)"
              R"("directory":false,"size":null,"ageSeconds":null},"outgoingUntaken":false,)"
              R"("incoming":{"name":"sx_to_ly_pipe","path":"C:\\work\\board\\sx_to_ly_pipe","present":false,)"
              R"("directory":false,"size":null,"ageSeconds":null},"incomingUntaken":false,)"
              R"("logging":{"enabled":false,"logs":[)"
              R"({"name":"LogSX.txt","path":"C:\\work\\board\\LogSX.txt","present":false,"directory":false,)"
              R"("size":null,"ageSeconds":null},)"
              R"({"name":"LogLY.txt","path":"C:\\work\\board\\LogLY.txt","present":false,"directory":false,)"
              R"("size":null,"ageSeconds":null}]},"earlyTick":{"enabled":false},)"
              R"("launch":{"verdict":"starts","reason":null,"toolHome":"/opt/tlk","toolHomeUsable":true,)"
              R"("program":"/opt/tlk/bin/sx","programPresent":true,"shell":"C:\\Git\\bin\\sh.exe",)"
              R"("shellNative":false,"shellProgram":"/opt/tlk/bin/sx","shellFindsProgram":true},)"
              R"("registration32":{"view":true,"progId":"Vantik.SX","state":"registered",)"
              R"("classId":"{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}","server":"C:\\addin\\x86\\VantikToolSX.DLL",)"
              R"("serverExists":true,"machine":"x86","creatable":true,"reason":null},)"
              R"("registration64":{"view":true,"progId":"Vantik.SX","state":"not-registered","classId":null,)"
              R"("server":null,"serverExists":false,"machine":"unknown","creatable":false,)"
              R"("reason":"Vantik.SX is not registered for 64-bit hosts"},)"
              R"("problems":[],"exitCode":0})"
              "\n");
}

// A live process, as the gatherer names it.
ProcessIdentity Identity(const char* image, std::optional<bool> addinLoaded, bool startedAfterLockFile = false) {
    // Every identity claims a start 125 s ago, which the text prints as "started 2 min 5 s ago"
    // and the JSON as startedSecondsAgo 125. An addinLoaded of nullopt means it could not be told
    // whether the add-in is loaded, and an empty image reads "a program that cannot be named".
    return {image, std::int64_t{125}, startedAfterLockFile, addinLoaded};
}

// An entry of the lock file, and what runs under its id.
struct Holder {
    // A null viewpoint becomes nullopt, so the entry's line carries no viewpoint. The identity
    // default only matters for dead holders, whose identity ReadLock never stores.
    Holder(std::string tool, std::int32_t processId, bool alive, const char* viewpoint = nullptr,
           ProcessIdentity identity = {})
        : entry{std::move(tool), processId, viewpoint ? std::optional<std::string>(viewpoint) : std::nullopt},
          alive(alive),
          identity(std::move(identity)) {}
    // The line as the lock file would hold it: tool name, process id and optional viewpoint.
    LockEntry entry;
    // Whether a process with this id runs now; ReadLock maps only live ones.
    bool alive;
    ProcessIdentity identity;
};

// Adds the entries in order, so a holder's 1-based position is the entry number the findings quote
// as "entry N". A dead holder is just an id missing from liveProcesses, which the text shows as
// "dead" and the JSON as "process":null. With two holders of one id the later identity wins. The
// age 3700 s prints as "written 1 h 1 min ago".
void ReadLock(DoctorReport& report, const std::vector<Holder>& holders) {
    for (const Holder& holder : holders) {
        report.lockEntries.push_back(holder.entry);
        if (holder.alive) report.liveProcesses[holder.entry.processId] = holder.identity;
    }
    report.lockState = LockFileState::Read;
    report.lockWritable = true;
    report.lockAgeSeconds = 3700;
}

// Clears the lock and file paths but keeps the file names, so the text reads "ly_to_sx_pipe: none
// (no exchange directory)" and the JSON puts path null. It also drops the free space; the caller
// sets the directory's state itself.
void NoExchangeDirectory(DoctorReport& report) {
    report.lockFilePath.clear();
    report.freeBytes.reset();
    for (FileReport* file : {&report.outgoing, &report.incoming, &report.incomingLog, &report.outgoingLog}) {
        file->path.clear();
    }
}

// One live Routana entry whose process has the add-in loaded: the link counts as running here,
// which the exchange-file cases need before an old file is worth a hint.
void LinkRunning(DoctorReport& report) {
    ReadLock(report, {Holder("Routana", 700, true, nullptr, Identity("host.exe", true))});
}

// Marks a file present with the given age; size defaults to 9, so the text reads "9 bytes" unless
// a case passes its own.
void Written(FileReport& file, std::int64_t ageSeconds, std::uint64_t size = 9) {
    file.present = true;
    file.size = size;
    file.ageSeconds = ageSeconds;
}

// One scenario: a change made to a fresh accepted report, then what its text and JSON must and
// must not hold, and the exit code it must give.
struct ReportCase {
    const char* name;
    // Applied to a copy of AcceptedReport, so cases do not leak into one another.
    std::function<void(DoctorReport&)> change;
    std::vector<std::string> lines;   // in the text
    std::vector<std::string> absent;  // lines the text must not hold
    std::vector<std::string> json;    // fragments of the JSON
    int exitCode;
};

// Each case runs under SCOPED_TRACE, so a failure names the case it came from.
void CheckCases(const std::vector<ReportCase>& cases) {
    for (const ReportCase& c : cases) {
        SCOPED_TRACE(c.name);
        DoctorReport report = AcceptedReport();
        c.change(report);
        const std::string text = FormatReportText(report);
        for (const std::string& line : c.lines) EXPECT_TRUE(HasLine(text, line)) << line << "\nin\n" << text;
        for (const std::string& line : c.absent) EXPECT_FALSE(HasLine(text, line)) << line;
        // rfind finds the last "\nverdict: " and the line after its newline must start with
        // "verdict:". With no verdict line rfind gives npos, npos + 1 wraps to 0, and the compared
        // text becomes "design d", so the check fails.
        EXPECT_EQ(text.substr(text.rfind("\nverdict: ") + 1, 8), "verdict:") << "the report ends in its verdict";
        const std::string json = FormatReportJson(report);
        for (const std::string& fragment : c.json) {
            EXPECT_NE(json.find(fragment), std::string::npos) << fragment << "\nin\n" << json;
        }
        // The exit code must be followed by the closing brace, so it has to be the object's last
        // member, and an expected 1 cannot match "exitCode":10.
        EXPECT_NE(json.find("\"exitCode\":" + std::to_string(c.exitCode) + "}"), std::string::npos);
        // The formatter's exit code and ExitCodeOf must agree, so a script reading either sees the
        // same result.
        EXPECT_EQ(ExitCodeOf(report), c.exitCode);
    }
}

// Who holds the lock file: a link of this tool running here is no fault; an
// entry whose id went to another process is, and the report names it.
TEST(ReportFindings, LockHoldersAndTheEntryThatDecides) {
    // A running link here gives refusal 107 in the text yet still exits 0 with an all-clear
    // verdict; a stale entry gives the same refusal but exits 1 with a hint.
    CheckCases({
        {"a layout process with the add-in loaded: a link runs here", LinkRunning,
         {"lock file: C:\\work\\board\\\\sx_ly.lock (1 entry, written 1 h 1 min ago)",
          "lock entry: Routana 700: alive, host.exe, started 2 min 5 s ago, the add-in loaded",
          std::string("link: a link of Design Ostrine runs here (entry 1 \"Routana 700\": process 700 (host.exe) has "
                      "the add-in loaded); another one is ") + kSameApplication,
          "verdict: all clear: a link of Design Ostrine runs here"},
         {},
         {R"("process":{"image":"host.exe","startedSecondsAgo":125,"startedAfterLockFileWritten":false,)"
          R"("addinLoaded":true})",
          R"("link":{"accepted":false,"message":107,)", R"("decidingEntry":1,"holder":"running-link")"},
         0},
        {"its id taken by a process without the add-in",
         [](DoctorReport& r) {
             // The id is alive but its process lacks the add-in, so the entry is judged stale:
             // holder "stale", a hint to remove the line, and a problem in the JSON.
             ReadLock(r, {Holder("Routana", 584, true, nullptr, Identity("tools.exe", false))});
         },
         {"lock entry: Routana 584: alive, tools.exe, started 2 min 5 s ago, without the add-in",
          std::string("link: ") + kSameApplication +
              " (entry 1 \"Routana 584\": process 584 (tools.exe) does not have the add-in loaded, so it did not "
              "write the entry: the entry is left from a process that ended, and the system gave its id to "
              "another)",
          "hint: the entry \"Routana 584\" holds the place for a process that is gone: while no link of Design "
          "Ostrine runs through this directory, remove that line from the lock file",
          "verdict: a link would not work (1 problem)"},
         {},
         {R"("holder":"stale")", R"("problems":["a link start is refused with message 107: entry 1 )"},
         1},
        {"its id taken by a process started after the lock file was written",
         [](DoctorReport& r) {
             // The first entry is dead, so it decides nothing; the second is alive but started
             // after the lock file was written, which also marks it stale, and it becomes
             // decidingEntry 2.
             ReadLock(r, {Holder("SX", 10, false, "pcb_design_vpt"),
                          Holder("routana", 584, true, nullptr, Identity("", std::nullopt, true))});
         },
         {"lock entry: routana 584: alive, a program that cannot be named, started 2 min 5 s ago",
          std::string("link: ") + kSameApplication +
              " (entry 2 \"routana 584\": process 584 (a program that cannot be named) started after the lock file "
              "was last written, so it did not write the entry: the entry is left from a process that ended, and "
              "the system gave its id to another)"},
         {}, {R"("decidingEntry":2,"holder":"stale")"}, 1},
        {"a live process that cannot be told apart",
         [](DoctorReport& r) { ReadLock(r, {Holder("Routana", 701, true, nullptr, Identity("host.exe", {}))}); },
         {std::string("link: ") + kSameApplication +
          " (entry 1 \"Routana 701\": process 701 (host.exe) runs; whether it is a layout process linked here or "
          "one that took over the id of one that ended cannot be told from here)"},
         {}, {R"("holder":"unknown")"}, 1},
        {"one that has ended", [](DoctorReport& r) { ReadLock(r, {Holder("Routana", 700, false)}); },
         {"lock entry: Routana 700: dead", "link: accepted"}, {}, {R"("alive":false,"process":null)"}, 0},
        {"a live third tool after the schematic tool's default viewpoint, for another tool",
         [](DoctorReport& r) {
             // A different tool name changes which entries count as the same application.
             r.toolName = "Board Ostrine";
             // Of the three entries the dead one decides nothing, and the live SX entry at its
             // viewpoint is not the one named; the Kestrel entry 3 decides, with message 108.
             ReadLock(r, {Holder("Routana", 1, false),
                          Holder("SX", 600, true, "pcb_design_vpt", Identity("sx.exe", false)),
                          Holder("Kestrel", 601, true, nullptr, Identity("kestrel.exe", false))});
         },
         {"tool: Board Ostrine", "lock entry: SX 600 pcb_design_vpt: alive, sx.exe, started 2 min 5 s ago, "
                                 "without the add-in",
          "link: refused with message 108: Board Ostrine is already cross probing with another application. "
          "(entry 3 \"Kestrel 601\": process 601 (kestrel.exe) runs)"},
         {}, {R"({"tool":"SX","pid":600,"viewpoint":"pcb_design_vpt","alive":true,)", R"("decidingEntry":3,)"}, 1},
    });
}

TEST(ReportFindings, WhatKeepsLinkStartFromTheLockFile) {
    // Shared prefix of every 109 refusal; each case appends its own reason and the closing
    // parenthesis.
    const std::string refused109 = "link: refused with message 109: Unable to update locking file. (";
    CheckCases({
        {"a lock file that cannot be read", [](DoctorReport& r) { r.lockState = LockFileState::Unreadable; },
         {"lock file: C:\\work\\board\\\\sx_ly.lock (there, but cannot be read now)",
          refused109 + "the lock file cannot be read now)"},
         {}, {R"("state":"unreadable")", R"("message":109)"}, 1},
        {"a lock file larger than the add-in reads",
         [](DoctorReport& r) {
             // A lock file too large to read: the expected JSON marks it not writable as well.
             r.lockState = LockFileState::TooLarge;
             // 314572800 bytes is above the 16777216 the expected text says the add-in reads, so
             // link start is refused with message 109.
             r.lockSize = 314572800;
             // 90000 s prints as "1 d 1 h": 86400 s make a day and the remaining 3600 s an hour.
             r.lockAgeSeconds = 90000;
         },
         {"lock file: C:\\work\\board\\\\sx_ly.lock (314572800 bytes, too large to be read, written 1 d 1 h ago)",
          refused109 + "the lock file holds 314572800 bytes, more than the 16777216 the add-in reads)"},
         {}, {R"("state":"too-large","writable":false,"size":314572800,)"}, 1},
        {"a lock file that does not open for writing",
         [](DoctorReport& r) {
             // No holders, so the lock line reads "0 entries" and only writability can refuse the
             // link.
             ReadLock(r, {});
             // Cleared after ReadLock, which would set it back to true.
             r.lockWritable = false;
         },
         {"lock file: C:\\work\\board\\\\sx_ly.lock (0 entries, written 1 h 1 min ago, not writable)",
          refused109 + "the lock file does not open for writing)"},
         {}, {R"("state":"read","writable":false)"}, 1},
        {"the same tool's holder is reported before a lock file that cannot be written",
         [](DoctorReport& r) {
             // A stale entry of the same tool together with an unwritable lock file: the expected
             // refusal is 107 for the entry, not 109, so the holder is checked before writability.
             ReadLock(r, {Holder("Routana", 700, true, nullptr, Identity("host.exe", false))});
             r.lockWritable = false;
         },
         {std::string("link: ") + kSameApplication + " (entry 1 \"Routana 700\": process 700 (host.exe) does not "
                                                     "have the add-in loaded, so it did not write the entry: the "
                                                     "entry is left from a process that ended, and the system "
                                                     "gave its id to another)"},
         {}, {}, 1},
        {"an exchange directory where no file can be made", [](DoctorReport& r) { r.exchangeWritable = false; },
         {"exchange directory: C:\\work\\board\\ (exists, not writable, 5 GB free)",
          refused109 + "no file can be made in the exchange directory)"},
         {}, {R"("state":"present","writable":false)"}, 1},
        {"a full drive", [](DoctorReport& r) { r.freeBytes = 1000; },
         {"exchange directory: C:\\work\\board\\ (exists, writable, 1000 bytes free)",
          refused109 + "the exchange directory's drive is full (1000 bytes free))"},
         {}, {R"("freeBytes":1000,)"}, 1},
    });
}

// Each case here names no exchange directory, names one that cannot be made, or names one link
// start will make.
TEST(ReportFindings, WhichExchangeDirectory) {
    CheckCases({
        {"a missing design directory",
         [](DoctorReport& r) {
             // Without a design directory there is no directory to exchange in: refusal 103 and
             // exit 1.
             r.designDirectoryExists = false;
             r.plan.exchangeDirectory.reset();
             // NotNamed prints as "none" in the text and "not-named" in the JSON.
             r.exchangeState = DirectoryState::NotNamed;
             NoExchangeDirectory(r);
         },
         {"design directory: C:\\work\\board (not an existing directory)",
          "exchange directory: none: the design directory is not an existing directory",
          "lock file: none (no exchange directory)",
          "link: refused with message 103: Schematic directory not set or not found. (there is no exchange "
          "directory)",
          "outgoing file: ly_to_sx_pipe: none (no exchange directory)",
          "log file: LogLY.txt: none (no exchange directory)"},
         {},
         {R"("designDirectoryExists":false)", R"("directory":null)", R"("state":"not-named")",
          R"("lockFile":{"path":null,)", R"("path":null,"present":false)"},
         1},
        {"no usable temporary directory for a local one",
         [](DoctorReport& r) {
             // The "-local" value selects the local rule, but no temporary directory was found, so
             // no exchange directory is resolved.
             r.plan = {ExchangeRule::Local, std::string("-local"), std::nullopt, false, true};
             r.exchangeState = DirectoryState::NotNamed;
             NoExchangeDirectory(r);
         },
         {"exchange directory: none: no usable temporary directory (TMPDIR, TEMP, TMP or C:\\)"},
         {}, {R"("variable":"-local","rule":"local")"}, 1},
        {"a path that cannot be made",
         [](DoctorReport& r) {
             // The variable keeps the form typed, with forward slashes, while the resolved
             // directory is the backslashed path with a trailing separator.
             r.plan = {ExchangeRule::Path, std::string("C:/blocked/x"), std::string("C:\\blocked\\x\\"), false, true};
             // The directory is missing and cannot be made: text "missing, and link start cannot
             // make it", exit 1.
             r.exchangeState = DirectoryState::CannotBeMade;
             NoExchangeDirectory(r);
         },
         {"exchange rule: TLK_SX_XPROBE_DIR=C:/blocked/x: that directory",
          "exchange directory: C:\\blocked\\x\\ (missing, and link start cannot make it)"},
         {}, {R"("variable":"C:/blocked/x","rule":"path")", R"("state":"cannot-be-made")"}, 1},
        {"a local directory that link start makes",
         [](DoctorReport& r) {
             // A local directory that does not exist yet; the fourth field marks it local, as the
             // JSON's "local":true shows.
             r.plan = {ExchangeRule::Local, std::string("-local"), std::string("C:\\temp\\sx_xprobe\\board\\"), true,
                       true};
             // WouldBeMade is no fault: link start makes the directory, so the link is accepted
             // with exit 0 although nothing is writable and free space is unknown.
             r.exchangeState = DirectoryState::WouldBeMade;
             r.exchangeWritable = false;
             // Unknown free space is printed as "freeBytes":null, not 0.
             r.freeBytes.reset();
         },
         {"exchange rule: TLK_SX_XPROBE_DIR=-local: sx_xprobe\\<last part of the design directory> under the "
          "temporary directory",
          "exchange directory: C:\\temp\\sx_xprobe\\board\\ (missing; link start makes it)", "link: accepted"},
         {}, {R"("state":"would-be-made")", R"("freeBytes":null,"local":true)"}, 0},
        {"the host's preference for a local directory",
         [](DoctorReport& r) { r.plan.rule = ExchangeRule::HostLocal; r.preferLocal = true; },
         {"exchange rule: TLK_SX_XPROBE_DIR is not set and the host prefers a local directory: "
          "sx_xprobe\\<last part of the design directory> under the temporary directory"},
         {}, {R"("rule":"unset-local","preferLocal":true)"}, 0},
        {"an empty value",
         [](DoctorReport& r) {
             // Set to nothing: an empty variable and an empty directory, which the JSON keeps as
             // "" rather than null, telling this apart from no exchange directory.
             r.plan = {ExchangeRule::Empty, std::string(), std::string(), false, true};
             // Only the bare file name remains, so the lock path is just a separator and the name.
             r.lockFilePath = "\\sx_ly.lock";
         },
         {"exchange rule: TLK_SX_XPROBE_DIR is set to nothing: the exchange files go under their bare names into "
          "the host's current directory",
          "exchange directory: the host's current directory, here C:\\work (exists, writable, 5 GB free)",
          "lock file: \\sx_ly.lock (none yet)"},
         {}, {R"("variable":"","rule":"empty")", R"("directory":"")"}, 0},
    });
}

// An old exchange file means something only while a link runs: then one side
// is not taking what the other wrote. Left from an earlier link, the next link
// start deletes it.
TEST(ReportFindings, ExchangeFilesAndLogs) {
    // Shown only while a link runs and the file is older than 5 s; hints leave the exit code at 0.
    const std::string outgoingHint =
        "hint: the outgoing file is older than 5 s while the link runs: the schematic tool is not taking its "
        "commands";
    const std::string incomingHint =
        "hint: the incoming file is older than 5 s while the link runs: the layout is not reading the schematic "
        "tool's messages (is the host busy, or does its link use another exchange directory?)";
    // The untaken hints need both a running link and an age above 5 s; the cases vary each in
    // turn.
    CheckCases({
        {"untaken files while a link runs",
         [](DoctorReport& r) {
             LinkRunning(r);
             // 6 s is over the 5 s limit and size 42 is given, so the line reads "42 bytes,
             // written 6 s ago" and outgoingUntaken is true.
             Written(r.outgoing, 6, 42);
             // 200 s prints as "3 min 20 s".
             Written(r.incoming, 200);
         },
         {"outgoing file: C:\\work\\board\\ly_to_sx_pipe: 42 bytes, written 6 s ago", outgoingHint,
          "incoming file: C:\\work\\board\\sx_to_ly_pipe: 9 bytes, written 3 min 20 s ago", incomingHint},
         {}, {R"("outgoingUntaken":true)", R"("incomingUntaken":true)"}, 0},
        {"files 5 s old while a link runs",
         [](DoctorReport& r) {
             LinkRunning(r);
             // Exactly 5 s is not older than 5 s, so neither hint appears and both untaken flags
             // stay false.
             Written(r.outgoing, 5);
             Written(r.incoming, 5);
         },
         {"outgoing file: C:\\work\\board\\ly_to_sx_pipe: 9 bytes, written 5 s ago"}, {outgoingHint, incomingHint},
         {R"("outgoingUntaken":false)", R"("incomingUntaken":false)"}, 0},
        {"files left from an earlier link, such as its terminate command",
         [](DoctorReport& r) {
             // No ReadLock, so no link runs: files 7200 s ("2 h") old are left from an earlier
             // link, which the next link start deletes, and give no hint.
             Written(r.outgoing, 7200, 31);
             Written(r.incoming, 7200);
         },
         {"outgoing file: C:\\work\\board\\ly_to_sx_pipe: 31 bytes, written 2 h ago (left from an earlier link; "
          "the next link start deletes it)",
          "incoming file: C:\\work\\board\\sx_to_ly_pipe: 9 bytes, written 2 h ago (left from an earlier link; "
          "the next link start deletes it)"},
         {outgoingHint, incomingHint}, {R"("outgoingUntaken":false)"}, 0},
        {"a directory where the outgoing file goes",
         [](DoctorReport& r) {
             // A directory where the outgoing file goes is a problem, exit 1; its size stays at
             // Absent's 0, hence "size":0 in the JSON.
             r.outgoing.present = true;
             r.outgoing.isDirectory = true;
         },
         {"outgoing file: C:\\work\\board\\ly_to_sx_pipe: a directory, not a file",
          "problem: C:\\work\\board\\ly_to_sx_pipe is a directory: the add-in cannot write its commands"},
         {}, {R"("present":true,"directory":true,"size":0)"}, 1},
        {"a directory where the incoming file goes",
         [](DoctorReport& r) {
             // The incoming side: the schematic tool cannot write its messages, also exit 1.
             r.incoming.present = true;
             r.incoming.isDirectory = true;
         },
         {"problem: C:\\work\\board\\sx_to_ly_pipe is a directory: the schematic tool cannot write its messages"},
         {}, {}, 1},
        {"logging on, with a log and a directory for the other",
         [](DoctorReport& r) {
             // Logging on only changes the logging line; a problem comes from the log directory
             // below.
             r.loggingEnabled = true;
             Written(r.incomingLog, 3, 120);
             // A directory at the outgoing log's place means nothing is logged there, which is a
             // problem.
             r.outgoingLog.present = true;
             r.outgoingLog.isDirectory = true;
         },
         {"logging: on (TLK_ENABLE_VANTIK_LOG is set)",
          "log file: C:\\work\\board\\LogSX.txt: 120 bytes, written 3 s ago",
          "log file: C:\\work\\board\\LogLY.txt: a directory, not a file",
          "problem: C:\\work\\board\\LogLY.txt is a directory: nothing is logged there"},
         {}, {R"("logging":{"enabled":true,"logs":[{"name":"LogSX.txt")"}, 1},
        {"the early tick on",
         [](DoctorReport& r) { r.earlyTickEnabled = true; },
         {"early tick: on (VANTIK_XPROBE_NOTIFY is set)", "verdict: all clear"},
         {"early tick: off (VANTIK_XPROBE_NOTIFY is not set)"}, {R"("earlyTick":{"enabled":true})"}, 0},
    });
}

// A host that asks the add-in to start the schematic tool needs TLK_HOME, a
// shell on PATH and the program where that shell looks.
TEST(ReportFindings, WhatALaunchMeets) {
    // Each case takes away one thing a launch needs or turns launching off.
    CheckCases({
        {"TLK_HOME not set",
         [](DoctorReport& r) {
             // Clears TLK_HOME, so the program is unknown, and clears the shell's program so the
             // shell line shows only its path.
             r.toolHome = {};
             r.shell.program.clear();
             r.shell.findsProgram.reset();
         },
         {"launch: the add-in shows message 101 and starts no schematic tool; the link goes on without it "
          "(TLK_HOME is not set)",
          "TLK_HOME: not set", "schematic program: unknown without TLK_HOME", "shell: C:\\Git\\bin\\sh.exe",
          "problem: a link start with launch starts no schematic tool: TLK_HOME is not set"},
         {}, {R"("launch":{"verdict":"no-tool-home","reason":"TLK_HOME is not set","toolHome":null,)"}, 1},
        {"TLK_HOME not set, for a host that does not launch",
         [](DoctorReport& r) {
             r.toolHome = {};
             // Without launch a missing TLK_HOME is no problem: verdict all clear, exit 0.
             r.launch = false;
         },
         {"launch: not asked (--no-launch: the host starts its links without a launch)", "verdict: all clear"},
         {}, {R"("verdict":"not-asked")"}, 0},
        {"TLK_HOME naming nothing",
         [](DoctorReport& r) { r.toolHome = {std::string("/nowhere"), false, "/nowhere/bin/sx", false}; },
         {"TLK_HOME: /nowhere (names no existing path)", "schematic program: /nowhere/bin/sx (missing)",
          "problem: a link start with launch starts no schematic tool: TLK_HOME=/nowhere names no existing path"},
         {}, {}, 1},
        {"no shell on PATH",
         [](DoctorReport& r) { r.shell = {}; },
         {"launch: refused with message 104: Unable to launch schematic tool. (no sh.exe or sh in the directories "
          "of PATH)",
          "shell: none: no sh.exe or sh in the directories of PATH",
          "problem: a link start with launch is refused with message 104: no sh.exe or sh in the directories of "
          "PATH"},
         {}, {R"("verdict":"no-shell")", R"("shell":null,)"}, 1},
        {"a Windows path in TLK_HOME, which the system's own shell under Wine does not take",
         [](DoctorReport& r) {
             // TLK_HOME in Windows form; the program under it exists.
             r.toolHome = {std::string("Z:\\opt\\tlk"), true, "Z:\\opt\\tlk/bin/sx", true};
             // The system's own shell takes the path as relative and looks for it under
             // /work/board, finds nothing, and the verdict is "program-not-found".
             r.shell = {std::string("Z:\\bin\\sh"), true, "Z:\\opt\\tlk", "/work/board/Z:\\opt\\tlk/bin/sx", false};
         },
         {"TLK_HOME: Z:\\opt\\tlk (exists)", "schematic program: Z:\\opt\\tlk/bin/sx (present)",
          "shell: Z:\\bin\\sh (the system's own shell, under Wine): finds no /work/board/Z:\\opt\\tlk/bin/sx",
          "launch: the launch script starts nothing (with TLK_HOME=Z:\\opt\\tlk the shell Z:\\bin\\sh looks for "
          "/work/board/Z:\\opt\\tlk/bin/sx, which is not there)"},
         {}, {R"("verdict":"program-not-found")", R"("shellNative":true,)"}, 1},
    });
}

// Each bitness of host creates the add-in from its own view of the registry.
TEST(ReportFindings, RegistrationForEachBitness) {
    // Paths of the two DLLs; only the machine given with a path decides which hosts can load it.
    const std::string x86 = "C:\\addin\\x86\\VantikToolSX.DLL";
    const std::string x64 = "C:\\addin\\x64\\VantikToolSX.DLL";
    CheckCases({
        {"registered for neither",
         [](DoctorReport& r) { r.hosts32 = {}; },
         {"registration, 32-bit hosts: Vantik.SX is not registered (the 32-bit regsvr32 registers "
          "x86\\VantikToolSX.DLL): hosts cannot create the add-in",
          "problem: no host can create the add-in: Vantik.SX is not registered for 32-bit hosts; Vantik.SX is not "
          "registered for 64-bit hosts"},
         {}, {R"("registration32":{"view":true,"progId":"Vantik.SX","state":"not-registered",)"}, 1},
        {"registered for 32-bit hosts, asked for a 64-bit one",
         [](DoctorReport& r) { r.hostBits = HostBits::Bits64; },
         {"problem: a 64-bit host cannot create the add-in: Vantik.SX is not registered for 64-bit hosts"}, {}, {},
         1},
        {"registered for both, asked for a 64-bit one",
         [&](DoctorReport& r) {
             // A 64-bit host with a 64-bit DLL registered in its view: that host can create the
             // add-in, exit 0.
             r.hostBits = HostBits::Bits64;
             r.hosts64.registration = Registered(x64.c_str(), ServerMachine::X64);
         },
         {"registration, 64-bit hosts: Vantik.SX -> {1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A} -> " + x64 +
          " (exists, 64-bit): hosts can create the add-in"},
         {}, {R"("machine":"x64","creatable":true)"}, 0},
        {"the 64-bit DLL registered for 32-bit hosts",
         [&](DoctorReport& r) {
             // The 64-bit DLL in the 32-bit view: it exists, but 32-bit hosts cannot load it, so
             // exit 1.
             r.hostBits = HostBits::Bits32;
             r.hosts32.registration = Registered(x64.c_str(), ServerMachine::X64);
         },
         {"registration, 32-bit hosts: Vantik.SX -> {1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A} -> " + x64 +
              " (exists, 64-bit): hosts cannot create the add-in",
          "problem: a 32-bit host cannot create the add-in: the DLL registered for 32-bit hosts is a 64-bit DLL, "
          "which they cannot load"},
         {}, {}, 1},
        {"a class without a server, and a server that is gone",
         [&](DoctorReport& r) {
             // A class id without a server path: the JSON prints the empty path as "server":null.
             r.hosts32.registration = {RegistrationState::NoServer, kClassId, "", false, ServerMachine::Unknown};
             // Registered, but the file is gone, so the text reads "(missing)"; together with the
             // 32-bit case no host can create the add-in.
             r.hosts64.registration = {RegistrationState::Registered, kClassId, x64, false, ServerMachine::Unknown};
         },
         {"registration, 32-bit hosts: Vantik.SX -> {1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}, which has no "
          "in-process server: hosts cannot create the add-in",
          "registration, 64-bit hosts: Vantik.SX -> {1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A} -> " + x64 +
              " (missing): hosts cannot create the add-in",
          "problem: no host can create the add-in: the class has no in-process server for 32-bit hosts; the DLL "
          "registered for 64-bit hosts is missing"},
         {}, {R"("state":"no-server","classId":"{1F8CAD4F-9C5B-4474-9B3B-F6406BA6232A}","server":null)"}, 1},
        {"32-bit Windows",
         [](DoctorReport& r) { r.hosts64.viewExists = false; },
         {"registration, 64-bit hosts: none on 32-bit Windows"}, {}, {R"("registration64":{"view":false,)"}, 0},
    });
}

// Bytes from files and variables never act on the terminal, and never cut
// the report short.
TEST(ReportText, ControlBytesAreShownAndTheReportIsWhole) {
    // Control bytes come in through lock entries and the design directory; both outputs must show
    // them as visible escapes.
    DoctorReport report = AcceptedReport();
    // The length 8 keeps the NUL inside the name, which a plain char pointer would end at. The
    // others carry ESC, BEL and DEL.
    ReadLock(report, {Holder(std::string("Rou\0tana", 8), 5, false), Holder("SX\x1b[2J", 6, false, "vp\x07\x7f")});
    // A tab and a carriage return, shown as <09> and <0D>.
    report.designDirectory = "C:\\work\\bo\tard\r";
    const std::string text = FormatReportText(report);
    // A control byte prints as two uppercase hex digits in angle brackets, and the line still goes
    // on after it.
    EXPECT_TRUE(HasLine(text, "lock entry: Rou<00>tana 5: dead")) << text;
    EXPECT_TRUE(HasLine(text, "lock entry: SX<1B>[2J 6 vp<07><7F>: dead")) << text;
    EXPECT_TRUE(HasLine(text, "design directory: C:\\work\\bo<09>ard<0D> (exists)")) << text;
    EXPECT_TRUE(HasLine(text, "verdict: all clear")) << text;
    // Only the newline may be below 0x20, and 0x7F is never raw; bytes of 0x80 and up pass this
    // check.
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        EXPECT_TRUE(c == '\n' || (byte >= 0x20 && byte != 0x7F)) << "a raw control byte " << int(byte);
    }
    const std::string json = FormatReportJson(report);
    EXPECT_NE(json.find(R"({"tool":"Rou\u0000tana","pid":5,)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"({"tool":"SX\u001b[2J","pid":6,"viewpoint":"vp\u0007\u007f",)"), std::string::npos);
}

// Ages print in at most two units, the rest cut off rather than rounded: 3839 s is 1 h 3 min 59 s
// and prints "1 h 3 min". A zero second unit is dropped (3600 s prints "1 h"), and a negative age
// prints "0 s".
TEST(ReportText, AgesInWords) {
    struct Case { std::int64_t seconds; const char* text; };
    const Case cases[] = {
        {0, "0 s"}, {47, "47 s"}, {60, "1 min"}, {200, "3 min 20 s"}, {3600, "1 h"}, {3780, "1 h 3 min"},
        {3839, "1 h 3 min"}, {86400, "1 d"}, {90000, "1 d 1 h"}, {-5, "0 s"},
    };
    for (const Case& c : cases) EXPECT_EQ(AgeText(c.seconds), c.text) << c.seconds;
}

// A lock file of many entries lists the first ones and says how many more.
TEST(ReportText, ManyLockEntriesAreCountedNotAllListed) {
    DoctorReport report = AcceptedReport();
    std::vector<Holder> holders;
    // Sixty dead entries with ids 1000 to 1059.
    for (int index = 0; index < 60; ++index) holders.emplace_back("Routana", 1000 + index, false);
    ReadLock(report, holders);
    const std::string text = FormatReportText(report);
    // Entries 1 to 50 (ids 1000 to 1049) are listed and the other 10 are counted in one line.
    EXPECT_TRUE(HasLine(text, "lock entry: Routana 1049: dead"));
    EXPECT_FALSE(HasLine(text, "lock entry: Routana 1050: dead"));
    EXPECT_TRUE(HasLine(text, "lock entry: ... and 10 more entries")) << text;
    const std::string json = FormatReportJson(report);
    // The JSON counts all 60 entries but its list stops at the same 50, so id 1050 never appears.
    EXPECT_NE(json.find(R"("entryCount":60,)"), std::string::npos);
    EXPECT_EQ(json.find(R"("pid":1050,)"), std::string::npos);
}

TEST(ReportJson, StringsAreEscaped) {
    struct Case { std::string text; const char* quoted; };
    const Case cases[] = {
        {"plain", R"("plain")"},
        {"C:\\my \"board\"", R"("C:\\my \"board\"")"},
        {"\n\r\t", R"("\n\r\t")"},
        {std::string("\x01\x1f\x7f", 3), R"("\u0001\u001f\u007f")"},
        {std::string("a\0b", 3), R"("a\u0000b")"},
        {"caf\xe9 \x80\xff", R"("caf\u00e9 \u0080\u00ff")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quoted);
        EXPECT_EQ(JsonQuoted(c.text), c.quoted);
    }
    // A design directory the user typed stays one string in the object.
    DoctorReport report = AcceptedReport();
    // A quote, a trailing backslash and a newline in the value; the expected fragment ends in a
    // comma, so the value must close before the next member.
    report.designDirectory = "C:\\a\"b\\\n";
    EXPECT_NE(FormatReportJson(report).find(R"("designDirectory":"C:\\a\"b\\\n",)"), std::string::npos);
}

}  // namespace
}  // namespace vantik::doctor
