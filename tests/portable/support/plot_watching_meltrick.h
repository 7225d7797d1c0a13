#pragma once
#include <mutex>
#include <vector>

#include "ui/meltrick.h"

namespace corvane::testing {

// The main window, with the map's plot count noted each time the engine clears it (between
// the passes), which no control shows for long enough to read.
class PlotWatchingMeltrick : public CMeltrick {
public:
    using CMeltrick::CMeltrick;
    void ClearPlots() override {
        {
            std::lock_guard lock(mutex_);
            countsAtClear_.push_back(Graph().PlotCount());
        }
        CMeltrick::ClearPlots();
    }
    std::vector<int> CountsAtClear() const {
        std::lock_guard lock(mutex_);
        return countsAtClear_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<int> countsAtClear_;
};

} // namespace corvane::testing
