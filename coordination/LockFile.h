#pragma once
// The cross-probe lock file "sx_ly.lock" in the exchange directory: which
// processes cross-probe through that directory. The file is shared with other
// layout processes and the schematic tool; every open is retried for a while
// so that a short exclusive use elsewhere is ridden out. The add-in's own
// processes take their decisions on it one at a time, each holding the guard
// file "sx_ly.lock.guard" beside it; the schematic tool knows nothing of the
// guard and needs not.

#include <cstdint>
#include <string>

#include "base/UniqueResource.h"
#include "coordination/LockFileText.h"

namespace vantik {

constexpr const char* kLockFileName = "sx_ly.lock";
constexpr const char* kLockBackupFileName = "sx_ly.bck";
constexpr const char* kLockGuardFileName = "sx_ly.lock.guard";
constexpr const char* kLayoutToolToken = "Routana";

// A lock file larger than this counts as unreadable: no list of processes is
// that long, and reading it whole would take the host's memory.
constexpr std::int64_t kMaxLockFileBytes = 16 * 1024 * 1024;

// Results of RegisterLockEntry, with the numbers peers and logs know them by.
enum class LockRegistration : int {
    Registered = 0,          // now or before
    HeldBySameTool = 1,      // a live process of the same tool token holds the place
    SchematicToolTaken = 2,  // the schematic tool is taken by another application
    NotUpdated = 3,          // the lock file could not be read or written
};

// What registration answers for a decision on the entries it read:
// Registered for AlreadyRegistered, and for Append once the caller's line is in.
LockRegistration RegistrationAnswer(RegistrationDecision decision);

// The directory, a backslash (always, even after one already there) and the name.
std::string LockFilePath(const std::string& exchangeDirectory);
std::string LockBackupPath(const std::string& exchangeDirectory);
std::string LockGuardPath(const std::string& exchangeDirectory);

// Tries to open the file, sharing reading and writing as the runtime's own
// streams do, until it succeeds or the whole-second clock has passed ten
// seconds from the start; at least one attempt is made, with a short pause
// between attempts.
UniqueFile OpenWithRetry(const std::string& path, const char* mode);

// True while a process with that id runs on this machine. A process that has
// ended counts as gone whatever its exit code was.
bool IsProcessAlive(std::int32_t processId);

// Registers the caller unless a live process of the same tool token, or a live
// third tool working on the schematic tool's default viewpoint, holds the place.
// The whole decision is taken holding the guard, so two layout processes never
// both find the place free. NotUpdated also when the guard cannot be had
// within the retry time, and when an existing lock file cannot be read (or is
// larger than kMaxLockFileBytes), since registering blind could let two layout
// processes drive one schematic tool.
// The caller's line is appended in place (the file is made when missing), so
// nothing another process wrote, before or meanwhile, is touched; when the
// file changed between its reading and the append, it is read and decided on
// again. An append whose write, flush or close fails is cut back to the length
// the file had when it was opened: NotUpdated then leaves no entry of the
// caller, neither part nor whole (a lock file the append made stays, empty).
// Only when even that cut fails for the whole retry time can a part of the
// line remain.
LockRegistration RegisterLockEntry(const std::string& tool, std::int32_t processId,
                                   const std::string& exchangeDirectory);

// Whether two exchange directories share one lock file, however each is
// spelled (letter case, links): by the directory itself, not by its name.
// False when either directory cannot be examined, unless the names are equal.
bool SameLockFile(const std::string& firstDirectory, const std::string& secondDirectory);

// Takes the entries of that process out of the lock file, holding the guard,
// and keeps every other byte. The text read goes into the backup "sx_ly.bck"
// first (which is left behind); the lock file is then rewritten in place
// (a peer holding it open does not stand in the way) once it still holds what
// was read, and read again when a peer wrote to it meanwhile. A write that
// fails on the way is undone from the text read. False when the guard, the
// lock file or the backup could not be had or written: the lock file is then
// as it was, this process's entries included. Without a lock file it is made
// empty, and an old backup's entries less this process's become its text;
// with no backup either the answer is false.
bool RemoveLockEntry(std::int32_t processId, const std::string& exchangeDirectory);

}  // namespace vantik
