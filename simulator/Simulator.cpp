/*
 * Plays the schematic side of a cross-probe link. Run records the command file, picks the exchange
 * directory, registers an SX entry in the lock file and hands over to Serve, and Leave removes
 * that entry on every way out once registration has succeeded. Serve polls: it takes any file the
 * layout side left at the outgoing path and adds its lines to received_, then advances scenario
 * steps until one has to wait. The steps share state across polls: currentStep_ and stepStarted_
 * mark where the scenario stands, matchCursor_ marks how far wait-for has looked, and sleepUntil_
 * marks when a sleep ends.
 */
#include "simulator/Simulator.h"

#include "coordination/ExchangeDirectory.h"
#include "coordination/LockFile.h"
#include "fsutil/PathChecks.h"
#include "fsutil/PathString.h"
#include "simulator/ExchangeFiles.h"

#include <windows.h>

#include <cstdlib>

namespace vantik::simulator {
namespace {

// This is the pause between polls in Serve. Sleep steps and the time-out are only checked once per
// poll, so neither ends more precisely than this.
constexpr DWORD kPollMilliseconds = 100;
// The layout side's command that ends the link. Each received line is compared with it exactly, so
// other text on that line keeps it from counting.
constexpr const char* kTerminateCommand = "$ly_sx_terminate_crossprobe()";
// A terminate step writes this message to the incoming file. Once it is written, the step turns
// into Leave.
constexpr const char* kTerminateMessage = "TerminateXprobe";

// A 64-bit tick count, so deadline and sleep sums do not wrap the way the 32-bit GetTickCount
// does.
std::uint64_t Now() { return ::GetTickCount64(); }

std::string DescribeStep(const ScenarioStep& step) {
    return "step " + std::to_string(step.lineNumber) + " (" + step.source + ")";
}

}  // namespace

// An empty path means no transcript file, and IsOpen counts that as open. A file that cannot be
// opened leaves file_ empty, which main reports through IsOpen.
Transcript::Transcript(const std::string& path, bool quiet) : path_(path), quiet_(quiet) {
    if (!path_.empty()) file_.Reset(std::fopen(path_.c_str(), "w"));
}

// With empty text the line is the kind alone. The console copy carries the prefix "sxsim: ".
void Transcript::Record(const std::string& kind, const std::string& text) {
    const std::string line = text.empty() ? kind : kind + " " + text;
    if (file_) {
        std::fprintf(file_.Get(), "%s\n", line.c_str());
        std::fflush(file_.Get());
    }
    if (!quiet_) {
        std::printf("sxsim: %s\n", line.c_str());
        std::fflush(stdout);
    }
}

Simulator::Simulator(SimulatorOptions options, std::vector<ScenarioStep> steps, CommandFileSettings commands,
                     Transcript& transcript)
    : options_(std::move(options)),
      steps_(std::move(steps)),
      commands_(std::move(commands)),
      transcript_(transcript) {}

// Errors before registration return directly, because there is no lock entry yet to remove. The
// paths set here are what Serve and Leave work with.
Outcome Simulator::Run() {
    processId_ = static_cast<std::int32_t>(::GetCurrentProcessId());
    // A time-out of 0 leaves deadline_ at 0, which means no limit. For example, 30 s sets a
    // deadline 30000 ms from now. The 64-bit operand keeps the product from overflowing 32 bits.
    if (options_.timeoutSeconds > 0) deadline_ = Now() + std::uint64_t{options_.timeoutSeconds} * 1000;
    for (const std::string& line : commands_.lines) transcript_.Record("stdin", line);
    // A command file that does not enable cross-probing is only noted, and the run carries on.
    if (!commands_.crossprobeEnabled) transcript_.Record("note", "the command file did not enable cross-probing");

    std::string error;
    if (!ResolveExchangeDirectory(error)) return {kExitError, error};
    // exchangeDirectory_ either ends in a backslash or is empty, so plain concatenation gives a
    // full path or a relative one.
    incomingPath_ = exchangeDirectory_ + kIncomingExchangeFileName;
    outgoingPath_ = exchangeDirectory_ + kOutgoingExchangeFileName;

    // Without a viewpoint in the command file, the default name is used.
    const std::string viewpoint = ViewpointToken(commands_.viewpointPath.value_or(kDefaultViewpointName));
    // Registration comes last, so no earlier failure leaves an entry behind. From here on every
    // return goes through Leave.
    error = RegisterSchematicEntry(exchangeDirectory_, processId_, viewpoint);
    if (!error.empty()) return {kExitError, error};
    transcript_.Record("registered",
                       "SX " + std::to_string(processId_) + " " + viewpoint + " in " + exchangeDirectory_);
    return Leave(Serve());
}

// The same order as the layout side uses for its own choice, so that both
// meet in one directory: the environment first, then what this run was told,
// then the design directory of the command file.
bool Simulator::ResolveExchangeDirectory(std::string& error) {
    // An absent design directory becomes an empty path. Both the environment branch and the last
    // branch use this value.
    PathString designDirectory(commands_.designDirectory.value_or(""));
    designDirectory.ToBackslashes();

    // Once the variable is set, this branch decides the outcome: --exchange-dir and the command
    // file's design directory are not looked at.
    if (const char* value = std::getenv(kExchangeDirectoryVariable)) {
        ExchangeLocation location;
        if (!vantik::ResolveExchangeDirectory(designDirectory, false, location)) {
            error = std::string("no exchange directory for ") + kExchangeDirectoryVariable + "=" + value;
            return false;
        }
        exchangeDirectory_ = location.exchangeDirectory;
        return true;
    }
    // The directory is turned into backslashes with a trailing backslash added, the form
    // exchangeDirectory_ keeps.
    if (!options_.exchangeDirectory.empty()) {
        PathString directory(options_.exchangeDirectory);
        directory.ToBackslashes();
        directory.AddTrailingBackslash();
        if (!IsDirectoryPath(directory)) {
            error = "the exchange directory " + directory.str() + " does not exist";
            return false;
        }
        exchangeDirectory_ = directory;
        return true;
    }
    // This point is reached only when neither the variable nor --exchange-dir was given.
    if (!commands_.designDirectory) {
        error = std::string("no exchange directory: ") + kExchangeDirectoryVariable +
                " is not set, --exchange-dir is not given and the command file names no design directory";
        return false;
    }
    // On success, UseDesignDirectory fills exchangeDirectory_ through its second argument.
    if (!UseDesignDirectory(designDirectory, exchangeDirectory_)) {
        error = "the design directory " + designDirectory.str() + " does not exist";
        return false;
    }
    return true;
}

// Layout commands are taken at the start of each poll, so a wait-for step in the same poll can
// already match them. Steps that finish at once, such as a send right after a matched wait-for,
// run within one poll.
Outcome Simulator::Serve() {
    std::string error;
    for (;;) {
        if (!TakeOutgoingCommands(error)) return {kExitError, error};
        while (currentStep_ < steps_.size()) {
            ScenarioStep& step = steps_[currentStep_];
            const StepProgress progress = Advance(step, error);
            // Waiting leaves currentStep_ and stepStarted_ as they are, so the same step resumes
            // at the next poll without redoing its start work.
            if (progress == StepProgress::Waiting) break;
            if (progress == StepProgress::Failed) return {kExitError, DescribeStep(step) + ": " + error};
            // Leave comes from a terminate or exit step. It ends with code 0 even when steps
            // remain.
            if (progress == StepProgress::Leave) return {kExitDone, "the scenario ended the link"};
            ++currentStep_;
            // Resetting stepStarted_ makes the next step record itself and, for a sleep, set its
            // end time.
            stepStarted_ = false;
        }
        // This is checked after the steps, so commands that arrived in the same file as the
        // terminate command can still satisfy wait-for steps. Only steps left over after that
        // count as an early end.
        if (linkEndedByLayout_) {
            if (currentStep_ < steps_.size()) {
                return {kExitLinkEndedEarly,
                        "the layout side ended the link before " + DescribeStep(steps_[currentStep_])};
            }
            return {kExitDone, "the layout side ended the link"};
        }
        // With no time-out this is never true, and the loop polls until the link ends.
        if (TimedOut()) {
            const std::string where = currentStep_ < steps_.size() ? "at " + DescribeStep(steps_[currentStep_])
                                                                   : "waiting for the link to end";
            return {kExitTimeout, "time-out after " + std::to_string(options_.timeoutSeconds) + " s " + where};
        }
        ::Sleep(kPollMilliseconds);
    }
}

bool Simulator::TakeOutgoingCommands(std::string& error) {
    if (!FileExists(outgoingPath_)) return true;
    TakenFile taken = TakeFile(outgoingPath_);
    // TakeFile also reports an absent file as Busy. Either way, the file is tried again at the
    // next poll.
    if (taken.result == FileAttempt::Busy) return true;  // still being written: next poll
    if (taken.result == FileAttempt::Failed) {
        error = taken.error;
        return false;
    }
    // Lines after the terminate command are kept too, since wait-for searches received_ from
    // matchCursor_ onward.
    for (std::string& command : SplitLines(taken.content)) {
        transcript_.Record("received", command);
        if (command == kTerminateCommand) linkEndedByLayout_ = true;
        received_.push_back(std::move(command));
    }
    return true;
}

Simulator::StepProgress Simulator::Advance(ScenarioStep& step, std::string& error) {
    // The start work runs once per step. For example, sleep 500 started at tick 10000 sets
    // sleepUntil_ to 10500, and later polls only compare against it.
    if (!stepStarted_) {
        stepStarted_ = true;
        transcript_.Record("step", step.source);
        if (step.kind == StepKind::Sleep) sleepUntil_ = Now() + step.milliseconds;
    }
    switch (step.kind) {
        case StepKind::WaitFor:
            // The cursor moves past every command it looks at, including the match. So a second
            // wait-for for the same text needs a newer command, and skipped commands are never
            // searched again.
            while (matchCursor_ < received_.size()) {
                if (received_[matchCursor_++].find(step.text) != std::string::npos) return StepProgress::Done;
            }
            return StepProgress::Waiting;
        case StepKind::Send:
            return WriteIncoming(step.text, true, error);
        case StepKind::Append:
            return WriteIncoming(step.text, false, error);
        case StepKind::WaitTaken:
            // Done as soon as the incoming file no longer exists.
            return FileExists(incomingPath_) ? StepProgress::Waiting : StepProgress::Done;
        case StepKind::Stream:
            // The whole stream is written within this call, so outgoing commands are not taken
            // until it returns.
            if (!StreamMessages(incomingPath_, step.writer, step.pieces, step.text, step.count, step.milliseconds,
                                error)) {
                return StepProgress::Failed;
            }
            transcript_.Record("streamed", std::to_string(step.count) + " messages");
            return StepProgress::Done;
        case StepKind::Sleep:
            return Now() >= sleepUntil_ ? StepProgress::Done : StepProgress::Waiting;
        case StepKind::Terminate: {
            const StepProgress progress = WriteIncoming(kTerminateMessage, true, error);
            // Waiting or Failed passes through unchanged. Only a written message becomes Leave.
            return progress == StepProgress::Done ? StepProgress::Leave : progress;
        }
        case StepKind::Exit:
            return StepProgress::Leave;
    }
    // Reached only for a kind outside the cases above.
    return StepProgress::Failed;
}

// Waiting for the layout side to take the previous file keeps two messages
// from being read as one file, which is what a scenario usually means.
Simulator::StepProgress Simulator::WriteIncoming(const std::string& message, bool waitUntilTaken,
                                               std::string& error) {
    // For a send, this waits while the previous file still exists. An append skips the wait and
    // adds a line to a file that has not been taken yet.
    if (waitUntilTaken && FileExists(incomingPath_)) return StepProgress::Waiting;
    switch (AppendLine(incomingPath_, message, error)) {
        // A file held open by the layout side becomes Waiting, and the same message is retried at
        // the next poll.
        case FileAttempt::Busy: return StepProgress::Waiting;
        case FileAttempt::Failed: return StepProgress::Failed;
        case FileAttempt::Done: break;
    }
    transcript_.Record("sent", message);
    return StepProgress::Done;
}

// A deadline_ of 0 means no limit.
bool Simulator::TimedOut() const { return deadline_ != 0 && Now() >= deadline_; }

Outcome Simulator::Leave(Outcome outcome) {
    if (RemoveLockEntry(processId_, exchangeDirectory_)) {
        transcript_.Record("unregistered", std::to_string(processId_));
    } else {
        transcript_.Record("note", "the lock entry could not be removed");
        // A failed removal turns only a successful outcome into an error. An error, time-out or
        // early end keeps its own code and reason.
        if (outcome.exitCode == kExitDone) outcome = {kExitError, "the lock entry could not be removed"};
    }
    return outcome;
}

}  // namespace vantik::simulator
