// The whole-tree operations of DirectoryOperation.
#include "fsutil/DirectoryOperation.h"

#include "fsutil/DirectoryEntries.h"
#include "fsutil/PathChecks.h"
#include "fsutil/PathString.h"

#include <windows.h>

namespace vantik {

namespace {

// The switches of CopyTree, passed unchanged to every level: create lets a missing destination be
// made with MakePath, recurse lets the copy descend into subdirectories that are not links, and
// onlyChanged skips files judged unchanged.
struct CopyRules {
    bool create = false;
    bool recurse = false;
    bool onlyChanged = false;
};

enum class BackupTreatment { Restore, Discard };

// Null and "" both count as empty, so either means no destination or no backup suffix.
bool IsNonEmpty(const char* text) { return text != nullptr && text[0] != '\0'; }

// One backslash is added unless the text already ends in one; an empty text becomes a lone
// backslash.
std::string WithBackslash(std::string text) {
    if (text.empty() || text.back() != '\\') text.push_back('\\');
    return text;
}

// A path given without its backslash (the string constructor, MoveTo) must
// not enumerate its siblings: C:\work\dir* would take in C:\work\dir2.
DirectoryEntries EntriesOf(const std::string& directory) { return DirectoryEntries(WithBackslash(directory) + "*"); }

// Only case is ignored, so both sides must end alike; CopyLevel adds the backslash to the entry's
// path before comparing.
bool SamePathIgnoringCase(const std::string& first, const std::string& second) {
    return PathString(first).EqualsNoCase(second.c_str());
}

// Only the failed path and error text move; the result code travels separately as the return
// value.
void TakeFailure(const DirectoryOperation& from, DirectoryOperation& to) {
    to.failedPath = from.failedPath;
    to.errorText = from.errorText;
}

DirectoryResult CopyOneFile(DirectoryOperation& source, const DirectoryEntry& file, const std::string& destination,
                            bool onlyChanged, const char* backupSuffix) {
    const std::string target = destination + file.name;
    bool differs = true;
    // A file is skipped only when SameSizeAndTime succeeds and finds no difference; a comparison
    // that fails, as for a missing target, leaves differs true and copies.
    if (onlyChanged && DirectoryOperation::SameSizeAndTime(file.fullPath.c_str(), target.c_str(), differs) &&
        !differs)
        return DirectoryResult::Success;
    // The rename's result is ignored, so the copy below goes ahead and overwrites the target in
    // every case.
    if (IsNonEmpty(backupSuffix) && PathExists(target)) {
        // Fails when the backup already exists: the first backup is the one kept.
        MoveFileA(target.c_str(), (target + "." + backupSuffix).c_str());
    }
    // FALSE lets CopyFileA overwrite an existing target; a failure is recorded on source against
    // the path being copied.
    if (!CopyFileA(file.fullPath.c_str(), target.c_str(), FALSE)) {
        source.SetError(file.fullPath.c_str());
        return DirectoryResult::CopyFileFailed;
    }
    return DirectoryResult::Success;
}

// skipped is the top destination: skipping it at every level keeps a
// destination anywhere inside the tree from being copied into itself.
DirectoryResult CopyLevel(DirectoryOperation& source, const char* destinationText, const CopyRules& rules,
                          const char* backupSuffix, const std::string& skipped) {
    // The error is cleared first so a failure left from an earlier call on source cannot be
    // reported for this one.
    source.ClearError();
    if (!source.IsDirectory()) return DirectoryResult::NotADirectory;
    if (!IsNonEmpty(destinationText)) return DirectoryResult::DestinationNotCreated;
    DirectoryOperation destination(destinationText);
    if (!destination.IsDirectory()) {
        // A missing destination is made only with create; a failure of MakePath moves its details
        // to source, where the caller looks.
        if (!rules.create) return DirectoryResult::DestinationNotCreated;
        const DirectoryResult made = destination.MakePath();
        if (made != DirectoryResult::Success) {
            TakeFailure(destination, source);
            return made;
        }
    }
    DirectoryResult result = DirectoryResult::Success;
    DirectoryEntries entries = EntriesOf(source.path);
    DirectoryEntry entry;
    // The loop stops at the first failure, so later entries stay uncopied and everything copied
    // before stays in place.
    while (result == DirectoryResult::Success && entries.Next(entry)) {
        if (!entry.isDirectory) {
            result = CopyOneFile(source, entry, destination.path, rules.onlyChanged, backupSuffix);
            continue;
        }
        // Directory links are never followed, and a subdirectory whose backslash-ended path equals
        // skipped, ignoring case, is passed over at every depth.
        if (!rules.recurse || entry.isLink || SamePathIgnoringCase(WithBackslash(entry.fullPath), skipped)) continue;
        DirectoryOperation subdirectory(entry.fullPath.c_str());
        const std::string subdestination = destination.path + entry.name;
        // Subdirectories get nullptr as backup suffix, so backups are made only for the files of
        // the top level.
        result = CopyLevel(subdirectory, subdestination.c_str(), rules, nullptr, skipped);
        if (result != DirectoryResult::Success) TakeFailure(subdirectory, source);
    }
    return result;
}

// A file of this level that cannot be deleted ends the removal at once; a
// subdirectory's failure ends only the enumeration, as the directory it
// leaves non-empty then fails to go as well. The search is over before the
// directory itself is removed.
struct ContentsRemoval {
    // The first failure met; fileFailed tells RemoveTree to return it at once instead of trying to
    // remove the directory.
    DirectoryResult result = DirectoryResult::Success;
    bool fileFailed = false;
};

// Returns at the first failure of any kind; when every entry went, the default gives Success with
// fileFailed false.
ContentsRemoval RemoveContents(DirectoryOperation& directory) {
    DirectoryEntries entries = EntriesOf(directory.path);
    DirectoryEntry entry;
    while (entries.Next(entry)) {
        if (entry.isDirectory && entry.isLink) {
            // The link goes, never what it points at.
            if (!RemoveDirectoryA(entry.fullPath.c_str())) {
                // The failure is recorded on this directory against the link's path.
                directory.SetError(entry.fullPath.c_str());
                return {DirectoryResult::RemoveDirectoryFailed, false};
            }
        } else if (entry.isDirectory) {
            DirectoryOperation subdirectory(entry.fullPath.c_str());
            // RemoveTree(true) comes back through this function for the subdirectory's own
            // contents before removing the subdirectory.
            const DirectoryResult result = subdirectory.RemoveTree(true);
            if (result != DirectoryResult::Success) {
                TakeFailure(subdirectory, directory);
                // With fileFailed false, RemoveTree still tries this directory, which then fails
                // as it is not empty and overwrites the error with its own path.
                return {result, false};
            }
        } else if (!DeleteFileA(entry.fullPath.c_str())) {
            directory.SetError(entry.fullPath.c_str());
            // With fileFailed true, RemoveTree returns this result without touching the directory.
            return {DirectoryResult::DeleteFileFailed, true};
        }
    }
    return {};
}

// Judged by the full path, so a file named just ".bak" is a backup too: a
// discard deletes it, and a restore fails on it, its original being the
// directory itself.
bool IsBackupPath(const std::string& fullPath, const std::string& ending) {
    // The size must be strictly greater, so a path that is just the ending never matches;
    // "C:\d\a.txt.BAK" matches ".bak", the tail being compared without case.
    return fullPath.size() > ending.size() &&
           PathString(fullPath.substr(fullPath.size() - ending.size())).EqualsNoCase(ending.c_str());
}

bool TreatBackups(const DirectoryOperation& directory, const char* suffix, bool recurse, BackupTreatment treatment) {
    // False also for a path that is no directory or for an empty suffix; otherwise false at the
    // first failure, with the backups handled before it staying handled.
    if (!directory.IsDirectory() || !IsNonEmpty(suffix)) return false;
    const std::string ending = std::string(".") + suffix;
    DirectoryEntries entries = EntriesOf(directory.path);
    DirectoryEntry entry;
    while (entries.Next(entry)) {
        if (entry.isDirectory) {
            if (recurse && !entry.isLink &&
                !TreatBackups(DirectoryOperation(entry.fullPath.c_str()), suffix, recurse, treatment))
                return false;
            continue;
        }
        if (!IsBackupPath(entry.fullPath, ending)) continue;
        // The ending is cut from the full path, so "C:\d\a.txt.bak" gives "C:\d\a.txt".
        const std::string original = entry.fullPath.substr(0, entry.fullPath.size() - ending.size());
        // A restore overwrites the original from the backup, and a failed copy returns before the
        // delete, so the backup stays; both treatments then delete the backup.
        if (treatment == BackupTreatment::Restore && !CopyFileA(entry.fullPath.c_str(), original.c_str(), FALSE))
            return false;
        if (!DeleteFileA(entry.fullPath.c_str())) return false;
    }
    return true;
}

}  // namespace

DirectoryResult DirectoryOperation::CopyTree(const char* destination, bool create, bool recurse, bool onlyChanged,
                                             const char* backupSuffix) {
    // An empty destination gives an empty skipped; CopyLevel refuses such a destination before
    // skipped is used.
    const std::string skipped = IsNonEmpty(destination) ? DirectoryOperation(destination).path : std::string();
    return CopyLevel(*this, destination, CopyRules{create, recurse, onlyChanged}, backupSuffix, skipped);
}

DirectoryResult DirectoryOperation::CopyTree(const std::string& destination, bool create, bool recurse,
                                             bool onlyChanged, const char* backupSuffix) {
    return CopyTree(destination.c_str(), create, recurse, onlyChanged, backupSuffix);
}

// Renames the directory with MoveFileA; it fails when source is no directory or the rename fails,
// and the error then names no path.
DirectoryResult DirectoryOperation::MoveTo(const char* newPath, bool adopt) {
    ClearError();
    if (!IsDirectory()) return DirectoryResult::NotADirectory;
    // A null new path reaches MoveFileA as an empty name rather than a null pointer.
    const char* target = newPath != nullptr ? newPath : "";
    if (!MoveFileA(path.c_str(), target)) {
        SetError();
        return DirectoryResult::MoveFailed;
    }
    // Without adopt the object keeps its old path, which no longer exists after the move.
    if (adopt) path = target;
    return DirectoryResult::Success;
}

DirectoryResult DirectoryOperation::MoveTo(const std::string& newPath, bool adopt) {
    return MoveTo(newPath.c_str(), adopt);
}

// Without contents only an empty directory can go. With contents a failed file returns at once,
// whereas a failed subdirectory or link still lets the directory itself be tried, whose own
// failure is then reported.
DirectoryResult DirectoryOperation::RemoveTree(bool contents) {
    ClearError();
    if (!IsDirectory()) return DirectoryResult::NotADirectory;
    DirectoryResult result = DirectoryResult::Success;
    if (contents) {
        const ContentsRemoval removal = RemoveContents(*this);
        if (removal.fileFailed) return removal.result;
        result = removal.result;
    }
    if (!RemoveDirectoryA(path.c_str())) {
        SetError(path.c_str());
        return DirectoryResult::RemoveDirectoryFailed;
    }
    return result;
}

// Searches depth-first in enumeration order: each subdirectory is searched fully when met, before
// the later entries of its level, and the first match wins. Names are compared with the entry's
// name, ignoring case. A null fileName gives FileNotInTree, and foundPath may be null.
DirectoryResult DirectoryOperation::FindFileInTree(const char* fileName, std::string* foundPath) {
    ClearError();
    if (!IsDirectory()) return DirectoryResult::NotADirectory;
    if (fileName == nullptr) return DirectoryResult::FileNotInTree;
    DirectoryEntries entries = EntriesOf(path);
    DirectoryEntry entry;
    while (entries.Next(entry)) {
        if (entry.isDirectory) {
            if (entry.isLink) continue;
            DirectoryOperation subdirectory(entry.fullPath.c_str());
            if (subdirectory.FindFileInTree(fileName, foundPath) == DirectoryResult::Success)
                return DirectoryResult::Success;
            // Each subdirectory's error fields overwrite this one's, so after a miss they hold
            // those of the last subdirectory searched.
            TakeFailure(subdirectory, *this);
        } else if (PathString(entry.name).EqualsNoCase(fileName)) {
            if (foundPath != nullptr) *foundPath = entry.fullPath;
            return DirectoryResult::Success;
        }
    }
    return DirectoryResult::FileNotInTree;
}

bool DirectoryOperation::RestoreBackups(const char* suffix, bool recurse) const {
    // Stops at the first backup that cannot be copied back or deleted, and answers false.
    return TreatBackups(*this, suffix, recurse, BackupTreatment::Restore);
}

bool DirectoryOperation::DiscardBackups(const char* suffix, bool recurse) const {
    return TreatBackups(*this, suffix, recurse, BackupTreatment::Discard);
}

}  // namespace vantik
