// Lock-file stress: real layout processes, each loading the registered add-in
// through the COM runtime as a layout host does, released together at one
// barrier on one exchange directory, while the schematic side writes its own
// entries into the lock file. Each case prints what it counted; the program
// exits 1 when any case saw a fault:
//   - link starts at one barrier: exactly one process accepted in every round;
//   - the same processes ending their links at one barrier, the lock file
//     holding other processes' entries: every byte of those kept, no entry of
//     an ended process left, the accepted process's entry there while linked;
//   - a schematic-side writer appending entries while a layout process starts
//     and ends links: none of its entries lost or doubled;
//   - a layout process refused while another one is linked: the live link's
//     schematic side receives nothing from it and its incoming message is
//     applied.
// Refused link starts show a message box: run without a display, where the box
// answers at once (tools/stress.sh does).
//
//   vantik_lock_stress.exe [--processes N] [--rounds N] [--foreign N] [--cycles N]
//                          [--writer-entries N] [--trials N] WORK_DIRECTORY
//
// The same program plays each child process; its first argument names the part.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/UniqueResource.h"
#include "com/Bstr.h"
#include "com/ComPtr.h"
#include "coordination/ExchangeDirectory.h"
#include "coordination/LockFile.h"
#include "coordination/LockFileText.h"
#include "refhost/HostSession.h"
#include "refhost/ReferenceDocument.h"

using namespace vantik;

namespace {

constexpr DWORD kChildPatienceMilliseconds = 120000;
// Long enough for a few poll ticks of the linked process.
constexpr DWORD kTickPatienceMilliseconds = 5000;
constexpr const char* kAccepted = "accepted";
constexpr const char* kRefused = "refused";
constexpr const char* kIncomingMessage = "instance S I1\n";
constexpr const char* kAppliedCall = "SelectInstance I1";
constexpr const char* kWriterViewpoint = "writer_vpt";

// ---- Files and processes ---------------------------------------------------

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string ReadWhole(const std::string& path) {
    std::string text;
    if (UniqueFile file{std::fopen(path.c_str(), "rb")}) {
        char buffer[4096];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, file.Get())) > 0) text.append(buffer, count);
    }
    return text;
}

// Whole or not at all: written beside and renamed, so a reader never sees a part.
bool WriteWhole(const std::string& path, const std::string& text) {
    const std::string partial = path + ".part";
    {
        UniqueFile file{std::fopen(partial.c_str(), "wb")};
        if (!file || std::fwrite(text.data(), 1, text.size(), file.Get()) != text.size()) return false;
    }
    return ::MoveFileExA(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string OwnProgram() {
    char path[MAX_PATH] = {};
    ::GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// This program again, playing the part the arguments name.
OwnedProcess StartPart(const std::string& arguments) {
    std::string command = Quoted(OwnProgram()) + " " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION created{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &created)) {
        std::fprintf(stderr, "stress: cannot start %s\n", command.c_str());
        return {};
    }
    return Adopt(created);
}

// Ends what is still running after the time; true when all had ended by themselves.
bool WaitForAll(std::vector<OwnedProcess>& processes) {
    bool allEnded = true;
    for (OwnedProcess& process : processes) {
        if (!process.process) continue;
        if (::WaitForSingleObject(process.process.Get(), kChildPatienceMilliseconds) != WAIT_OBJECT_0) {
            ::TerminateProcess(process.process.Get(), 1);
            allEnded = false;
        }
    }
    return allEnded;
}

bool WaitForFiles(const std::vector<std::string>& paths, DWORD milliseconds) {
    return refhost::PumpUntil(
        [&] {
            for (const std::string& path : paths) {
                if (!Exists(path)) return false;
            }
            return true;
        },
        milliseconds);
}

// A named event that releases every process waiting on it at once.
class Barrier {
public:
    explicit Barrier(const std::string& name)
        : name_(name), event_(::CreateEventA(nullptr, TRUE, FALSE, name.c_str())) {}
    const std::string& Name() const { return name_; }
    void Release() const { ::SetEvent(event_.Get()); }

private:
    std::string name_;
    UniqueHandle event_;
};

std::string BarrierName(const char* purpose, int round) {
    return "vantik_lock_stress_" + std::to_string(::GetCurrentProcessId()) + "_" + purpose + "_" +
           std::to_string(round);
}

// Pumps messages meanwhile, as a host's thread does while it waits.
bool WaitAtBarrier(const std::string& name) {
    const UniqueHandle event(::OpenEventA(SYNCHRONIZE, FALSE, name.c_str()));
    return event && refhost::PumpUntil([&] { return ::WaitForSingleObject(event.Get(), 0) == WAIT_OBJECT_0; },
                                       kChildPatienceMilliseconds);
}

std::string ReadyPath(const std::string& resultPath) { return resultPath + ".ready"; }

// ---- A layout host in a child process ---------------------------------------

class LayoutHost {
public:
    bool Create() {
        const HRESULT status = refhost::CreateTool(kAddinProgId, link_);
        if (FAILED(status)) {
            std::fprintf(stderr, "stress: no add-in by \"%s\" (0x%08lX); is it registered?\n", kAddinProgId,
                         static_cast<unsigned long>(status));
        }
        return SUCCEEDED(status);
    }
    bool StartLink(const std::string& designDirectory) {
        return SUCCEEDED(
            link_->StartLink(document_->Document(), Bstr::FromAnsi(designDirectory).Get(), VARIANT_FALSE));
    }
    void EndLink() { link_->EndLink(); }
    bool Called(const std::string& call) const { return document_->layout.Called(call); }

private:
    refhost::ComApartment apartment_;
    ComPtr<refhost::ReferenceDocument> document_ = refhost::ReferenceDocument::Create(refhost::SampleLayout());
    ComPtr<IHostToolLink> link_;
};

// link DIRECTORY START END RESULT: starts its link at the start barrier, says
// whether it was accepted, and ends it at the end barrier.
int LinkPart(const std::string& directory, const std::string& start, const std::string& end,
             const std::string& resultPath) {
    LayoutHost host;
    if (!host.Create() || !WriteWhole(ReadyPath(resultPath), "") || !WaitAtBarrier(start)) return 2;
    const bool accepted = host.StartLink(directory);
    WriteWhole(resultPath, accepted ? kAccepted : kRefused);
    if (!WaitAtBarrier(end)) return 2;
    host.EndLink();
    return 0;
}

// cycle DIRECTORY START PROGRESS CYCLES WRITER_DONE RESULT: starts and ends
// links, at least CYCLES of them and on until the writer is done, counting
// each on the PROGRESS semaphore; says how many, how many were refused and
// how many began while the writer was still writing.
int CyclePart(const std::string& directory, const std::string& start, const std::string& progress, int cycles,
              const std::string& writerDone, const std::string& resultPath) {
    LayoutHost host;
    const UniqueHandle counted(::OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, progress.c_str()));
    if (!counted || !host.Create() || !WriteWhole(ReadyPath(resultPath), "") || !WaitAtBarrier(start)) return 2;
    int done = 0;
    int refused = 0;
    int whileWriting = 0;
    for (bool writing = true; done < cycles || writing; ++done) {
        writing = writing && !Exists(writerDone);
        if (writing) ++whileWriting;
        if (!host.StartLink(directory)) ++refused;
        host.EndLink();
        ::ReleaseSemaphore(counted.Get(), 1, nullptr);
    }
    return WriteWhole(resultPath, std::to_string(done) + " " + std::to_string(refused) + " " +
                                      std::to_string(whileWriting))
               ? 0
               : 2;
}

std::string WriterLine(std::int32_t id) {
    return FormatLockEntry(LockEntry{kSchematicToolToken, id, std::string(kWriterViewpoint)});
}

// write LOCK_FILE START PROGRESS CYCLES COUNT FIRST_ID DONE: appends COUNT
// schematic-tool entries one by one, as the schematic tool appends its own:
// the runtime's append, its open retried while the file is held, no guard.
// They are spread over the layout process's CYCLES link cycles, which it
// counts on the PROGRESS semaphore: the last one goes in during the last cycle.
int WritePart(const std::string& lockPath, const std::string& start, const std::string& progress, int cycles,
              int count, std::int32_t firstId, const std::string& donePath) {
    const UniqueHandle counted(::OpenSemaphoreA(SYNCHRONIZE, FALSE, progress.c_str()));
    if (!counted || !WriteWhole(ReadyPath(donePath), "") || !WaitAtBarrier(start)) return 2;
    std::int64_t cyclesSeen = 0;
    for (int index = 0; index < count; ++index) {
        const std::int64_t cyclesBefore = static_cast<std::int64_t>(index + 1) * cycles / count - 1;
        for (; cyclesSeen < cyclesBefore; ++cyclesSeen) {
            if (::WaitForSingleObject(counted.Get(), kChildPatienceMilliseconds) != WAIT_OBJECT_0) return 2;
        }
        UniqueFile file;
        while (!file) {
            file.Reset(std::fopen(lockPath.c_str(), "ab"));
            if (!file) ::Sleep(1);
        }
        const std::string line = WriterLine(firstId + 2 * index);
        if (std::fwrite(line.data(), 1, line.size(), file.Get()) != line.size()) return 2;
        file.Reset();
        ::Sleep(1);
    }
    return WriteWhole(donePath, "") ? 0 : 2;
}

// hold DIRECTORY END RESULT: links, says so, notes when the schematic side's
// message reaches its layout, and ends its link at the end barrier.
int HoldPart(const std::string& directory, const std::string& end, const std::string& resultPath) {
    LayoutHost host;
    if (!host.Create()) return 2;
    WriteWhole(resultPath, host.StartLink(directory) ? kAccepted : kRefused);
    const UniqueHandle event(::OpenEventA(SYNCHRONIZE, FALSE, end.c_str()));
    if (!event) return 2;
    const auto ended = [&] { return ::WaitForSingleObject(event.Get(), 0) == WAIT_OBJECT_0; };
    bool applied = false;
    refhost::PumpUntil(
        [&] {
            if (!applied && host.Called(kAppliedCall)) applied = WriteWhole(resultPath + ".applied", "");
            return ended();
        },
        kChildPatienceMilliseconds);
    host.EndLink();
    return 0;
}

// refuse DIRECTORY START RESULT: starts a link at the barrier and ends it at once,
// as a host does after a refusal.
int RefusePart(const std::string& directory, const std::string& start, const std::string& resultPath) {
    LayoutHost host;
    if (!host.Create() || !WriteWhole(ReadyPath(resultPath), "") || !WaitAtBarrier(start)) return 2;
    const bool accepted = host.StartLink(directory);
    host.EndLink();
    return WriteWhole(resultPath, accepted ? kAccepted : kRefused) ? 0 : 2;
}

// ---- The cases, run by the parent --------------------------------------------

struct Options {
    int processes = 4;
    int rounds = 15;
    int foreign = 50;
    int cycles = 60;
    int writerEntries = 300;
    int trials = 6;
    std::string workDirectory;
};

// Ids that no process here has: Wine's process ids are multiples of four.
std::int32_t EndedProcessId(int round, int index) { return 2000000001 + 2 * (round * 1000 + index); }

// Other processes' entries as they lie in lock files: the schematic tool's, with
// its viewpoint on its line or the next, third tools', ended layout processes'.
std::string ForeignEntries(int round, int count) {
    std::string text;
    for (int index = 0; index < count; ++index) {
        const std::string id = std::to_string(EndedProcessId(round, index));
        switch (index % 5) {
            case 0: text += "SX " + id + " board_vpt_" + std::to_string(index) + "\r\n"; break;
            case 1: text += "Routana " + id + "\r\n"; break;
            case 2: text += "Quill " + id + "\r\n"; break;
            case 3: text += "SX " + id + "\r\npcb_design_vpt\r\n"; break;
            default: text += "sx " + id + " pcb_design_vpt\r\n"; break;
        }
    }
    return text;
}

std::string OwnEntryLine(DWORD processId) {
    return FormatLockEntry(LockEntry{kLayoutToolToken, static_cast<std::int32_t>(processId), std::nullopt});
}

int EntriesOf(const std::string& text, const std::set<DWORD>& processIds) {
    int count = 0;
    for (const LockEntry& entry : ParseLockEntries(text)) {
        if (processIds.count(static_cast<DWORD>(entry.processId)) > 0) ++count;
    }
    return count;
}

// A fresh exchange directory of its own for each case.
std::string CaseDirectory(const Options& options, const char* name) {
    const std::string directory = options.workDirectory + "\\" + name;
    ::CreateDirectoryA(directory.c_str(), nullptr);
    return directory;
}

void DeleteExchangeFiles(const std::string& directory) {
    for (const char* name : {kLockFileName, kLockBackupFileName, "ly_to_sx_pipe", "sx_to_ly_pipe"}) {
        ::DeleteFileA((directory + "\\" + name).c_str());
    }
}

struct StartsAndEnds {
    int roundsWithOneAccepted = 0;
    int roundsWithNoneAccepted = 0;
    int roundsWithSeveralAccepted = 0;
    int mostAccepted = 0;
    int entryMissingWhileLinked = 0;
    int roundsWithForeignBytesKept = 0;
    int endedEntriesLeft = 0;
    int childFailures = 0;
};

void RunStartRound(const Options& options, const std::string& directory, const std::string& control, int round,
                   StartsAndEnds& counts) {
    const std::string lockPath = LockFilePath(directory);
    const std::string foreign = ForeignEntries(round, options.foreign);
    DeleteExchangeFiles(directory);
    WriteWhole(lockPath, foreign);
    const Barrier start(BarrierName("start", round));
    const Barrier end(BarrierName("end", round));
    std::vector<OwnedProcess> processes;
    std::vector<std::string> results;
    std::vector<std::string> readyFiles;
    for (int index = 0; index < options.processes; ++index) {
        results.push_back(control + "\\start" + std::to_string(round) + "_" + std::to_string(index));
        readyFiles.push_back(ReadyPath(results.back()));
        processes.push_back(StartPart("link " + Quoted(directory) + " " + start.Name() + " " + end.Name() + " " +
                                      Quoted(results.back())));
    }
    WaitForFiles(readyFiles, kChildPatienceMilliseconds);
    start.Release();
    WaitForFiles(results, kChildPatienceMilliseconds);

    int accepted = 0;
    std::set<DWORD> processIds;
    std::string expectedWhileLinked = foreign;
    for (std::size_t index = 0; index < results.size(); ++index) {
        processIds.insert(processes[index].id);
        if (ReadWhole(results[index]) != kAccepted) continue;
        ++accepted;
        expectedWhileLinked += OwnEntryLine(processes[index].id);
    }
    counts.mostAccepted = std::max(counts.mostAccepted, accepted);
    ++(accepted == 1 ? counts.roundsWithOneAccepted
                     : accepted == 0 ? counts.roundsWithNoneAccepted : counts.roundsWithSeveralAccepted);
    if (accepted == 1 && ReadWhole(lockPath) != expectedWhileLinked) ++counts.entryMissingWhileLinked;

    end.Release();
    if (!WaitForAll(processes)) ++counts.childFailures;
    const std::string after = ReadWhole(lockPath);
    if (after == foreign) ++counts.roundsWithForeignBytesKept;
    counts.endedEntriesLeft += EntriesOf(after, processIds);
}

bool RunStartsAndEnds(const Options& options, const std::string& control) {
    const std::string directory = CaseDirectory(options, "starts");
    StartsAndEnds counts;
    for (int round = 0; round < options.rounds; ++round) RunStartRound(options, directory, control, round, counts);
    std::printf("link starts at one barrier, %d processes, %d rounds:\n", options.processes, options.rounds);
    std::printf("    exactly one accepted in %d rounds, none in %d, more than one in %d (at most %d)\n",
                counts.roundsWithOneAccepted, counts.roundsWithNoneAccepted, counts.roundsWithSeveralAccepted,
                counts.mostAccepted);
    std::printf("    accepted process's entry not in the lock file while linked: %d rounds\n",
                counts.entryMissingWhileLinked);
    std::printf("link ends at one barrier, %d foreign entries in the lock file:\n", options.foreign);
    std::printf("    foreign entries kept byte for byte in %d of %d rounds; entries of ended processes left: %d\n",
                counts.roundsWithForeignBytesKept, options.rounds, counts.endedEntriesLeft);
    if (counts.childFailures > 0) std::printf("    rounds with a process that did not end: %d\n", counts.childFailures);
    return counts.roundsWithOneAccepted == options.rounds && counts.entryMissingWhileLinked == 0 &&
           counts.roundsWithForeignBytesKept == options.rounds && counts.endedEntriesLeft == 0 &&
           counts.childFailures == 0;
}

bool RunWriterDuringCycles(const Options& options, const std::string& control) {
    const std::string directory = CaseDirectory(options, "cycles");
    const std::string lockPath = LockFilePath(directory);
    DeleteExchangeFiles(directory);
    const Barrier start(BarrierName("cycles", 0));
    const std::string progressName = BarrierName("progress", 0);
    const UniqueHandle progress(::CreateSemaphoreA(nullptr, 0, 0x7fffffff, progressName.c_str()));
    const std::string cycleResult = control + "\\cycles";
    const std::string writerDone = control + "\\writer";
    constexpr std::int32_t kFirstWriterId = 1000000001;
    std::vector<OwnedProcess> processes;
    const std::string cycleCount = std::to_string(options.cycles);
    processes.push_back(StartPart("cycle " + Quoted(directory) + " " + start.Name() + " " + progressName + " " +
                                  cycleCount + " " + Quoted(writerDone) + " " + Quoted(cycleResult)));
    processes.push_back(StartPart("write " + Quoted(lockPath) + " " + start.Name() + " " + progressName + " " +
                                  cycleCount + " " + std::to_string(options.writerEntries) + " " +
                                  std::to_string(kFirstWriterId) + " " + Quoted(writerDone)));
    WaitForFiles({ReadyPath(cycleResult), ReadyPath(writerDone)}, kChildPatienceMilliseconds);
    start.Release();
    const bool ended = WaitForAll(processes);

    std::string expected;
    for (int index = 0; index < options.writerEntries; ++index) expected += WriterLine(kFirstWriterId + 2 * index);
    const std::string after = ReadWhole(lockPath);
    std::multiset<std::int32_t> found;
    for (const LockEntry& entry : ParseLockEntries(after)) found.insert(entry.processId);
    int lost = 0;
    int doubled = 0;
    for (int index = 0; index < options.writerEntries; ++index) {
        const std::size_t copies = found.count(kFirstWriterId + 2 * index);
        lost += copies == 0 ? 1 : 0;
        doubled += copies > 1 ? 1 : 0;
    }
    const int layoutEntriesLeft = EntriesOf(after, {processes[0].id});
    int cycles = 0;
    int refused = 0;
    int whileWriting = 0;
    std::sscanf(ReadWhole(cycleResult).c_str(), "%d %d %d", &cycles, &refused, &whileWriting);
    std::printf("schematic-side writer during link start/end cycles:\n");
    std::printf("    %d cycles, %d of them begun while the writer wrote, %d refused\n", cycles, whileWriting,
                refused);
    std::printf("    %d entries written, %d lost, %d doubled; layout entries left: %d\n", options.writerEntries, lost,
                doubled, layoutEntriesLeft);
    std::printf("    lock file is the writer's lines, in order, byte for byte: %s\n", after == expected ? "yes" : "no");
    // The last cycle may begin just as the last entry goes in.
    return ended && whileWriting >= options.cycles - 1 && refused == 0 && lost == 0 && doubled == 0 && layoutEntriesLeft == 0 &&
           after == expected;
}

struct Neighbours {
    int refused = 0;
    int applied = 0;
    int outgoingWritten = 0;
    int terminatesReceived = 0;
    int liveNotLinked = 0;
};

void RunNeighbourTrial(const std::string& directory, const std::string& control, int trial, Neighbours& counts) {
    DeleteExchangeFiles(directory);
    const std::string live = control + "\\live" + std::to_string(trial);
    const std::string other = control + "\\other" + std::to_string(trial);
    const Barrier start(BarrierName("refuse", trial));
    const Barrier end(BarrierName("hold", trial));
    std::vector<OwnedProcess> processes;
    processes.push_back(StartPart("hold " + Quoted(directory) + " " + end.Name() + " " + Quoted(live)));
    if (!WaitForFiles({live}, kChildPatienceMilliseconds) || ReadWhole(live) != kAccepted) ++counts.liveNotLinked;
    processes.push_back(StartPart("refuse " + Quoted(directory) + " " + start.Name() + " " + Quoted(other)));
    WaitForFiles({ReadyPath(other)}, kChildPatienceMilliseconds);
    // The schematic side writes its message just before the other process
    // starts: its tick, a second apart, has rarely read it by then.
    WriteWhole(directory + "\\sx_to_ly_pipe", kIncomingMessage);
    start.Release();
    WaitForFiles({other}, kChildPatienceMilliseconds);
    if (ReadWhole(other) == kRefused) ++counts.refused;
    if (WaitForFiles({live + ".applied"}, kTickPatienceMilliseconds)) ++counts.applied;
    // The live process's own host sends nothing: whatever is there came from the other.
    const std::string outgoing = directory + "\\ly_to_sx_pipe";
    if (Exists(outgoing)) ++counts.outgoingWritten;
    if (ReadWhole(outgoing).find("$ly_sx_terminate_crossprobe()") != std::string::npos) ++counts.terminatesReceived;
    end.Release();
    WaitForAll(processes);
}

bool RunRefusedNeighbour(const Options& options, const std::string& control) {
    const std::string directory = CaseDirectory(options, "neighbour");
    Neighbours counts;
    for (int trial = 0; trial < options.trials; ++trial) RunNeighbourTrial(directory, control, trial, counts);
    std::printf("a layout process refused while another one is linked, %d trials:\n", options.trials);
    std::printf("    refused in %d; live link's incoming message applied in %d; commands written by the refused "
                "process in %d, a terminate among them in %d\n",
                counts.refused, counts.applied, counts.outgoingWritten, counts.terminatesReceived);
    if (counts.liveNotLinked > 0) std::printf("    live process not linked: %d trials\n", counts.liveNotLinked);
    return counts.liveNotLinked == 0 && counts.refused == options.trials && counts.applied == options.trials &&
           counts.outgoingWritten == 0 && counts.terminatesReceived == 0;
}

bool ParseOptions(int argc, char** argv, Options& options) {
    struct Count {
        const char* name;
        int* value;
        int least;
    };
    const Count counts[] = {
        {"--processes", &options.processes, 2}, {"--rounds", &options.rounds, 1},
        {"--foreign", &options.foreign, 0},     {"--cycles", &options.cycles, 1},
        {"--writer-entries", &options.writerEntries, 1}, {"--trials", &options.trials, 1},
    };
    for (int index = 1; index < argc; ++index) {
        const Count* count = nullptr;
        for (const Count& candidate : counts) {
            if (std::strcmp(argv[index], candidate.name) == 0) count = &candidate;
        }
        if (count && index + 1 < argc) {
            *count->value = std::atoi(argv[++index]);
            if (*count->value < count->least) return false;
        } else if (argv[index][0] != '-' && options.workDirectory.empty()) {
            options.workDirectory = argv[index];
        } else {
            return false;
        }
    }
    return !options.workDirectory.empty();
}

int RunStress(const Options& options) {
    refhost::ComApartment apartment;
    refhost::RegisterHostTypeLibrary();
    ::SetEnvironmentVariableA(kExchangeDirectoryVariable, nullptr);
    const std::string control = options.workDirectory + "\\control";
    ::CreateDirectoryA(options.workDirectory.c_str(), nullptr);
    ::CreateDirectoryA(control.c_str(), nullptr);
    bool passed = RunStartsAndEnds(options, control);
    passed = RunWriterDuringCycles(options, control) && passed;
    passed = RunRefusedNeighbour(options, control) && passed;
    std::printf("lock stress: %s\n", passed ? "passed" : "FAILED");
    return passed ? 0 : 1;
}

int RunPart(int argc, char** argv) {
    const std::string part = argv[1];
    if (part == "link" && argc == 6) return LinkPart(argv[2], argv[3], argv[4], argv[5]);
    if (part == "cycle" && argc == 8) {
        return CyclePart(argv[2], argv[3], argv[4], std::atoi(argv[5]), argv[6], argv[7]);
    }
    if (part == "write" && argc == 9) {
        return WritePart(argv[2], argv[3], argv[4], std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]),
                         argv[8]);
    }
    if (part == "hold" && argc == 5) return HoldPart(argv[2], argv[3], argv[4]);
    if (part == "refuse" && argc == 5) return RefusePart(argv[2], argv[3], argv[4]);
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        const int partResult = RunPart(argc, argv);
        if (partResult >= 0) return partResult;
    }
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: vantik_lock_stress.exe [--processes N>=2] [--rounds N] [--foreign N] [--cycles N]\n"
                     "                              [--writer-entries N] [--trials N] WORK_DIRECTORY\n");
        return 2;
    }
    return RunStress(options);
}
