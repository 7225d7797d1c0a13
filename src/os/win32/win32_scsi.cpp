/*
 * Puts Windows device handles behind IScsiDevice for SCSI pass-through and IMediaChangeSwitch for
 * media-change control. A caller describes a command in a portable PassThroughBlock, which
 * ToNativePassThrough copies into the native structure and FromNativePassThrough copies back. Both
 * open functions record the system error and return null when CreateFileA fails. Each object owns
 * its handle through UniqueHandle, and a failed device request also records the thread's error.
 */
#include "os/win32/win32_scsi.h"

#include <winioctl.h>

#include <algorithm>
#include <cstring>

#include "os/win32/win32_handle.h"

namespace corvane::os::win32_os {
namespace {

using L = PassThroughLayout;

class Win32ScsiDevice : public IScsiDevice {
public:
    explicit Win32ScsiDevice(UniqueHandle handle) : handle_(std::move(handle)) {}

    bool PassThroughDirect(PassThroughBlock& block, void* dataBuffer,
                           std::uint32_t& bytesReturned) override {
        // The same native structure is both the input and the output buffer, so the driver's
        // status and sense land back in it.
        NativePassThrough native = ToNativePassThrough(block, dataBuffer);
        DWORD returned = 0;
        // DeviceIoControl receives a SCSI_PASS_THROUGH_DIRECT with the sense area right after it
        // in one buffer; the portable block is converted to it first and back afterward.
        const BOOL ok =
            ::DeviceIoControl(handle_.Get(), IOCTL_SCSI_PASS_THROUGH_DIRECT, &native,
                              kPassThroughInSize, &native, kPassThroughOutSize, &returned, nullptr);
        if (!ok)
            RecordLastError();
        // bytesReturned and the block are updated even when the request failed, so the caller
        // still gets the driver's status and sense bytes.
        bytesReturned = returned;
        FromNativePassThrough(native, block);
        return ok != FALSE;
    }

private:
    UniqueHandle handle_;
};

class Win32MediaChangeSwitch : public IMediaChangeSwitch {
public:
    explicit Win32MediaChangeSwitch(UniqueHandle handle) : handle_(std::move(handle)) {}

    // The switch sends no output buffer; bytesReturned reports whatever count the system gives
    // back.
    bool Control(bool prevent, std::uint32_t& bytesReturned) override {
        // The system reads the 4-byte value as PREVENT_MEDIA_REMOVAL.
        DWORD flag = prevent ? TRUE : FALSE;
        DWORD returned = 0;
        const BOOL ok = ::DeviceIoControl(handle_.Get(), IOCTL_STORAGE_MCN_CONTROL, &flag,
                                          sizeof flag, nullptr, 0, &returned, nullptr);
        if (!ok)
            RecordLastError();
        bytesReturned = returned;
        return ok != FALSE;
    }

    // Close on a handle that is already closed returns false. Reset leaves the handle invalid, so
    // a second Close also returns false.
    bool Close() override {
        if (!handle_.Valid())
            return false;
        const bool ok = handle_.Reset();
        if (!ok)
            RecordLastError();
        return ok;
    }

private:
    UniqueHandle handle_;
};

} // namespace

NativePassThrough ToNativePassThrough(const PassThroughBlock& block, void* dataBuffer) {
    NativePassThrough native{};
    SCSI_PASS_THROUGH_DIRECT& s = native.sptd;
    // The driver checks Length against the structure's own size, so it is set from sizeof and
    // never taken from the block.
    s.Length = sizeof(SCSI_PASS_THROUGH_DIRECT);
    s.ScsiStatus = block[L::kScsiStatus];
    s.PathId = block[L::kPathId];
    s.TargetId = block[L::kTargetId];
    s.Lun = block[L::kLun];
    s.CdbLength = block[L::kCdbLength];
    // The driver writes at most this many sense bytes: never more than the area holds.
    s.SenseInfoLength =
        static_cast<UCHAR>(std::min<std::size_t>(block[L::kSenseInfoLength], sizeof native.sense));
    s.DataIn = block[L::kDataIn];
    s.DataTransferLength = GetPassThrough32(block, L::kDataTransferLength);
    s.TimeOutValue = GetPassThrough32(block, L::kTimeOutValue);
    s.DataBuffer = dataBuffer;
    // The offset counts from the start of NativePassThrough, which is the buffer handed to
    // DeviceIoControl, so the driver writes sense into native.sense.
    s.SenseInfoOffset = offsetof(NativePassThrough, sense);
    // The whole Cdb array is copied whatever CdbLength is; the driver reads only CdbLength of
    // those bytes.
    std::memcpy(s.Cdb, block.data() + L::kCdb, sizeof s.Cdb);
    std::memcpy(native.sense, block.data() + L::kSense, sizeof native.sense);
    return native;
}

// Only the status, the transferred length and the sense bytes come back; every other field of the
// block keeps what the caller put in it.
void FromNativePassThrough(const NativePassThrough& native, PassThroughBlock& block) {
    block[L::kScsiStatus] = native.sptd.ScsiStatus;
    // The driver leaves the bytes really moved here, which a short answer is read by.
    SetPassThrough32(block, L::kDataTransferLength, native.sptd.DataTransferLength);
    std::memcpy(block.data() + L::kSense, native.sense, sizeof native.sense);
}

std::unique_ptr<IScsiDevice> OpenScsiDevice(const std::string& path) {
    // Pass-through needs both read and write access; the sharing flags let other handles to the
    // device stay open.
    UniqueHandle handle(::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                      nullptr));
    if (!handle) {
        RecordLastError();
        return nullptr;
    }
    return std::make_unique<Win32ScsiDevice>(std::move(handle));
}

std::unique_ptr<IMediaChangeSwitch> OpenMediaChange(const std::string& path) {
    // The media-change handle asks only for attribute access and shares the device with no other
    // opener.
    UniqueHandle handle(::CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr));
    if (!handle) {
        RecordLastError();
        return nullptr;
    }
    return std::make_unique<Win32MediaChangeSwitch>(std::move(handle));
}

} // namespace corvane::os::win32_os
