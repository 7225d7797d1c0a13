#include "hosts/qt/qt_device_watch.h"

#include <cerrno>
#include <cstring>

#include "log/log_state.h"

namespace corvane::qt {

QtDeviceWatch::QtDeviceWatch(std::function<void()> onDrivesChanged)
    : onDrivesChanged_(std::move(onDrivesChanged)) {
    if (socket_.Fd() < 0) {
        LogMessage("No device events: the kernel's event socket cannot be opened (",
                   std::strerror(errno), "); the drive list changes only on restart");
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(socket_.Fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
        if (socket_.DrainDriveChanges() && onDrivesChanged_)
            onDrivesChanged_();
    });
}

} // namespace corvane::qt
