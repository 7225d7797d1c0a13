/*
 * Runs the Linux drive layer's SCSI pass-through against a fake machine and a fake recorder of
 * block calls. Each test builds the 44-byte pass-through block by hand, opens a drive by name and
 * calls PassThroughDirect. It then reads back the data buffer, the block's status, sense and
 * transfer length, and the SG_IO headers the fake recorded. Card, loop, NVMe, virtio and
 * image-file nodes answer an INQUIRY without any request reaching the fake, while sdb goes through
 * SG_IO. Each test gets a fresh fixture, so the status, sense and errors given to the fake hold
 * only within one test.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "base/last_error.h"
#include "linux/fake_block_calls.h"
#include "linux/fake_machine.h"
#include "os/linux/linux_drives.h"

namespace corvane::os::linux_os::testing {
namespace {

using L = PassThroughLayout;

// The block as the command channel builds it: 44-byte header, sense area behind it.
PassThroughBlock Block(std::initializer_list<std::uint8_t> cdb, std::uint8_t direction,
                       std::uint32_t length) {
    // Value-initialised, so every byte not set below starts at zero, including the status and the
    // sense area; the tests rely on this when they expect kScsiStatus and kSense to stay 0.
    PassThroughBlock block{};
    // The header length and the sense offset are both 44, so the 18 sense bytes sit right after
    // the header.
    block[L::kLength] = 44;
    block[L::kCdbLength] = static_cast<std::uint8_t>(cdb.size());
    block[L::kSenseInfoLength] = 18;
    block[L::kDataIn] = direction;
    // The transfer length and the timeout are stored little-endian, one byte per step: a length of
    // 254 gives 0xFE, 0, 0, 0 at kDataTransferLength.
    for (int i = 0; i < 4; ++i) {
        block[static_cast<std::size_t>(L::kDataTransferLength + i)] =
            static_cast<std::uint8_t>(length >> (8 * i));
        block[static_cast<std::size_t>(L::kTimeOutValue + i)] =
            static_cast<std::uint8_t>(108000U >> (8 * i));
    }
    block[L::kSenseInfoOffset] = 44;
    // The CDB is copied from kCdb on; its byte count went into kCdbLength above, which the SG_IO
    // path sends as cmd_len (10 in SgIoDirections).
    std::size_t i = L::kCdb;
    for (std::uint8_t b : cdb)
        block[i++] = b;
    return block;
}

// The allocation goes into CDB byte 4 while the block's transfer length stays 254, so a smaller
// allocation shows that the answer is cut to the CDB's figure, not the buffer's.
PassThroughBlock Inquiry(std::uint8_t allocation = 254) {
    return Block({0x12, 0, 0, 0, allocation, 0}, kScsiDataIn, 254);
}

// The caller keeps at + width within data; every use here stays below 254.
std::string Field(const std::vector<std::uint8_t>& data, std::size_t at, std::size_t width) {
    return std::string(data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + width));
}

class LinuxScsiTest : public ::testing::Test {
protected:
    // sdy is not among these nodes, so AMissingDriveCannotBeOpened finds it absent.
    LinuxScsiTest() {
        for (const char* node : {"sdb", "mmcblk0", "mmcblk1", "loop3", "nvme0n1", "vda"})
            machine.AddNode(node);
    }
    // Declared before drives, so machine and calls exist when MakeLinuxDrives takes the
    // environment built from both.
    FakeMachine machine;
    FakeBlockCalls calls;
    std::unique_ptr<IDriveSystem> drives = MakeLinuxDrives(machine.Env(&calls));
};

TEST_F(LinuxScsiTest, DevicesWithoutScsiAnswerAnInquirySynthesisedFromSysfs) {
    // A drive named by a file path; its name is longer than 16 characters, so the product field
    // shows it cut at 16.
    const std::string image = machine.root + "/a-rather-long-image-name.img";
    std::ofstream(image) << "x";
    const struct {
        std::string drive;
        std::uint8_t removableBit;
        const char* vendor;
        const char* product;
        const char* revision;
    } cases[] = {
        {"mmcblk0", 0x80, "SD      ", "SD16G           ", "0x0 "},
        {"mmcblk1", 0x00, "0x000045", "DG4032          ", "    "}, // OEM id not text
        {"loop3", 0x00, "Loop    ", "fake stick.img  ", "    "},
        {"nvme0n1", 0x00, "NVMe    ", "Samsung SSD 970 ", "2B2Q"},
        {"vda", 0x00, "Virtio  ", "vda             ", "    "}, // a bus id is no vendor
        {image, 0x00, "File    ", "a-rather-long-im", "    "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drive);
        auto device = drives->OpenScsi(c.drive);
        ASSERT_NE(device, nullptr);
        // Filled with 0xAA, so any byte the answer does not write stays visible; byte 36 must keep
        // it.
        std::vector<std::uint8_t> data(254, 0xAA);
        PassThroughBlock block = Inquiry();
        std::uint32_t returned = 0;
        ASSERT_TRUE(device->PassThroughDirect(block, data.data(), returned));
        EXPECT_EQ(data[0], 0x00); // connected direct-access device
        EXPECT_EQ(data[1], c.removableBit);
        // Byte 4 counts the bytes after it, so 31 gives 5 + 31 = 36 bytes of standard data, the
        // same 36 that the transfer length is set to below.
        EXPECT_EQ(data[4], 31);
        // Vendor at 8 (8 bytes), product at 16 (16 bytes) and revision at 32 (4 bytes), each
        // padded with spaces as the case table shows.
        EXPECT_EQ(Field(data, 8, 8), c.vendor);
        EXPECT_EQ(Field(data, 16, 16), c.product);
        EXPECT_EQ(Field(data, 32, 4), c.revision);
        EXPECT_EQ(data[36], 0xAA); // nothing beyond the standard data
        // The block's transfer length is rewritten from the requested 254 to the 36 bytes
        // produced.
        EXPECT_EQ(GetPassThrough32(block, L::kDataTransferLength), 36U);
        EXPECT_EQ(block[L::kScsiStatus], 0);
        EXPECT_EQ(block[L::kSense], 0);
    }
    EXPECT_TRUE(calls.requests.empty()); // nothing was sent to a device
}

TEST_F(LinuxScsiTest, SynthesisedInquiryKeepsToTheAllocationLength) {
    auto device = drives->OpenScsi("loop3");
    ASSERT_NE(device, nullptr);
    std::vector<std::uint8_t> data(254, 0xAA);
    // An allocation of 10 cuts the answer after two vendor bytes: bytes 8 and 9 are written, byte
    // 10 keeps 0xAA, and the transfer length becomes 10.
    PassThroughBlock block = Inquiry(10);
    std::uint32_t returned = 0;
    ASSERT_TRUE(device->PassThroughDirect(block, data.data(), returned));
    EXPECT_EQ(Field(data, 8, 2), "Lo");
    EXPECT_EQ(data[10], 0xAA);
    EXPECT_EQ(GetPassThrough32(block, L::kDataTransferLength), 10U);
}

TEST_F(LinuxScsiTest, DevicesWithoutScsiRefuseEveryOtherCommand) {
    auto device = drives->OpenScsi("mmcblk0");
    ASSERT_NE(device, nullptr);
    // The refused commands include an INQUIRY with byte 1 set to 0x01, so only the plain INQUIRY
    // form is answered.
    const PassThroughBlock refused[] = {
        Block({0x00, 0, 0, 0, 0, 0}, kScsiDataUnspecified, 0),    // TEST UNIT READY
        Block({0x12, 0x01, 0x80, 0, 254, 0}, kScsiDataIn, 254),   // a vital product data page
        Block({0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0}, kScsiDataIn, 8), // READ CAPACITY
    };
    for (PassThroughBlock block : refused) {
        std::vector<std::uint8_t> data(254, 0);
        std::uint32_t returned = 0;
        // Cleared first, so an ENOTTY seen afterwards must come from this call.
        SetLastOsError(0);
        EXPECT_FALSE(device->PassThroughDirect(block, data.data(), returned));
        EXPECT_EQ(LastOsError(), static_cast<std::uint32_t>(ENOTTY));
    }
}

TEST_F(LinuxScsiTest, ScsiDisksGetTheCommandThroughSgIo) {
    // The fake's SG_IO outcome: this status, 20 sense bytes of which the block holds only 18, and
    // a residue of 254 - 36 = 218, so that 36 bytes seem to have come back.
    calls.status = 0x02; // CHECK CONDITION
    for (int i = 0; i < 20; ++i)
        calls.sense.push_back(static_cast<unsigned char>(i == 0 ? 0x70 : i));
    calls.resid = 254 - 36;
    auto device = drives->OpenScsi("sdb");
    ASSERT_NE(device, nullptr);
    std::vector<std::uint8_t> data(254, 0);
    PassThroughBlock block = Inquiry();
    std::uint32_t returned = 0;
    ASSERT_TRUE(device->PassThroughDirect(block, data.data(), returned));

    ASSERT_EQ(calls.requests.size(), 1U);
    const sg_io_hdr_t& sent = calls.requests[0];
    EXPECT_EQ(sent.interface_id, 'S');
    // 0xFE is the allocation of 254, passed on unchanged in CDB byte 4.
    EXPECT_EQ(calls.cdbs[0], (std::vector<unsigned char>{0x12, 0, 0, 0, 0xFE, 0}));
    EXPECT_EQ(sent.dxfer_direction, SG_DXFER_FROM_DEV);
    EXPECT_EQ(sent.dxfer_len, 254U);
    // SG_IO gets the caller's buffer itself, with no copy in between.
    EXPECT_EQ(sent.dxferp, data.data());
    EXPECT_EQ(sent.timeout, 108000U * 1000U); // seconds in the block, milliseconds here
    EXPECT_GE(sent.mx_sb_len, 18);

    EXPECT_EQ(block[L::kScsiStatus], 0x02);
    for (std::size_t i = 0; i < 18; ++i)
        EXPECT_EQ(block[L::kSense + i], calls.sense[i]) << i;
    EXPECT_EQ(block[L::kSense + 18], 0); // 18 sense bytes, no more
    EXPECT_EQ(GetPassThrough32(block, L::kDataTransferLength), 36U);
    // 62 equals the 44-byte header plus the 18 sense bytes, not the 36 bytes of data.
    EXPECT_EQ(returned, 62U);
}

TEST_F(LinuxScsiTest, SgIoDirections) {
    const struct {
        std::uint8_t direction;
        std::uint32_t length;
        int expected;
    } cases[] = {
        {kScsiDataIn, 512, SG_DXFER_FROM_DEV},
        {kScsiDataOut, 512, SG_DXFER_TO_DEV},
        {kScsiDataIn, 0, SG_DXFER_NONE},
        {kScsiDataUnspecified, 0, SG_DXFER_NONE},
    };
    auto device = drives->OpenScsi("sdb");
    ASSERT_NE(device, nullptr);
    std::vector<std::uint8_t> data(512, 0);
    for (const auto& c : cases) {
        // A 10-byte CDB; the cases with length 0 show that an empty transfer becomes
        // SG_DXFER_NONE, whatever the direction byte says.
        PassThroughBlock block = Block({0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0}, c.direction, c.length);
        std::uint32_t returned = 0;
        EXPECT_TRUE(device->PassThroughDirect(block, data.data(), returned));
        EXPECT_EQ(calls.requests.back().dxfer_direction, c.expected);
        EXPECT_EQ(calls.requests.back().cmd_len, 10);
    }
}

TEST_F(LinuxScsiTest, SgIoFailuresAreFailuresWithTheirError) {
    const struct {
        int ioctlError;
        unsigned short host;
        unsigned short driver;
        int expected;
    } cases[] = {
        {EPERM, 0, 0, EPERM},    {0, 0x01, 0, EIO}, // the device is not connected
        {0, 0x03, 0, ETIMEDOUT},                    // the host timed the command out
        {0, 0, 0x06, ETIMEDOUT},                    // the driver did
        {0, 0, 0x04, EIO},
    };
    auto device = drives->OpenScsi("sdb");
    ASSERT_NE(device, nullptr);
    // The fake keeps its settings from the previous case, so all three failure fields are set on
    // every pass.
    for (const auto& c : cases) {
        calls.scsiError = c.ioctlError;
        calls.hostStatus = c.host;
        calls.driverStatus = c.driver;
        std::vector<std::uint8_t> data(254, 0);
        PassThroughBlock block = Inquiry();
        std::uint32_t returned = 0;
        SetLastOsError(0);
        EXPECT_FALSE(device->PassThroughDirect(block, data.data(), returned));
        EXPECT_EQ(LastOsError(), static_cast<std::uint32_t>(c.expected));
    }
    // Sense data alone is the caller's to judge: the request itself succeeded.
    calls.scsiError = 0;
    calls.hostStatus = 0;
    // With the ioctl and host status clear, this driver status and the sense bytes still give
    // success, and the sense is copied into the block.
    calls.driverStatus = 0x08;
    calls.sense = {0x70, 0, 0x05};
    std::vector<std::uint8_t> data(254, 0);
    PassThroughBlock block = Inquiry();
    std::uint32_t returned = 0;
    EXPECT_TRUE(device->PassThroughDirect(block, data.data(), returned));
    EXPECT_EQ(block[L::kSense], 0x70);
}

TEST_F(LinuxScsiTest, AMissingDriveCannotBeOpened) {
    SetLastOsError(0);
    // ENOENT is the error left when a node is missing; the media-change switch gives nullptr as
    // well.
    EXPECT_EQ(drives->OpenScsi("sdy"), nullptr);
    EXPECT_EQ(LastOsError(), static_cast<std::uint32_t>(ENOENT));
    EXPECT_EQ(drives->OpenMediaChangeSwitch("sdy"), nullptr);
}

TEST_F(LinuxScsiTest, MediaChangeSwitchOpensButHasNothingToSwitch) {
    auto sw = drives->OpenMediaChangeSwitch("sdb");
    ASSERT_NE(sw, nullptr);
    std::uint32_t returned = 7;
    // Control fails with ENOTTY here, although the switch opened, and Close still succeeds.
    EXPECT_FALSE(sw->Control(false, returned));
    EXPECT_EQ(LastOsError(), static_cast<std::uint32_t>(ENOTTY));
    EXPECT_TRUE(sw->Close());
}

} // namespace
} // namespace corvane::os::linux_os::testing
