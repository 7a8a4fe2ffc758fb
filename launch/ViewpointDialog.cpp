#include "launch/ViewpointDialog.h"

#include <windows.h>
#include <commdlg.h>

#include <vector>

#include "base/CurrentDirectory.h"
#include "fsutil/PathChecks.h"
#include "fsutil/PathString.h"

namespace vantik {
namespace {

// One entry, "Design Viewpoint"; the literal's own terminator ends the list.
constexpr char kViewpointFilter[] = "Design Viewpoint\0*.Quvm_design_viewpoint.attr\0";
// No read-only check box; only an existing file can be chosen.
constexpr DWORD kViewpointDialogFlags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST;
constexpr DWORD kChosenPathCapacity = 4096;

std::optional<std::string> InitialDirectory(const std::string& designDirectory) {
    PathString directory(designDirectory);
    directory.AddTrailingBackslash();
    if (!IsDirectoryPath(directory)) return std::nullopt;
    return designDirectory;
}

void AttachInputToForegroundThread(bool attach) {
    const DWORD foregroundThread = ::GetWindowThreadProcessId(::GetForegroundWindow(), nullptr);
    ::AttachThreadInput(::GetCurrentThreadId(), foregroundThread, attach ? TRUE : FALSE);
}

}  // namespace

std::optional<std::string> ChooseViewpointFile(const std::string& designDirectory) {
    const std::optional<std::string> initialDirectory = InitialDirectory(designDirectory);
    std::vector<char> chosenPath(kChosenPathCapacity, '\0');
    OPENFILENAMEA dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.lpstrFilter = kViewpointFilter;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = chosenPath.data();
    dialog.nMaxFile = kChosenPathCapacity;
    dialog.lpstrInitialDir = initialDirectory ? initialDirectory->c_str() : nullptr;
    dialog.lpstrTitle = kViewpointDialogTitle;
    dialog.Flags = kViewpointDialogFlags;

    // The dialog may make the directories the user browses current; a cancelled
    // dialog must leave the process where it was. A chosen file leaves it where
    // the dialog did: the launch makes the design directory current next, and
    // where it cannot, its files go to the folder of the chosen viewpoint.
    const std::optional<std::string> previousDirectory = CurrentDirectory();
    AttachInputToForegroundThread(true);
    const BOOL chosen = ::GetOpenFileNameA(&dialog);
    // The foreground window may have changed while the dialog was open.
    AttachInputToForegroundThread(false);

    if (!chosen) {
        if (previousDirectory) ::SetCurrentDirectoryA(previousDirectory->c_str());
        return std::nullopt;
    }
    return std::string(chosenPath.data());
}

}  // namespace vantik
