#include "hosts/cli/cli_replug.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <set>

#include "base/aligned_buffer.h"
#include "drives/drive_queries.h"
#include "drives/panel_text.h"
#include "hosts/cli/cli_hardware_identity.h"
#include "hosts/cli/cli_texts.h"

namespace corvane::cli {
namespace {

// How long one wait for a device event lasts at most: the deadline and an interrupt are looked
// at this often.
constexpr std::chrono::milliseconds kWaitSlice{500};

// A drive as a listing names it, whose letter entries end in a backslash ("E:\").
std::string DriveName(std::string entry) {
    if (entry.size() == 3 && entry[1] == ':' && entry[2] == '\\')
        entry.pop_back();
    return entry;
}

struct Seen {
    std::string name;
    std::string key;
    std::uint64_t size = 0;
};

std::vector<std::string> ListedNames(os::IDriveSystem& drives) {
    std::vector<std::string> names;
    if (const auto entries = drives.LogicalDriveStrings())
        for (const std::string& entry : *entries)
            names.push_back(DriveName(entry));
    return names;
}

std::string OtherText(const Seen& s) {
    return s.name + (s.key.empty() ? ", no serial" : ", " + s.key) + ", " + FormatSize(s.size);
}

// Whether block index of written reads as written, through buffer (BlockBytes(), aligned).
bool ReadsBack(os::IRawVolume& volume, const IWrittenBlocks& written, std::uint64_t index,
               AlignedBuffer& buffer) {
    const std::uint32_t bytes = written.BlockBytes();
    std::fill(buffer.data(), buffer.data() + bytes, 0);
    if (!volume.Seek(written.Offset(index)))
        return false;
    const os::IoResult io = volume.Read(buffer.data(), bytes);
    return io.ok && io.bytes == bytes && written.ReadsAsWritten(index, buffer.data());
}

// The sample: up to kReplugSampleBlocks blocks spread evenly over what the run wrote, of those
// that read as written now, before the drive is unplugged. One that does not is no sign of a
// loss at power-off (and the speed test, which does not check what it reads, may have one).
std::vector<std::uint64_t> ReadableSample(os::IRawVolume& volume, const IWrittenBlocks& written) {
    const std::uint64_t total = written.Count();
    const std::uint64_t count = std::min(total, kReplugSampleBlocks);
    AlignedBuffer buffer(written.BlockBytes());
    std::vector<std::uint64_t> sample;
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t index = i * total / count;
        if (ReadsBack(volume, written, index, buffer))
            sample.push_back(index);
    }
    return sample;
}

class ReplugCheck {
public:
    ReplugCheck(os::Platform& platform, CliConsole& console, const DriveReport& report,
                std::chrono::seconds timeout, const std::atomic<bool>& interrupted)
        : platform_(platform), console_(console), report_(report), timeout_(timeout),
          interrupted_(interrupted), key_(ReplugKey(report.identity.hardware)) {
        result_.timeoutSeconds = static_cast<std::uint32_t>(timeout.count());
    }

    ReplugResult Run() {
        const std::string& drive = report_.identity.name;
        if (!report_.written || report_.written->Count() == 0)
            return NotTested("the test left no verified blocks to read back");
        if (key_.empty())
            return NotTested(drive + " gives no serial number to know it again by");
        if (!platform_.openDeviceWatch)
            return NotTested("this system gives no device events to wait on");
        {
            const std::unique_ptr<os::IRawVolume> volume = platform_.drives->OpenVolume(
                drive, os::VolumeAccess::Read, os::VolumeShare::ReadWrite);
            if (!volume)
                return NotTested(drive + " could not be opened to read the sample");
            sample_ = ReadableSample(*volume, *report_.written);
        }
        if (sample_.empty())
            return NotTested("no block of the sample reads as written before re-plugging");
        // Opened before the question, so that no event of the unplugging is missed.
        const std::unique_ptr<os::IDeviceWatch> watch = platform_.openDeviceWatch();
        if (!watch)
            return NotTested("the system's device events cannot be watched");
        console_.Print("Re-plug check: unplug " + drive +
                       " now and plug it in again (waiting up to " +
                       std::to_string(timeout_.count()) + " s).");
        const auto deadline = std::chrono::steady_clock::now() + timeout_;
        // The drive must first be seen gone: read before that, a drive still powered would
        // answer from the very cache the check is after.
        bool away = false;
        bool changed = true;
        for (;;) {
            if (interrupted_.load())
                return NotTested("stopped while waiting for " + drive);
            if (changed) {
                const std::optional<Seen> back = Look();
                if (!away)
                    away = gone_;
                else if (back)
                    return ReadBack(*back);
            }
            const auto left = deadline - std::chrono::steady_clock::now();
            if (left <= std::chrono::steady_clock::duration::zero())
                break;
            changed = watch->WaitForDriveChange(std::min(
                          kWaitSlice, std::chrono::duration_cast<std::chrono::milliseconds>(left) +
                                          std::chrono::milliseconds(1))) ||
                      unsure_;
        }
        result_.outcome = ReplugOutcome::NotBack;
        result_.detail =
            away ? drive + " did not come back within " + std::to_string(timeout_.count()) + " s"
                 : drive + " was not unplugged within " + std::to_string(timeout_.count()) + " s";
        return result_;
    }

private:
    ReplugResult NotTested(const std::string& why) {
        result_.outcome = ReplugOutcome::NotTested;
        result_.detail = why;
        return result_;
    }

    // One look at the drives listed. Only the drives that came since the check began (their
    // names were missing at some look) and whatever holds the tested drive's name are asked
    // who they are: the others stay untouched, not even asked. Sets gone_ once the tested
    // drive is not among them; returns it when it is back. Any other drive that came is named
    // once, when two looks in a row saw it alike: a drive just plugged in may not answer yet
    // (its device node still being made), and would be named wrongly.
    std::optional<Seen> Look() {
        const std::vector<std::string> names = ListedNames(*platform_.drives);
        if (!settled_) {
            settled_.emplace(names.begin(), names.end());
            settled_->erase(report_.identity.name);
        }
        for (auto it = settled_->begin(); it != settled_->end();)
            it = std::find(names.begin(), names.end(), *it) == names.end() ? settled_->erase(it)
                                                                           : std::next(it);
        std::optional<Seen> back;
        bool present = false;
        std::set<std::string> seen;
        unsure_ = false;
        for (const std::string& name : names) {
            if (settled_->count(name) != 0)
                continue;
            Seen s{name,
                   ReplugKey(ReadHardwareIdentity(*platform_.drives, *platform_.system, name)), 0};
            std::atomic<std::uint32_t> sectorSize{0};
            s.size = GetDriveSize(*platform_.drives, name, sectorSize);
            if (!s.key.empty() && s.key == key_) {
                present = true;
                if (s.size == report_.identity.reportedSize) {
                    back = s;
                    continue;
                }
            }
            // What held the name when the check began is the tested drive itself.
            if (!gone_ && name == report_.identity.name)
                continue;
            const std::string text = OtherText(s);
            seen.insert(text);
            if (lastSeen_.count(text) == 0) {
                unsure_ = true;
                continue;
            }
            if (told_.insert(text).second) {
                result_.others.push_back(text);
                console_.Print("Re-plug check: " + text + " is a different drive from " +
                               report_.identity.name + " (" + key_ + ", " +
                               FormatSize(report_.identity.reportedSize) + "); it is not touched.");
            }
        }
        if (!present)
            gone_ = true;
        lastSeen_ = std::move(seen);
        return back;
    }

    ReplugResult ReadBack(const Seen& back) {
        result_.backAs = back.name;
        const std::unique_ptr<os::IRawVolume> volume = platform_.drives->OpenVolume(
            back.name, os::VolumeAccess::Read, os::VolumeShare::ReadWrite);
        if (!volume)
            return NotTested(back.name + " came back but could not be opened for reading");
        const IWrittenBlocks& written = *report_.written;
        AlignedBuffer buffer(written.BlockBytes());
        for (const std::uint64_t index : sample_) {
            ++result_.blocksRead;
            result_.bytesRead += written.BlockBytes();
            if (!ReadsBack(*volume, written, index, buffer)) {
                ++result_.blocksLost;
                result_.bytesLost += written.BlockBytes();
            }
        }
        result_.outcome = result_.blocksLost == 0 ? ReplugOutcome::Kept : ReplugOutcome::DataLost;
        return result_;
    }

    os::Platform& platform_;
    CliConsole& console_;
    const DriveReport& report_;
    std::chrono::seconds timeout_;
    const std::atomic<bool>& interrupted_;
    const std::string key_;
    ReplugResult result_;
    // The drives listed when the check began and listed at every look since: never asked.
    std::optional<std::set<std::string>> settled_;
    bool gone_ = false;
    std::vector<std::uint64_t> sample_;
    std::set<std::string> told_;
    // The other drives of the last look, and whether one of them was seen there first: then
    // the next look comes without waiting for an event.
    std::set<std::string> lastSeen_;
    bool unsure_ = false;
};

} // namespace

std::string ReplugKey(const HardwareIdentity& hardware) {
    std::string key;
    auto add = [&key](const std::string& what, const std::string& serial) {
        if (!serial.empty())
            key += (key.empty() ? "" : ", ") + what + " " + serial;
    };
    add("unit serial", hardware.unitSerial);
    if (hardware.device.usb)
        add("USB serial", hardware.device.usb->serial);
    if (hardware.device.card && hardware.device.card->serial)
        add("card serial", std::to_string(*hardware.device.card->serial));
    add("loop device of", hardware.device.loopBackingFile);
    return key;
}

ReplugResult RunReplugCheck(os::Platform& platform, CliConsole& console, const DriveReport& report,
                            std::chrono::seconds timeout, const std::atomic<bool>& interrupted) {
    return ReplugCheck(platform, console, report, timeout, interrupted).Run();
}

std::string ReplugResultText(const std::string& drive, const ReplugResult& r) {
    switch (r.outcome) {
    case ReplugOutcome::Kept:
        return "Re-plug check: " + drive +
               (r.backAs.empty() || r.backAs == drive ? "" : " (back as " + r.backAs + ")") +
               " kept its data: " + CountText(r.blocksRead, "block") + " (" +
               ByteCountText(r.bytesRead) + ") read back as written after re-plugging.";
    case ReplugOutcome::DataLost:
        return FormattedText("Re-plug check: fake: data lost at power-off: %s of %s (%s of %s, "
                             "%.1f%% of the sample) no longer read as written.",
                             CountText(r.blocksLost, "block").c_str(),
                             std::to_string(r.blocksRead).c_str(),
                             ByteCountText(r.bytesLost).c_str(), ByteCountText(r.bytesRead).c_str(),
                             r.blocksRead == 0 ? 0.0
                                               : 100.0 * static_cast<double>(r.blocksLost) /
                                                     static_cast<double>(r.blocksRead));
    case ReplugOutcome::NotBack:
        return "Re-plug check: not tested: " + r.detail + ".";
    case ReplugOutcome::NotTested:
        break;
    }
    return "Re-plug check: not tested: " + r.detail + ".";
}

} // namespace corvane::cli
