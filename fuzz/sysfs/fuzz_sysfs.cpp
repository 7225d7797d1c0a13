// The sysfs attributes and system tables the Linux backend reads about a drive, from a tree
// laid out as the kernel lays it out, with the texts taken from the input (NUL-separated:
// dev, size, removable, mountinfo, swaps). Listing, resolving and typing the drive never fail
// worse than leaving it out; a device number taken is the one the text spells.
#include <filesystem>
#include <fstream>

#include "fuzz_support.h"
#include "os/linux/linux_bus_type.h"
#include "os/linux/linux_device_family.h"
#include "os/linux/linux_drive_name.h"
#include "os/linux/linux_drive_type.h"
#include "os/linux/linux_sysfs.h"

namespace fs = std::filesystem;
using namespace corvane::os::linux_os;

namespace {

void Put(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<long>(text.size()));
}

struct Tree {
    Tree() : scratch("mountinfo") {
        env.sysRoot = scratch.Dir() + "/sys";
        env.devRoot = scratch.Dir() + "/dev";
        env.mountInfoPath = scratch.Path();
        env.swapsPath = scratch.Dir() + "/swaps";
        disk = env.sysRoot + "/devices/virtual/block/sdz";
        fs::create_directories(disk + "/holders");
        fs::create_directories(env.sysRoot + "/block");
        fs::create_directories(env.sysRoot + "/class/block");
        fs::create_directories(env.devRoot);
        fs::create_directory_symlink(disk, env.sysRoot + "/block/sdz");
        fs::create_directory_symlink(disk, env.sysRoot + "/class/block/sdz");
    }
    corvane::fuzz::ScratchFile scratch;
    LinuxDriveEnv env;
    std::string disk;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Tree tree;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view fields[5];
    for (std::string_view& f : fields) {
        const std::size_t nul = rest.find('\0');
        f = rest.substr(0, nul);
        rest = nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1);
    }
    Put(tree.disk + "/dev", fields[0]);
    Put(tree.disk + "/size", fields[1]);
    Put(tree.disk + "/removable", fields[2]);
    Put(tree.env.mountInfoPath, fields[3]);
    Put(tree.env.swapsPath, fields[4]);

    if (ReadDevNumber(tree.disk)) {
        // Taken only when the text is two numbers and a colon.
        const std::string text = ReadAttribute(tree.disk + "/dev");
        FUZZ_CHECK(text.find_first_not_of("0123456789:") == std::string::npos &&
                       text.find(':') == text.rfind(':') && text.front() != ':' &&
                       text.back() != ':',
                   text);
    }
    if (const auto names = ListDriveNames(tree.env)) {
        for (const std::string& n : *names)
            FUZZ_CHECK(n == "sdz", n);
    }
    const ResolvedDrive drive = ResolveDrive(tree.env, "sdz");
    (void)DriveTypeOf(drive);
    (void)BusTypeOf(tree.env, tree.disk);
    (void)MountsOn(tree.env, DeviceAndPartitions(drive));
    (void)SwapsOn(tree.env, DeviceAndPartitions(drive));
    return 0;
}
