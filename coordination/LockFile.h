#pragma once
// The cross-probe lock file "sx_ly.lock" in the exchange directory: which
// processes cross-probe through that directory. The file is shared with other
// layout processes and the schematic tool without any file locking; every open
// is retried for a while so that a short exclusive use elsewhere is ridden out.

#include <cstdint>
#include <string>

#include "fsutil/UniqueResource.h"

namespace vantik {

constexpr const char* kLockFileName = "sx_ly.lock";
constexpr const char* kLockBackupFileName = "sx_ly.bck";
constexpr const char* kLayoutToolToken = "Routana";

// Results of RegisterLockEntry, with the numbers peers and logs know them by.
enum class LockRegistration : int {
    Registered = 0,          // now or before
    HeldBySameTool = 1,      // a live process of the same tool token holds the place
    SchematicToolTaken = 2,  // the schematic tool is taken by another application
    NotUpdated = 3,          // the lock file could not be read or written
};

// The directory, a backslash (always, even after one already there) and the name.
std::string LockFilePath(const std::string& exchangeDirectory);
std::string LockBackupPath(const std::string& exchangeDirectory);

// Tries to open the file until it succeeds or the whole-second clock has passed
// ten seconds from the start; at least one attempt is made, with a short pause
// between attempts.
UniqueFile OpenWithRetry(const std::string& path, const char* mode);

// True while a process with that id runs on this machine. A process that has
// ended counts as gone whatever its exit code was.
bool IsProcessAlive(std::int32_t processId);

// Registers the caller unless a live process of the same tool token, or a live
// third tool working on the schematic tool's default viewpoint, holds the place.
// NotUpdated also when an existing lock file cannot be read, since registering
// blind could let two layout processes drive one schematic tool.
// The caller's line is appended in place (the file is made when missing), so
// nothing another process wrote, before or meanwhile, is touched. An append
// whose write, flush or close fails is cut back to the length the file had
// when it was opened: NotUpdated then leaves no entry of the caller, neither
// part nor whole (a lock file the append made stays, empty). Only when even
// that cut fails for the whole retry time can a part of the line remain.
LockRegistration RegisterLockEntry(const std::string& tool, std::int32_t processId,
                                   const std::string& exchangeDirectory);

// Whether two exchange directories share one lock file, however each is
// spelled (letter case, links): by the directory itself, not by its name.
// False when either directory cannot be examined, unless the names are equal.
bool SameLockFile(const std::string& firstDirectory, const std::string& secondDirectory);

// Rewrites the lock file without the entries of that process, going through the
// backup "sx_ly.bck", which is left behind: the new text is written beside the
// lock file and moved into its place. False when the backup or the lock file
// could not be used or written, or the move was refused for the whole retry
// time (as it is while a peer holds the file open); the lock file is then left
// as it was, this process's entries included. What a removal may lose: a line
// a peer appends between the copy to the backup and the move into place, and
// text that does not read as an entry.
bool RemoveLockEntry(std::int32_t processId, const std::string& exchangeDirectory);

}  // namespace vantik
