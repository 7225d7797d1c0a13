#pragma once
#include <QEvent>
#include <QObject>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace corvane::qt {

// Runs calls of other threads on the thread this object lives on (the GUI thread) and makes
// the caller wait for each, as a sent message waits on Windows. The call itself travels in a
// queue under a mutex of ours, and only a bare wake-up event goes through Qt's event queue,
// so the hand-over and the wait are plain mutex and condition variable steps that the thread
// sanitizer follows too.
class GuiMailbox : public QObject {
public:
    // The event type of the wake-up.
    static const QEvent::Type kWakeUp;

    // Runs task on this object's thread and returns once it has run: at once when called on
    // that thread, else when the thread's event loop takes the wake-up. The thread must be
    // dispatching events, or must soon be.
    void Call(const std::function<void()>& task);
    bool OnOwnThread() const;

protected:
    bool event(QEvent* event) override;

private:
    struct Pending {
        const std::function<void()>* task;
        bool done = false;
    };
    std::mutex mutex_;
    std::condition_variable done_;
    std::deque<std::shared_ptr<Pending>> queue_;
};

} // namespace corvane::qt
