/*
 * Boils a drive report down to the few figures a filed result is looked up by, and formats the
 * serial, USB id and UTC texts that report names, rows and documents use. FiguresOf takes its
 * figures from one source, chosen in the order probe, deep, speed, then the size test. Fields that
 * source does not give stay empty. The other functions read only their argument and share no
 * state.
 */
#include "hosts/cli/cli_report_figures.h"

#include <cstdio>
#include <ctime>

#include "deep/deep_blocks.h"

namespace corvane::cli {
namespace {

// Gives lower-case hex, zero-padded to at least digits wide: Hex(0x781, 4) gives "0781". A wider
// value is not cut.
std::string Hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*x", digits, value);
    return text;
}

} // namespace

ReportFigures FiguresOf(const DriveReport& r) {
    ReportFigures f;
    if (r.probe) {
        if (r.probe->HasSize())
            f.realSize = r.probe->realBytes;
    } else if (r.deep) {
        const deep::DeepResult& d = *r.deep;
        if (d.verdict == deep::DeepVerdict::Genuine)
            f.realSize = d.driveBytes;
        else if (d.verdict == deep::DeepVerdict::LosesData)
            f.realSize = d.GoodPrefixBytes();
        // The deep test counts in blocks, so the first loss becomes a byte position by multiplying
        // its block index by the deep block size.
        if (d.firstLoss)
            f.firstFailure = d.firstLoss->block * deep::kDeepBlockBytes;
        if (d.WriteRate() > 0)
            f.writeRate = d.WriteRate();
    } else if (r.speed) {
        // A median of zero means not measured, so the figure stays empty rather than reading as a
        // rate of zero.
        if (r.speed->write.median > 0)
            f.writeRate = r.speed->write.median;
        if (r.speed->read.median > 0)
            f.readRate = r.speed->read.median;
    } else {
        f.realSize = r.probableRealSize;
        // A drive that passed both passes keeps what it reports, as far as the test can see.
        if (!f.realSize && r.verdict() == Verdict::Genuine)
            f.realSize = r.identity.reportedSize;
        if (r.failure)
            f.firstFailure = r.failure->bytes;
    }
    return f;
}

std::string SerialOf(const DriveIdentity& identity) {
    const os::DeviceIdentity& device = identity.hardware.device;
    if (device.usb && !device.usb->serial.empty())
        return device.usb->serial;
    if (device.card && device.card->serial)
        return "0x" + Hex(*device.card->serial, 8);
    return identity.hardware.unitSerial;
}

std::string UsbIdsOf(const DriveIdentity& identity) {
    const auto& usb = identity.hardware.device.usb;
    // Both ids must be present. With only one, nothing is printed rather than half a pair.
    if (!usb || !usb->vendorId || !usb->productId)
        return {};
    return Hex(*usb->vendorId, 4) + ":" + Hex(*usb->productId, 4);
}

std::tm UtcParts(std::time_t seconds) {
    // Zero-initialised so every field is defined. gmtime_s and gmtime_r write into this
    // caller-owned struct rather than into a shared static one, so threads filing at once do not
    // clash.
    std::tm parts{};
#ifdef _WIN32
    gmtime_s(&parts, &seconds);
#else
    gmtime_r(&seconds, &parts);
#endif
    return parts;
}

std::string UtcText(std::chrono::system_clock::time_point t) {
    const std::tm parts = UtcParts(std::chrono::system_clock::to_time_t(t));
    char text[64];
    // tm counts years from 1900 and months from 0, hence the two corrections.
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

} // namespace corvane::cli
