// A simulated bay file as a user writes it, read with the system's INI reader. A bay that
// loads holds only drives within the documented ranges; a refusal names the file, and the
// line when it gives one lies in the file.
#include <algorithm>

#include "fuzz_support.h"
#include "os/sim/sim_bay.h"
#include "os/sim/sim_bay_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace corvane::os::sim;
    // Static, so one scratch folder serves every input; each input rewrites the same file.
    static const corvane::fuzz::ScratchFile file("bay.ini");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    file.Write(text);
    const BayLoad load = LoadBayFile(file.Path());
    if (!load.bay) {
        const std::string& e = load.error;
        // A refusal must begin with the file's path and a colon (rfind at position 0 is a prefix
        // test).
        FUZZ_CHECK(e.rfind(file.Path() + ":", 0) == 0, e);
        const std::string rest = e.substr(file.Path().size() + 1);
        // Counts the leading decimal digits after that colon; they are a line number only when a
        // colon follows them.
        std::size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (digits != 0 && digits < rest.size() && rest[digits] == ':') {
            // At most nine digits are parsed, so std::stol cannot overflow; "bay.ini:12: ..."
            // gives 12.
            const long line = std::stol(rest.substr(0, std::min<std::size_t>(digits, 9)));
            // Newlines plus one: "a\nb" has two lines, and a trailing newline counts one empty
            // last line.
            const long lines = static_cast<long>(std::count(text.begin(), text.end(), '\n')) + 1;
            FUZZ_CHECK(line >= 1 && line <= lines, e);
        }
        // Whatever follows the path must be more than one character and a single line.
        FUZZ_CHECK(rest.size() > 1 && rest.find('\n') == std::string::npos, e);
        return 0;
    }
    FUZZ_CHECK(load.error.empty(), load.error);
    const auto names = load.bay->LogicalDriveStrings();
    FUZZ_CHECK(names.has_value(), "no list");
    for (const std::string& name : *names) {
        const auto drive = load.bay->Drive(name);
        FUZZ_CHECK(drive != nullptr, name);
        const SimDriveConfig& c = drive->Config();
        // A power of two has one bit set, so sector & (sector - 1) is zero: 4096 passes, 3072
        // fails.
        FUZZ_CHECK(c.sector >= 512 && c.sector <= 65536 && (c.sector & (c.sector - 1)) == 0,
                   name + " sector " + std::to_string(c.sector));
        FUZZ_CHECK(c.size % c.sector == 0, name + " size");
        FUZZ_CHECK(c.RealBytes() <= c.size && c.RealBytes() % c.sector == 0, name + " real");
        FUZZ_CHECK(std::uint64_t{c.cacheSectors} * c.sector <= (256ULL << 20), name + " cache");
        FUZZ_CHECK(c.vendor.size() <= 8 && c.product.size() <= 16 && c.revision.size() <= 4,
                   name + " texts");
        FUZZ_CHECK(c.delayMicroseconds <= 60'000'000, name + " delay");
        // Error and short-transfer ranges are checked against the volume's sectors, not the
        // drive's size.
        const std::uint64_t sectors = c.VolumeBytes() / c.sector;
        for (const auto* ranges : {&c.readErrors, &c.writeErrors, &c.shortTransfers})
            for (const SectorRange& r : *ranges)
                FUZZ_CHECK(r.first <= r.last && r.last < sectors, name + " sector range");
    }
    return 0;
}
