/*
 * Listens to the kernel's device events on a netlink socket and reduces them to one answer:
 * whether the list of drives may have changed. The constructor opens a non-blocking socket bound
 * to the kernel's group, and WaitForDriveChange polls it until a deadline. On input,
 * DrainDriveChanges reads every waiting datagram, ParseUevent splits each one into fields, and
 * ChangesDriveList keeps only block events. The descriptor is the only state; when it is -1,
 * WaitForDriveChange returns false at once.
 */
#include "os/linux/linux_uevent.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace corvane::os::linux_os {
namespace {

// The multicast group of the kernel's own events (udev relays its own on group 2).
constexpr unsigned kKernelEventGroup = 1;
// Room for one datagram per recv; a longer datagram is cut at this size.
constexpr std::size_t kEventBuffer = 8192;

} // namespace

std::optional<Uevent> ParseUevent(std::string_view message) {
    // The header runs to the first zero byte; a message with no zero byte is all header and has no
    // fields.
    const std::size_t headerEnd = message.find('\0');
    const std::string_view header = message.substr(0, headerEnd);
    if (header.find('@') == std::string_view::npos)
        return std::nullopt;
    Uevent event;
    // Fields begin just past the header's zero byte.
    std::size_t at = headerEnd == std::string_view::npos ? message.size() : headerEnd + 1;
    while (at < message.size()) {
        std::size_t end = message.find('\0', at);
        if (end == std::string_view::npos)
            end = message.size();
        const std::string_view field = message.substr(at, end - at);
        const std::size_t eq = field.find('=');
        if (eq != std::string_view::npos) {
            const std::string_view key = field.substr(0, eq);
            const std::string value(field.substr(eq + 1));
            if (key == "ACTION")
                event.action = value;
            else if (key == "SUBSYSTEM")
                event.subsystem = value;
            else if (key == "DEVNAME")
                event.devName = value;
            else if (key == "DEVTYPE")
                event.devType = value;
        }
        // Steps past the zero byte; after the last field this passes the size and ends the loop.
        at = end + 1;
    }
    // A header with '@' is not enough: without ACTION or SUBSYSTEM fields the message is dropped.
    if (event.action.empty() || event.subsystem.empty())
        return std::nullopt;
    return event;
}

bool ChangesDriveList(const Uevent& event) {
    return event.subsystem == "block" &&
           (event.action == "add" || event.action == "remove" || event.action == "change");
}

UeventSocket::UeventSocket() {
    // Non-blocking, so that DrainDriveChanges gets EAGAIN once nothing waits instead of blocking.
    fd_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd_ < 0)
        return;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kKernelEventGroup;
    // errno is saved across the close so that the caller reads bind's reason.
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd_);
        fd_ = -1;
        errno = error;
    }
}

UeventSocket::~UeventSocket() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool UeventSocket::DrainDriveChanges() {
    bool changed = false;
    std::vector<char> buffer(kEventBuffer);
    for (;;) {
        const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // The receive buffer overflowed.
        if (n < 0 && errno == ENOBUFS) {
            changed = true; // events were lost: any of them may have changed the drives
            continue;
        }
        if (n <= 0)
            break; // EAGAIN: nothing more waits (ENOBUFS: some were lost; the refill covers it)
        if (const auto event =
                ParseUevent(std::string_view(buffer.data(), static_cast<std::size_t>(n))))
            changed = changed || ChangesDriveList(*event);
    }
    return changed;
}

bool UeventSocket::WaitForDriveChange(std::chrono::milliseconds timeout) {
    if (fd_ < 0)
        return false;
    // The deadline is fixed once, so neither an interrupted poll nor events of other subsystems
    // lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // A zero timeout returns false without polling.
        if (left.count() <= 0)
            return false;
        pollfd watched{fd_, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        // On EINTR the loop polls again with the time that is left.
        if (ready < 0 && errno != EINTR)
            return false;
        // Events of other subsystems (usb, scsi) come first: wait on until a block one.
        if (ready > 0 && DrainDriveChanges())
            return true;
    }
}

} // namespace corvane::os::linux_os
