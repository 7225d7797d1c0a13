// What the probe costs as the drive grows, on simulated drives: blocks written, blocks read and
// time of one whole run, for a genuine drive and for a drive that wraps at a third of its
// size behind a 16 MiB cache. Writes stay flat (the cache flush and a few probes a round);
// reads grow with the size over the flush length (the reads that find any wrap period).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "os/sim/sim_bay.h"
#include "probe/probe_engine.h"

namespace {

using namespace corvane;

constexpr std::uint64_t kMiB = 1ULL << 20;

void RunProbeOn(benchmark::State& state, bool fake) {
    const std::uint64_t size = static_cast<std::uint64_t>(state.range(0)) * kMiB;
    std::uint64_t written = 0, read = 0;
    double seconds = 0;
    for (auto _ : state) {
        os::sim::SimDriveConfig drive;
        drive.name = "E:";
        drive.size = size;
        if (fake) {
            drive.real = size / 3 / 4096 * 4096;
            drive.beyond = os::sim::Beyond::Wrap;
            drive.cacheSectors = 16 * kMiB / 512;
        }
        os::sim::SimDriveBay bay({drive});
        auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
        const probe::ProbeResult r = probe::RunProbe(*volume, size, 512, probe::ProbeOptions{});
        const auto want = fake ? probe::ProbeVerdict::WrapAround : probe::ProbeVerdict::Genuine;
        if (r.verdict != want || r.realBytes != (fake ? *drive.real : size / 4096 * 4096))
            state.SkipWithError("the probe did not find the drive's real size");
        written = r.blocksWritten;
        read = r.blocksRead;
        seconds = r.seconds;
    }
    state.counters["size_MiB"] = static_cast<double>(state.range(0));
    state.counters["blocks_written"] = static_cast<double>(written);
    state.counters["blocks_read"] = static_cast<double>(read);
    state.counters["probe_s"] = seconds;
}

void BM_ProbeGenuine(benchmark::State& state) {
    RunProbeOn(state, false);
}
void BM_ProbeWrapBehindCache(benchmark::State& state) {
    RunProbeOn(state, true);
}

// 1 GiB to 4 TiB by fours, and 4 TB.
void Sizes(benchmark::internal::Benchmark* b) {
    for (std::int64_t mib = 1024; mib <= 4 * 1024 * 1024; mib *= 4)
        b->Arg(mib);
    b->Arg(4'000'000'000'000 / static_cast<std::int64_t>(kMiB));
    b->Iterations(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_ProbeGenuine)->Apply(Sizes);
BENCHMARK(BM_ProbeWrapBehindCache)->Apply(Sizes);

} // namespace

BENCHMARK_MAIN();
