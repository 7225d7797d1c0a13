// The kernel's device events: which of them change the list of drives, and a real one from a
// loop device attached while the socket listens.
#include <gtest/gtest.h>

#include <poll.h>

#include <string>

#include "linux/loop_device.h"
#include "os/linux/linux_uevent.h"

namespace corvane::os::linux_os {
namespace {

std::string Message(std::initializer_list<std::string> fields) {
    std::string m;
    for (const std::string& f : fields)
        m += f + '\0';
    return m;
}

TEST(Uevent, BlockDevicesAddedRemovedOrChangedChangeTheDriveList) {
    const struct {
        std::string message;
        bool parsed;
        bool changes;
    } cases[] = {
        {Message({"add@/devices/virtual/block/loop3", "ACTION=add",
                  "DEVPATH=/devices/virtual/block/loop3", "SUBSYSTEM=block", "DEVNAME=loop3",
                  "DEVTYPE=disk", "SEQNUM=4242"}),
         true, true},
        {Message({"remove@/devices/x/block/sdb/sdb1", "ACTION=remove", "SUBSYSTEM=block",
                  "DEVNAME=sdb1", "DEVTYPE=partition"}),
         true, true},
        {Message({"change@/devices/x/block/sdb", "ACTION=change", "SUBSYSTEM=block", "DEVNAME=sdb",
                  "DISK_MEDIA_CHANGE=1"}),
         true, true},
        // Not block devices, or not a change of one.
        {Message({"add@/devices/pci/usb1/1-1", "ACTION=add", "SUBSYSTEM=usb"}), true, false},
        {Message({"bind@/devices/x/block/sdb", "ACTION=bind", "SUBSYSTEM=block"}), true, false},
        {Message({"offline@/devices/x/block/sdb", "ACTION=offline", "SUBSYSTEM=block"}), true,
         false},
        // What udev relays, and messages without a header, an action or a subsystem.
        {Message({"libudev", "ACTION=add", "SUBSYSTEM=block"}), false, false},
        {Message({"ACTION=add", "SUBSYSTEM=block"}), false, false},
        {Message({"add@/devices/x", "SUBSYSTEM=block"}), false, false},
        {Message({"add@/devices/x", "ACTION=add"}), false, false},
        {"", false, false},
        // The last field may lack its zero byte.
        {std::string("add@/d\0ACTION=add\0SUBSYSTEM=block", 33), true, true},
    };
    for (const auto& c : cases) {
        const auto event = ParseUevent(c.message);
        EXPECT_EQ(event.has_value(), c.parsed) << c.message;
        EXPECT_EQ(event && ChangesDriveList(*event), c.changes) << c.message;
    }
    const auto loop = ParseUevent(cases[0].message);
    ASSERT_TRUE(loop);
    EXPECT_EQ(loop->devName, "loop3");
    EXPECT_EQ(loop->devType, "disk");
}

TEST(Uevent, TheSocketHearsALoopDeviceBeingAttached) {
    UeventSocket socket;
    if (socket.Fd() < 0)
        GTEST_SKIP() << "no kernel event socket here";
    while (socket.DrainDriveChanges()) {
    }
    std::string whyNot;
    auto device = testing::LoopDevice::Attach(64 << 20, whyNot);
    if (!device)
        GTEST_SKIP() << whyNot;
    bool heard = false;
    for (int i = 0; i < 50 && !heard; ++i) {
        pollfd p{socket.Fd(), POLLIN, 0};
        if (::poll(&p, 1, 100) > 0)
            heard = socket.DrainDriveChanges();
    }
    EXPECT_TRUE(heard);
}

} // namespace
} // namespace corvane::os::linux_os
