/*
 * Tests ParseFakeOptions on whitespace-split command lines. They check the parsed FakeOptions and
 * DriveModel fields and the defaults, and for refused lines they check the error text. Covered
 * cases include decimal and binary size suffixes, the "=" and space forms, repeated -o values,
 * separate read and write pace settings, and options that are only valid in pairs or with certain
 * modes.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "fake_options.h"

namespace corvane::fakeflash {
namespace {

// Splits with operator>> and no quoting, so no test argument can contain a space; an empty line
// yields no arguments.
std::vector<std::string> Split(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

TEST(FakeOptions, TheCommandLineOfAHandMadeFake) {
    // Mixes both forms: "--real=8GiB" with "=" and "--size 16GB" with a space. -f sets foreground,
    // and --no-direct-io clears directIo.
    const ParsedOptions p = ParseFakeOptions(
        Split("/mnt/fake --size 16GB --real=8GiB --beyond stale --wrap 4GiB --cache 64 "
              "--cache-policy lru --store /tmp/s -f -o allow_other -o ro --no-direct-io"));
    ASSERT_TRUE(p.ok) << p.error;
    const FakeOptions& o = p.options;
    EXPECT_EQ(o.mountpoint, "/mnt/fake");
    // GB is decimal, 16 × 10^9 bytes; the GiB used for --real is binary, 8 × 2^30.
    EXPECT_EQ(o.model.size, 16'000'000'000ULL);
    EXPECT_EQ(o.model.real, 8ULL << 30);
    EXPECT_EQ(o.model.beyond, Beyond::Stale);
    EXPECT_EQ(o.model.wrap, 4ULL << 30);
    EXPECT_EQ(o.model.cacheUnits, 64U);
    EXPECT_EQ(o.model.cachePolicy, CachePolicy::Lru);
    EXPECT_EQ(o.storePath, "/tmp/s");
    EXPECT_TRUE(o.foreground);
    EXPECT_FALSE(o.directIo);
    // The two -o values are joined in order with a comma.
    EXPECT_EQ(o.fuseOptions, "allow_other,ro");
}

// Options with the read- prefix fill readPace; those with write- or with no prefix, such as
// --slow-from and --slow-rate, fill writePace. Latencies are whole microseconds, stall times
// milliseconds, and 20MB is 20,000,000.
TEST(FakeOptions, PaceOfReadsAndWritesGoesToItsOwnDirection) {
    const ParsedOptions p = ParseFakeOptions(
        Split("m --size 1GB --write-rate 20MB --write-latency 300 --write-random-latency 2000 "
              "--write-stall-every 64MiB --write-stall-ms 250 --slow-from 512MiB --slow-rate 1MB "
              "--read-rate=40MB --read-random-latency 500 --read-slow-after 1GiB "
              "--read-slow-rate 2MB"));
    ASSERT_TRUE(p.ok) << p.error;
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    const fake::PaceModel& w = p.options.model.writePace;
    EXPECT_EQ(w.rate, 20'000'000U);
    EXPECT_EQ(w.sequentialLatency, microseconds(300));
    EXPECT_EQ(w.randomLatency, microseconds(2000));
    EXPECT_EQ(w.stallEvery, 64U << 20);
    EXPECT_EQ(w.stallTime, milliseconds(250));
    EXPECT_EQ(w.slowFrom, std::optional<std::uint64_t>(512U << 20));
    // Only --slow-from was given, so slowAfter stays unset.
    EXPECT_FALSE(w.slowAfter);
    EXPECT_EQ(w.slowRate, 1'000'000U);
    const fake::PaceModel& r = p.options.model.readPace;
    EXPECT_EQ(r.rate, 40'000'000U);
    // A read setting that was not given keeps 0, as stallEvery does below.
    EXPECT_EQ(r.sequentialLatency, microseconds(0));
    EXPECT_EQ(r.randomLatency, microseconds(500));
    EXPECT_EQ(r.slowAfter, std::optional<std::uint64_t>(1ULL << 30));
    EXPECT_EQ(r.slowRate, 2'000'000U);
    EXPECT_EQ(r.stallEvery, 0U);
}

// With only a mount point and --size: real equals size, beyond is Wrap with wrap 0, there is no
// cache, and the medium lives in memory with random content. The disk runs as a daemon with direct
// I/O.
TEST(FakeOptions, DefaultsMakeAGenuineDriveInMemoryAsADaemon) {
    const ParsedOptions p = ParseFakeOptions(Split("m --size 1GB"));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.model.real, 1'000'000'000ULL);
    EXPECT_EQ(p.options.model.beyond, Beyond::Wrap);
    EXPECT_EQ(p.options.model.wrap, 0U);
    EXPECT_EQ(p.options.model.cacheUnits, 0U);
    EXPECT_TRUE(p.options.storePath.empty());
    EXPECT_FALSE(p.options.foreground);
    EXPECT_TRUE(p.options.directIo);
    EXPECT_TRUE(p.options.randomContent);
    EXPECT_TRUE(p.options.model.shortAt.empty());
    // --help wins even after an unknown option that would otherwise make the line refused.
    EXPECT_TRUE(ParseFakeOptions(Split("--bogus --help")).options.help);
}

// --content zeros clears randomContent, and --short-at takes a comma-separated list of sizes.
TEST(FakeOptions, ContentDropAndShortTransfers) {
    const ParsedOptions p =
        ParseFakeOptions(Split("m --size 1GB --real 512MiB --beyond drop --content zeros "
                               "--short-at 1MiB,4096"));
    ASSERT_TRUE(p.ok) << p.error;
    EXPECT_EQ(p.options.model.beyond, Beyond::Drop);
    EXPECT_FALSE(p.options.randomContent);
    EXPECT_EQ(p.options.model.shortAt, (std::vector<std::uint64_t>{1ULL << 20, 4096}));
    // A store file holds what it holds.
    EXPECT_FALSE(ParseFakeOptions(Split("m --size 1GB --store f")).options.randomContent);
    // Refused lines: an unknown content value, a short-at offset of 100, a trailing comma in the
    // list, and random content with a store file.
    for (const char* line :
         {"m --size 1GB --content ones", "m --size 1GB --short-at 100",
          "m --size 1GB --short-at 1MiB,", "m --size 1GB --store f --content random"}) {
        const ParsedOptions bad = ParseFakeOptions(Split(line));
        EXPECT_FALSE(bad.ok) << line;
        EXPECT_FALSE(bad.error.empty()) << line;
    }
}

TEST(FakeOptions, BadCommandLinesAreRefusedWithTheReason) {
    // Some reasons explained: "16G" is ambiguous between decimal and binary; --size 0 counts as
    // missing; --wrap and --remap must be multiples of 512; with the default wrap mode, --real 0
    // leaves nothing to alias onto; each slow or stall setting needs its partner.
    const struct {
        const char* line;
        const char* reason;
    } cases[] = {
        {"--size 1GB", "no mount point"},
        {"m", "--size is required"},
        {"m --size 0", "--size is required"},
        {"m --size", "--size needs a size"},
        {"m --size 16G", "ambiguous"},
        {"m --size 1GB --real 2GB", "--real must not exceed --size"},
        {"m --size 1GB --beyond maybe", "unknown mode 'maybe'"},
        {"m --size 1GB --real 1MB --wrap 1000", "multiple of 512"},
        {"m --size 1GB --real 1MB --wrap 256", "multiple of 512"},
        {"m --size 1GB --cache-scope some", "all or lost"},
        {"m --size 1GB --volatile-cache", "--volatile-cache needs lost or all"},
        {"m --size 1GB --volatile-cache yes", "--volatile-cache needs lost or all"},
        {"m --size 1GB --real 1MB --beyond zeros --wrap 1MiB", "only to --beyond wrap or stale"},
        {"m --size 1GB --real 0", "nothing to alias onto"},
        {"m --size 1GB --cache -1", "not a number of sectors"},
        {"m --size 1GB --cache 4k", "not a number of sectors"},
        {"m --size 1GB --cache 99999999", "not a number of sectors"},
        {"m --size 1GB --cache-policy random", "fifo, lru or direct"},
        {"m --size 1GB --store", "needs a file name"},
        {"m --size 1GB -x", "unknown option '-x'"},
        {"m --size 1GB --colour=red", "unknown option '--colour=red'"},
        {"m --size 1GB --foreground=yes", "takes no value"},
        {"m n --size 1GB", "only one mount point"},
        {"m --size 1GB --remap 1000", "--remap must be a multiple of 512"},
        {"m --size 1GB --slow-after 1GiB", "--slow-after or --slow-from goes with --slow-rate"},
        {"m --size 1GB --slow-after 1GiB --slow-rate 0", "--slow-rate must be above 0"},
        {"m --size 1GB --read-slow-from 1GiB",
         "--read-slow-after or --read-slow-from goes with --read-slow-rate"},
        {"m --size 1GB --write-stall-every 64MiB", "--write-stall-every and --write-stall-ms"},
        {"m --size 1GB --read-stall-ms 5", "--read-stall-every and --read-stall-ms"},
        {"m --size 1GB --read-latency 1ms", "--read-latency needs a whole number"},
        {"m --size 1GB --write-random-latency 60000001", "from 0 to 60000000"},
    };
    for (const auto& c : cases) {
        const ParsedOptions p = ParseFakeOptions(Split(c.line));
        EXPECT_FALSE(p.ok) << c.line;
        // Only checks that the reason appears somewhere in the error, so a message can carry more
        // text around it.
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << c.line << ": " << p.error;
    }
    // Zero real capacity is a drive of nothing but errors or dropped writes: allowed.
    EXPECT_TRUE(ParseFakeOptions(Split("m --size 1GB --real 0 --beyond error")).ok);
}

} // namespace
} // namespace corvane::fakeflash
