/*
 * Turns the fakeflash command line into FakeOptions, or into an error message about the first bad
 * argument. ParseFakeOptions first looks for -h or --help, then walks the arguments once. Each
 * option's value comes from "--name=value" or the next argument and goes into the DriveModel or
 * the mount settings; a word that does not start with '-' is the mount point. Checks that involve
 * several options run after the walk, because options may come in any order.
 */
#include "fake_options.h"

#include <charconv>
#include <chrono>
#include <optional>

#include "fake/size_text.h"

namespace corvane::fakeflash {
namespace {

// 2^21 sectors × 512 bytes = 1 GiB.
constexpr std::size_t kMaxCacheUnits = 1U << 21; // 1 GiB of cached sectors

// Returned unchanged by UsageText.
const char kUsage[] = R"(Usage: fakeflash MOUNTPOINT --size SIZE [options]

Mounts a file system holding one file, MOUNTPOINT/disk, that behaves like a flash drive
reporting SIZE bytes but really holding only --real bytes. Put it behind a loop device:
  fakeflash /mnt/fake --size 16GB --real 8GiB --beyond wrap
  losetup --direct-io=on -f --show /mnt/fake/disk
The loop device chooses the sector size (losetup --sector-size 4096).

Drive:
  --size SIZE          the capacity the drive reports (required)
  --real SIZE          the capacity it really has (default: SIZE, a genuine drive)
  --beyond MODE        what happens at and past the real capacity:
                         wrap   writes and reads land on offset modulo the wrap size (default)
                         zeros  writes are dropped, reads return zeros
                         drop   writes are dropped, reads return what the medium held
                         stale  writes are dropped, reads return the data at the aliased position
                         error  reads and writes fail with EIO
                         read-error  writes are dropped, reads fail with EIO
  --wrap SIZE          alias period of wrap and stale, a multiple of 512 bytes (default: the
                       real capacity); aliased positions past the real capacity hold nothing
                       (a chain)
  --content C          random (default) or zeros: what the memory medium holds where
                       nothing was written
  --short-at LIST      byte offsets (sizes, comma-separated, whole sectors) where requests
                       stop short: one that spans an offset moves only the bytes before it
  --cache K            a write cache of K 512-byte sectors that serves reads of recent writes
  --cache-policy P     fifo (default), lru or direct (sector mod K) eviction
  --cache-scope S      all (default): the cache keeps every write; lost: only the writes
                       past the real capacity that the medium drops
  --volatile-cache S   a cache in RAM as large as the drive that answers every read until a
                       power cut: lost: it keeps the writes past the real capacity that the
                       medium drops; all: it keeps every write and the medium gets none.
                       SIGUSR1 cuts the power (detach the loop device, send it, attach
                       again: the drive was unplugged and plugged in)
  --store FILE         keep the real medium in a sparse FILE instead of memory
  --remap SIZE         keep only the most recent SIZE bytes written, wherever they were
                       written (a remapping fake); older data reads as zeros
  --write-rate RATE    writes take their bytes at RATE bytes a second (a size: 40MB)
  --slow-after SIZE    once SIZE bytes were written in all, writes go at --slow-rate
  --slow-from SIZE     writes that start at or past offset SIZE go at --slow-rate
  --slow-rate RATE     the rate past --slow-after or --slow-from (a drive that slows down)
  --write-latency US   every write that continues the previous one first takes US
                       microseconds; --write-random-latency US one that starts elsewhere
  --write-stall-every SIZE, --write-stall-ms MS
                       a stall of MS milliseconds each time SIZE more bytes were written
  --read-rate RATE, --read-latency US, --read-random-latency US,
  --read-stall-every SIZE, --read-stall-ms MS,
  --read-slow-after SIZE, --read-slow-from SIZE, --read-slow-rate RATE
                       the same for reads

Mount:
  -f, --foreground     stay in the foreground (default: become a daemon once mounted)
  -o OPTIONS           mount options for FUSE (e.g. allow_other)
  --no-direct-io       let the kernel cache the file; this hides the fake from every reader
                       and exists only to show that it does
  --debug              print every FUSE request
  -h, --help           show this text

Sizes: plain bytes, KB MB GB TB (powers of 1000) or KiB MiB GiB TiB (powers of 1024),
with an optional fraction: 7.5GB.
Exit status: 0 after a clean unmount, 1 when mounting failed, 2 for a bad command line.
)";

// Sets only the error; every other field keeps its default.
ParsedOptions Fail(std::string error) {
    ParsedOptions result;
    result.error = std::move(error);
    return result;
}

// Names must match exactly, case included; anything else gives nullopt, which "--beyond" reports
// with the list of modes.
std::optional<Beyond> BeyondByName(const std::string& name) {
    if (name == "wrap")
        return Beyond::Wrap;
    if (name == "zeros")
        return Beyond::Zeros;
    if (name == "drop")
        return Beyond::Drop;
    if (name == "stale")
        return Beyond::Stale;
    if (name == "error")
        return Beyond::Error;
    if (name == "read-error")
        return Beyond::ReadError;
    return std::nullopt;
}

// The pace an option sets, or null for an option of another kind.
fake::PaceModel* PaceOf(const std::string& name, DriveModel& model) {
    // The write list includes the forms without "write-" ("--slow-after" and the like). This only
    // chooses the read or write pace; the caller picks the field from the name.
    static const char* const kWrite[] = {
        "--write-rate",    "--slow-after",           "--slow-from",         "--slow-rate",
        "--write-latency", "--write-random-latency", "--write-stall-every", "--write-stall-ms"};
    static const char* const kRead[] = {
        "--read-rate",    "--read-slow-after",     "--read-slow-from",   "--read-slow-rate",
        "--read-latency", "--read-random-latency", "--read-stall-every", "--read-stall-ms"};
    for (const char* option : kWrite)
        if (name == option)
            return &model.writePace;
    for (const char* option : kRead)
        if (name == option)
            return &model.readPace;
    return nullptr;
}

} // namespace

std::string UsageText() {
    return kUsage;
}

ParsedOptions ParseFakeOptions(const std::vector<std::string>& args) {
    // Help wins over everything else, including a missing --size, unknown options, or "--help"
    // given as another option's value.
    for (const std::string& a : args)
        if (a == "-h" || a == "--help") {
            ParsedOptions result;
            result.ok = true;
            result.options.help = true;
            return result;
        }

    FakeOptions o;
    // Kept as optionals so that "not given" can be told apart from 0 when they are checked after
    // the walk.
    std::optional<std::uint64_t> size, real, wrap, remap;
    bool beyondGiven = false;
    bool contentGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        // Only long options are split at '=': "--size=16GB" gives the name "--size" and the value
        // "16GB". "-o=x" stays whole and is rejected as unknown.
        if (name.rfind("--", 0) == 0) {
            if (const auto eq = name.find('='); eq != std::string::npos) {
                inlineValue = name.substr(eq + 1);
                name.resize(eq);
            }
        }
        // Fetches the option's value from "--name=value" or the next argument.
        std::string value;
        // Taking the next argument advances i, so the outer loop skips it. Such a value may start
        // with '-', as in "--store -x". This fails only when the option is last and has no inline
        // value.
        auto takeValue = [&]() -> bool {
            if (inlineValue) {
                value = *inlineValue;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            value = args[++i];
            return true;
        };
        auto takeSize = [&](std::optional<std::uint64_t>& into, std::string& error) -> bool {
            if (!takeValue()) {
                error = name + " needs a size";
                return false;
            }
            std::uint64_t bytes = 0;
            if (!fake::ParseSize(value, bytes, error)) {
                error = name + ": " + error;
                return false;
            }
            into = bytes;
            return true;
        };

        // A time in whole units, up to a minute.
        auto takeTime = [&](std::chrono::nanoseconds& into, std::uint64_t unitNs,
                            std::string& error) -> bool {
            // The most allowed, in units: 60,000,000 for microseconds (1000 ns) and 60,000 for
            // milliseconds. That keeps n*unitNs far inside 64 bits. from_chars into an unsigned
            // value rejects a sign.
            const std::uint64_t most = 60'000'000'000 / unitNs;
            std::uint64_t n = 0;
            const char* end = nullptr;
            bool parsed = takeValue();
            if (parsed) {
                end = value.data() + value.size();
                const auto [ptr, ec] = std::from_chars(value.data(), end, n);
                parsed = !value.empty() && ec == std::errc{} && ptr == end && n <= most;
            }
            if (!parsed) {
                error = name + " needs a whole number from 0 to " + std::to_string(most);
                return false;
            }
            into = std::chrono::nanoseconds(n * unitNs);
            return true;
        };

        std::string error;
        if (auto* pace = PaceOf(name, o.model); pace != nullptr) {
            // Strips the prefix to find the field. "--read-latency" drops 7 characters and becomes
            // "latency"; "--write-latency" drops 2 and becomes "write-latency"; "--slow-after"
            // becomes "slow-after". That is why both forms are compared below.
            const bool read = name.rfind("--read-", 0) == 0;
            const std::string what = name.substr(read ? 7 : 2);
            bool ok = true;
            if (what == "latency" || what == "write-latency")
                ok = takeTime(pace->sequentialLatency, 1000, error);
            else if (what == "random-latency" || what == "write-random-latency")
                ok = takeTime(pace->randomLatency, 1000, error);
            else if (what == "stall-ms" || what == "write-stall-ms")
                ok = takeTime(pace->stallTime, 1'000'000, error);
            else {
                std::optional<std::uint64_t> bytes;
                ok = takeSize(bytes, error);
                // Rates and --slow-from may be 0; --slow-from 0 puts every offset at or past the
                // slow point.
                const bool zeroAllowed =
                    what == "rate" || what == "write-rate" || what == "slow-from";
                // *bytes is read only when ok, since bytes stays empty after a failure.
                if (ok && *bytes == 0 && !zeroAllowed)
                    return Fail(name + " must be above 0");
                if (!ok)
                    return Fail(error);
                if (what == "rate" || what == "write-rate")
                    pace->rate = *bytes;
                else if (what == "slow-after")
                    pace->slowAfter = bytes;
                else if (what == "slow-from")
                    pace->slowFrom = bytes;
                else if (what == "slow-rate")
                    pace->slowRate = *bytes;
                else if (what == "stall-every" || what == "write-stall-every")
                    pace->stallEvery = *bytes;
            }
            if (!ok)
                return Fail(error);
        } else if (name == "--size" || name == "--real" || name == "--wrap") {
            // --size, --real and --wrap share one path; a repeated option overwrites the earlier
            // value.
            auto& into = name == "--size" ? size : name == "--real" ? real : wrap;
            if (!takeSize(into, error))
                return Fail(error);
        } else if (name == "--remap") {
            if (!takeSize(remap, error))
                return Fail(error);
        } else if (name == "--beyond") {
            if (!takeValue())
                return Fail("--beyond needs a mode: wrap, zeros, drop, stale, error or read-error");
            const auto mode = BeyondByName(value);
            if (!mode)
                return Fail("--beyond: unknown mode '" + value +
                            "' (use wrap, zeros, drop, stale, error or read-error)");
            o.model.beyond = *mode;
            beyondGiven = true;
        } else if (name == "--content") {
            if (!takeValue() || (value != "random" && value != "zeros"))
                return Fail("--content needs random or zeros");
            o.randomContent = value == "random";
            contentGiven = true;
        } else if (name == "--short-at") {
            if (!takeValue() || value.empty())
                return Fail("--short-at needs a list of offsets");
            std::size_t from = 0;
            // Splits at commas: "4096,8192" gives two offsets. A trailing comma or an empty item
            // passes an empty string to ParseSize. The offsets need not be sorted, since Cut looks
            // at all of them.
            while (from <= value.size()) {
                const std::size_t comma = std::min(value.find(',', from), value.size());
                const std::string item = value.substr(from, comma - from);
                std::uint64_t at = 0;
                if (!fake::ParseSize(item, at, error))
                    return Fail("--short-at: " + error);
                // A multiple of 512 means a request that Cut stops at one ends on a sector
                // boundary.
                if (at % 512 != 0)
                    return Fail("--short-at: '" + item +
                                "' is not a whole number of 512-byte "
                                "sectors");
                o.model.shortAt.push_back(at);
                from = comma + 1;
            }
        } else if (name == "--cache") {
            if (!takeValue())
                return Fail("--cache needs a number of sectors");
            std::size_t units = 0;
            const char* end = value.data() + value.size();
            const auto [ptr, ec] = std::from_chars(value.data(), end, units);
            // Parsed in the same way as the times; 0 means no cache.
            if (value.empty() || ec != std::errc{} || ptr != end || units > kMaxCacheUnits)
                return Fail("--cache: '" + value + "' is not a number of sectors from 0 to " +
                            std::to_string(kMaxCacheUnits));
            o.model.cacheUnits = units;
        } else if (name == "--cache-policy") {
            if (!takeValue() || (value != "fifo" && value != "lru" && value != "direct"))
                return Fail("--cache-policy needs fifo, lru or direct");
            // The Fifo fallback covers "fifo", the only other value the check above lets through.
            o.model.cachePolicy = value == "lru"      ? CachePolicy::Lru
                                  : value == "direct" ? CachePolicy::Direct
                                                      : CachePolicy::Fifo;
        } else if (name == "--cache-scope") {
            if (!takeValue() || (value != "all" && value != "lost"))
                return Fail("--cache-scope needs all or lost");
            o.model.cacheLostOnly = value == "lost";
        } else if (name == "--volatile-cache") {
            if (!takeValue() || (value != "lost" && value != "all"))
                return Fail("--volatile-cache needs lost or all");
            o.model.volatileCache =
                value == "all" ? fake::VolatileCache::All : fake::VolatileCache::Lost;
        } else if (name == "--store") {
            if (!takeValue() || value.empty())
                return Fail("--store needs a file name");
            o.storePath = value;
        } else if (name == "-o") {
            if (!takeValue() || value.empty())
                return Fail("-o needs mount options");
            // Repeated -o values are joined: "-o allow_other -o ro" gives "allow_other,ro".
            o.fuseOptions += (o.fuseOptions.empty() ? "" : ",") + value;
        } else if (name == "-f" || name == "--foreground") {
            o.foreground = true;
        } else if (name == "--no-direct-io") {
            o.directIo = false;
        } else if (name == "--debug") {
            o.debug = true;
        } else if (inlineValue || (!name.empty() && name[0] == '-')) {
            return Fail("unknown option '" + args[i] + "'");
        } else if (o.mountpoint.empty()) {
            o.mountpoint = name;
        } else {
            return Fail("only one mount point may be given, got '" + o.mountpoint + "' and '" +
                        name + "'");
        }
        // Flags take no inline value: "--debug=1" sets the flag above but then fails here.
        if (inlineValue && (name == "-f" || name == "--foreground" || name == "--no-direct-io" ||
                            name == "--debug"))
            return Fail(name + " takes no value");
    }

    if (o.mountpoint.empty())
        return Fail("no mount point given");
    // A store file forces zero content: an explicit "--content random" is an error, while
    // "--content zeros" is accepted.
    if (!o.storePath.empty()) {
        if (contentGiven && o.randomContent)
            return Fail("--content random applies to the memory medium; a --store file holds "
                        "what it holds");
        o.randomContent = false;
    }
    if (!size || *size == 0)
        return Fail("--size is required and must be above 0");
    o.model.size = *size;
    // Without --real, the drive is genuine: real equals size.
    o.model.real = real.value_or(*size);
    if (o.model.real > o.model.size)
        return Fail("--real must not exceed --size");
    if (wrap) {
        // --wrap without --beyond passes, since the default mode is Wrap.
        if (beyondGiven && o.model.beyond != Beyond::Wrap && o.model.beyond != Beyond::Stale)
            return Fail("--wrap applies only to --beyond wrap or stale");
        if (*wrap == 0 || *wrap % 512 != 0)
            return Fail("--wrap must be a multiple of 512 bytes above 0");
        o.model.wrap = *wrap;
    }
    // A wrap of 0 means the real capacity, so with real 0 there is no period to alias onto.
    // "--size 1GB --real 0" fails here, but passes with --beyond zeros.
    if ((o.model.beyond == Beyond::Wrap || o.model.beyond == Beyond::Stale) && o.model.wrap == 0 &&
        o.model.real == 0)
        return Fail("--real 0 leaves nothing to alias onto: give --wrap or another --beyond");

    if (remap) {
        if (*remap == 0 || *remap % 512 != 0)
            return Fail("--remap must be a multiple of 512 bytes above 0");
        o.model.remap = *remap;
    }
    for (const auto* pace : {&o.model.writePace, &o.model.readPace}) {
        const std::string p = pace == &o.model.readPace ? "--read-" : "--";
        // slowAfter and slowFrom count as given when present, even --slow-from 0. "--slow-after
        // 1GB" alone fails, "--slow-rate 1MB" alone fails, and the two together pass.
        if ((pace->slowAfter || pace->slowFrom) != (pace->slowRate != 0))
            return Fail(p + "slow-after or " + p + "slow-from goes with " + p +
                        "slow-rate, all above 0");
        const std::string stall = p == "--" ? "--write-stall-" : "--read-stall-";
        // Both must be given together, both above 0: --write-stall-every without --write-stall-ms
        // fails, and so does --write-stall-ms 0 beside it.
        if ((pace->stallEvery != 0) != (pace->stallTime.count() != 0))
            return Fail(stall + "every and " + stall + "ms go together, both above 0");
    }

    ParsedOptions result;
    result.ok = true;
    result.options = std::move(o);
    return result;
}

} // namespace corvane::fakeflash
