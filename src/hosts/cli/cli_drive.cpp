/*
 * Resolves the drive names that commands are given into the names the drive list keeps, finds
 * their records and identifies the drives. CliDriveSession builds the drive state over a
 * windowless view and fills the drive list as soon as it is built. Open refuses to build a session
 * when the platform has no drive access.
 */
#include "hosts/cli/cli_drive.h"

#include <cstdio>
#include <string_view>

#include "drives/drive_queries.h"
#include "drives/panel_text.h"

namespace corvane::cli {

namespace {

bool IsAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// "e", "e:" and "E:\" name the drive letter E.
bool IsDriveLetterText(const std::string& text) {
    // Only a single letter, a letter followed by ':', or a letter followed by ":\" match; "e:x"
    // and "ee" do not.
    return text.size() >= 1 && IsAsciiLetter(text[0]) &&
           (text.size() == 1 || (text[1] == ':' && (text.size() == 2 || text.substr(2) == "\\")));
}

} // namespace

std::string ListedName(std::string text) {
    // Clearing bit 0x20 upper-cases an ASCII letter, so 'e' (0x65) becomes 'E' (0x45).
    if (IsDriveLetterText(text))
        return std::string{static_cast<char>(text[0] & ~0x20), ':'};
    // "/dev/sdb" is sdb. A path that goes on below /dev ("/dev/disk/by-id/...", "/dev//dev/sdb")
    // or whose rest would read as a drive letter ("/dev/b") names no listed drive and stays the
    // path it is, so that a listed name is its own listed name.
    constexpr std::string_view kDevFolder = "/dev/";
    // rfind at position 0 is a prefix test for "/dev/".
    if (text.rfind(kDevFolder, 0) == 0) {
        const std::string rest = text.substr(kDevFolder.size());
        if (!rest.empty() && rest.find('/') == std::string::npos && !IsDriveLetterText(rest))
            return rest;
    }
    return text;
}

// The name is normalised first, so "e" and "E:\" both find the record kept as "E:"; the first
// match wins.
std::shared_ptr<CDevice> FindListed(const CDriveState& state, const std::string& drive) {
    const std::string wanted = ListedName(drive);
    for (const auto& record : state.m_DeviceList)
        if (record->m_drive == wanted)
            return record;
    return nullptr;
}

DriveIdentity IdentifyDrive(os::IDriveSystem& drives, const CDevice* record,
                            const std::string& name) {
    DriveIdentity identity;
    // A listed record's own name is used, so the identity carries the list's spelling, not the one
    // given.
    identity.name = record != nullptr ? record->m_drive : name;
    if (record != nullptr) {
        BrandModel names = SplitBrandModel(record->m_vendorProduct);
        identity.vendor = std::move(names.brand);
        identity.product = std::move(names.model);
        identity.revision = record->m_revision;
        identity.bus = GetBusTypeName(record->m_busType);
    } else {
        // An unknown bus type is passed on as -1.
        identity.bus = GetBusTypeName(drives.BusType(name).value_or(-1));
    }
    identity.type = GetDriveTypeName(drives.GetDriveType(identity.name));
    // The size query fills the sector size through this atomic; 0 means it was not reported.
    std::atomic<std::uint32_t> sectorSize{0};
    identity.reportedSize = GetDriveSize(drives, identity.name, sectorSize);
    identity.sectorSize = sectorSize.load();
    return identity;
}

// The settings writer given to the state captures the app by reference, so the app must outlive
// the session.
CliDriveSession::CliDriveSession(CCorvaneApp& app, CliFrontEnd& frontEnd)
    : view(&frontEnd),
      state(*app.Platform().drives, *app.Platform().system, view,
            [&app](const std::string& key, int value) { return app.WriteSettingInt(key, value); }) {
    // The view is bound before the state is used, so the messages from clearing the panel and
    // walking the drives reach the front end.
    view.Bind(state);
    state.ClearDrivePanel();
    state.RefillDriveList();
}

std::unique_ptr<CliDriveSession> CliDriveSession::Open(CCorvaneApp& app, CliFrontEnd& frontEnd) {
    // The message goes to stderr and the caller gets null, with nothing opened.
    if (!app.Platform().drives) {
        std::fprintf(stderr, "corvane-cli: no drive access on this platform (set CORVANE_SIM to "
                             "a bay file to use simulated drives)\n");
        return nullptr;
    }
    return std::make_unique<CliDriveSession>(app, frontEnd);
}

} // namespace corvane::cli
