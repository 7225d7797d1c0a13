/*
 * Parses the command line, builds the medium and serves it as a disk, returning ServeDisk's result
 * as the exit code. With no store path the medium is a seeded MemoryStore; otherwise it is a file
 * store opened with the real capacity. The medium is wrapped in a FakeDrive, and a file-scope
 * pointer to that drive lets SIGUSR1 request a power cut while the disk is served. A bad command
 * line exits with kExitUsage, and a store that fails to open exits with 1.
 */
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "fake_options.h"
#include "file_store.h"
#include "fuse_disk.h"
#include "memory_store.h"

using namespace corvane::fakeflash;

namespace {

// The drive a power cut reaches: SIGUSR1 plays the unplugging of the drive.
FakeDrive* powered = nullptr;

// Only forwards to RequestPowerCut; while powered is null the signal does nothing.
void CutPower(int) {
    if (powered != nullptr)
        powered->RequestPowerCut();
}

} // namespace

int main(int argc, char** argv) {
    const ParsedOptions parsed = ParseFakeOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.ok) {
        std::fprintf(stderr, "fakeflash: %s\nTry 'fakeflash --help'.\n", parsed.error.c_str());
        return kExitUsage;
    }
    const FakeOptions& o = parsed.options;
    if (o.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }

    std::unique_ptr<BlockStore> store;
    if (o.storePath.empty()) {
        // A fixed seed: the same drive holds the same old data in every run.
        store = std::make_unique<MemoryStore>(o.randomContent, 0xC0A5E5EEDULL);
    } else {
        std::string error;
        store = FileStore::Open(o.storePath, o.model.real, error);
        if (!store) {
            std::fprintf(stderr, "fakeflash: %s\n", error.c_str());
            return 1;
        }
    }
    FakeDrive drive(o.model, std::move(store));
    // drive lives in main's frame for the whole of ServeDisk, so the pointer stays valid while the
    // handler can run; it is set before the handler is installed.
    powered = &drive;
    struct sigaction action {};
    action.sa_handler = CutPower;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes system calls that the signal interrupts resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGUSR1, &action, nullptr);
    return ServeDisk(drive, {o.mountpoint, o.foreground, o.directIo, o.debug, o.fuseOptions});
}
