#include "probe/probe_engine.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <unordered_map>
#include <vector>

#include "base/aligned_buffer.h"
#include "probe/probe_block.h"

namespace corvane::probe {
namespace {

// The top sectors of the drive, probed on the first pass.
constexpr std::uint64_t kTopUnits = 8;
constexpr std::uint64_t kGridCells = 64;
constexpr std::uint64_t kRandomProbes = 16;
constexpr std::uint64_t kSearchProbes = 24;
// Behind a cache every round costs a flush of a few cache sizes, against a sector for each
// probe: a round then takes up to this many probes, one for each 64 sectors of the cache.
constexpr std::uint64_t kMostSearchProbes = 1024;
constexpr std::uint64_t kCheckRandoms = 16;
// The largest transfer: 64 KiB is what every USB bridge takes whole; 256 KiB is fine on all.
constexpr std::uint64_t kTransferBytes = 256 * 1024;
constexpr std::uint64_t kMinBytes = 256 * 1024;
constexpr int kMaxChecks = 6;
// A step whose pairs the flush spoiled settles nothing and accepts nothing: behind a cache that
// is a fair share of the period (256 MiB against 1 GiB) most steps are such, and eight left one
// run in ten unstable. The rounds stay bounded by kMaxRounds.
constexpr int kMaxModulusSteps = 32;
constexpr int kMaxRounds = 120;

// What a secret number is drawn for.
enum Purpose : std::uint64_t {
    kGridJitter = 1,
    kRandomPosition = 2,
    kPairPosition = 3,
    kCheckPosition = 4,
};

struct Reading {
    BlockClass cls = BlockClass::Foreign;
    std::uint64_t address = 0; // the sector's own address, for an alias
};

struct RunEnd {
    ProbeVerdict verdict;
    std::string detail;
};

bool Lost(BlockClass c) {
    return c == BlockClass::Stale || c == BlockClass::Foreign || c == BlockClass::IoError;
}

std::vector<std::uint64_t> PrimeFactors(std::uint64_t n) {
    std::vector<std::uint64_t> primes;
    for (std::uint64_t p = 2; p * p <= n; ++p) {
        if (n % p == 0) {
            primes.push_back(p);
            while (n % p == 0)
                n /= p;
        }
    }
    if (n > 1)
        primes.push_back(n);
    return primes;
}

class ProbeRun {
public:
    ProbeRun(os::IRawVolume& volume, std::uint64_t driveBytes, std::uint32_t sectorSize,
             const ProbeOptions& options, const ProbeSecret& secret)
        : volume_(volume), options_(options), secret_(secret), unit_(sectorSize),
          units_(driveBytes / sectorSize), transferUnits_(kTransferBytes / sectorSize),
          buffer_(kTransferBytes) {
        result_.driveBytes = driveBytes;
        result_.sectorSize = sectorSize;
        const std::uint64_t usable = units_ - kTopUnits;
        flushUnits_ =
            std::max<std::uint64_t>(1, std::min(options.cacheLimitBytes / unit_, usable / 2));
        flushStart_ = usable - flushUnits_;
        result_.cacheLimitBytes = flushUnits_ * unit_;
    }

    ProbeResult Run() {
        try {
            FirstPass();
            Conclude();
        } catch (const RunEnd& end) {
            result_.verdict = end.verdict;
            result_.detail = end.detail;
        }
        result_.bytesWritten = written_ * unit_;
        result_.bytesRead = read_ * unit_;
        result_.blocksWritten = (result_.bytesWritten + kProbeBlockBytes - 1) / kProbeBlockBytes;
        result_.blocksRead = (result_.bytesRead + kProbeBlockBytes - 1) / kProbeBlockBytes;
        result_.rounds = rounds_;
        if (!result_.HasSize()) {
            result_.realBytes = 0;
            result_.modulusBytes.reset();
        }
        KeepWritten();
        return result_;
    }

private:
    struct Flush {
        std::uint64_t start = 0;
        std::uint64_t length = 0;
        // The canary stopped reading good: every write before the flush left the cache.
        bool canaryTripped = false;
        BlockClass canary = BlockClass::Good;
    };

    // --- transfers ---------------------------------------------------------------------

    void CheckStop() {
        if (options_.stopRequested && options_.stopRequested())
            throw RunEnd{ProbeVerdict::Stopped, "stopped"};
    }

    bool InTime(std::chrono::steady_clock::time_point started) const {
        return std::chrono::steady_clock::now() - started <= options_.ioTimeLimit;
    }

    void Write(std::uint64_t first, std::uint64_t count) {
        while (count != 0) {
            const std::uint64_t n = std::min(count, transferUnits_);
            for (std::uint64_t i = 0; i < n; ++i) {
                const std::uint64_t seq = ++sequence_;
                ledger_[first + i] = seq;
                SealProbeSector(secret_, first + i, seq, buffer_.data() + i * unit_,
                                static_cast<std::uint32_t>(unit_));
            }
            CheckStop();
            const auto started = std::chrono::steady_clock::now();
            const std::uint32_t length = static_cast<std::uint32_t>(n * unit_);
            bool ok = volume_.Seek(first * unit_);
            if (ok) {
                const os::IoResult r = volume_.Write(buffer_.data(), length);
                ok = r.ok && r.bytes == length;
            }
            ok = ok && InTime(started);
            written_ += n;
            if (!ok && n > 1) {
                // Block by sector, to know which of them fail.
                for (std::uint64_t i = 0; i < n; ++i)
                    Write(first + i, 1);
            } else if (!ok) {
                roundFailed_ = true;
                bad_[first] = BlockClass::IoError;
            }
            first += n;
            count -= n;
        }
    }

    Reading Read(std::uint64_t address) {
        CheckStop();
        const auto started = std::chrono::steady_clock::now();
        bool ok = volume_.Seek(address * unit_);
        if (ok) {
            const os::IoResult r = volume_.Read(buffer_.data(), static_cast<std::uint32_t>(unit_));
            ok = r.ok && r.bytes == unit_;
        }
        ok = ok && InTime(started);
        ++read_;
        if (!ok) {
            roundFailed_ = true;
            return {BlockClass::IoError, 0};
        }
        ++readsAnswered_;
        const std::optional<OpenedBlock> sector =
            OpenProbeSector(secret_, buffer_.data(), static_cast<std::uint32_t>(unit_));
        if (!sector)
            return {BlockClass::Foreign, 0};
        if (sector->address != address)
            return {BlockClass::Alias, sector->address};
        const auto last = ledger_.find(address);
        if (last == ledger_.end() || sector->sequence > last->second)
            return {BlockClass::Foreign, 0};
        return {sector->sequence == last->second ? BlockClass::Good : BlockClass::Stale, address};
    }

    // Reads a sector after a certified flush and keeps what it says.
    Reading ReadAndNote(std::uint64_t address) {
        const Reading r = Read(address);
        Note(address, r);
        return r;
    }

    void Note(std::uint64_t address, const Reading& r) {
        const bool written = ledger_.count(address) != 0;
        switch (r.cls) {
        case BlockClass::Good:
            if (!Overwritten(address))
                good_.insert(address);
            break;
        case BlockClass::Alias:
            // On a drive that drops writes but reads back the storage an address would alias
            // onto, a sector above reading a sector below is a lost write.
            if (mirrors_ && r.address < address) {
                if (written)
                    bad_[address] = BlockClass::Stale;
                break;
            }
            distances_.push_back(r.address > address ? r.address - address : address - r.address);
            break;
        case BlockClass::IoError:
            // Block 0 is stored by every drive that stores anything: when it fails on a drive
            // that answered reads, the drive is gone.
            if (address == 0 && readsAnswered_ != 0)
                throw RunEnd{ProbeVerdict::Gone,
                             "the drive stopped answering: reads that worked now fail at sector 0"};
            bad_[address] = r.cls;
            break;
        case BlockClass::Stale:
        case BlockClass::Foreign:
            if (written)
                bad_[address] = r.cls;
            break;
        }
    }

    // After a round with failed transfers: a drive that no longer reads sector 0 is gone.
    void EndRound() {
        ++rounds_;
        if (rounds_ > kMaxRounds)
            throw RunEnd{ProbeVerdict::Unstable, "the search did not settle"};
        if (roundFailed_ && readsAnswered_ != 0)
            ReadAndNote(0);
        roundFailed_ = false;
        if (options_.progress)
            options_.progress(ProbeProgress{rounds_, written_, read_});
    }

    // --- the flush ---------------------------------------------------------------------

    // Writes a contiguous run from start in doubling chunks, reading its first sector (the
    // canary) after each, until the canary no longer reads good or maxLength sectors are
    // written. With aliasPeriod, the sector that shares the canary's storage is written right
    // after it, so that the canary reads good only from a cache.
    Flush FlushRun(std::uint64_t start, std::uint64_t maxLength,
                   std::optional<std::uint64_t> aliasPeriod) {
        Flush f{start, 0, false, BlockClass::Good};
        std::uint64_t chunk = 1;
        while (f.length < maxLength) {
            const std::uint64_t n = std::min(chunk, maxLength - f.length);
            Write(start + f.length, n);
            if (f.length == 0 && aliasPeriod) {
                const std::uint64_t p = *aliasPeriod;
                if (start >= p)
                    Write(start - p, 1);
                else if (start + p < units_)
                    Write(start + p, 1);
            }
            f.length += n;
            const Reading r = Read(start);
            // A canary that no longer reads good shows its storage too: it was lost, or it
            // shares its storage; the first pass may have no other probe that shows it.
            if (r.cls != BlockClass::Good)
                Note(start, r);
            if (r.cls != BlockClass::Good) {
                f.canary = r.cls;
                f.canaryTripped = r.cls != BlockClass::IoError;
                break;
            }
            chunk *= 2;
        }
        runFrom_ = start;
        runEnd_ = start + f.length;
        runPartner_.reset();
        if (aliasPeriod && start >= *aliasPeriod)
            runPartner_ = start - *aliasPeriod;
        else if (aliasPeriod && start + *aliasPeriod < units_)
            runPartner_ = start + *aliasPeriod;
        if (f.canaryTripped && f.canary != BlockClass::Alias && !result_.cacheBytes)
            MeasureCache(f);
        return f;
    }

    // The sectors that read good, still holding their last write, below the real size.
    void KeepWritten() {
        std::vector<WrittenSector> held;
        for (const std::uint64_t a : good_) {
            const auto last = ledger_.find(a);
            if (a * unit_ < result_.realBytes && last != ledger_.end() && !Overwritten(a))
                held.push_back(WrittenSector{a, last->second});
        }
        const std::size_t keep = std::min(held.size(), options_.keepWritten);
        for (std::size_t i = 0; i < keep; ++i)
            result_.written.push_back(held[i * held.size() / keep]);
    }

    // True when the last flush wrote over address itself: what it reads then shows the flush,
    // whose last writes a cache may still hold, not the probe written there before.
    bool Overwritten(std::uint64_t address) const {
        return (address >= runFrom_ && address < runEnd_) || runPartner_ == address;
    }

    // A flush whose run was dropped: the sectors of its end that still read good are the ones a
    // cache holds. A read-only search for the first of them.
    void MeasureCache(const Flush& f) {
        std::uint64_t lo = 0, hi = f.length; // lo reads lost, hi: the first that reads good
        while (hi - lo > 1) {
            const std::uint64_t mid = lo + (hi - lo) / 2;
            if (Read(f.start + mid).cls == BlockClass::Good)
                hi = mid;
            else
                lo = mid;
        }
        result_.cacheBytes = (f.length - hi) * unit_;
    }

    // The flush for probes written below hi: into the lost run above hi when there is one,
    // else over the run at the top of the drive.
    void FlushAbove(std::uint64_t hi, std::uint64_t domain) {
        const auto lostHi = bad_.find(hi);
        if (lostHi != bad_.end() && lostHi->second != BlockClass::IoError && hi + 1 < domain) {
            const Flush f = FlushRun(hi + 1, std::min(flushUnits_, domain - hi - 1), std::nullopt);
            if (f.canaryTripped || f.length >= flushUnits_)
                return;
        }
        FlushRun(flushStart_, flushUnits_, modulus_);
    }

    // --- the passes --------------------------------------------------------------------

    std::uint64_t Secret(Purpose purpose, std::uint64_t index) {
        return KeyedNumber(secret_, purpose, index);
    }

    void FirstPass() {
        std::set<std::uint64_t> probes{0};
        const std::uint64_t below = flushStart_;
        const std::uint64_t cell = std::max<std::uint64_t>(1, below / kGridCells);
        for (std::uint64_t c = 0; c < kGridCells && c * cell < below; ++c)
            probes.insert(std::min(below - 1, c * cell + Secret(kGridJitter, c) % cell));
        for (std::uint64_t p = 1; p < below; p *= 2) {
            for (std::uint64_t a : {p - 1, p, p + 1}) {
                if (a < below)
                    probes.insert(a);
            }
        }
        for (std::uint64_t i = 0; i < kRandomProbes; ++i)
            probes.insert(Secret(kRandomPosition, i) % below);
        for (std::uint64_t a = units_ - kTopUnits; a < units_; ++a)
            probes.insert(a);

        for (std::uint64_t a : probes)
            Write(a, 1);
        const Flush f = FlushRun(flushStart_, flushUnits_, std::nullopt);
        for (std::uint64_t a : probes)
            ReadAndNote(a);
        // The run at the top landed somewhere: a drive that wraps shows it on the sectors below
        // that share its storage. The read j run lengths below the run finds every period with
        // a multiple from j to j + 1 run lengths; j from J/2 to J (the most that fit) covers a
        // range from A to 2A and more, which holds a multiple of every period up to its end.
        // Block 0 (a probe) covers the periods the run itself passes.
        if (f.canary == BlockClass::Good && f.length == flushUnits_) {
            const std::uint64_t most = flushStart_ / f.length;
            for (std::uint64_t j = std::max<std::uint64_t>(1, most / 2); j <= most; ++j)
                ReadAndNote(flushStart_ - j * f.length);
        }
        if (readsAnswered_ == 0)
            throw RunEnd{ProbeVerdict::Gone, "the drive answered no read"};
        EndRound();
    }

    // The period the aliases show: the gcd of their distances, checked with pairs of sectors one
    // period apart, and made as small as the pairs allow.
    void SettleModulus() {
        std::uint64_t m = 0;
        for (std::uint64_t d : distances_)
            m = std::gcd(m, d);
        for (int step = 0; step < kMaxModulusSteps; ++step) {
            // m and m / p^j for every prime power p^j of m: the periods that hold are the
            // multiples of the true one, so for each prime the largest j that holds gives its
            // share, and one round settles a period with many equal factors (a power of two in
            // sectors) as well as one with few.
            std::vector<std::uint64_t> candidates{m};
            std::vector<std::uint64_t> primeOf{0};
            for (std::uint64_t p : PrimeFactors(m)) {
                for (std::uint64_t d = m / p;; d /= p) {
                    candidates.push_back(d);
                    primeOf.push_back(p);
                    if (d % p != 0)
                        break;
                }
            }
            struct Pair {
                std::size_t candidate;
                std::uint64_t low;
            };
            std::vector<Pair> pairs;
            std::set<std::uint64_t> used;
            // The flush goes where its storage misses the pairs: just above the room the pairs
            // of the period take when that leaves a whole run below the period, else at the top
            // with a canary that shares its storage.
            const std::uint64_t mainRoom = std::min(m, units_ - m);
            const bool flushLow = mainRoom + flushUnits_ <= m;
            for (std::size_t c = 0; c < candidates.size(); ++c) {
                const std::uint64_t period = candidates[c];
                const std::uint64_t room = std::min(period, units_ - period);
                for (int k = 0, tries = 0; k < 3 && room != 0 && tries < 64; ++tries) {
                    const std::uint64_t x = Secret(kPairPosition, pairCounter_++) % room;
                    // A pair in the top run's slots is spoiled only if the run gets that far:
                    // where no other place is found (a small drive whose run covers most of
                    // the period), it is taken; a spoiled pair reads a run sector and counts
                    // for nothing.
                    const bool hit = flushLow
                                         ? (x % m >= mainRoom && x % m < mainRoom + flushUnits_)
                                         : tries < 32 && InTopFlushSlots(x, m);
                    // No two pairs share a sector's storage: a later pair's write would stand
                    // for an earlier pair's, which then reads its own sector (or the other's).
                    // (A pair of m itself shares one storage, as it should.)
                    const std::uint64_t up = (x + period) % m;
                    if (hit || used.count(x % m) != 0 || used.count(up) != 0)
                        continue;
                    used.insert(x % m);
                    used.insert(up);
                    pairs.push_back({c, x});
                    ++k;
                }
            }
            for (const Pair& p : pairs) {
                Write(p.low, 1);
                Write(p.low + candidates[p.candidate], 1);
            }
            // A period above half the drive leaves the top run no sector one period away to
            // trip its canary: the run then starts at the period itself (its canary one period
            // above sector 0), and a run that neither trips nor reaches the limit proves
            // nothing: the round is open.
            const bool topHasPartner = flushStart_ >= m || flushStart_ + m < units_;
            if (flushLow) {
                FlushRun(mainRoom, flushUnits_, std::nullopt);
            } else if (topHasPartner || m + 1 >= units_) {
                FlushRun(flushStart_, flushUnits_, m);
            } else {
                const Flush f = FlushRun(m, std::min(flushUnits_, units_ - m), m);
                if (!f.canaryTripped && f.length < flushUnits_) {
                    EndRound();
                    continue;
                }
            }
            std::vector<int> passed(candidates.size()), failed(candidates.size());
            int mirrored = 0;
            for (const Pair& p : pairs) {
                const std::uint64_t high = p.low + candidates[p.candidate];
                // A low sector the flush wrote over reads the flush; a high one the flush wrote
                // again was still written after the low one, which is all the pair needs.
                if (Overwritten(p.low))
                    continue;
                const Reading r = ReadAndNote(p.low);
                if (r.cls == BlockClass::Alias && r.address == high) {
                    ++passed[p.candidate];
                } else if (r.cls == BlockClass::Good) {
                    ++failed[p.candidate];
                    // The write above was dropped, yet the sector above reads the one below.
                    const Reading above = Read(high);
                    if (p.candidate == 0 && above.cls == BlockClass::Alias &&
                        above.address == p.low)
                        ++mirrored;
                }
            }
            EndRound();
            if (failed[0] != 0 && mirrored == failed[0] && passed[0] == 0) {
                mirrors_ = true;
                for (const Pair& p : pairs) {
                    if (p.candidate == 0)
                        bad_[p.low + m] = BlockClass::Stale;
                }
                distances_.clear();
                return;
            }
            if (failed[0] != 0)
                throw RunEnd{ProbeVerdict::Unstable,
                             "sectors alias one another, but at no fixed period"};
            // For each prime, the candidates run m / p, m / p^2, ...: the share of p is taken
            // off as far as every candidate up to it held. m is the period only when a pair
            // shows it and, for every prime, a pair at m / p read its own sector: a candidate
            // that no pair could show either way leaves the round open, never m accepted.
            std::uint64_t best = m;
            bool shown = passed[0] != 0;
            for (std::size_t c = 1; c < candidates.size();) {
                const std::uint64_t p = primeOf[c];
                std::uint64_t holds = m;
                for (; c < candidates.size() && primeOf[c] == p; ++c) {
                    if (passed[c] != 0 && failed[c] != 0)
                        throw RunEnd{ProbeVerdict::Unstable,
                                     "sectors alias one another, but at no fixed period"};
                    if (passed[c] == 0) {
                        if (failed[c] == 0)
                            shown = false;
                        break;
                    }
                    holds = candidates[c];
                }
                while (c < candidates.size() && primeOf[c] == p)
                    ++c;
                best = best / (m / holds);
            }
            if (shown && best == m) {
                modulus_ = m;
                result_.modulusBytes = m * unit_;
                return;
            }
            m = best;
        }
        throw RunEnd{ProbeVerdict::Unstable, "the period of the aliases could not be confirmed"};
    }

    // True when the run at the top of the drive, shorter than the period, lands on the storage
    // of sector a.
    bool InTopFlushSlots(std::uint64_t a, std::uint64_t period) const {
        if (flushUnits_ >= period)
            return false;
        const std::uint64_t from = flushStart_ % period;
        return (a % period + period - from) % period < flushUnits_;
    }

    std::uint64_t Domain() const { return modulus_ ? *modulus_ : units_; }

    // The first lost sector of the domain, or the domain's end.
    std::uint64_t FirstLost() const {
        const auto it = bad_.begin();
        return it != bad_.end() && it->first < Domain() ? it->first : Domain();
    }

    // The last good sector below hi; -1 when none.
    std::int64_t LastGood(std::uint64_t hi) const {
        auto it = good_.lower_bound(hi);
        if (it == good_.begin())
            return -1;
        return static_cast<std::int64_t>(*std::prev(it));
    }

    bool OnlyIoErrors() const {
        for (const auto& [address, cls] : bad_) {
            if (address < Domain() && cls != BlockClass::IoError)
                return false;
        }
        return true;
    }

    void SearchRound(std::int64_t lo, std::uint64_t hi) {
        const std::uint64_t gap = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
        const std::uint64_t cacheUnits = result_.cacheBytes.value_or(0) / unit_;
        const std::uint64_t perRound =
            std::clamp<std::uint64_t>(cacheUnits / 64, kSearchProbes, kMostSearchProbes);
        const std::uint64_t k = std::min<std::uint64_t>(perRound, gap - 1);
        std::vector<std::uint64_t> probes;
        for (std::uint64_t i = 1; i <= k; ++i)
            probes.push_back(
                static_cast<std::uint64_t>(lo + static_cast<std::int64_t>(gap * i / (k + 1))));
        probes.erase(std::unique(probes.begin(), probes.end()), probes.end());
        if (OnlyIoErrors()) {
            // Failing reads need no writes to be found: the final check writes.
            for (std::uint64_t a : probes) {
                const Reading r = Read(a);
                if (r.cls == BlockClass::IoError)
                    Note(a, r);
                else
                    good_.insert(a);
            }
        } else {
            for (std::uint64_t a : probes)
                Write(a, 1);
            FlushAbove(hi, Domain());
            for (std::uint64_t a : probes)
                ReadAndNote(a);
        }
        EndRound();
    }

    enum class Check { Holds, Moved, Unstable };

    // Writes the sectors on both sides of the boundary and random sectors below it, flushes,
    // and reads them all.
    Check FinalCheck(std::int64_t lo, std::uint64_t hi, std::string& why) {
        const bool wraps = modulus_ && hi == *modulus_;
        const std::uint64_t period = modulus_.value_or(0);
        // Where the flush goes, so that no check sector lies in it.
        std::uint64_t flushFrom = flushStart_, flushLength = flushUnits_;
        bool flushBelow = false;
        const auto lostHi = bad_.find(hi);
        const bool lostRun = !wraps && lostHi != bad_.end() &&
                             lostHi->second != BlockClass::IoError && hi + 1 < Domain();
        if (!wraps && !lostRun && !modulus_ && lo > 0) {
            // Failing sectors above: the flush goes below the boundary.
            const std::uint64_t top = static_cast<std::uint64_t>(lo);
            flushLength = std::min(flushUnits_, top / 2);
            flushFrom = top - flushLength;
            flushBelow = flushLength != 0;
        }
        // A wrap's flush starts at sector 1, its canary's storage overwritten by sector 1 one
        // period on: its run then misses the storage of sector 0 and of the period's last
        // sector, whose holding is the claim (a chain that loses the end of its period reads
        // lost there), unless the run is a whole period long.
        // When the period's last sector has no other address on the drive, only a read of its
        // own can show it holds, and a cache of lost writes could answer that read: the run
        // then ends right below it, over the sectors a chain would lose with it.
        const bool wrapFromOne = wraps && 2 * period - 1 < units_;
        const bool wrapBelowTop = wraps && !wrapFromOne && period > 2;
        const std::uint64_t belowTopLength = wrapBelowTop ? std::min(flushUnits_, period - 2) : 0;
        auto inFlush = [&](std::uint64_t a) {
            if (lostRun)
                return false;
            if (wrapFromOne)
                return (a % period + period - 1) % period < flushUnits_;
            if (wrapBelowTop)
                return a % period + 1 + belowTopLength >= period && a % period + 1 < period;
            if (wraps)
                return InTopFlushSlots(a, period);
            return flushBelow && a >= flushFrom && a < flushFrom + flushLength;
        };
        const std::uint64_t below = wraps ? period : static_cast<std::uint64_t>(lo + 1);
        std::set<std::uint64_t> lows;
        for (std::uint64_t n = 0, tries = 0;
             n < kCheckRandoms && tries < 8 * kCheckRandoms && below > 1; ++tries) {
            const std::uint64_t x = Secret(kCheckPosition, checkCounter_++) % below;
            if (!inFlush(x) && lows.insert(x).second)
                ++n;
        }
        if (lo >= 0)
            lows.insert(static_cast<std::uint64_t>(lo));
        std::vector<std::pair<std::uint64_t, std::uint64_t>>
            pairs; // low, then the sector one period on
        if (wraps) {
            lows.erase(0);
            pairs.push_back({0, period});
            if (2 * period - 1 < units_)
                pairs.push_back({period - 1, 2 * period - 1});
        }
        for (std::uint64_t a : lows)
            Write(a, 1);
        for (const auto& [low, high] : pairs) {
            lows.erase(low);
            Write(low, 1);
            Write(high, 1);
        }
        if (!wraps)
            Write(hi, 1);
        if (lostRun)
            FlushAbove(hi, Domain());
        else if (flushBelow)
            FlushRun(flushFrom, flushLength, std::nullopt);
        else if (wrapFromOne)
            FlushRun(1, flushUnits_, period);
        else if (wrapBelowTop)
            // No sector one period away overwrites its canary here: the run must push its
            // whole length through a cache that takes only lost writes.
            FlushRun(period - 1 - belowTopLength, belowTopLength, std::nullopt);
        else
            FlushRun(flushStart_, flushUnits_, modulus_);

        Check outcome = Check::Holds;
        for (std::uint64_t a : lows) {
            if (Overwritten(a) && a != static_cast<std::uint64_t>(lo))
                continue;
            if (Overwritten(a) && outcome == Check::Holds) {
                // The last good sector itself was flushed over: nothing shows it holds.
                outcome = Check::Unstable;
                why = "the flush of the final check ran over its boundary";
            }
            const Reading r = ReadAndNote(a);
            const bool fits = r.cls == BlockClass::Good || (wraps && r.cls == BlockClass::Alias &&
                                                            r.address % period == a % period);
            if (!fits && outcome == Check::Holds) {
                outcome = Lost(r.cls) ? Check::Moved : Check::Unstable;
                why = "sector " + std::to_string(a) + " below the boundary read " +
                      BlockClassName(r.cls);
            }
        }
        for (const auto& [low, high] : pairs) {
            const Reading r = ReadAndNote(low);
            const bool fits = r.cls == BlockClass::Alias && r.address != low &&
                              r.address % period == low % period;
            if (!fits && outcome == Check::Holds) {
                outcome = Lost(r.cls) ? Check::Moved : Check::Unstable;
                why = "sector " + std::to_string(low) + " did not share its storage with sector " +
                      std::to_string(high) + " (read " + BlockClassName(r.cls) + ")";
            }
        }
        if (!wraps) {
            const Reading r = ReadAndNote(hi);
            const bool mirrored = mirrors_ && r.cls == BlockClass::Alias && r.address < hi;
            if (!Lost(r.cls) && !mirrored && outcome == Check::Holds) {
                outcome = Check::Unstable;
                why = "sector " + std::to_string(hi) + " read lost, then " + BlockClassName(r.cls);
            }
        }
        EndRound();
        return outcome;
    }

    // A drive that keeps sectors above its first lost one repeats its addresses: a run written
    // from such a sector lands on the storage of sectors below the boundary, which reads every run
    // length find. True when sectors above hi held their data; the period is kept when found.
    bool StoresPastLoss(std::uint64_t hi) {
        const auto above = good_.upper_bound(hi);
        if (above == good_.end())
            return false;
        const std::uint64_t z = *above;
        const Flush f = FlushRun(z, std::min(flushUnits_, units_ - z), std::nullopt);
        for (std::uint64_t x = 0; x < hi; x += std::max<std::uint64_t>(1, f.length))
            ReadAndNote(x);
        EndRound();
        if (distances_.empty())
            return true;
        try {
            SettleModulus();
        } catch (const RunEnd& end) {
            if (end.verdict != ProbeVerdict::Unstable)
                throw;
            modulus_.reset();
            result_.modulusBytes.reset();
        }
        if (modulus_ && hi >= *modulus_) {
            modulus_.reset();
            result_.modulusBytes.reset();
        }
        return true;
    }

    // Every sector holds: the drive is genuine over its whole size.
    void ConcludeWhole() {
        result_.realBytes = units_ * unit_;
        result_.verdict = ProbeVerdict::Genuine;
    }

    void Conclude() {
        std::string why = "the boundary did not hold";
        for (int check = 0; check < kMaxChecks; ++check) {
            if (!distances_.empty() && !modulus_)
                SettleModulus();
            std::uint64_t hi = FirstLost();
            if (hi == Domain() && !modulus_) {
                ConcludeWhole();
                return;
            }
            // A wrap-around stores its whole period: nothing to search.
            std::int64_t lo = hi == Domain() ? static_cast<std::int64_t>(hi) - 1 : LastGood(hi);
            while (static_cast<std::int64_t>(hi) - lo > 1) {
                SearchRound(lo, hi);
                if (!distances_.empty() && !modulus_)
                    break; // the search met aliases: settle their period first
                hi = FirstLost();
                lo = LastGood(hi);
            }
            if (!distances_.empty() && !modulus_)
                continue;
            const Check outcome = FinalCheck(lo, hi, why);
            if (!distances_.empty() && !modulus_)
                continue;
            if (outcome == Check::Unstable)
                throw RunEnd{ProbeVerdict::Unstable, why};
            if (outcome == Check::Holds) {
                result_.realBytes = hi * unit_;
                if (modulus_)
                    result_.verdict =
                        hi == *modulus_ ? ProbeVerdict::WrapAround : ProbeVerdict::Chain;
                else if (bad_.at(hi) == BlockClass::IoError)
                    result_.verdict = ProbeVerdict::IoErrors;
                else
                    result_.verdict =
                        StoresPastLoss(hi) ? ProbeVerdict::Chain : ProbeVerdict::Limbo;
                return;
            }
        }
        throw RunEnd{ProbeVerdict::Unstable, why};
    }

    os::IRawVolume& volume_;
    const ProbeOptions& options_;
    const ProbeSecret secret_;
    // The unit of every address: one logical sector.
    const std::uint64_t unit_;
    const std::uint64_t units_;
    const std::uint64_t transferUnits_;
    AlignedBuffer buffer_;
    std::uint64_t flushUnits_ = 0;
    std::uint64_t flushStart_ = 0;
    ProbeResult result_;

    std::unordered_map<std::uint64_t, std::uint64_t> ledger_; // last sequence by address
    std::uint64_t sequence_ = 0;
    std::set<std::uint64_t> good_;
    std::map<std::uint64_t, BlockClass> bad_;
    std::vector<std::uint64_t> distances_;
    std::optional<std::uint64_t> modulus_;
    std::uint64_t written_ = 0;
    std::uint64_t read_ = 0;
    std::uint64_t readsAnswered_ = 0;
    std::uint32_t rounds_ = 0;
    std::uint64_t pairCounter_ = 0;
    std::uint64_t checkCounter_ = 0;
    bool roundFailed_ = false;
    // The addresses the last flush wrote.
    std::uint64_t runFrom_ = 0;
    std::uint64_t runEnd_ = 0;
    std::optional<std::uint64_t> runPartner_;
    // The drive drops writes past its real size and reads there what lies below.
    bool mirrors_ = false;
};

} // namespace

ProbeResult RunProbe(os::IRawVolume& volume, std::uint64_t driveBytes, std::uint32_t sectorSize,
                     const ProbeOptions& options) {
    const auto started = std::chrono::steady_clock::now();
    ProbeResult refused;
    refused.driveBytes = driveBytes;
    refused.sectorSize = sectorSize;
    refused.verdict = ProbeVerdict::Refused;
    if (sectorSize == 0 || sectorSize > kProbeBlockBytes || kProbeBlockBytes % sectorSize != 0) {
        refused.detail = "sectors of " + std::to_string(sectorSize) +
                         " bytes: the probe needs a sector size that divides 4096";
        return refused;
    }
    if (driveBytes < kMinBytes) {
        refused.detail = "the drive is smaller than 256 KiB";
        return refused;
    }
    ProbeSecret secret;
    if (options.secret)
        secret = *options.secret;
    else if (!NewProbeSecret(secret)) {
        refused.detail = "the system's random source failed";
        return refused;
    }
    ProbeResult result = ProbeRun(volume, driveBytes, sectorSize, options, secret).Run();
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return result;
}

} // namespace corvane::probe
