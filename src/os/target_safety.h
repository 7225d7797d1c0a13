#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "os/volume.h"

namespace corvane::os {

// The device a user confirmed, as it was when they were asked: the name alone is never trusted
// twice (a link can move, a stick can be swapped for another that takes its name).
struct TargetPin {
    std::string drive; // the name the user gave or chose
    // What the device is, its size included (see IRawVolume::Identity); empty when unknown.
    std::string identity;
    bool operator==(const TargetPin&) const = default;
};

// What the checks found of a drive that is about to be destroyed.
struct TargetCheck {
    // Why the drive must not be written, in one line that starts with its name; nullopt when
    // it may.
    std::optional<std::string> refusal;
    TargetPin pin;
    // What the drive holds today ("dos partition table; ext4 'Photos' 58.0 GB"), for the
    // question; empty when nothing is known of it.
    std::string contents;
};

// The checks every destructive run passes: before the question, again after it, and before
// a formatter runs. A check writes nothing.
class ITargetSafety {
public:
    virtual ~ITargetSafety() = default;
    // Whether drive may be destroyed now: it is writable, nothing holds it (a mount in any
    // namespace, swap, a stacked device, the running system), and it can be pinned.
    virtual TargetCheck Check(const std::string& drive) = 0;
    // The same checks after the question, and that pin.drive still names the pinned device.
    // nullopt when it may be written; otherwise the refusal line.
    virtual std::optional<std::string> Recheck(const TargetPin& pin);
    // The system's error code when this process lacks the rights to write to drive (asked of
    // the permissions alone, nothing opened); nullopt when it has them, or when the question
    // fails for another reason, which the test itself then meets.
    virtual std::optional<int> MissingWriteRights(const std::string& drive) {
        (void)drive;
        return std::nullopt;
    }
};

// The line that refuses a drive whose name no longer leads to the device that was confirmed.
inline std::string NotConfirmedText(const std::string& drive) {
    return drive + " is no longer the device that was confirmed (it was replaced or its link "
                   "moved); nothing was written";
}

inline std::optional<std::string> ITargetSafety::Recheck(const TargetPin& pin) {
    const TargetCheck now = Check(pin.drive);
    if (now.refusal)
        return now.refusal;
    if (now.pin.identity != pin.identity)
        return NotConfirmedText(pin.drive);
    return std::nullopt;
}

} // namespace corvane::os
