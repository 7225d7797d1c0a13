#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace corvane::os {

// The USB device a drive sits on, as its descriptors name it. Each text is empty when the
// device does not give it. Windows names the device through its storage descriptor, which
// carries the texts but not the numeric ids.
struct UsbDeviceIdentity {
    std::optional<std::uint16_t> vendorId;
    std::optional<std::uint16_t> productId;
    std::string manufacturer;
    std::string product;
    std::string serial;
    friend bool operator==(const UsbDeviceIdentity&, const UsbDeviceIdentity&) = default;
};

// An SD or MMC card in a native card slot, as its card identification register names it.
struct CardIdentity {
    std::optional<std::uint32_t> manufacturerId; // assigned to makers by the card associations
    std::optional<std::uint32_t> oemId;          // two ASCII letters on SD cards ("SD", "PA")
    std::string name;                            // the product name, up to six characters
    std::string revision;                        // "hardware.firmware" ("1.0")
    std::optional<std::uint32_t> serial;
    std::string date; // month and year of manufacture as the card gives them ("03/2021")
    std::string cid;  // the raw registers, 32 hex digits each
    std::string csd;
    friend bool operator==(const CardIdentity&, const CardIdentity&) = default;
};

// What the system knows of the physical device behind a drive besides its INQUIRY answer:
// the means of telling one stick or card of a batch from the next.
struct DeviceIdentity {
    std::optional<UsbDeviceIdentity> usb;
    std::optional<CardIdentity> card;
    // A loop device: the file it was attached to, what tells it from another loop device and
    // finds it again when it is detached and attached anew (under any number).
    std::string loopBackingFile;
    friend bool operator==(const DeviceIdentity&, const DeviceIdentity&) = default;
};

} // namespace corvane::os
