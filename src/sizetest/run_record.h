#pragma once
// A run of the window kept as figures, from the view calls the engine makes for every host, so
// that a window that keeps the result on screen can say in words what happened.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "sizetest/run_words.h"
#include "sizetest/size_test_texts.h"

namespace corvane {

struct RunFigures {
    std::string drive;
    std::string model; // "SanDisk Cruzer Blade"; empty when the drive gave none
    int mode = 0;      // 0 Quick Test, kFullTestMode
    TestPass pass = TestPass::Write;
    std::uint64_t percent = 0; // of the pass, as the progress bar last showed it
    std::optional<TestFailure> failure;
    std::uint64_t failureBytes = 0; // where the failure message puts it
    std::optional<std::uint64_t> probableRealSize;
    std::optional<SizeTestOutcome> outcome; // none until the run has ended
    double seconds = 0;                     // from the start to the end of the run
};

// Fed on the worker thread as the run shows itself; read on any thread.
class RunRecord {
public:
    // Before Start Test may start a run (the window's thread): the selected drive's model.
    void Prepare(std::string model);
    // The run has taken its drive: a new record begins.
    void Start(const std::string& drive, int mode);
    void Pass(TestPass pass);
    void Progress(TestPass pass, std::uint64_t percent);
    void Failure(TestFailure failure, std::uint64_t bytes);
    void ProbableRealSize(std::uint64_t bytes);
    void End(SizeTestOutcome outcome);

    RunFigures Figures() const;

private:
    mutable std::mutex mutex_;
    std::string model_;
    RunFigures figures_;
    std::chrono::steady_clock::time_point started_{};
};

// What happened, in one line: "F: SanDisk Cruzer Blade: fake: probably 8.00 GB, data lost from
// 0.00 B (Quick Test, 0.70 s)", "E: Kingston DataTraveler 3.0: genuine (Full Test, 9.00 s)",
// "E: Kingston DataTraveler 3.0: stopped at 42% of the write pass (Quick Test, 3.10 s)".
std::string ResultLineText(const RunFigures& figures);

} // namespace corvane
