// The texts of a storage device descriptor as Windows returns them, read from the bytes alone:
// good offsets, offsets of no text, and offsets and texts that point or run past the answer.
#include <gtest/gtest.h>

#include <vector>

#include "os/storage_descriptor.h"

namespace corvane::os {
namespace {

using L = StorageDescriptorLayout;

// A descriptor with texts after the fixed fields; a field whose text is null gets offset 0.
struct Descriptor {
    std::vector<std::uint8_t> bytes = std::vector<std::uint8_t>(L::kHeaderBytes, 0);

    void Put(std::size_t field, std::uint32_t offset) { StoreLe32(bytes.data() + field, offset); }
    void Add(std::size_t field, std::string_view text) {
        Put(field, static_cast<std::uint32_t>(bytes.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        bytes.push_back(0);
    }
};

TEST(StorageDescriptor, TextsAtTheirOffsets) {
    Descriptor d;
    StoreLe32(d.bytes.data() + L::kBusType, 7); // USB
    d.Add(L::kVendorIdOffset, "SanDisk ");
    d.Add(L::kProductIdOffset, "Cruzer Blade    ");
    d.Add(L::kSerialNumberOffset, "  4C530001230101117171");
    const StorageDescriptorTexts t = ParseStorageDescriptor(d.bytes.data(), d.bytes.size());
    EXPECT_EQ(t.vendor, "SanDisk");
    EXPECT_EQ(t.product, "Cruzer Blade");
    EXPECT_EQ(t.revision, ""); // offset 0: none
    EXPECT_EQ(t.serial, "4C530001230101117171");
    EXPECT_EQ(t.busType, 7);
}

TEST(StorageDescriptor, OffsetsAndTextsOutsideTheAnswerAreLeftEmpty) {
    Descriptor d;
    d.Add(L::kVendorIdOffset, "Vendor\x01");
    d.Put(L::kProductIdOffset, 8);           // into the fixed fields
    d.Put(L::kProductRevisionOffset, 10000); // past the answer
    d.Put(L::kSerialNumberOffset, 0xFFFFFFFF);
    const StorageDescriptorTexts t = ParseStorageDescriptor(d.bytes.data(), d.bytes.size());
    EXPECT_EQ(t.vendor, "Vendor?");
    EXPECT_EQ(t.product, "");
    EXPECT_EQ(t.revision, "");
    EXPECT_EQ(t.serial, "");

    // A text whose NUL lies past the bytes returned, and an answer cut before the bus type.
    Descriptor cut;
    cut.Add(L::kSerialNumberOffset, "ABCDEF");
    EXPECT_EQ(ParseStorageDescriptor(cut.bytes.data(), cut.bytes.size() - 1).serial, "");
    EXPECT_EQ(ParseStorageDescriptor(cut.bytes.data(), cut.bytes.size()).serial, "ABCDEF");
    const StorageDescriptorTexts shortAnswer = ParseStorageDescriptor(cut.bytes.data(), 20);
    EXPECT_EQ(shortAnswer.busType, -1);
    EXPECT_EQ(shortAnswer.serial, "");
}

} // namespace
} // namespace corvane::os
