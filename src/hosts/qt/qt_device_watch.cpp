/*
 * Connects a platform watch of device events to the Qt event loop. The watch's descriptor gets a
 * read notifier; each time the descriptor is readable, the watch drains its pending events, and
 * onDrivesChanged runs only if a drive changed. When the watch cannot be made or has no
 * descriptor, the reason is logged and no notifier is created.
 */
#include "hosts/qt/qt_device_watch.h"

#include <cerrno>
#include <cstring>

#include "log/log_state.h"

namespace corvane::qt {

QtDeviceWatch::QtDeviceWatch(const std::function<std::unique_ptr<os::IDeviceWatch>()>& open,
                             std::function<void()> onDrivesChanged)
    : watch_(open ? open() : nullptr), onDrivesChanged_(std::move(onDrivesChanged)) {
    if (!watch_ || watch_->Descriptor() < 0) {
        LogMessage("No device events: the kernel's event socket cannot be opened (",
                   std::strerror(errno), "); the drive list changes only on restart");
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(watch_->Descriptor(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        if (watch_->DrainDriveChanges() && onDrivesChanged_)
            onDrivesChanged_();
    });
}

} // namespace corvane::qt
