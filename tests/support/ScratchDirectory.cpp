#include "tests/support/ScratchDirectory.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <io.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>

#include "base/CurrentDirectory.h"
#include "base/UniqueResource.h"
#include "fsutil/PathChecks.h"
#include "tests/support/TestFiles.h"

namespace vantik::test {

namespace {

bool IsDotEntry(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

// Wine starts a native program without waiting for it to finish, so the
// caller waits for the effect instead.
bool RunNative(std::string commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return false;
    const OwnedProcess started = Adopt(process);
    WaitForSingleObject(started.process.Get(), 10000);
    return true;
}

// The Unix name of the entry itself: asked of the whole path, Wine answers
// with the place a link leads to.
std::string UnixNameOfEntry(const std::string& windowsPath) {
    const std::size_t backslash = windowsPath.find_last_of('\\');
    if (backslash == std::string::npos) return "";
    const std::string directory = HostPathOfWinePath(windowsPath.substr(0, backslash));
    return directory.empty() ? "" : directory + "/" + windowsPath.substr(backslash + 1);
}

// Runs the system's own rm on the entry itself (a link, never what it leads
// to) and waits until it is gone.
void RemoveNatively(const std::string& path, const char* options) {
    const std::string unixName = UnixNameOfEntry(path);
    if (unixName.empty() || !RunNative(std::string("rm ") + options + " \"" + unixName + "\"")) return;
    for (int attempt = 0; attempt < 200 && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; ++attempt)
        Sleep(50);
}

// A link made by ln goes with rm: Wine removes neither end of one.
void RemoveLink(const std::string& path) { RemoveNatively(path, "-f"); }

void RemoveTree(const std::string& directory) {
    WIN32_FIND_DATAA entry;
    UniqueFindHandle find(FindFirstFileA((directory + "*").c_str(), &entry));
    if (find) {
        do {
            if (IsDotEntry(entry.cFileName)) continue;
            const std::string full = directory + entry.cFileName;
            SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                RemoveLink(full);
            } else if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(full + "\\");
            } else {
                DeleteFileA(full.c_str());
            }
        } while (FindNextFileA(find.Get(), &entry));
    }
    RemoveDirectoryA(directory.c_str());
}

// A link whose target was removed before it is dangling, and Wine neither
// lists nor removes it: rm takes whatever the walk left (never following a
// link), so that the next run of the test finds no leftovers in its way.
void RemoveScratchTree(const std::string& root) {
    RemoveTree(root);
    if (GetFileAttributesA(root.c_str()) != INVALID_FILE_ATTRIBUTES) RemoveNatively(root, "-rf");
}

// Runs the system's own command on the entry and waits until it has ended:
// Wine does not wait for a native program, so the command marks its end with
// a file beside the entry.
bool RunNativeOn(const std::string& path, const std::string& command) {
    const std::string unixName = HostPathOfWinePath(path);
    if (unixName.empty()) return false;
    const std::string done = path + ".done";
    if (!RunNative("sh -c \"" + command + " '" + unixName + "' && touch '" + unixName + ".done'\"")) return false;
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (DeleteFileA(done.c_str())) return true;
        Sleep(50);
    }
    return false;
}

bool WaitUntilWritable(const std::string& path, bool writable) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if ((_access(path.c_str(), 2) == 0) == writable) return true;
        Sleep(50);
    }
    return false;
}

bool ChangeWritePermission(const std::string& path, bool writable) {
    const std::string unixName = HostPathOfWinePath(path);
    if (unixName.empty()) return false;
    if (!RunNative(std::string("chmod ") + (writable ? "u+w" : "a-w") + " \"" + unixName + "\""))
        return false;
    return WaitUntilWritable(path, writable);
}

// RunNative cannot wait for a program of the system (Wine gives no handle to
// one): what it does is awaited by its effect.
bool WaitFor(const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (done()) return true;
        Sleep(50);
    }
    return false;
}

constexpr const char* kProbePrefix = "scratch-probe-";

// Each probe has a name of its own: one made just before the directory turned
// immutable cannot be deleted on close, and stays until the directory can be
// written again (see SetImmutable).
bool CanWriteInto(const std::string& path) {
    if (IsDirectoryPath(path)) {
        static int probes = 0;
        const std::string probe = path + "\\" + kProbePrefix + std::to_string(++probes);
        return static_cast<bool>(UniqueHandle(CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                                          FILE_FLAG_DELETE_ON_CLOSE, nullptr)));
    }
    return static_cast<bool>(UniqueHandle(
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)));
}

bool SetImmutable(const std::string& path, bool immutable) {
    const std::string unixName = HostPathOfWinePath(path);
    if (unixName.empty() ||
        !RunNative(std::string("chattr ") + (immutable ? "+i" : "-i") + " \"" + unixName + "\"")) {
        return false;
    }
    if (!WaitFor([&] { return CanWriteInto(path) != immutable; })) return false;
    if (!immutable) {
        WIN32_FIND_DATAA entry;
        UniqueFindHandle leftovers(FindFirstFileA((path + "\\" + kProbePrefix + "*").c_str(), &entry));
        if (leftovers) {
            do {
                DeleteFileA((path + "\\" + entry.cFileName).c_str());
            } while (FindNextFileA(leftovers.Get(), &entry));
        }
    }
    return true;
}

constexpr std::uint64_t kFullDriveBytes = 64 * 1024;

// Nothing when the system does not tell.
std::optional<std::uint64_t> DriveSize(const std::string& directory) {
    ULARGE_INTEGER total{};
    if (!GetDiskFreeSpaceExA(directory.c_str(), nullptr, &total, nullptr)) return std::nullopt;
    return total.QuadPart;
}

// Writes until the drive takes no more, and never more than twice the size
// it should have, whatever drive it turns out to be.
void Fill(const std::string& directory) {
    const UniqueHandle file(CreateFileA((directory + "\\filling").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    const std::string block(4096, 'f');
    DWORD written = 0;
    for (std::uint64_t total = 0; file && total < 2 * kFullDriveBytes; total += block.size()) {
        if (!WriteFile(file.Get(), block.data(), static_cast<DWORD>(block.size()), &written, nullptr) ||
            written != block.size()) {
            break;
        }
    }
}

}  // namespace

ScratchDirectory::ScratchDirectory() {
    const std::string base = CurrentDirectory().value_or("") + "\\fsutil_scratch\\";
    CreateDirectoryA(base.c_str(), nullptr);
    root_ = base + ::testing::UnitTest::GetInstance()->current_test_info()->name() + "\\";
    RemoveScratchTree(root_);
    if (!CreateDirectoryA(root_.c_str(), nullptr))
        ADD_FAILURE() << "cannot create scratch directory " << root_;
}

ScratchDirectory::~ScratchDirectory() {
    for (const std::string& mount : mounts_) {
        if (RunNative("umount \"" + HostPathOfWinePath(mount) + "\"")) {
            WaitFor([&] { return DriveSize(mount).value_or(0) > kFullDriveBytes; });
        }
    }
    for (const std::string& path : immutables_) SetImmutable(path, false);
    for (const std::string& directory : readOnlyDirectories_) ChangeWritePermission(directory, true);
    RemoveScratchTree(root_);
}

std::string ScratchDirectory::MakeFile(const std::string& relative, std::size_t size) const {
    const std::string full = Path(relative);
    FILE* file = std::fopen(full.c_str(), "wb");
    if (file == nullptr) {
        ADD_FAILURE() << "cannot create " << full;
        return full;
    }
    const std::string content(size, 'x');
    std::fwrite(content.data(), 1, content.size(), file);
    std::fclose(file);
    return full;
}

std::string ScratchDirectory::MakeDirectory(const std::string& relative) const {
    const std::string full = Path(relative);
    if (!CreateDirectoryA(full.c_str(), nullptr)) ADD_FAILURE() << "cannot create " << full;
    return full;
}

std::string ScratchDirectory::MakeReadOnlyFile(const std::string& relative) const {
    const std::string full = MakeFile(relative);
    if (!SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_READONLY)) ADD_FAILURE() << "cannot protect " << full;
    return full;
}

bool ScratchDirectory::MakeReadOnlyDirectory(const std::string& relative) {
    const std::string full = MakeDirectory(relative);
    readOnlyDirectories_.push_back(full);
    return ChangeWritePermission(full, false);
}

std::string ScratchDirectory::MakeScript(const std::string& relative, const std::string& text) const {
    const std::string full = Path(relative);
    {
        const UniqueFile file(std::fopen(full.c_str(), "wb"));
        if (!file || std::fwrite(text.data(), 1, text.size(), file.Get()) != text.size()) return "";
    }
    return RunNativeOn(full, "chmod +x") ? full : "";
}

bool ScratchDirectory::MakeImmutable(const std::string& relative, bool immutable) {
    const std::string full = Path(relative);
    if (immutable) immutables_.push_back(full);
    return SetImmutable(full, immutable);
}

bool ScratchDirectory::MakeFullDriveDirectory(const std::string& relative) {
    const std::string full = MakeDirectory(relative);
    const std::string unixName = HostPathOfWinePath(full);
    if (unixName.empty() ||
        !RunNative("mount -t tmpfs -o size=" + std::to_string(kFullDriveBytes) + " tmpfs \"" + unixName + "\"")) {
        return false;
    }
    mounts_.push_back(full);
    if (!WaitFor([&] { return DriveSize(full).value_or(kFullDriveBytes + 1) <= kFullDriveBytes; })) return false;
    Fill(full);
    ULARGE_INTEGER available{};
    return GetDiskFreeSpaceExA(full.c_str(), &available, nullptr, nullptr) && available.QuadPart == 0;
}

bool ScratchDirectory::MakeDirectoryLink(const std::string& relative, const std::string& target) const {
    const std::string unixTarget = HostPathOfWinePath(Path(target));
    const std::string unixLink = UnixNameOfEntry(Path(relative));
    if (unixTarget.empty() || unixLink.empty()) return false;
    if (!RunNative("ln -s \"" + unixTarget + "\" \"" + unixLink + "\"")) return false;
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (GetFileAttributesA(Path(relative).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
        Sleep(50);
    }
    return false;
}

std::vector<std::string> ScratchDirectory::Names(const std::string& relative) const {
    std::vector<std::string> names;
    WIN32_FIND_DATAA entry;
    std::string directory = Path(relative);
    if (directory.back() != '\\') directory.push_back('\\');
    UniqueFindHandle find(FindFirstFileA((directory + "*").c_str(), &entry));
    if (!find) return names;
    do {
        if (!IsDotEntry(entry.cFileName)) names.push_back(entry.cFileName);
    } while (FindNextFileA(find.Get(), &entry));
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace vantik::test
