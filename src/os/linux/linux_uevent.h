#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "os/device_watch.h"

namespace corvane::os::linux_os {

// One message of the kernel's device events (a NETLINK_KOBJECT_UEVENT datagram): a header
// "action@devpath", then KEY=value fields, each ended by a zero byte.
struct Uevent {
    std::string action;    // add, remove, change, bind, ...
    std::string subsystem; // block, usb, ...
    std::string devName;   // sdb, sdb1, loop3 (no /dev/)
    std::string devType;   // disk, partition
};

// The event in message; nullopt for anything that is not a kernel event (the messages udev
// relays start with "libudev") or lacks an action or subsystem.
std::optional<Uevent> ParseUevent(std::string_view message);

// Whether the event can change the list of drives: a block device added, removed or changed
// (a medium inserted or ejected is a change of the disk).
bool ChangesDriveList(const Uevent& event);

// The kernel's device events, from a netlink socket that needs no udev daemon. The socket is
// non-blocking: the owner watches Fd() for input (an event loop), then calls DrainDriveChanges.
class UeventSocket : public IDeviceWatch {
public:
    // Opens and binds the socket; Fd() is -1 when that failed (the reason is logged by the
    // caller from errno).
    UeventSocket();
    ~UeventSocket() override;
    UeventSocket(const UeventSocket&) = delete;
    UeventSocket& operator=(const UeventSocket&) = delete;

    int Fd() const { return fd_; }
    int Descriptor() const override { return fd_; }
    // Reads every waiting event; true when one of them can change the list of drives.
    bool DrainDriveChanges() override;
    bool WaitForDriveChange(std::chrono::milliseconds timeout) override;

private:
    int fd_ = -1;
};

} // namespace corvane::os::linux_os
