// The schematic side is a thread of the benchmark's own here, writing and
// taking the exchange files through the same file calls the simulator makes;
// the clock it stamps with is the one the host's calls are timed with.
#include "bench/Latency.h"

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/BenchLink.h"
#include "base/SplitNumbers.h"
#include "coordination/ExchangeDirectory.h"
#include "base/UniqueResource.h"
#include "refhost/HostSession.h"

namespace vantik::bench {
namespace {

// The schematic side's pace: between two messages, and from a layout event to
// its take of the last batch. Random, so that nothing keeps step with the
// timer's second.
constexpr int kShortestPauseMs = 20;
constexpr int kLongestPauseMs = 300;
constexpr int kLongestTakeDelayMs = 100;
constexpr DWORD kRoundPatienceMs = 5000;
constexpr DWORD kIdleMs = 10000;
constexpr const char* kStampedPrefix = "SelectInstance T";

struct ChangeNotificationTraits {
    using Type = HANDLE;
    static Type None() { return INVALID_HANDLE_VALUE; }
    static bool IsValid(Type value) { return value != INVALID_HANDLE_VALUE && value != nullptr; }
    static void Close(Type value) { ::FindCloseChangeNotification(value); }
};
using UniqueChangeNotification = UniqueResource<ChangeNotificationTraits>;

double Milliseconds(LONGLONG ticks) { return TicksToSeconds(ticks) * 1e3; }

struct Distribution {
    double median = 0;
    double ninetieth = 0;  // the nearest rank
    double maximum = 0;
};

Distribution Summarise(std::vector<double> values) {
    Distribution summary;
    if (values.empty()) return summary;
    std::sort(values.begin(), values.end());
    const std::size_t count = values.size();
    summary.median = count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
    summary.ninetieth = values[(count * 9 + 9) / 10 - 1];
    summary.maximum = values.back();
    return summary;
}

// Appends each message as the simulator does (opened without sharing,
// appended to, closed), stamped with the clock at its write.
void WriteStampedMessages(const std::string& path, int count) {
    std::mt19937 random(20241);
    std::uniform_int_distribution<int> pause(kShortestPauseMs, kLongestPauseMs);
    for (int message = 0; message < count; ++message) {
        ::Sleep(static_cast<DWORD>(pause(random)));
        UniqueHandle file;
        // The add-in holds the file for a moment while it takes it.
        while (!file) {
            file.Reset(::CreateFileA(path.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                     nullptr));
            if (!file) ::Sleep(1);
        }
        const std::string line = "instance S T" + std::to_string(ClockTicks()) + "\r\n";
        DWORD written = 0;
        ::WriteFile(file.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    }
}

// From the schematic side's write to the host's selection call.
std::vector<double> SchematicToLayout(BenchLink& bench, int count) {
    std::vector<double> latencies;
    bench.document->onCall = [&](const std::string& call) {
        if (call.rfind(kStampedPrefix, 0) != 0) return;
        const LONGLONG written = std::strtoll(call.c_str() + std::char_traits<char>::length(kStampedPrefix), nullptr, 10);
        latencies.push_back(Milliseconds(ClockTicks() - written));
    };
    std::thread writer(WriteStampedMessages, bench.tool->link.exchange.inFilePath, count);
    const DWORD patience = static_cast<DWORD>(count) * (kLongestPauseMs + 2000);
    refhost::PumpUntil([&] { return latencies.size() >= static_cast<std::size_t>(count); }, patience);
    writer.join();
    bench.document->onCall = nullptr;
    return latencies;
}

bool BatchThere(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return ::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data) && data.nFileSizeLow > 0;
}

struct Round {
    LONGLONG event = 0;
    LONGLONG take = 0;
    LONGLONG bytes = 0;
};

// The schematic side the other way: after each layout event it waits a
// moment of its own, takes the last batch (deletes it) and waits for the next
// batch's bytes.
class OutgoingTaker {
public:
    OutgoingTaker(std::string directory, std::string path, int rounds)
        : directory_(std::move(directory)), path_(std::move(path)), thread_([this, rounds] { Take(rounds); }) {}
    ~OutgoingTaker() { thread_.join(); }
    OutgoingTaker(const OutgoingTaker&) = delete;
    OutgoingTaker& operator=(const OutgoingTaker&) = delete;

    // After the layout event; true once the next batch is there, take and bytes filled in.
    bool TakeAfter(Round& round) {
        round_ = &round;
        ::SetEvent(eventFired_.Get());
        return refhost::PumpUntil([&] { return ::WaitForSingleObject(batchThere_.Get(), 0) == WAIT_OBJECT_0; },
                                  kRoundPatienceMs);
    }

private:
    void Take(int rounds) {
        std::mt19937 random(4120);
        std::uniform_int_distribution<int> delay(0, kLongestTakeDelayMs);
        for (int count = 0; count < rounds; ++count) {
            if (::WaitForSingleObject(eventFired_.Get(), kRoundPatienceMs) != WAIT_OBJECT_0) return;
            ::Sleep(static_cast<DWORD>(delay(random)));
            const UniqueChangeNotification change(
                ::FindFirstChangeNotificationA(directory_.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME));
            round_->take = ClockTicks();
            ::DeleteFileA(path_.c_str());
            while (!BatchThere(path_)) {
                ::WaitForSingleObject(change.Get(), 10);
                ::FindNextChangeNotification(change.Get());
            }
            round_->bytes = ClockTicks();
            ::SetEvent(batchThere_.Get());
        }
    }

    std::string directory_;
    std::string path_;
    Round* round_ = nullptr;
    UniqueHandle eventFired_{::CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    UniqueHandle batchThere_{::CreateEventA(nullptr, FALSE, FALSE, nullptr)};
    std::thread thread_;
};

struct Outgoing {
    std::vector<double> eventToBytes;
    std::vector<double> takeToBytes;
};

// A layout event while the last batch is not taken yet, then taken.
Outgoing LayoutToSchematic(BenchLink& bench, int rounds) {
    refhost::HostLayout& layout = bench.document->layout;
    const std::string& path = bench.tool->link.exchange.outFilePath;
    UniqueFile(std::fopen(path.c_str(), "wb")).Reset();  // the last batch
    Outgoing outgoing;
    OutgoingTaker taker(bench.directory, path, rounds);
    for (int count = 0; count < rounds; ++count) {
        const std::string component = "C" + std::to_string(count);
        layout.componentInstances[component] = {"E" + std::to_string(count)};
        layout.selectedComponents = {component};
        Round round;
        round.event = ClockTicks();
        bench.document->Fire(EventComponentSelectionChanged);
        if (!taker.TakeAfter(round)) break;
        outgoing.eventToBytes.push_back(Milliseconds(round.bytes - round.event));
        outgoing.takeToBytes.push_back(Milliseconds(round.bytes - round.take));
    }
    return outgoing;
}

double Seconds(const FILETIME& time) {
    return static_cast<double>(FileTimeValue(time)) * 1e-7;
}

// The system's account of a thread, in steps of 10 ms under Wine.
double ThreadCpuSeconds(HANDLE thread) {
    FILETIME created, exited, kernel, user;
    if (!::GetThreadTimes(thread, &created, &exited, &kernel, &user)) return 0;
    return Seconds(kernel) + Seconds(user);
}

// This thread's time on a CPU. The system's steps of 10 ms are too coarse
// for a few seconds of idling; where the Linux scheduler's own account of the
// thread can be read (through Wine's drive of the Unix root) it counts
// nanoseconds.
double HostThreadCpuSeconds() {
    const UniqueFile stat(std::fopen("Z:\\proc\\thread-self\\schedstat", "r"));
    double nanoseconds = 0;
    if (stat && std::fscanf(stat.Get(), "%lf", &nanoseconds) == 1) return nanoseconds * 1e-9;
    return ThreadCpuSeconds(::GetCurrentThread());
}

// The other threads of the process, the watching's among them: asleep in
// their waits while nothing happens, so their steps of 10 ms show any work.
double OtherThreadsCpuSeconds() {
    const UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    double seconds = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL found = ::Thread32First(snapshot.Get(), &entry); found; found = ::Thread32Next(snapshot.Get(), &entry)) {
        if (entry.th32OwnerProcessID != ::GetCurrentProcessId() || entry.th32ThreadID == ::GetCurrentThreadId()) {
            continue;
        }
        const UniqueHandle thread(::OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID));
        if (thread) seconds += ThreadCpuSeconds(thread.Get());
    }
    return seconds;
}

struct IdleCost {
    double hostThread = 0;
    double otherThreads = 0;
    double Total() const { return hostThread + otherThreads; }
};

// A host's message loop with nothing to do: it sleeps until a message comes.
IdleCost IdleCpu() {
    const IdleCost before{HostThreadCpuSeconds(), OtherThreadsCpuSeconds()};
    const ULONGLONG deadline = ::GetTickCount64() + kIdleMs;
    for (ULONGLONG now = ::GetTickCount64(); now < deadline; now = ::GetTickCount64()) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(deadline - now), QS_ALLINPUT);
        MSG message;
        while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) ::DispatchMessageA(&message);
    }
    return {HostThreadCpuSeconds() - before.hostThread, OtherThreadsCpuSeconds() - before.otherThreads};
}

struct Measured {
    Distribution incoming;
    Distribution eventToBytes;
    Distribution takeToBytes;
    IdleCost idle;
};

Measured MeasureOneWay(const std::string& exchangeDirectory, int messages, bool notify) {
    ::SetEnvironmentVariableA(kNotifyVariable, notify ? "1" : nullptr);
    BenchLink bench(exchangeDirectory);
    Measured measured;
    measured.idle = IdleCpu();
    measured.incoming = Summarise(SchematicToLayout(bench, messages));
    const Outgoing outgoing = LayoutToSchematic(bench, messages);
    measured.eventToBytes = Summarise(outgoing.eventToBytes);
    measured.takeToBytes = Summarise(outgoing.takeToBytes);
    return measured;
}

void PrintRow(const char* what, const Distribution& without, const Distribution& with) {
    std::printf("    %-52s %7.1f %7.1f %7.1f   %7.1f %7.1f %7.1f\n", what, without.median, without.ninetieth,
                without.maximum, with.median, with.ninetieth, with.maximum);
}

}  // namespace

void MeasureLatencies(const std::string& exchangeDirectory, int messages) {
    const Measured without = MeasureOneWay(exchangeDirectory, messages, false);
    const Measured with = MeasureOneWay(exchangeDirectory, messages, true);
    ::SetEnvironmentVariableA(kNotifyVariable, nullptr);

    std::printf("\nLatency, %d messages each way, in ms (median, 90th percentile, maximum):\n", messages);
    std::printf("    %-52s %-25s %s\n", "", "VANTIK_XPROBE_NOTIFY unset", "set");
    PrintRow("schematic side writes sx_to_ly_pipe -> host's call", without.incoming, with.incoming);
    PrintRow("layout event, last batch untaken -> new batch's bytes", without.eventToBytes, with.eventToBytes);
    PrintRow("schematic side takes the last batch -> new bytes", without.takeToBytes, with.takeToBytes);
    std::printf("    (the schematic side writes every %d to %d ms, and takes the last batch 0 to %d ms after "
                "the event;\n     goals with the variable: median <= 20 ms, 90th percentile <= 50 ms)\n",
                kShortestPauseMs, kLongestPauseMs, kLongestTakeDelayMs);
    std::printf("\nIdle, linked, %lu s (CPU in ms: the host's thread, the process's other threads):\n",
                kIdleMs / 1000);
    std::printf("    VANTIK_XPROBE_NOTIFY unset %8.2f %6.0f\n", without.idle.hostThread * 1e3,
                without.idle.otherThreads * 1e3);
    std::printf("    VANTIK_XPROBE_NOTIFY set   %8.2f %6.0f\n", with.idle.hostThread * 1e3, with.idle.otherThreads * 1e3);
    PrintRatio("set against unset", with.idle.Total(), without.idle.Total(), "<= 1.1");
}

}  // namespace vantik::bench
