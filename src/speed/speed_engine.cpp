#include "speed/speed_engine.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "base/aligned_buffer.h"
#include "deep/deep_pace.h"
#include "deep/deep_transfer_size.h"

namespace corvane::speed {
namespace {

// The transfer sizes are measured over the drive's start, at most this much of it.
constexpr std::uint64_t kSizingArea = 64u << 20;

// Each transfer repeats one 4-byte group drawn from where it goes: flash cards and sticks
// store what they are given without compressing it, so the content does not change their
// speed, and never zeros, which a drive could skip. The simulated bay keeps such a transfer
// in a few bytes.
void Fill(unsigned char* out, std::size_t length, std::uint64_t offset) {
    const std::uint32_t group = FillGroup(offset);
    for (std::size_t i = 0; i + 4 <= length; i += 4)
        std::memcpy(out + i, &group, 4);
}

} // namespace

std::uint32_t FillGroup(std::uint64_t offset) {
    // Knuth's multiplicative hash of the block number: neighbouring places differ.
    return static_cast<std::uint32_t>((offset / 4096 + 1) * 2654435761u) | 1;
}

namespace {

class SpeedRun {
public:
    SpeedRun(os::IRawVolume& volume, const os::IMonotonicClock& clock, const SpeedOptions& options)
        : volume_(volume), clock_(clock), options_(options), random_(options.seed) {}

    SpeedResult Run(std::uint64_t driveBytes, std::uint32_t sectorSize) {
        const auto started = clock_.Now();
        r_.driveBytes = driveBytes;
        r_.sectorSize = sectorSize;
        r_.windowBytes = options_.windowBytes;
        r_.randomBytes = options_.randomBytes;
        r_.randomSeconds = options_.randomSeconds;
        const std::uint64_t window = options_.windowBytes;
        if (sectorSize == 0 || 4096 % sectorSize != 0 || window % 4096 != 0 ||
            options_.randomBytes % 4096 != 0 || options_.places < 2 ||
            driveBytes / window < options_.places) {
            r_.detail = sectorSize == 0 || 4096 % sectorSize != 0
                            ? "the drive's sectors of " + std::to_string(sectorSize) +
                                  " bytes do not divide 4096 bytes"
                            : "the drive (" + std::to_string(driveBytes) +
                                  " bytes) is smaller than the " + std::to_string(options_.places) +
                                  " windows of " + std::to_string(window >> 20) +
                                  " MiB the speed test measures";
            return r_;
        }
        buffer_ = AlignedBuffer(std::max<std::size_t>(deep::TransferSizer::kMaxBytes,
                                                      static_cast<std::size_t>(window)));
        if (!buffer_) {
            r_.detail = "no memory for the transfers";
            return r_;
        }
        // Evenly spread over the drive, each at a whole window, the last one at the end.
        const std::uint64_t last = (driveBytes - window) / window;
        for (std::uint32_t i = 0; i < options_.places; ++i)
            r_.places.push_back(last * i / (options_.places - 1) * window);
        r_.verdict = SpeedVerdict::Measured;
        if (Size() && Windows(true) && Windows(false) && Random(false) && Random(true)) {
            Locate(true);
            Locate(false);
        }
        r_.write.Summarise();
        r_.read.Summarise();
        if (r_.verdict == SpeedVerdict::Measured)
            CheckCredible();
        r_.seconds = Seconds(clock_.Now() - started);
        return r_;
    }

private:
    // A window or a random transfer faster than any drive is no measurement: a device that
    // keeps its data in memory, or transfers that took no time the clock could see. Judging
    // classes on it would claim any label; the figures stay, the verdict says they are not.
    void CheckCredible() {
        for (const DirectionFigures* d : {&r_.write, &r_.read}) {
            const char* way = d == &r_.write ? "writes" : "reads";
            if (d->windowRates.empty() || d->minimum <= 0)
                continue;
            const double fastest = *std::max_element(d->windowRates.begin(), d->windowRates.end());
            if (fastest > kMaxCredibleRate) {
                r_.verdict = SpeedVerdict::Unmeasurable;
                r_.detail = std::string("the drive's ") + way +
                            " went faster than any drive can (a window at " +
                            std::to_string(static_cast<std::uint64_t>(fastest / 1e6)) +
                            " MB/s): its time could not be measured";
                return;
            }
            if (d->Iops() > kMaxCredibleIops) {
                r_.verdict = SpeedVerdict::Unmeasurable;
                r_.detail = std::string("the drive's random ") + way +
                            " went faster than any drive can (" +
                            std::to_string(static_cast<std::uint64_t>(d->Iops())) +
                            " a second): their time could not be measured";
                return;
            }
        }
    }

    static double Seconds(std::chrono::nanoseconds t) {
        return std::chrono::duration<double>(t).count();
    }

    bool Stop() {
        if (options_.stopRequested && options_.stopRequested()) {
            r_.verdict = SpeedVerdict::Stopped;
            return true;
        }
        return false;
    }

    void Progress(SpeedPhase phase, std::uint64_t done, std::uint64_t total) {
        if (options_.progress)
            options_.progress(SpeedProgress{phase, done, total});
    }

    // One transfer, timed; false (and the run ended) when it fails.
    bool Transfer(bool write, std::uint64_t offset, std::uint32_t bytes, double& seconds) {
        const auto began = clock_.Now();
        const bool sought = volume_.Seek(offset);
        const os::IoResult io = sought ? write ? volume_.Write(buffer_.data(), bytes)
                                               : volume_.Read(buffer_.data(), bytes)
                                       : os::IoResult{};
        seconds = Seconds(clock_.Now() - began);
        if (!io.ok || io.bytes != bytes) {
            r_.verdict = SpeedVerdict::IoError;
            r_.detail = std::string(write ? "a write" : "a read") + " of " + std::to_string(bytes) +
                        " bytes at byte " + std::to_string(offset) + " failed";
            return false;
        }
        // The transfers that size the others differ in size from them: only the windows' and
        // the random ones are compared, each kind of one size.
        DirectionFigures& d = write ? r_.write : r_.read;
        if (r_.transferBytes != 0 && (!d.longest || seconds > d.longest->seconds))
            d.longest = TimedTransfer{offset, bytes, seconds};
        (write ? written_ : read_) += bytes;
        return true;
    }

    // The deep test's choice of transfer size, written over the drive's start; the windows
    // use it, or the whole window when it is larger.
    bool Size() {
        deep::TransferSizer sizer;
        const std::uint64_t area = std::min(kSizingArea, r_.driveBytes) /
                                   deep::TransferSizer::kMaxBytes * deep::TransferSizer::kMaxBytes;
        std::uint64_t at = 0;
        Fill(buffer_.data(), buffer_.size(), 0);
        while (!sizer.Chosen()) {
            if (Stop())
                return false;
            const std::uint32_t bytes = sizer.Next();
            at = (at + bytes - 1) / bytes * bytes;
            if (at + bytes > area)
                at = 0;
            double seconds = 0;
            if (!Transfer(true, at, bytes, seconds))
                return false;
            sizer.Took(bytes, seconds);
            at += bytes;
            Progress(SpeedPhase::Sizing, written_, 0);
        }
        r_.transferBytes = std::min(sizer.Next(), r_.windowBytes);
        return true;
    }

    // One window at offset, in transfers of the chosen size; its rate, or nothing when it
    // failed or was stopped.
    std::optional<double> Window(bool write, std::uint64_t offset) {
        if (write)
            Fill(buffer_.data(), r_.windowBytes, offset);
        double total = 0;
        for (std::uint32_t done = 0; done < r_.windowBytes; done += r_.transferBytes) {
            if (Stop())
                return std::nullopt;
            double seconds = 0;
            if (!Transfer(write, offset + done, r_.transferBytes, seconds))
                return std::nullopt;
            total += seconds;
        }
        // A window that took no measurable time (a drive with no pace) counts at a nanosecond.
        return r_.windowBytes / std::max(total, 1e-9);
    }

    bool Windows(bool write) {
        DirectionFigures& d = write ? r_.write : r_.read;
        const SpeedPhase phase = write ? SpeedPhase::WriteWindows : SpeedPhase::ReadWindows;
        for (std::size_t i = 0; i < r_.places.size(); ++i) {
            (write ? writtenBefore_ : readBefore_).push_back(write ? written_ : read_);
            const std::optional<double> rate = Window(write, r_.places[i]);
            if (!rate)
                return false;
            d.windowRates.push_back(*rate);
            Progress(phase, i + 1, r_.places.size());
        }
        return true;
    }

    bool Random(bool write) {
        DirectionFigures& d = write ? r_.write : r_.read;
        const SpeedPhase phase = write ? SpeedPhase::RandomWrites : SpeedPhase::RandomReads;
        const std::uint64_t blocks = r_.driveBytes / r_.randomBytes;
        while (d.randomSeconds < options_.randomSeconds && d.randomOps < options_.maxRandomOps) {
            if (Stop())
                return false;
            const std::uint64_t offset = random_() % blocks * r_.randomBytes;
            if (write)
                Fill(buffer_.data(), r_.randomBytes, offset);
            double seconds = 0;
            if (!Transfer(write, offset, r_.randomBytes, seconds))
                return false;
            d.randomSeconds += seconds;
            ++d.randomOps;
            if (d.randomOps % 256 == 0)
                Progress(phase, d.randomOps, 0);
        }
        return true;
    }

    // The first window of the even pass that is slow, with every later window's median slow
    // too, beside the median before it; then the place between it and the window before,
    // halved until one window apart.
    void Locate(bool write) {
        DirectionFigures& d = write ? r_.write : r_.read;
        const std::vector<double>& rates = d.windowRates;
        const std::optional<std::size_t> found = deep::FirstSlowDown(rates);
        if (!found)
            return;
        const std::size_t k = *found;
        const double before = Percentile(std::vector<double>(rates.begin(), rates.begin() + k), 50);
        SlowDown s;
        s.movedBefore = (write ? writtenBefore_ : readBefore_)[k];
        s.rateBefore = before;
        s.rateAfter = Percentile(std::vector<double>(rates.begin() + k, rates.end()), 50);
        std::uint64_t fast = r_.places[k - 1];
        std::uint64_t slow = r_.places[k];
        while (slow - fast > r_.windowBytes) {
            const std::uint64_t mid = fast + (slow - fast) / r_.windowBytes / 2 * r_.windowBytes;
            const std::optional<double> rate = Window(write, mid);
            if (!rate)
                return;
            (*rate < deep::kSlowShare * before ? slow : fast) = mid;
        }
        s.offset = slow;
        d.slowDown = s;
    }

    os::IRawVolume& volume_;
    const os::IMonotonicClock& clock_;
    const SpeedOptions& options_;
    std::mt19937_64 random_;
    AlignedBuffer buffer_;
    SpeedResult r_;
    std::uint64_t written_ = 0;
    std::uint64_t read_ = 0;
    // The bytes moved before each window of the even pass.
    std::vector<std::uint64_t> writtenBefore_;
    std::vector<std::uint64_t> readBefore_;
};

} // namespace

SpeedResult RunSpeed(os::IRawVolume& volume, std::uint64_t driveBytes, std::uint32_t sectorSize,
                     const os::IMonotonicClock& clock, const SpeedOptions& options) {
    return SpeedRun(volume, clock, options).Run(driveBytes, sectorSize);
}

} // namespace corvane::speed
