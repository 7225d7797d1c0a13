#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/byte_order.h"

namespace corvane::os {

// The texts of a storage device descriptor as Windows returns it (STORAGE_DEVICE_DESCRIPTOR):
// each field is the byte offset of a NUL-terminated text within the descriptor, 0 when the
// device gives none.
struct StorageDescriptorTexts {
    std::string vendor;
    std::string product;
    std::string revision;
    std::string serial;
    std::int32_t busType = -1; // -1 when the answer stops before the field
};

// Offsets of the descriptor's fields (little-endian DWORDs).
struct StorageDescriptorLayout {
    static constexpr std::size_t kVendorIdOffset = 12;
    static constexpr std::size_t kProductIdOffset = 16;
    static constexpr std::size_t kProductRevisionOffset = 20;
    static constexpr std::size_t kSerialNumberOffset = 24;
    static constexpr std::size_t kBusType = 28;
    static constexpr std::size_t kHeaderBytes = 36; // the texts follow the fixed fields
};

namespace storage_descriptor_detail {

inline std::string Text(const std::uint8_t* data, std::size_t returned, std::size_t field) {
    if (returned < field + 4)
        return {};
    const std::size_t at = LoadLe32(data + field);
    if (at < StorageDescriptorLayout::kHeaderBytes || at >= returned)
        return {};
    const void* nul = std::memchr(data + at, 0, returned - at);
    if (nul == nullptr)
        return {};
    std::string_view text(reinterpret_cast<const char*>(data + at),
                          static_cast<const std::uint8_t*>(nul) - (data + at));
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    std::string shown(text);
    for (char& c : shown)
        if (c < 0x20 || c > 0x7E)
            c = '?';
    return shown;
}

} // namespace storage_descriptor_detail

// Reads the texts from the returned bytes of a descriptor. A text whose offset points into
// the fixed fields or past the answer, or that runs past it without its NUL, is left empty;
// blanks around a text are trimmed and bytes outside printable ASCII shown as '?'.
// (Inline: the system backends, which link no layer above the seam, read it.)
inline StorageDescriptorTexts ParseStorageDescriptor(const std::uint8_t* data,
                                                     std::size_t returned) {
    StorageDescriptorTexts texts;
    texts.vendor =
        storage_descriptor_detail::Text(data, returned, StorageDescriptorLayout::kVendorIdOffset);
    texts.product =
        storage_descriptor_detail::Text(data, returned, StorageDescriptorLayout::kProductIdOffset);
    texts.revision = storage_descriptor_detail::Text(
        data, returned, StorageDescriptorLayout::kProductRevisionOffset);
    texts.serial = storage_descriptor_detail::Text(data, returned,
                                                   StorageDescriptorLayout::kSerialNumberOffset);
    if (returned >= StorageDescriptorLayout::kBusType + 4)
        texts.busType =
            static_cast<std::int32_t>(LoadLe32(data + StorageDescriptorLayout::kBusType));
    return texts;
}

} // namespace corvane::os
