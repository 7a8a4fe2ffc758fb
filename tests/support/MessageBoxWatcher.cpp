/*
 * Watches on a background thread for dialogs that have the given caption. For each one it records
 * the caption, text and icon, then closes the box by posting an OK command. The thread polls every
 * 20 ms until the destructor sets stopping_ and joins it. boxes_ is shared with Boxes() under
 * mutex_, and closing_ is used only by the thread.
 */
#include "tests/support/MessageBoxWatcher.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vantik::test {
namespace {
// The controls of the system's message box dialog.
constexpr int kTextControl = 0xFFFF;
constexpr int kIconControl = 0x0440;

std::string WindowText(HWND window) {
    char text[2048] = {};
    ::GetWindowTextA(window, text, sizeof text);
    return text;
}
}  // namespace

// thread_ is declared last, so it starts only after caption_ and both icons are set.
MessageBoxWatcher::MessageBoxWatcher(std::string caption)
    : caption_(std::move(caption)),
      // System icons are shared: the box shows these very handles.
      errorIcon_(::LoadIcon(nullptr, IDI_ERROR)),
      warningIcon_(::LoadIcon(nullptr, IDI_WARNING)),
      thread_([this] { Watch(); }) {}

MessageBoxWatcher::~MessageBoxWatcher() {
    stopping_ = true;
    thread_.join();
}

std::vector<SeenBox> MessageBoxWatcher::Boxes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return boxes_;
}

void MessageBoxWatcher::Watch() {
    while (!stopping_) {
        // A box already sent OK stays in closing_ until it is destroyed, so it is not recorded a
        // second time while it closes.
        HWND box = ::FindWindowA("#32770", caption_.c_str());
        if (box && std::find(closing_.begin(), closing_.end(), box) == closing_.end()) CloseBox(box);
        // Destroyed windows are dropped here so closing_ holds only boxes that are still open.
        closing_.erase(std::remove_if(closing_.begin(), closing_.end(), [](HWND w) { return !::IsWindow(w); }),
                       closing_.end());
        ::Sleep(20);
    }
}

void MessageBoxWatcher::CloseBox(HWND box) {
    SeenBox seen;
    seen.caption = WindowText(box);
    seen.text = WindowText(::GetDlgItem(box, kTextControl));
    HICON icon = reinterpret_cast<HICON>(::SendDlgItemMessageA(box, kIconControl, STM_GETICON, 0, 0));
    // The icon is matched by handle identity against the shared system icons.
    seen.icon = icon == nullptr ? BoxIcon::None
                : icon == errorIcon_ ? BoxIcon::Error
                : icon == warningIcon_ ? BoxIcon::Warning
                                       : BoxIcon::Other;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        boxes_.push_back(seen);
    }
    closing_.push_back(box);
    ::PostMessageA(box, WM_COMMAND, IDOK, 0);
}

void ExpectOneBox(const MessageBoxWatcher& watcher, const std::string& text, BoxIcon icon) {
    const std::vector<SeenBox> boxes = watcher.Boxes();
    // ASSERT returns on failure, so boxes[0] is never read from an empty vector.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Ostrine Tool Module");
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_EQ(boxes[0].icon, icon);
}

}  // namespace vantik::test
