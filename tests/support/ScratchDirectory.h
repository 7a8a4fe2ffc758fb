#pragma once
// A fresh directory per test under the test's working directory, with the
// real files and directories a case needs; everything goes again at the end.

#include <cstddef>
#include <string>
#include <vector>

namespace vantik::test {

class ScratchDirectory {
public:
    // Named after the running test; leftovers of an earlier run are removed first.
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Absolute, ending in a backslash.
    const std::string& Root() const { return root_; }
    std::string Path(const std::string& relative) const { return root_ + relative; }

    std::string MakeFile(const std::string& relative, std::size_t size = 0) const;
    std::string MakeDirectory(const std::string& relative) const;
    // A read-only file through its attribute.
    std::string MakeReadOnlyFile(const std::string& relative) const;
    // A directory without write permission (Unix mode bits under Wine, as the
    // read-only attribute does nothing to directories). False when that cannot
    // be arranged on this system.
    bool MakeReadOnlyDirectory(const std::string& relative);

    // A file or directory made immutable by the system's chattr: no open for
    // writing, and in a directory no file made, deleted or renamed, whatever
    // the rights (as for an administrator). False when that cannot be arranged.
    // Cleared again with immutable false, and at the end in any case.
    bool MakeImmutable(const std::string& relative, bool immutable = true);
    // A file the machine's own shell can run (Unix execute permission, which
    // a file made by a Windows program lacks under Wine). Empty when that
    // cannot be arranged.
    std::string MakeScript(const std::string& relative, const std::string& text) const;

    // A directory on a drive of its own that is full: a tmpfs of 64 KiB
    // mounted there and filled. False when that cannot be arranged here (it
    // takes an administrator of the system).
    bool MakeFullDriveDirectory(const std::string& relative);

    // A symbolic link at relative to the directory target (relative to the
    // root too), made by the system's own ln. False when that cannot be done.
    bool MakeDirectoryLink(const std::string& relative, const std::string& target) const;

    // Names in a directory, "." and ".." left out, sorted.
    std::vector<std::string> Names(const std::string& relative = "") const;

private:
    std::string root_;
    std::vector<std::string> readOnlyDirectories_;
    std::vector<std::string> immutables_;
    std::vector<std::string> mounts_;
};

}  // namespace vantik::test
