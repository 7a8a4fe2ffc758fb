#pragma once
// The early tick's watch of a link's exchange directory, on only when
// VANTIK_XPROBE_NOTIFY was set as the tool object was made.
//
// A thread of its own waits for the system's notifications of changes in the
// directory; when one calls for the tick's work it posts a message to a
// message-only window that the watch made on the thread that started it (the
// host's user-interface thread), whose procedure hands the changes to the
// handler there. The waiting thread does nothing of the add-in's work: it only
// tells. Stopping joins the thread and destroys the window, so nothing of a
// watch outlives it.
#include <memory>
#include <string>

#include "addin/ExchangeChanges.h"

namespace vantik {

class ExchangeWatcher {
public:
    // Runs on the thread that started the watch, from its message dispatching.
    using ChangeHandler = void (*)(ExchangeChanges changes);

    ExchangeWatcher(bool enabled, ChangeHandler handler);
    ~ExchangeWatcher();
    ExchangeWatcher(const ExchangeWatcher&) = delete;
    ExchangeWatcher& operator=(const ExchangeWatcher&) = delete;

    // Watches the directory from now on, in place of any earlier watch. Does
    // nothing when the watch is off; a directory that cannot be watched is
    // left to the one-second tick.
    void Start(const std::string& exchangeDirectory);
    // May be called by the handler itself.
    void Stop();
    bool IsWatching() const { return watch_ != nullptr; }

private:
    class Watch;
    bool enabled_;
    ChangeHandler handler_;
    std::unique_ptr<Watch> watch_;
};

}  // namespace vantik
