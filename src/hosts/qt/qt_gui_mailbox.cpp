#include "hosts/qt/qt_gui_mailbox.h"

#include <QCoreApplication>
#include <QThread>

namespace corvane::qt {

const QEvent::Type GuiMailbox::kWakeUp = static_cast<QEvent::Type>(QEvent::registerEventType());

bool GuiMailbox::OnOwnThread() const {
    return QThread::currentThread() == thread();
}

void GuiMailbox::Call(const std::function<void()>& task) {
    if (OnOwnThread()) {
        task();
        return;
    }
    auto pending = std::make_shared<Pending>();
    pending->task = &task;
    // The wake-up is made before the mutex is released, and read only after the GUI thread has
    // taken it: its making is ordered before its reading for the thread sanitizer too.
    auto* wakeUp = new QEvent(kWakeUp);
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(pending);
    }
    QCoreApplication::postEvent(this, wakeUp);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return pending->done; });
}

bool GuiMailbox::event(QEvent* event) {
    {
        std::lock_guard lock(mutex_); // see Call
    }
    if (event->type() != kWakeUp)
        return QObject::event(event);
    for (;;) {
        std::shared_ptr<Pending> next;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty())
                break;
            next = queue_.front();
            queue_.pop_front();
        }
        (*next->task)();
        {
            std::lock_guard lock(mutex_);
            next->done = true;
        }
        done_.notify_all();
    }
    return true;
}

} // namespace corvane::qt
