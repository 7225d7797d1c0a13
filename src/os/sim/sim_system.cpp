/*
 * The scriptable machine's calls that do more than return a field, and the settings store it hands
 * out. The clock index and the copies list are changed only under mutex_. socketStarts and the
 * settings counters are not locked. Settings stores write straight into their SimSettings, so a
 * test reads the results from the public fields.
 */
#include "os/sim/sim_system.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

namespace corvane::os::sim {

bool SimSystem::StartSockets() {
    // Counted even when socketsWork makes the start fail.
    ++socketStarts;
    return socketsWork;
}

LocalTime SimSystem::Now() {
    std::lock_guard lock(mutex_);
    if (clock.empty())
        return LocalTime{};
    // The index is capped at the last entry but keeps counting. With two entries, calls return
    // entry 0, then entry 1 on every later call.
    const LocalTime t = clock[std::min(clockIndex_, clock.size() - 1)];
    ++clockIndex_;
    return t;
}

std::string SimSystem::ErrorText(std::uint32_t code) {
    auto it = errorTexts.find(code);
    return it == errorTexts.end() ? std::string() : it->second;
}

bool SimSystem::CopyFile(const std::string& from, const std::string& to, bool failIfExists) {
    {
        std::lock_guard lock(mutex_);
        // Recorded before the copy is tried, so failed copies are listed too.
        copies.emplace_back(from, to);
    }
    std::error_code ec;
    const auto option = failIfExists ? std::filesystem::copy_options::none
                                     : std::filesystem::copy_options::overwrite_existing;
    // An existing destination fails only when failIfExists is set; success needs copy_file to
    // report a copy and no error.
    return std::filesystem::copy_file(from, to, option, ec) && !ec;
}

std::FILE* SimSystem::OpenNewLog(const std::string& logPath, const std::string& backupPath) {
    // The backup's outcome is ignored, so the log opens even when there was no previous log to
    // copy.
    CopyFile(logPath, backupPath, false);
    return std::fopen(logPath.c_str(), "wb");
}

namespace {

// Values live in the owner's map under "section/key". Signed values are stored as their unsigned
// bits, so -1 reads back as 4294967295.
class SimSettingsStore : public ISettingsStore {
public:
    explicit SimSettingsStore(SimSettings& owner) : owner_(owner) {}
    std::optional<std::uint32_t> GetInt(const std::string& section,
                                        const std::string& key) override {
        auto it = owner_.values.find(section + "/" + key);
        if (it == owner_.values.end())
            return std::nullopt;
        return it->second;
    }
    bool WriteInt(const std::string& section, const std::string& key, std::int32_t value) override {
        ++owner_.writes;
        owner_.values[section + "/" + key] = static_cast<std::uint32_t>(value);
        return true;
    }

private:
    SimSettings& owner_;
};

} // namespace

std::unique_ptr<ISettingsStore> SimSettings::Open(const std::string& registryKey,
                                                  const std::string& appName) {
    // Each Open is counted and remembers the last key and app; every store shares the one values
    // map.
    ++opens;
    openedKey = registryKey;
    openedApp = appName;
    return std::make_unique<SimSettingsStore>(*this);
}

} // namespace corvane::os::sim
