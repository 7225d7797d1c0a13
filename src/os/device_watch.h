#pragma once
#include <chrono>

namespace corvane::os {

// The system's device events, for a window's event loop: it watches Descriptor() for input,
// then asks DrainDriveChanges.
class IDeviceWatch {
public:
    virtual ~IDeviceWatch() = default;
    // A descriptor that becomes readable when events wait; -1 when none can be had.
    virtual int Descriptor() const = 0;
    // Takes every waiting event; true when one of them can change the list of drives.
    virtual bool DrainDriveChanges() = 0;
    // Blocks until an event that can change the list of drives arrives (true, every waiting
    // event taken) or timeout has passed (false): for a program that waits for a drive without
    // an event loop.
    virtual bool WaitForDriveChange(std::chrono::milliseconds timeout) = 0;
};

} // namespace corvane::os
