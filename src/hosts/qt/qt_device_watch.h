#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "os/linux/linux_uevent.h"

namespace corvane::qt {

// The kernel's device events, watched from the event loop: onDrivesChanged runs on the GUI
// thread whenever a block device was added, removed or changed.
class QtDeviceWatch {
public:
    explicit QtDeviceWatch(std::function<void()> onDrivesChanged);
    // False when the kernel's events cannot be had (the reason is in the log).
    bool Watching() const { return notifier_ != nullptr; }

private:
    os::linux_os::UeventSocket socket_;
    std::function<void()> onDrivesChanged_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace corvane::qt
