/*
 * Turns the text of each bay-file key into a SimDriveConfig field, then checks the rules that join
 * keys. Each reader takes the value text and the config, writes its field only when the value is
 * valid, and returns an empty string or a message quoting the value. kKeys maps lower-case key
 * names to these readers, and FindBayKey looks names up case-insensitively. CheckBayDrive runs
 * once per drive after all its keys are read; the map of given keys tells it which rules apply.
 */
#include "os/sim/sim_bay_keys.h"

#include <chrono>
#include <limits>

#include "fake/size_text.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_bay_text.h"

namespace corvane::os::sim {
namespace {

std::string Quoted(std::string_view value) {
    return "'" + std::string(value) + "'";
}

// Accepts at most width characters, each printable ASCII (0x20 to 0x7E). Where char is signed,
// bytes of 0x80 and above are negative and fail the first test; where it is unsigned, they fail
// the second. field keeps its old value when the text is refused.
std::string ReadText(std::string_view value, std::string& field, std::size_t width) {
    if (value.size() > width)
        return Quoted(value) + " is longer than " + std::to_string(width) + " characters";
    for (char c : value) {
        if (c < 0x20 || c > 0x7E)
            return Quoted(value) + " holds a character outside printable ASCII";
    }
    field = std::string(value);
    return {};
}

// Reads one of the words of a table into field.
template <typename T, std::size_t N>
std::string ReadWord(std::string_view value, T& field,
                     const std::pair<std::string_view, T> (&words)[N]) {
    // Matching ignores case because every table word here is lower-case. On no match the error
    // lists every word in table order, such as "ok | fail | sense".
    const std::string lower = LowerAscii(value);
    std::string list;
    for (const auto& [word, meaning] : words) {
        if (lower == word) {
            field = meaning;
            return {};
        }
        list += (list.empty() ? "" : " | ") + std::string(word);
    }
    return Quoted(value) + " is not one of " + list;
}

std::string ReadSize(std::string_view value, std::uint64_t& field) {
    std::uint64_t size = 0;
    std::string error;
    // The parser's own message is dropped in favour of one fixed text naming the accepted forms.
    if (!fake::ParseSize(value, size, error, fake::kWholeSize))
        return Quoted(value) +
               " is not a size (whole bytes, or a whole number with KB, MB, GB, TB, KiB, "
               "MiB, GiB or TiB)";
    field = size;
    return {};
}

// The widths 8, 16 and 4 are those of the vendor, product and revision fields of a SCSI INQUIRY
// answer.
std::string Vendor(std::string_view v, SimDriveConfig& d) {
    return ReadText(v, d.vendor, 8);
}
std::string Product(std::string_view v, SimDriveConfig& d) {
    return ReadText(v, d.product, 16);
}
std::string Revision(std::string_view v, SimDriveConfig& d) {
    return ReadText(v, d.revision, 4);
}

std::string Peripheral(std::string_view v, SimDriveConfig& d) {
    const std::optional<std::uint64_t> n = ParseBayNumber(v);
    // Refusing numbers above 255 keeps the one-byte cast from truncating.
    if (!n || *n > 255)
        return Quoted(v) + " is not a byte value (0 to 255, or 0x00 to 0xFF)";
    d.peripheral = static_cast<std::uint8_t>(*n);
    return {};
}

std::string Inquiry(std::string_view v, SimDriveConfig& d) {
    static constexpr std::pair<std::string_view, InquiryAnswer> kWords[] = {
        {"ok", InquiryAnswer::Ok}, {"fail", InquiryAnswer::Fail}, {"sense", InquiryAnswer::Sense}};
    return ReadWord(v, d.inquiry, kWords);
}

std::string Serial(std::string_view v, SimDriveConfig& d) {
    return ReadText(v, d.serial, 200);
}

std::string SerialPageKey(std::string_view v, SimDriveConfig& d) {
    static constexpr std::pair<std::string_view, SerialPage> kWords[] = {
        {"ok", SerialPage::Ok},           {"absent", SerialPage::Absent},
        {"short", SerialPage::Short},     {"wrong-page", SerialPage::WrongPage},
        {"overrun", SerialPage::Overrun}, {"binary", SerialPage::Binary}};
    return ReadWord(v, d.serialPage, kWords);
}

// Creates the USB identity on first use, so giving any usb_ key gives the drive one, which
// Identity then reports.
UsbDeviceIdentity& Usb(SimDriveConfig& d) {
    if (!d.usb)
        d.usb.emplace();
    return *d.usb;
}

// "0781:5567": the vendor and product ids, four hex digits each.
std::string UsbId(std::string_view v, SimDriveConfig& d) {
    const std::string bad = Quoted(v) + " is not vendor:product in hex digits (such as 0781:5567)";
    const std::size_t colon = v.find(':');
    // Only the exact 9-character form with the colon at index 4 passes. "0781:5567" reads as
    // vendor 0x0781 and product 0x5567, and neither id is stored unless both halves parse.
    if (v.size() != 9 || colon != 4)
        return bad;
    const std::optional<std::uint64_t> vendor = ParseBayNumber("0x" + std::string(v.substr(0, 4)));
    const std::optional<std::uint64_t> product = ParseBayNumber("0x" + std::string(v.substr(5)));
    if (!vendor || !product)
        return bad;
    Usb(d).vendorId = static_cast<std::uint16_t>(*vendor);
    Usb(d).productId = static_cast<std::uint16_t>(*product);
    return {};
}
std::string UsbManufacturer(std::string_view v, SimDriveConfig& d) {
    return ReadText(v, Usb(d).manufacturer, 126);
}
std::string UsbProduct(std::string_view v, SimDriveConfig& d) {
    return ReadText(v, Usb(d).product, 126);
}
std::string UsbSerial(std::string_view v, SimDriveConfig& d) {
    return ReadText(v, Usb(d).serial, 126);
}

std::string Type(std::string_view v, SimDriveConfig& d) {
    // "none" maps to kDriveNoRootDir, the type GetDriveType also reports for a drive the bay
    // cannot find.
    static constexpr std::pair<std::string_view, DriveType> kWords[] = {
        {"removable", kDriveRemovable}, {"fixed", kDriveFixed},   {"cdrom", kDriveCdrom},
        {"ramdisk", kDriveRamdisk},     {"remote", kDriveRemote}, {"none", kDriveNoRootDir}};
    return ReadWord(v, d.type, kWords);
}

std::string Bus(std::string_view v, SimDriveConfig& d) {
    const std::string lower = LowerAscii(v);
    // A bus name matches without regard to case and stores its index in kBusTypeNames. Anything
    // else is read as a number with an optional leading minus.
    for (std::int32_t i = 0; i < kBusTypeCount; ++i) {
        if (lower == LowerAscii(kBusTypeNames[i])) {
            d.bus = i;
            return {};
        }
    }
    const bool negative = !v.empty() && v.front() == '-';
    const std::optional<std::uint64_t> n = ParseBayNumber(negative ? v.substr(1) : v);
    constexpr std::uint64_t kMax = std::numeric_limits<std::int32_t>::max();
    // The negative side allows one more, so "-2147483648" passes and "2147483648" is refused,
    // giving exactly the 32-bit signed range.
    if (!n || *n > kMax + (negative ? 1 : 0))
        return Quoted(v) + " is not a bus type name (usb, sata, sd, ...) or a 32-bit number";
    // Negating in 64 bits before narrowing keeps -2147483648 from overflowing.
    d.bus = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(*n))
                     : static_cast<std::int32_t>(*n);
    return {};
}

std::string Sector(std::string_view v, SimDriveConfig& d) {
    const std::optional<std::uint64_t> n = ParseBayNumber(v);
    // A power of two has a single bit set, so n & (n - 1) is zero: 4096 & 4095 is 0 and passes,
    // while 1000 & 999 is not zero and fails.
    if (!n || *n < 512 || *n > 65536 || (*n & (*n - 1)) != 0)
        return Quoted(v) + " is not a power of two from 512 to 65536";
    d.sector = static_cast<std::uint32_t>(*n);
    return {};
}

std::string Size(std::string_view v, SimDriveConfig& d) {
    return ReadSize(v, d.size);
}

std::string Geometry(std::string_view v, SimDriveConfig& d) {
    const std::string bad =
        Quoted(v) + " is not cylinders/heads/sectors-per-track (such as 1946/255/63)";
    std::uint64_t parts[3] = {};
    std::string_view rest = v;
    // Every part before the last must end at a slash, and the last must not. In "1946/255" the
    // second part finds no slash, in "1/2/3/4" the third still finds one, and both are refused.
    for (int i = 0; i < 3; ++i) {
        const std::size_t slash = rest.find('/');
        if ((i < 2) == (slash == std::string_view::npos))
            return bad;
        const std::optional<std::uint64_t> n = ParseBayNumber(rest.substr(0, slash));
        if (!n)
            return bad;
        parts[i] = *n;
        rest = i < 2 ? rest.substr(slash + 1) : std::string_view();
    }
    constexpr std::uint64_t kMax32 = std::numeric_limits<std::uint32_t>::max();
    // Cylinders have no bound here. Whether the whole size fits 64 bits is checked in
    // CheckBayDrive, once the sector size is known.
    if (parts[1] == 0 || parts[2] == 0 || parts[1] > kMax32 || parts[2] > kMax32)
        return Quoted(v) + ": heads and sectors per track must be 1 to 4294967295";
    d.geometry =
        Chs{parts[0], static_cast<std::uint32_t>(parts[1]), static_cast<std::uint32_t>(parts[2])};
    return {};
}

// real, period and remap are optional fields set only when their value parses; CheckBayDrive
// relies on this when it dereferences them.
std::string Real(std::string_view v, SimDriveConfig& d) {
    std::uint64_t real = 0;
    std::string error = ReadSize(v, real);
    if (error.empty())
        d.real = real;
    return error;
}

std::string BeyondKey(std::string_view v, SimDriveConfig& d) {
    static constexpr std::pair<std::string_view, Beyond> kWords[] = {
        {"wrap", Beyond::Wrap},
        {"drop", Beyond::Drop},
        {"error", Beyond::Error},
        {"stale", Beyond::Stale},
        {"read-error", Beyond::ReadError}};
    return ReadWord(v, d.beyond, kWords);
}

std::string ContentKey(std::string_view v, SimDriveConfig& d) {
    static constexpr std::pair<std::string_view, Content> kWords[] = {{"random", Content::Random},
                                                                      {"zeros", Content::Zeros}};
    return ReadWord(v, d.content, kWords);
}

std::string Free(std::string_view v, SimDriveConfig& d) {
    return ReadSize(v, d.free);
}

// Items are split at commas and trimmed of spaces: "100, 2000-2100" gives the ranges 100 to 100
// and 2000 to 2100. A range whose last sector is below its first, or a trailing comma as in
// "100,", is refused. The list is replaced whole and only on success, and an empty value gives an
// empty list.
std::string ReadSectors(std::string_view v, std::vector<SectorRange>& ranges) {
    const std::string bad =
        Quoted(v) + " is not a list of sectors and ranges (such as 100, 2000-2100)";
    std::vector<SectorRange> read;
    std::string_view rest = v;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        const std::size_t dash = item.find('-');
        const std::optional<std::uint64_t> first = ParseBayNumber(item.substr(0, dash));
        const std::optional<std::uint64_t> last =
            dash == std::string_view::npos ? first : ParseBayNumber(item.substr(dash + 1));
        if (!first || !last || *last < *first || (comma != std::string_view::npos && rest.empty()))
            return bad;
        read.push_back(SectorRange{*first, *last});
    }
    ranges = std::move(read);
    return {};
}

std::string Cache(std::string_view v, SimDriveConfig& d) {
    // The count is bounded to 32 bits here. The bytes it makes with the sector size are bounded in
    // CheckBayDrive.
    const std::optional<std::uint64_t> n = ParseBayNumber(v);
    if (!n || *n > std::numeric_limits<std::uint32_t>::max())
        return Quoted(v) + " is not a number of sectors";
    d.cacheSectors = static_cast<std::uint32_t>(*n);
    return {};
}

std::string CachePolicyKey(std::string_view v, SimDriveConfig& d) {
    static constexpr std::pair<std::string_view, CachePolicy> kWords[] = {
        {"fifo", CachePolicy::Fifo}, {"lru", CachePolicy::Lru}, {"direct", CachePolicy::Direct}};
    return ReadWord(v, d.cachePolicy, kWords);
}

std::string CacheScopeKey(std::string_view v, SimDriveConfig& d) {
    static constexpr std::pair<std::string_view, CacheScope> kWords[] = {
        {"all", CacheScope::All}, {"lost", CacheScope::Lost}};
    return ReadWord(v, d.cacheScope, kWords);
}

std::string VolatileCacheKey(std::string_view v, SimDriveConfig& d) {
    static constexpr std::pair<std::string_view, fake::VolatileCache> kWords[] = {
        {"none", fake::VolatileCache::None},
        {"lost", fake::VolatileCache::Lost},
        {"all", fake::VolatileCache::All}};
    return ReadWord(v, d.volatileCache, kWords);
}

std::string ReplugKey(std::string_view v, SimDriveConfig& d) {
    static constexpr std::pair<std::string_view, ReplugPlay> kWords[] = {
        {"none", ReplugPlay::None},
        {"same", ReplugPlay::Same},
        {"other", ReplugPlay::Other},
        {"never", ReplugPlay::Never}};
    return ReadWord(v, d.replug, kWords);
}

std::string Period(std::string_view v, SimDriveConfig& d) {
    std::uint64_t period = 0;
    std::string error = ReadSize(v, period);
    if (error.empty())
        d.period = period;
    return error;
}

std::string ReadErrors(std::string_view v, SimDriveConfig& d) {
    return ReadSectors(v, d.readErrors);
}
std::string WriteErrors(std::string_view v, SimDriveConfig& d) {
    return ReadSectors(v, d.writeErrors);
}

std::string ShortTransfers(std::string_view v, SimDriveConfig& d) {
    return ReadSectors(v, d.shortTransfers);
}

std::string VanishAfter(std::string_view v, SimDriveConfig& d) {
    const std::optional<std::uint64_t> n = ParseBayNumber(v);
    if (!n)
        return Quoted(v) + " is not a number of transfers";
    d.vanishAfter = *n;
    return {};
}

// 60,000,000 microseconds is 60 seconds. It bounds delay_us and the latency keys, and divided by
// 1000 it bounds the stall milliseconds.
constexpr std::uint64_t kMaxDelayMicroseconds = 60'000'000;

std::string DelayUs(std::string_view v, SimDriveConfig& d) {
    const std::optional<std::uint64_t> n = ParseBayNumber(v);
    if (!n || *n > kMaxDelayMicroseconds)
        return Quoted(v) + " is not a delay in microseconds (0 to 60000000)";
    // The bound also keeps the value inside 32 bits before the cast.
    d.delayMicroseconds = static_cast<std::uint32_t>(*n);
    return {};
}

std::string Remap(std::string_view v, SimDriveConfig& d) {
    std::uint64_t keep = 0;
    std::string error = ReadSize(v, keep);
    if (error.empty())
        d.remap = keep;
    return error;
}

std::string RemapLost(std::string_view v, SimDriveConfig& d) {
    // zeros stores false and stale stores true in remapStale.
    static constexpr std::pair<std::string_view, bool> kWords[] = {{"zeros", false},
                                                                   {"stale", true}};
    return ReadWord(v, d.remapStale, kWords);
}

std::string Rate(std::string_view v, fake::PaceModel& pace) {
    return ReadSize(v, pace.rate);
}
std::string WriteRate(std::string_view v, SimDriveConfig& d) {
    return Rate(v, d.writePace);
}
std::string ReadRate(std::string_view v, SimDriveConfig& d) {
    return Rate(v, d.readPace);
}

std::string Microseconds(std::string_view v, std::chrono::nanoseconds& field) {
    const std::optional<std::uint64_t> n = ParseBayNumber(v);
    if (!n || *n > kMaxDelayMicroseconds)
        return Quoted(v) + " is not a time in microseconds (0 to 60000000)";
    // Stored as nanoseconds; the largest value, 6 × 10^10 ns, fits the duration's count.
    field = std::chrono::microseconds(*n);
    return {};
}
std::string ReadLatency(std::string_view v, SimDriveConfig& d) {
    return Microseconds(v, d.readPace.sequentialLatency);
}
std::string ReadRandom(std::string_view v, SimDriveConfig& d) {
    return Microseconds(v, d.readPace.randomLatency);
}
std::string WriteLatency(std::string_view v, SimDriveConfig& d) {
    return Microseconds(v, d.writePace.sequentialLatency);
}
std::string WriteRandom(std::string_view v, SimDriveConfig& d) {
    return Microseconds(v, d.writePace.randomLatency);
}

// ReadSize stores the value before the zero test, so "0" is refused with the field already set to
// 0. The parse stops on the error either way.
std::string StallEvery(std::string_view v, fake::PaceModel& pace) {
    std::string error = ReadSize(v, pace.stallEvery);
    if (error.empty() && pace.stallEvery == 0)
        return Quoted(v) + " is not a size above 0";
    return error;
}
std::string ReadStallEvery(std::string_view v, SimDriveConfig& d) {
    return StallEvery(v, d.readPace);
}
std::string WriteStallEvery(std::string_view v, SimDriveConfig& d) {
    return StallEvery(v, d.writePace);
}
std::string StallMs(std::string_view v, std::chrono::nanoseconds& field) {
    const std::optional<std::uint64_t> n = ParseBayNumber(v);
    // 60000 ms is the same 60-second bound as the microsecond keys.
    if (!n || *n > kMaxDelayMicroseconds / 1000)
        return Quoted(v) + " is not a time in milliseconds (0 to 60000)";
    field = std::chrono::milliseconds(*n);
    return {};
}
std::string ReadStallMs(std::string_view v, SimDriveConfig& d) {
    return StallMs(v, d.readPace.stallTime);
}
std::string WriteStallMs(std::string_view v, SimDriveConfig& d) {
    return StallMs(v, d.writePace.stallTime);
}

// The optional stays empty unless the value parses.
std::string OptionalSize(std::string_view v, std::optional<std::uint64_t>& field) {
    std::uint64_t bytes = 0;
    std::string error = ReadSize(v, bytes);
    if (error.empty())
        field = bytes;
    return error;
}
std::string SlowAfter(std::string_view v, SimDriveConfig& d) {
    return OptionalSize(v, d.writePace.slowAfter);
}
std::string SlowFrom(std::string_view v, SimDriveConfig& d) {
    return OptionalSize(v, d.writePace.slowFrom);
}
// A slow rate of 0 passes here; CheckBayDrive refuses it when the rate key is given.
std::string SlowRate(std::string_view v, SimDriveConfig& d) {
    return ReadSize(v, d.writePace.slowRate);
}
std::string ReadSlowAfter(std::string_view v, SimDriveConfig& d) {
    return OptionalSize(v, d.readPace.slowAfter);
}
std::string ReadSlowFrom(std::string_view v, SimDriveConfig& d) {
    return OptionalSize(v, d.readPace.slowFrom);
}
std::string ReadSlowRate(std::string_view v, SimDriveConfig& d) {
    return ReadSize(v, d.readPace.slowRate);
}

// sleep stores false and clock stores true in paceOnClock.
std::string PaceKey(std::string_view v, SimDriveConfig& d) {
    static constexpr std::pair<std::string_view, bool> kWords[] = {{"sleep", false},
                                                                   {"clock", true}};
    return ReadWord(v, d.paceOnClock, kWords);
}

std::string LockKey(std::string_view v, SimDriveConfig& d) {
    static constexpr std::pair<std::string_view, bool> kWords[] = {{"ok", false}, {"refuse", true}};
    return ReadWord(v, d.lockRefused, kWords);
}

std::string GeometryQuery(std::string_view v, SimDriveConfig& d) {
    static constexpr std::pair<std::string_view, bool> kWords[] = {{"ok", false}, {"fail", true}};
    return ReadWord(v, d.geometryFails, kWords);
}

// Every name is lower-case, which the lowering in FindBayKey needs, and table order is the order
// BayKeyNames lists in errors. A new key needs a reader and an entry here, plus a rule in
// CheckBayDrive if it depends on other keys.
constexpr BayKey kKeys[] = {
    {"vendor", Vendor},
    {"product", Product},
    {"revision", Revision},
    {"peripheral", Peripheral},
    {"inquiry", Inquiry},
    {"serial", Serial},
    {"serial_page", SerialPageKey},
    {"usb_id", UsbId},
    {"usb_manufacturer", UsbManufacturer},
    {"usb_product", UsbProduct},
    {"usb_serial", UsbSerial},
    {"type", Type},
    {"bus", Bus},
    {"sector", Sector},
    {"size", Size},
    {"geometry", Geometry},
    {"real", Real},
    {"beyond", BeyondKey},
    {"free", Free},
    {"content", ContentKey},
    {"cache", Cache},
    {"cache_policy", CachePolicyKey},
    {"cache_scope", CacheScopeKey},
    {"volatile_cache", VolatileCacheKey},
    {"replug", ReplugKey},
    {"period", Period},
    {"read_errors", ReadErrors},
    {"write_errors", WriteErrors},
    {"short_transfers", ShortTransfers},
    {"vanish_after", VanishAfter},
    {"delay_us", DelayUs},
    {"remap", Remap},
    {"remap_lost", RemapLost},
    {"write_rate", WriteRate},
    {"slow_after", SlowAfter},
    {"slow_from", SlowFrom},
    {"slow_rate", SlowRate},
    {"write_latency_us", WriteLatency},
    {"write_random_us", WriteRandom},
    {"write_stall_every", WriteStallEvery},
    {"write_stall_ms", WriteStallMs},
    {"read_rate", ReadRate},
    {"read_latency_us", ReadLatency},
    {"read_random_us", ReadRandom},
    {"read_stall_every", ReadStallEvery},
    {"read_stall_ms", ReadStallMs},
    {"read_slow_after", ReadSlowAfter},
    {"read_slow_from", ReadSlowFrom},
    {"read_slow_rate", ReadSlowRate},
    {"pace", PaceKey},
    {"lock", LockKey},
    {"geometry_query", GeometryQuery},
};

std::string Bytes(std::uint64_t n) {
    return std::to_string(n) + " bytes";
}

} // namespace

// Exposes the same static table FindBayKey searches, in table order.
std::span<const BayKey> BayKeys() {
    return kKeys;
}

// A linear search: "Sector" and "SECTOR" find the same entry. The pointer points into the static
// table, so it stays valid for the program's life.
const BayKey* FindBayKey(std::string_view name) {
    const std::string lower = LowerAscii(name);
    for (const BayKey& key : kKeys) {
        if (lower == key.name)
            return &key;
    }
    return nullptr;
}

std::string BayKeyNames() {
    std::string names;
    for (const BayKey& key : kKeys)
        names += (names.empty() ? "" : ", ") + std::string(key.name);
    return names;
}

// Every key of the drive has been read by now, so each field holds its parsed value or the
// config's default. A rule applies only when has shows its key was given. The first broken rule is
// returned, with the key whose line the error should name.
std::optional<BayKeyError> CheckBayDrive(const SimDriveConfig& d,
                                         const std::map<std::string, int>& given) {
    auto has = [&](const char* key) { return given.count(key) != 0; };
    // Every rule's message ends with this phrase, such as "512-byte sectors".
    const std::string sector = std::to_string(d.sector) + "-byte sectors";
    if (has("size") && d.size % d.sector != 0)
        return BayKeyError{"size", Bytes(d.size) + " is not a whole number of " + sector};
    if (has("real")) {
        // Dereferencing is sound because the real key being given means its reader succeeded and
        // set the optional.
        const std::uint64_t real = *d.real;
        if (real > d.size)
            return BayKeyError{"real", Bytes(real) + " is more than size (" + Bytes(d.size) + ")"};
        if (real % d.sector != 0)
            return BayKeyError{"real", Bytes(real) + " is not a whole number of " + sector};
        // A drive of size zero is exempt from both rules about having a real sector.
        if (real == 0 && d.size != 0 && d.beyond == Beyond::Wrap)
            return BayKeyError{"real", "a drive that wraps needs at least one real sector"};
        if (real == 0 && d.size != 0 && d.beyond == Beyond::Stale)
            return BayKeyError{"real", "a drive that reads stale data needs at least one real "
                                       "sector"};
    }
    if (has("geometry")) {
        const Chs chs = *d.geometry;
        // Heads times sectors per track fits 64 bits; the whole product may not.
        const std::uint64_t perCylinder = std::uint64_t{chs.heads} * chs.sectorsPerTrack;
        constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
        if (chs.cylinders != 0 &&
            (perCylinder > kMax / d.sector || chs.cylinders > kMax / (perCylinder * d.sector)))
            return BayKeyError{"geometry", "gives a size beyond 64 bits"};
    }
    // Reusing FreeSpaceCounts means every accepted free value has counts FreeSpace can report.
    if (has("free") && !FreeSpaceCounts(d.free, d.size, d.sector))
        return BayKeyError{"free", Bytes(d.free) + " is not a whole number of " + sector +
                                       " (in clusters of at most 2^31 sectors)"};
    // 256 MiB is 268435456 bytes, so with 512-byte sectors a cache of 524288 sectors passes and
    // one of 524289 is refused.
    constexpr std::uint64_t kMaxCacheBytes = 256ULL << 20;
    if (has("cache") && std::uint64_t{d.cacheSectors} * d.sector > kMaxCacheBytes)
        return BayKeyError{"cache", std::to_string(d.cacheSectors) + " " + sector +
                                        " are more than a cache of 256 MiB"};
    if (has("period")) {
        const std::uint64_t period = *d.period;
        // With 512-byte sectors, a period of 4096 passes; 0 or 1000 is refused.
        if (period == 0 || period % d.sector != 0)
            return BayKeyError{"period",
                               Bytes(period) + " is not a whole number of " + sector + " above 0"};
        if (period < d.RealBytes())
            return BayKeyError{"period",
                               Bytes(period) + " is less than real (" + Bytes(d.RealBytes()) + ")"};
    }
    if (has("remap") && (*d.remap == 0 || *d.remap % d.sector != 0))
        return BayKeyError{"remap",
                           Bytes(*d.remap) + " is not a whole number of " + sector + " above 0"};
    if (has("remap_lost") && !has("remap"))
        return BayKeyError{"remap_lost", "needs remap: what a remapping drive reads where it "
                                         "lost the data"};
    // A slow-down needs its point and its rate; a stall its spacing and its length.
    for (const char* prefix : {"", "read_"}) {
        const std::string p(prefix);
        const fake::PaceModel& pace = p.empty() ? d.writePace : d.readPace;
        const bool point = has((p + "slow_after").c_str()) || has((p + "slow_from").c_str());
        const std::string rate = p + "slow_rate";
        // A point without a rate, a rate without a point, or a rate of 0 is refused. The error
        // names the given point key (slow_after before slow_from), or else the rate key.
        if (point != has(rate.c_str()) || (has(rate.c_str()) && pace.slowRate == 0))
            return BayKeyError{
                point ? (has((p + "slow_after").c_str()) ? p + "slow_after" : p + "slow_from")
                      : rate,
                p + "slow_after or " + p + "slow_from goes with " + rate + ", a rate above 0"};
        const std::string stall = (p.empty() ? "write_" : p) + "stall_";
        if (has((stall + "every").c_str()) != has((stall + "ms").c_str()))
            return BayKeyError{has((stall + "every").c_str()) ? stall + "every" : stall + "ms",
                               stall + "every and " + stall + "ms go together"};
    }
    // The volume is counted in whole sectors. A 1 MiB volume of 512-byte sectors has 2048, so a
    // range ending at 2100 is refused and one ending at 2047 passes.
    const std::uint64_t sectors = d.VolumeBytes() / d.sector;
    for (const char* key : {"read_errors", "write_errors", "short_transfers"}) {
        const std::string_view name(key);
        const auto& ranges = name == "read_errors"    ? d.readErrors
                             : name == "write_errors" ? d.writeErrors
                                                      : d.shortTransfers;
        for (const SectorRange& r : ranges) {
            // Only the ranges of a given key are checked, and an empty list always passes.
            if (has(key) && r.last >= sectors)
                return BayKeyError{key, "sector " + std::to_string(r.last) +
                                            " is past the end of the drive (" +
                                            std::to_string(sectors) + " sectors)"};
        }
    }
    return std::nullopt;
}

} // namespace corvane::os::sim
