/*
 * Keeps the figures of one size test run as the run reports itself, and turns them into a one-line
 * summary. Every mutator and Figures take the same mutex, so the worker thread can write while any
 * other thread reads a whole snapshot. Prepare stores a model that Start copies into a fresh
 * RunFigures along with the drive, mode and start time, so Prepare has to come first for the model
 * to show. Pass, Progress, Failure and ProbableRealSize then update that record, and End sets the
 * outcome and the time taken since Start.
 */
#include "sizetest/run_record.h"

#include "drives/panel_text.h"
#include "sizetest/size_test_engine.h"

namespace corvane {
namespace {

// The mode as its radio names it.
const char* ModeText(int mode) {
    // Any value other than kFullTestMode reads as Quick Test, including out-of-range ones.
    return mode == kFullTestMode ? "Full Test" : "Quick Test";
}

const char* PassText(TestPass pass) {
    return pass == TestPass::Write ? "write" : "verify";
}

// The verdict comes from VerdictOf; a Genuine verdict falls through the switch to VerdictName,
// giving "genuine". For Faulty, any failure other than WriteRefused reads as "a read failed".
std::string VerdictWords(const RunFigures& f) {
    const Verdict verdict = VerdictOf(f.outcome, f.failure);
    switch (verdict) {
    case Verdict::Fake: {
        std::string text = "fake: ";
        if (f.probableRealSize)
            text += "probably " + FormatSize(*f.probableRealSize) + ", ";
        return text + "data lost from " + FormatSize(f.failureBytes);
    }
    case Verdict::Faulty:
        return std::string("faulty: ") +
               (f.failure == TestFailure::WriteRefused ? "a write failed at "
                                                       : "a read failed at ") +
               FormatSize(f.failureBytes);
    case Verdict::Stopped:
        // A run stopped with percent 42 in the verify pass gives "stopped at 42% of the verify
        // pass".
        return "stopped at " + std::to_string(f.percent) + "% of the " + PassText(f.pass) + " pass";
    case Verdict::NotTested:
        return "not tested";
    case Verdict::Genuine:
        break;
    }
    return VerdictName(verdict);
}

} // namespace

void RunRecord::Prepare(std::string model) {
    std::lock_guard lock(mutex_);
    model_ = std::move(model);
}

void RunRecord::Start(const std::string& drive, int mode) {
    std::lock_guard lock(mutex_);
    // Resetting to a default RunFigures clears the last run's failure, so the first-failure check
    // in Failure starts fresh for each run.
    figures_ = RunFigures{};
    figures_.drive = drive;
    figures_.model = model_;
    figures_.mode = mode;
    started_ = std::chrono::steady_clock::now();
}

void RunRecord::Pass(TestPass pass) {
    std::lock_guard lock(mutex_);
    figures_.pass = pass;
    // A new pass starts at 0 so it never shows the previous pass's percent.
    figures_.percent = 0;
}

void RunRecord::Progress(TestPass pass, std::uint64_t percent) {
    std::lock_guard lock(mutex_);
    figures_.pass = pass;
    figures_.percent = percent;
}

void RunRecord::Failure(TestFailure failure, std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    // The first failure is the run's: it ends the run.
    if (figures_.failure)
        return;
    figures_.failure = failure;
    figures_.failureBytes = bytes;
}

void RunRecord::ProbableRealSize(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    figures_.probableRealSize = bytes;
}

void RunRecord::End(SizeTestOutcome outcome) {
    std::lock_guard lock(mutex_);
    figures_.outcome = outcome;
    figures_.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
}

// Returns a copy taken under the lock, so a reader never sees a half-updated record.
RunFigures RunRecord::Figures() const {
    std::lock_guard lock(mutex_);
    return figures_;
}

std::string ResultLineText(const RunFigures& f) {
    std::string line = DriveNameColon(f.drive) + " ";
    // An empty model is left out, giving "E: genuine (...)" rather than an empty name.
    if (!f.model.empty())
        line += f.model + ": ";
    return line + VerdictWords(f) + " (" + ModeText(f.mode) + ", " + DurationText(f.seconds) + ")";
}

} // namespace corvane
