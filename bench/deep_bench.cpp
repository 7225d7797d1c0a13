// What the deep test costs beyond the device: sealing and opening its blocks, and its write pass
// on a simulated drive that takes its writes at a fixed rate, as a flash drive does. The pass's
// rate over the drive's own rate (device_share) says how much of the device's time the filler's
// double buffer keeps busy: 1.0 is the drive's speed.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "base/aligned_buffer.h"
#include "deep/deep_engine.h"
#include "os/sim/sim_bay.h"

namespace {

using namespace corvane;

probe::ProbeSecret Secret() {
    probe::ProbeSecret s;
    probe::NewProbeSecret(s);
    return s;
}

// Bytes a second of one core's time, in decimal GB (the bytes_per_second column is in GiB).
void OneCoreRate(benchmark::State& state, std::uint64_t bytesEach) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesEach));
    state.counters["GB_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * bytesEach) * 1e-9, benchmark::Counter::kIsRate);
}

// Making a block: what the filler does for each block of the write pass.
void BM_SealBlocks(benchmark::State& state) {
    const deep::KeyedDeepBlocks blocks(Secret());
    std::vector<std::uint8_t> out(deep::kDeepBlockBytes);
    std::uint64_t address = 0;
    for (auto _ : state) {
        blocks.Seal(address++, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    OneCoreRate(state, deep::kDeepBlockBytes);
}
BENCHMARK(BM_SealBlocks);

// Checking a block read back: what the verify pass does for each block. Arg 0 reads each block
// at its own address (good), 1 at another (an alias, which is checked as fully).
void BM_ClassifyBlocks(benchmark::State& state) {
    const deep::KeyedDeepBlocks blocks(Secret());
    std::vector<std::uint8_t> data(deep::kDeepBlockBytes);
    blocks.Seal(7, data.data());
    const std::uint64_t at = state.range(0) == 0 ? 7 : 8;
    for (auto _ : state)
        benchmark::DoNotOptimize(deep::ClassifyDeepBlock(blocks, data.data(), at));
    OneCoreRate(state, deep::kDeepBlockBytes);
}
BENCHMARK(BM_ClassifyBlocks)->Arg(0)->Arg(1);

// The write pass of a 512 MiB drive that writes at rate bytes a second.
void BM_WritePassOnAPacedDrive(benchmark::State& state) {
    const auto rate = static_cast<std::uint64_t>(state.range(0)) * 1'000'000;
    constexpr std::uint64_t kBytes = 512ull << 20;
    const deep::KeyedDeepBlocks blocks(Secret());
    double share = 0;
    double busy = 0;
    double transfer = 0;
    for (auto _ : state) {
        os::sim::SimDriveConfig d;
        d.name = "E:";
        d.size = kBytes;
        d.writePace.rate = rate;
        os::sim::SimDriveBay bay({d});
        auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
        const deep::DeepResult r = deep::RunDeep(*volume, kBytes, 512, blocks, deep::DeepOptions{});
        if (r.verdict != deep::DeepVerdict::Genuine)
            state.SkipWithError("the simulated drive did not pass");
        share = static_cast<double>(r.blocksWritten * deep::kDeepBlockBytes) / r.writeSeconds /
                static_cast<double>(rate);
        busy = r.writeIoSeconds / r.writeSeconds;
        transfer = r.transferBytes >> 20;
    }
    state.counters["device_share"] = share;
    // The share of the pass's time spent in the device's writes, and the transfer chosen (MiB).
    state.counters["in_writes"] = busy;
    state.counters["transfer_MiB"] = transfer;
}
BENCHMARK(BM_WritePassOnAPacedDrive)->Arg(100)->Arg(400)->Unit(benchmark::kSecond)->Iterations(1);

// The same drive written by a bare loop of transfers of one buffer filled once, in transfers of
// the size the deep test chose: the device's share a writer without any work of its own gets.
void BM_BareWritesOnAPacedDrive(benchmark::State& state) {
    const auto rate = static_cast<std::uint64_t>(state.range(0)) * 1'000'000;
    const auto transfer = static_cast<std::uint32_t>(state.range(1)) << 20;
    constexpr std::uint64_t kBytes = 512ull << 20;
    AlignedBuffer buffer(transfer);
    const deep::KeyedDeepBlocks blocks(Secret());
    for (std::uint32_t i = 0; i < transfer / deep::kDeepBlockBytes; ++i)
        blocks.Seal(i, buffer.data() + std::size_t{i} * deep::kDeepBlockBytes);
    double share = 0;
    for (auto _ : state) {
        os::sim::SimDriveConfig d;
        d.name = "E:";
        d.size = kBytes;
        d.writePace.rate = rate;
        os::sim::SimDriveBay bay({d});
        auto volume = bay.OpenVolume("E:", os::VolumeAccess::ReadWrite, os::VolumeShare::ReadWrite);
        const auto start = std::chrono::steady_clock::now();
        for (std::uint64_t at = 0; at < kBytes; at += transfer)
            if (!volume->Seek(at) || !volume->Write(buffer.data(), transfer).ok)
                state.SkipWithError("a write failed");
        const double s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        share = static_cast<double>(kBytes) / s / static_cast<double>(rate);
    }
    state.counters["device_share"] = share;
}
BENCHMARK(BM_BareWritesOnAPacedDrive)
    ->Args({100, 1})
    ->Args({400, 1})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
