/*
 * Puts drive figures into panel text: byte counts become two-decimal sizes with a unit letter, bus
 * and drive type numbers become names, and a vendor and product string becomes brand and model.
 * The three size functions share one formatter. They differ only in the step rule, which sets how
 * large the value must be before it is divided and the next unit letter taken.
 */
#include "drives/panel_text.h"

#include <cstdio>
#include <iterator>

#include "drives/drive_texts.h"
#include "os/bus_type.h"

namespace corvane {

namespace {

constexpr const char* kUnitLetters[] = {"K", "M", "G", "T", "P", "E"};

// When the formatter moves on to the next unit: at 1024 or more, at 1000 or more, or only above
// 1024.
enum class StepRule { AtLeast1024, AtLeast1000, Above1024 };

// The value is held in single precision throughout; each step's product is worked out in double
// precision and stored back, so the last digit matches what the panel has always shown.
std::string Format(float value, StepRule rule) {
    const char* unit = "";
    // Steps through the letters in order and stops at the first value too small to step; once past
    // E the loop ends, so larger values stay in E. For 1536 bytes under AtLeast1024: 1536 steps to
    // 1.5 with K, 1.5 stops, giving "1.50 KB".
    for (const char* letter : kUnitLetters) {
        bool step = false;
        switch (rule) {
        case StepRule::AtLeast1024:
            step = value >= 1024.0f;
            break;
        case StepRule::AtLeast1000:
            step = value >= 1000.0f;
            break;
        case StepRule::Above1024:
            step = value > 1024.0f;
            break;
        }
        if (!step)
            break;
        // Decimal steps divide by 1000; binary steps multiply by 1/1024, which is exact in double.
        if (rule == StepRule::AtLeast1000)
            value = static_cast<float>(static_cast<double>(value) / 1000.0);
        else
            value = static_cast<float>(static_cast<double>(value) * (1.0 / 1024.0));
        unit = letter;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.2f %sB", static_cast<double>(value), unit);
    return text;
}

} // namespace

std::string FormatSize(std::uint64_t bytes) {
    return Format(static_cast<float>(bytes), StepRule::AtLeast1024);
}

std::string FormatSizeDecimal(std::uint64_t bytes) {
    return Format(static_cast<float>(bytes), StepRule::AtLeast1000);
}

std::string FormatSizeFree(float bytes) {
    return Format(bytes, StepRule::Above1024);
}

namespace {

// Indexed by the drive type query's answer.
constexpr const char* kDriveTypeNames[] = {"Unknown", "BAD",    "Removable", "Fixed",
                                           "Remote",  "CD-ROM", "RamDisk"};

} // namespace

std::string GetBusTypeName(std::int32_t busType) {
    // -1, which GetBusType returns when no bus type was learned, is caught by the first test.
    if (busType < 0 || busType >= os::kBusTypeCount)
        return kNoValueText;
    return std::string(os::kBusTypeNames[busType]);
}

std::string GetDriveTypeName(std::uint32_t driveType) {
    if (driveType >= std::size(kDriveTypeNames))
        return kNoValueText;
    return kDriveTypeNames[driveType];
}

BrandModel SplitBrandModel(const std::string& vendorProduct) {
    // A text starting with ST keeps the whole text as the model under the brand Seagate; otherwise
    // "Kingston DataTraveler 3.0" splits at the first blank into "Kingston" and "DataTraveler
    // 3.0". The brand is not trimmed, so a leading blank gives an empty brand.
    if (vendorProduct.compare(0, 2, "ST") == 0)
        return {"Seagate", vendorProduct};
    const std::size_t blank = vendorProduct.find(' ');
    if (blank == std::string::npos)
        return {"", vendorProduct};
    return {vendorProduct.substr(0, blank),
            Trim(std::string_view(vendorProduct).substr(blank + 1))};
}

std::string DriveNameColon(const std::string& drive) {
    // An empty name becomes ":".
    return !drive.empty() && drive.back() == ':' ? drive : drive + ":";
}

std::string DriveModelName(const std::string& vendorProduct) {
    const BrandModel names = SplitBrandModel(vendorProduct);
    // With either half empty no blank is inserted: a single word such as "Generic" has no brand
    // and comes back as "Generic".
    if (names.brand.empty() || names.model.empty())
        return names.brand + names.model;
    return names.brand + " " + names.model;
}

} // namespace corvane
