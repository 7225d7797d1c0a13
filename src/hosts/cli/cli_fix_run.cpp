#include "hosts/cli/cli_fix_run.h"

#include "drives/panel_text.h"
#include "drives/partition_plan.h"
#include "drives/pinned_drives.h"
#include "hosts/cli/cli_drive_choice.h"
#include "hosts/cli/cli_format_hint.h"
#include "hosts/cli/cli_front_end.h"
#include "hosts/cli/cli_probe.h"
#include "hosts/drive_fix.h"
#include "sizetest/size_test_texts.h"

namespace corvane::cli {
namespace {

using probe::ProbeVerdict;

std::string SizeWithBytes(std::uint64_t bytes) {
    return FormatSize(bytes) + " (" + std::to_string(bytes) + " bytes)";
}

// Why a probe's finding gives no area a partition may trust; nullopt when it gives one.
std::optional<std::string> NoAreaText(const std::string& drive, const probe::ProbeResult& r) {
    switch (r.verdict) {
    case ProbeVerdict::Limbo:
    case ProbeVerdict::WrapAround:
    case ProbeVerdict::Chain:
    case ProbeVerdict::IoErrors:
        return std::nullopt;
    case ProbeVerdict::Genuine:
        return "the probe found all of " + drive +
               " good: there is no smaller area to partition (corvane-cli test --format makes "
               "the whole drive usable). A fake that keeps only its latest writes, wherever "
               "they land, passes the probe and cannot be fixed: its good area is not a place "
               "(corvane-cli test " +
               drive + " --deep finds such a drive)";
    case ProbeVerdict::Unstable:
        return "the probe found no size that holds still on " + drive +
               (r.detail.empty() ? std::string() : " (" + r.detail + ")") +
               ": no area of it can be trusted with a partition; nothing more was written";
    case ProbeVerdict::Gone:
        return drive + " stopped answering during the probe; nothing more was written";
    case ProbeVerdict::Stopped:
        return "stopped during the probe; no partition was written";
    case ProbeVerdict::Refused:
        break;
    }
    return "the probe cannot run on " + drive + (r.detail.empty() ? "" : ": " + r.detail);
}

class FixRun {
public:
    FixRun(os::Platform& platform, bool simulated, const FixRequest& command, FixDialogue& dialogue)
        : platform_(platform), simulated_(simulated), command_(command), dialogue_(dialogue) {}

    int Run(const std::shared_ptr<CDevice>& listed) {
        const std::string& name = command_.drive;
        os::Platform& platform = platform_;
        std::string why;
        std::optional<ChosenDrive> taken =
            TakeDrive(listed, platform, name, command_.allowFixed, {}, why, "fix");
        if (!taken)
            return Refuse(why);
        drive_ = taken->identity;
        const os::TargetCheck& check = taken->check;
        const std::uint32_t sector = drive_.sectorSize;
        // Only a whole drive takes a table; a system that cannot write one refuses here, before
        // the question, not after the probe.
        if (!simulated_) {
            if (!platform.formatter)
                return Refuse(drive_.name +
                              " was not partitioned: this system has no formatter corvane-cli "
                              "can run");
            if (const std::optional<std::string> notWhole =
                    platform.formatter->CannotPartition(drive_.name))
                return Refuse(drive_.name + " " + *notWhole + "; nothing was written");
            device_ = platform.formatter->WholeDevice(drive_.name);
            if (device_ != drive_.name) {
                // A letter names one volume of the disk: the table, the plan and the boundary
                // are the whole disk's.
                const std::optional<std::uint64_t> bytes = platform.drives->ByteLength(device_);
                if (!bytes || *bytes == 0)
                    return Refuse(drive_.name + " was not partitioned: the length of " + device_ +
                                  ", the disk that holds it, cannot be read; nothing was written");
                deviceBytes_ = *bytes;
            }
        }
        if (device_.empty())
            device_ = drive_.name;
        if (deviceBytes_ == 0)
            deviceBytes_ = drive_.reportedSize;

        // A simulated drive's name may be a real drive's: the commands are shown instead.
        if (simulated_) {
            if (command_.verifiedBytes) {
                std::optional<PartitionPlan> plan =
                    PlanPartition(*command_.verifiedBytes, drive_.reportedSize, sector, why);
                if (plan)
#ifdef _WIN32
                    dialogue_.Say(FixStepsTextWindows(drive_.name, *plan, command_.fat32));
#else
                    dialogue_.Say(FixCommandsText(drive_.name, *plan, command_.fat32));
#endif
            }
            return Refuse(drive_.name + " is a simulated drive: nothing was written" +
                          (command_.verifiedBytes ? "" : " (give its real size with --size)"));
        }

        // Where the system has no target checks (Windows), the devices are pinned here: what a
        // handle on each reaches now is what every later open for writing must reach.
        std::vector<os::TargetPin> ownPins;
        if (!platform.targets) {
            for (const std::string& opened : {drive_.name, device_}) {
                if (!ownPins.empty() && ownPins.front().drive == opened)
                    continue;
                std::optional<os::TargetPin> pin = PinNow(platform, opened);
                if (!pin)
                    return Refuse(drive_.name + " was not partitioned: " + opened +
                                  " does not say what device it is, so it could not be told "
                                  "from another that takes its name; nothing was written");
                ownPins.push_back(*pin);
            }
        }

        std::optional<PartitionPlan> plan;
        if (command_.verifiedBytes) {
            plan = PlanPartition(*command_.verifiedBytes, deviceBytes_, sector, why);
            if (!plan)
                return Refuse(drive_.name + " was not partitioned: " + why);
        }

        const std::atomic<bool>& interrupted = dialogue_.Interrupted();
        const std::string holds = check.contents.empty() ? "" : "\n    holds: " + check.contents;
        if (plan) {
            if (const int declined = Confirm(QuestionText(*plan, "as given with --size", holds));
                declined != kExitOk)
                return declined;
        } else if (const int declined = Confirm(
                       "Everything on this drive will be destroyed:\n  " + DriveLine() + holds +
                       "\nThe probe first finds the area that holds its data; you are asked "
                       "again before the partition is written.");
                   declined != kExitOk) {
            return declined;
        }
        // The question may have waited long: from here on a volume is opened for writing only
        // on the very device confirmed.
        if (platform.targets) {
            if (const std::optional<std::string> refusal =
                    PinConfirmed(platform, {*taken},
                                 [this](const std::string& line) { dialogue_.Refuse(line); }))
                return Refuse(*refusal);
            ownPins = {check.pin};
        } else {
            if (const std::optional<std::string> moved = Repin(platform, ownPins))
                return Refuse(*moved);
            platform.drives = std::make_unique<PinnedDriveSystem>(
                std::move(platform.drives), ownPins,
                [this](const std::string& line) { dialogue_.Refuse(line); });
        }

        if (!plan) {
            CliConsole& console = dialogue_.Console();
            ProbeRunOptions options;
            options.cacheLimitBytes = probe::kDefaultCacheLimitBytes;
            options.closingLines = false;
            const std::vector<DriveReport> reports =
                RunDriveProbes(platform, console, {drive_}, options, interrupted);
            const DriveReport& report = reports.at(0);
            if (!report.probe || !report.notTested.empty())
                return Refuse(
                    drive_.name + " was not partitioned: " +
                    (report.notTested.empty() ? "the probe did not run" : report.notTested));
            if (const std::optional<std::string> none = NoAreaText(drive_.name, *report.probe)) {
                dialogue_.Refuse(*none);
                return report.probe->verdict == ProbeVerdict::Stopped ? kExitStopped : kExitNoTest;
            }
            // The probe counts from the start of what the name opens: on Windows the letter's
            // volume, which starts a little into its disk. Taken from the disk's start, the
            // area is that little smaller than what was verified, never larger.
            plan = PlanPartition(report.probe->realBytes, deviceBytes_, sector, why);
            if (!plan)
                return Refuse(drive_.name + " was not partitioned: " + why);
            // What it holds now, and that it is still the device confirmed.
            std::string now;
            if (!platform.targets) {
                if (const std::optional<std::string> moved = Repin(platform, ownPins))
                    return Refuse(*moved);
            } else {
                const os::TargetCheck again = platform.targets->Check(drive_.name);
                if (again.refusal)
                    return Refuse(*again.refusal);
                if (again.pin.identity != check.pin.identity)
                    return Refuse(os::NotConfirmedText(drive_.name));
                if (!again.contents.empty())
                    now = "\n    holds: " + again.contents;
            }
            if (const int declined = Confirm(QuestionText(*plan, "found by the probe", now), true);
                declined != kExitOk)
                return declined;
        }
        if (interrupted.load())
            return Refuse("stopped; no partition was written");

        std::optional<os::TargetPin> devicePin;
        for (const os::TargetPin& pin : ownPins)
            if (pin.drive == device_)
                devicePin = pin;
        const FixReport fixed =
            FixDrive(platform, device_, devicePin, *plan,
                     command_.fat32 ? os::FileSystemKind::Fat32 : os::FileSystemKind::Exfat,
                     [this](const std::string& step) { dialogue_.Say(step + "..."); });
        if (fixed.refused)
            return Refuse(fixed.text);
        if (!fixed.done) {
            dialogue_.Refuse(fixed.text);
            return kExitFailure;
        }
        dialogue_.Say(fixed.text + "\n" + AfterwardsText());
        return kExitOk;
    }

private:
    // The device name opens now, as a later open for writing must find it again; nullopt when
    // the system says nothing of what it is.
    static std::optional<os::TargetPin> PinNow(os::Platform& platform, const std::string& name) {
        const std::unique_ptr<os::IRawVolume> volume =
            platform.drives->OpenVolume(name, os::VolumeAccess::Read, os::VolumeShare::ReadWrite);
        if (!volume || volume->Identity().empty())
            return std::nullopt;
        return os::TargetPin{name, volume->Identity()};
    }

    // The refusal when a pinned name no longer opens the device it opened when pinned.
    static std::optional<std::string> Repin(os::Platform& platform,
                                            const std::vector<os::TargetPin>& pins) {
        for (const os::TargetPin& pin : pins) {
            const std::optional<os::TargetPin> now = PinNow(platform, pin.drive);
            if (!now || now->identity != pin.identity)
                return os::NotConfirmedText(pin.drive);
        }
        return std::nullopt;
    }

    int Refuse(const std::string& why) {
        if (!why.empty())
            dialogue_.Refuse(why);
        return kExitNoTest;
    }

    std::string DriveLine() const {
        std::string line =
            drive_.name + "  " + ModelText(drive_) + "  " + SizeWithBytes(drive_.reportedSize);
        if (device_ != drive_.name)
            line += "\n  on " + device_ +
                    ", the whole disk that holds it: " + SizeWithBytes(deviceBytes_) +
                    "; every volume on it is destroyed";
        return line;
    }

    // The question names the drive, the area and what the drive will still claim to be.
    std::string QuestionText(const PartitionPlan& plan, const std::string& source,
                             const std::string& holds) const {
        const std::string reported = FormatSize(deviceBytes_);
        return "Make one partition of " + FormatSize(plan.Bytes()) + " on a drive that reports " +
               reported + ": the drive will still report " + reported +
               "; write nothing past the partition.\n  " + DriveLine() + holds +
               "\n  verified area: " + SizeWithBytes(plan.verifiedBytes) + ", " + source +
               "\n  partition: bytes " + std::to_string(plan.StartBytes()) + " to " +
               std::to_string(plan.EndBytes()) + ", " + (command_.fat32 ? "FAT32" : "exFAT") +
               "\nEverything on this drive will be destroyed.";
    }

    std::string AfterwardsText() const {
        return "The drive still reports " + FormatSize(deviceBytes_) +
               ": never format or partition the whole drive again, and keep a copy of "
               "what matters elsewhere; a drive sold as larger than it is may lose more.";
    }

    // Asks once. kExitOk when confirmed. afterProbe: the probe has written to the drive
    // already, and a refusal says nothing more was.
    int Confirm(const std::string& text, bool afterProbe = false) {
        const std::string nothing = afterProbe ? "nothing more was written" : "nothing was written";
        switch (dialogue_.Ask(text)) {
        case Answer::Yes:
            return kExitOk;
        case Answer::Cancelled:
            return Refuse("cancelled; " + nothing);
        case Answer::No:
            break;
        }
        return Refuse("not confirmed; " + nothing);
    }

    os::Platform& platform_;
    bool simulated_;
    const FixRequest& command_;
    FixDialogue& dialogue_;
    DriveIdentity drive_;
    // The whole device that takes the table (drive_.name but for a Windows letter) and its size.
    std::string device_;
    std::uint64_t deviceBytes_ = 0;
};

} // namespace

int RunFix(os::Platform& platform, bool simulated, const std::shared_ptr<CDevice>& listed,
           const FixRequest& request, FixDialogue& dialogue) {
    return FixRun(platform, simulated, request, dialogue).Run(listed);
}

} // namespace corvane::cli
