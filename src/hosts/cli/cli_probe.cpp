#include "hosts/cli/cli_probe.h"

#include "hosts/cli/cli_front_end.h"

#if CORVANE_HAS_PROBE
#include <atomic>
#include <cinttypes>

#include "drives/drive_queries.h"
#include "hosts/cli/cli_terminal.h"
#include "probe/probe_block.h"
#include "probe/probe_engine.h"
#include "sizetest/raw_sector_access.h"
#endif

namespace corvane {

void PrintSampleLimits(std::FILE* out, bool full, const std::string& drive) {
    std::fprintf(out,
                 "What the %s Test cannot see: a drive that wraps at a size that is not a "
                 "multiple of its step between blocks, a write cache larger than what it writes "
                 "before reading back, and losses past its last block. To find the real size of "
                 "such a drive: corvane-cli test %s --probe\n",
                 full ? "Full" : "Quick", drive.c_str());
}

#if !CORVANE_HAS_PROBE

// The probe's keyed primitives come from a library this build does not have.
int RunProbeTest(CCorvaneApp&, const std::string&, const CliCommand&) {
    std::fprintf(stderr, "corvane-cli: --probe is not available in this build\n");
    return kExitNoTest;
}

#else

namespace {

std::string Bytes(std::uint64_t n) {
    char text[96];
    if (n >= (1ULL << 30))
        std::snprintf(text, sizeof text, "%" PRIu64 " bytes (%.2f GiB)", n,
                      static_cast<double>(n) / (1ULL << 30));
    else
        std::snprintf(text, sizeof text, "%" PRIu64 " bytes (%.2f MiB)", n,
                      static_cast<double>(n) / (1ULL << 20));
    return text;
}

int ExitCodeOf(probe::ProbeVerdict verdict) {
    switch (verdict) {
    case probe::ProbeVerdict::Genuine:
        return kExitGenuine;
    case probe::ProbeVerdict::Stopped:
        return kExitStopped;
    case probe::ProbeVerdict::Refused:
        return kExitNoTest;
    default:
        return kExitFailure;
    }
}

} // namespace

void PrintProbeReport(std::FILE* out, const std::string& drive, const probe::ProbeResult& r) {
    using probe::ProbeVerdict;
    std::fprintf(out, "Probe of %s\n", drive.c_str());
    std::fprintf(out, "Drive size: %s, sectors of %u bytes\n", Bytes(r.driveBytes).c_str(),
                 r.sectorSize);
    std::fprintf(out, "Verdict: %s\n", probe::ProbeVerdictName(r.verdict));
    if (!r.detail.empty())
        std::fprintf(out, "Why: %s\n", r.detail.c_str());
    if (r.HasSize()) {
        std::fprintf(out, "Real size: %s\n", Bytes(r.realBytes).c_str());
        if (const auto last = r.LastGoodSector())
            std::fprintf(out, "Last good sector: %" PRIu64 "\n", *last);
        else
            std::fprintf(out, "Last good sector: none\n");
    }
    if (r.modulusBytes)
        std::fprintf(out, "Wrap modulus: %s\n", Bytes(*r.modulusBytes).c_str());
    if (r.cacheBytes && *r.cacheBytes != 0)
        std::fprintf(out, "Write cache measured: %s\n", Bytes(*r.cacheBytes).c_str());
    else
        std::fprintf(out, "Write cache measured: none seen\n");
    std::fprintf(out, "Cache limit assumed: %s\n", Bytes(r.cacheLimitBytes).c_str());
    const double mib = static_cast<double>(probe::kProbeBlockBytes) / (1 << 20);
    std::fprintf(out,
                 "Blocks of 4 KiB written: %" PRIu64 " (%.2f MiB), read: %" PRIu64
                 " (%.2f MiB), in %u rounds\n",
                 r.blocksWritten, static_cast<double>(r.blocksWritten) * mib, r.blocksRead,
                 static_cast<double>(r.blocksRead) * mib, r.rounds);
    std::fprintf(out, "Time: %.2f s\n", r.seconds);
    if (r.verdict != ProbeVerdict::Refused)
        std::fprintf(out,
                     "The probe cannot see: a write cache larger than the limit assumed; a drive "
                     "that keeps the most recent writes at any address, which only a write over "
                     "the whole drive exposes (the Full Test).\n");
}

int RunProbeTest(CCorvaneApp& app, const std::string& drive, const CliCommand& command) {
    os::IDriveSystem& drives = *app.Platform().drives;
    std::atomic<std::uint32_t> sectorSize{0};
    const std::uint64_t size = GetDriveSize(drives, drive, sectorSize);
    if (size == 0 || sectorSize.load() == 0) {
        std::fprintf(stderr, "corvane-cli: the size of %s cannot be read\n", drive.c_str());
        return kExitNoTest;
    }
    if (!command.yes && !cli::AskYesNo("The probe destroys everything on " + drive +
                                       ". Continue? [y/N] "))
        return kExitNoTest;
    const std::unique_ptr<os::IRawVolume> volume = OpenTestVolume(drives, drive);
    if (!volume) {
        std::fprintf(stderr, "corvane-cli: %s cannot be opened\n", drive.c_str());
        return kExitNoTest;
    }
    std::atomic<bool> interrupted{false};
    cli::InstallInterruptFlag(interrupted);
    probe::ProbeOptions options;
    options.cacheLimitBytes = command.cacheLimitBytes;
    options.stopRequested = [&interrupted] { return interrupted.load(); };
    const bool terminal = cli::StdoutIsTerminal();
    options.progress = [terminal](const probe::ProbeProgress& p) {
        if (terminal)
            std::fprintf(stderr, "\rround %u: %" PRIu64 " blocks written, %" PRIu64 " read ",
                         p.round, p.blocksWritten, p.blocksRead);
    };
    const probe::ProbeResult result = probe::RunProbe(*volume, size, sectorSize.load(), options);
    if (terminal)
        std::fprintf(stderr, "\n");
    volume->Unlock();
    PrintProbeReport(stdout, drive, result);
    return ExitCodeOf(result.verdict);
}

#endif

} // namespace corvane
