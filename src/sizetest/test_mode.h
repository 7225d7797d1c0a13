#pragma once
// The modes a drive is tested in: the main window's two, whose radio index is what the engine
// reads, and the probe, the deep test and the speed test of the terminal.
#include "sizetest/size_test_engine.h"

namespace corvane {

enum class TestMode { Quick, Full, Probe, Deep, Speed };

// The mode radio's index the engine reads: Full for the Full Test, Quick for every other mode.
inline int RadioIndex(TestMode mode) {
    return mode == TestMode::Full ? kFullTestMode : 0;
}

// The mode as reports name it: "quick", "full", "probe", "deep" or "speed".
inline const char* TestModeName(TestMode mode) {
    switch (mode) {
    case TestMode::Quick:
        return "quick";
    case TestMode::Full:
        return "full";
    case TestMode::Probe:
        return "probe";
    case TestMode::Deep:
        return "deep";
    case TestMode::Speed:
        return "speed";
    }
    return "quick";
}

} // namespace corvane
