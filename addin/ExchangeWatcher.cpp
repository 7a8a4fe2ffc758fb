#include "addin/ExchangeWatcher.h"

#include <windows.h>

#include <atomic>

#include "com/ThisModule.h"
#include "base/UniqueResource.h"

namespace vantik {
namespace {

constexpr const char* kWindowClassName = "VantikToolSXExchangeWatch";
constexpr UINT kChangesMessage = WM_APP + 1;
// Names made and removed, files written: nothing else calls for a tick.
constexpr DWORD kWatchedChanges =
    FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr DWORD kNotificationBlockBytes = 8192;
constexpr SIZE_T kThreadStackBytes = 64 * 1024;

struct WindowTraits {
    using Type = HWND;
    static Type None() { return nullptr; }
    static bool IsValid(Type value) { return value != nullptr; }
    static void Close(Type value) { ::DestroyWindow(value); }
};
using UniqueWindow = UniqueResource<WindowTraits>;

// The class of the watches' windows, registered while a watch has one. It is
// taken out with the last window: a class left registered would name this
// module's procedure after the module is unloaded.
class WindowClass {
public:
    explicit WindowClass(WNDPROC procedure) {
        WNDCLASSA description = {};
        description.lpfnWndProc = procedure;
        description.hInstance = ThisModule();
        description.lpszClassName = kWindowClassName;
        // Another watch of this module may have it registered already.
        registered_ = ::RegisterClassA(&description) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }
    ~WindowClass() {
        // Fails while another watch's window still uses it; the last one takes it out.
        if (registered_) ::UnregisterClassA(kWindowClassName, ThisModule());
    }
    WindowClass(const WindowClass&) = delete;
    WindowClass& operator=(const WindowClass&) = delete;

    bool Registered() const { return registered_; }

private:
    bool registered_ = false;
};

// A directory is opened by its name without the trailing backslash; a drive
// root keeps it, and no name at all is the current directory.
std::string DirectoryToOpen(std::string directory) {
    if (directory.empty()) return ".";
    if (directory.size() > 3 && (directory.back() == '\\' || directory.back() == '/')) directory.pop_back();
    return directory;
}

}  // namespace

class ExchangeWatcher::Watch {
public:
    explicit Watch(ChangeHandler handler) : handler_(handler), windowClass_(&WindowProcedure) {}

    ~Watch() {
        if (!thread_) return;
        ::SetEvent(stopped_.Get());
        ::WaitForSingleObject(thread_.Get(), INFINITE);
    }
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool Begin(const std::string& directory) {
        directory_.Reset(::CreateFileA(DirectoryToOpen(directory).c_str(), FILE_LIST_DIRECTORY,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr));
        stopped_.Reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
        watching_.Reset(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
        return directory_ && stopped_ && watching_ && MakeWindow() && StartThread();
    }

private:
    bool MakeWindow() {
        if (!windowClass_.Registered()) return false;
        window_.Reset(::CreateWindowExA(0, kWindowClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, ThisModule(),
                                        nullptr));
        if (window_) ::SetWindowLongPtrA(window_.Get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        return static_cast<bool>(window_);
    }

    // What is written once the link is up must not slip through before the
    // system watches the directory: the thread is waited for until it does.
    bool StartThread() {
        thread_.Reset(::CreateThread(nullptr, kThreadStackBytes, &WatchThread, this,
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
        if (!thread_) return false;
        const HANDLE waits[] = {watching_.Get(), thread_.Get()};
        return ::WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0;
    }

    static DWORD WINAPI WatchThread(void* watch) {
        static_cast<Watch*>(watch)->WaitForChanges();
        return 0;
    }

    // Until stopped, or until the directory cannot be watched any more (it
    // went, say): the one-second tick goes on either way.
    void WaitForChanges() {
        const UniqueHandle changed(::CreateEventA(nullptr, TRUE, FALSE, nullptr));
        if (!changed) return;
        alignas(DWORD) char block[kNotificationBlockBytes];
        for (bool watching = false;; watching = true) {
            OVERLAPPED overlapped = {};
            overlapped.hEvent = changed.Get();
            if (!::ReadDirectoryChangesW(directory_.Get(), block, sizeof block, FALSE, kWatchedChanges, nullptr,
                                         &overlapped, nullptr)) {
                return;
            }
            if (!watching) ::SetEvent(watching_.Get());
            const HANDLE waits[] = {stopped_.Get(), changed.Get()};
            const DWORD woken = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            DWORD size = 0;
            if (woken != WAIT_OBJECT_0 + 1) {
                // The block is the system's until the read has ended.
                ::CancelIo(directory_.Get());
                ::GetOverlappedResult(directory_.Get(), &overlapped, &size, TRUE);
                return;
            }
            if (::GetOverlappedResult(directory_.Get(), &overlapped, &size, FALSE)) {
                Tell(ChangesInBlock(block, size));
            } else if (::GetLastError() == ERROR_NOTIFY_ENUM_DIR) {
                Tell(kEveryExchangeChange);
            } else {
                return;
            }
        }
    }

    // One message at a time carries whatever came meanwhile: a writer that
    // writes fast never floods the host's queue.
    void Tell(ExchangeChanges changes) {
        if (changes == kNoExchangeChange) return;
        if (pending_.fetch_or(changes) != kNoExchangeChange) return;
        // Should the queue refuse it, the next change tries again.
        if (!::PostMessageA(window_.Get(), kChangesMessage, 0, 0)) pending_.store(kNoExchangeChange);
    }

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != kChangesMessage) return ::DefWindowProcA(window, message, wParam, lParam);
        auto* watch = reinterpret_cast<Watch*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
        if (!watch) return 0;
        const ExchangeChanges changes = watch->pending_.exchange(kNoExchangeChange);
        const ChangeHandler handler = watch->handler_;
        // The handler may end the link, and this watch with it: nothing of it is touched after.
        if (changes != kNoExchangeChange) handler(changes);
        return 0;
    }

    ChangeHandler handler_;
    std::atomic<ExchangeChanges> pending_{kNoExchangeChange};
    UniqueHandle directory_;
    UniqueHandle stopped_;
    UniqueHandle watching_;  // set once the system watches the directory
    WindowClass windowClass_;
    UniqueWindow window_;  // goes before its class is taken out
    UniqueHandle thread_;  // joined before anything it uses goes
};

ExchangeWatcher::ExchangeWatcher(bool enabled, ChangeHandler handler) : enabled_(enabled), handler_(handler) {}

ExchangeWatcher::~ExchangeWatcher() = default;

void ExchangeWatcher::Start(const std::string& exchangeDirectory) {
    Stop();
    if (!enabled_) return;
    auto watch = std::make_unique<Watch>(handler_);
    if (watch->Begin(exchangeDirectory)) watch_ = std::move(watch);
}

void ExchangeWatcher::Stop() {
    // Taken out of watch_ first: a stop made again meanwhile finds nothing.
    std::unique_ptr<Watch> stopping = std::move(watch_);
}

}  // namespace vantik
