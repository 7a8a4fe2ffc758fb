#pragma once
// A directory that operations work on, with the place and the system's text of
// the last failure. Operations answer small result codes and never throw.

#include <string>

namespace vantik {

// Results of the DirectoryOperation operations; callers outside may rely on
// the numbers.
enum class DirectoryResult : int {
    Success = 0,
    NotADirectory = 1,          // path is not an existing directory
    DestinationNotCreated = 2,  // destination missing and may not be created
    FileNotInTree = 3,          // no file of that name in the tree
    CopyFileFailed = 4,
    MoveFailed = 5,             // moving the directory failed
    DeleteFileFailed = 6,
    RemoveDirectoryFailed = 7,
    AlreadyDirectory = 8,       // the path already is a directory; nothing was done
    CreateDirectoryFailed = 9,
    NotAnAbsolutePath = 10,     // neither UNC, nor X:\..., nor beginning with a backslash
};

class DirectoryOperation {
public:
    std::string path;        // the directory worked on
    std::string failedPath;  // where the last failed operation stopped; empty after success
    std::string errorText;   // the system's message for that failure; empty after success

    // path is the text unchanged.
    explicit DirectoryOperation(const std::string& text) : path(text) {}
    // path is the text with a backslash appended when its last byte is not
    // one; an empty (or null) text gives a lone backslash.
    explicit DirectoryOperation(const char* text);

    // A new path; the recorded failure goes with the old one.
    DirectoryOperation& operator=(const std::string& text);

    bool EqualsNoCase(const char* text) const;
    // Both judge the last byte only, unlike PathString's multibyte-aware forms.
    // AddBackslash turns an empty path into a lone backslash.
    void AddBackslash();
    void RemoveBackslash();
    bool IsDirectory() const;
    // True when a file can be made in the directory path: a free probe name
    // (one of the first 100) is created there and deleted again; it never
    // stays behind after a true answer.
    bool CanCreateFiles() const;

    std::string GetFailedPath() const { return failedPath; }
    std::string GetErrorText() const { return errorText; }
    void ClearError();
    // Records a failure of the latest system call: failedPath becomes text
    // (empty for null), errorText the system's message for GetLastError(), or
    // "System error N" when the system has no text for it.
    void SetError(const char* text = nullptr);

    // True when both paths could be examined with _stat; differs is then false
    // exactly when size and modification time are equal. differs is true
    // whenever the answer is false.
    static bool SameSizeAndTime(const char* first, const char* second, bool& differs);

    // Creates every missing directory of path, level by level. Answers
    // Success, AlreadyDirectory, CreateDirectoryFailed (failedPath is then the
    // whole path, errorText the system's text; levels made before stay) or
    // NotAnAbsolutePath.
    DirectoryResult MakePath();
    // What MakePath would answer, judged from what exists now, making nothing:
    // AlreadyDirectory, NotAnAbsolutePath, CreateDirectoryFailed when something
    // other than a directory stands where a level goes or the root is no
    // directory, else Success. Whether the system then lets every level be
    // made (rights, names it refuses) is not foreseen; with Success,
    // deepestExisting (when given) is the level the first new one goes into.
    DirectoryResult ForeseeMakePath(std::string* deepestExisting = nullptr) const;

    // The tree operations below enumerate path's entries whether or not path
    // ends in a backslash. All but the backup operations begin by clearing the
    // recorded failure, and answer NotADirectory when path is not a directory.
    // A subdirectory's failure ends the level above and its record is copied up.
    // A directory reached through a link (a symbolic link or a junction) is
    // never entered: copies, searches and backups pass it over, and removal
    // removes the link itself, never what it points at.

    // Copies the files of path into destination (a backslash is added to it).
    // A missing destination is made with MakePath when create is set (its
    // failure is passed on), else DestinationNotCreated; a null or empty
    // destination is DestinationNotCreated too. With onlyChanged a file whose
    // target has the same size and modification time is skipped. With a
    // backupSuffix (not empty) an existing target directly in destination is
    // first moved to target.suffix; an existing backup stays, and a failing
    // move does not stop the copy. With recurse, subdirectories are copied
    // into their namesakes under destination, without backups; destination
    // itself is skipped at every level, so a destination inside the tree is
    // not copied into itself. CopyFileFailed records the source file.
    DirectoryResult CopyTree(const char* destination, bool create, bool recurse, bool onlyChanged,
                             const char* backupSuffix = nullptr);
    DirectoryResult CopyTree(const std::string& destination, bool create, bool recurse, bool onlyChanged,
                             const char* backupSuffix = nullptr);

    // Moves the directory to newPath; with adopt, path becomes newPath as
    // given. MoveFailed records the system's text with an empty failedPath.
    DirectoryResult MoveTo(const char* newPath, bool adopt);
    DirectoryResult MoveTo(const std::string& newPath, bool adopt);

    // Removes the directory; with contents, everything in it first. Without
    // contents only an empty directory goes. A file that cannot be deleted
    // ends it with DeleteFileFailed and that file recorded; a directory that
    // cannot be removed (also one left non-empty by a failure below it) gives
    // RemoveDirectoryFailed with that directory recorded.
    DirectoryResult RemoveTree(bool contents);

    // Searches the tree depth-first, in the order the entries come, for a file
    // named fileName ignoring letter case; the first match's full path goes to
    // foundPath (when given). Success or FileNotInTree.
    DirectoryResult FindFileInTree(const char* fileName, std::string* foundPath = nullptr);

    // Every file named X.suffix (the part before ".suffix" not empty, compared
    // ignoring case) in the directory, and with recurse in its subdirectories:
    // Restore copies it over X and deletes it, Discard deletes it. True when
    // all went well; false at once on the first failing copy or delete, and
    // for a missing directory or a null or empty suffix. The recorded failure
    // is left as it was.
    bool RestoreBackups(const char* suffix, bool recurse) const;
    bool DiscardBackups(const char* suffix, bool recurse) const;
};

}  // namespace vantik
