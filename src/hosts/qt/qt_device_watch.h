#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>

#include "os/platform.h"

namespace corvane::qt {

// The kernel's device events, watched from the event loop: onDrivesChanged runs on the GUI
// thread whenever a block device was added, removed or changed.
class QtDeviceWatch {
public:
    // open: the platform's watch of device events (none when empty).
    QtDeviceWatch(const std::function<std::unique_ptr<os::IDeviceWatch>()>& open,
                  std::function<void()> onDrivesChanged);
    // False when the system's events cannot be had (the reason is in the log).
    bool Watching() const { return notifier_ != nullptr; }

private:
    std::unique_ptr<os::IDeviceWatch> watch_;
    std::function<void()> onDrivesChanged_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace corvane::qt
