#pragma once
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <string>

#include "hosts/cli/cli_console.h"
#include "hosts/cli/cli_report.h"
#include "sizetest/run_control_view.h"

namespace corvane::cli {

struct TestAnswers {
    bool format = false; // answer the format offer with Yes
    // What the format offer's Yes does to a drive, returning what to print; without it the
    // commands that would make the drive usable again are printed.
    std::function<std::string(const std::string& drive)> formatter;
};

// The terminal's view of one drive's test run: keeps the run's figures in the drive's report,
// prints every message box with its exact text through the console, and keeps the drive's
// status line (pass, percent, rate, elapsed and time left from the blocks done). The command
// asked its confirmation once for the whole run and starts each run as confirmed, so the one
// question a run asks is the format offer. A question's text comes before its answer.
class CliTestView : public IRunControlView {
public:
    CliTestView(TestAnswers answers, CliConsole& console, int slot, DriveReport& report);

    int MessageBox(const std::string& text, const std::string& caption,
                   std::uint32_t style) override;
    void ShowRunStart() override;
    void ShowSectorsRemainingUnknown() override {}
    void ShowPass(TestPass pass) override;
    void ShowPosition(std::uint64_t p, std::uint64_t totalSectors,
                      std::uint32_t sectorSize) override;
    void ShowProgress(TestPass pass, std::uint64_t percent) override;
    void ShowRunEnd(std::uint64_t totalSectors, std::uint32_t sectorSize) override;
    void ShowPlan(std::uint64_t blocksPerPass, std::uint64_t stepSectors) override;
    void ShowFailure(TestPass pass, TestFailure failure, std::uint64_t p,
                     std::uint64_t bytes) override;
    void ShowProbableRealSize(std::uint64_t bytes) override;
    // The map's operations go to the report, in order, for the picture of the run.
    void UseWriteBrush() override { Map(MapOperation::Kind::WriteBrush); }
    void UseVerifyBrush() override { Map(MapOperation::Kind::VerifyBrush); }
    void ClearPlots() override { Map(MapOperation::Kind::Clear); }
    void AddPlots(std::uint64_t count) override { Map(MapOperation::Kind::AddPlots, count); }
    void RefreshMap() override { Map(MapOperation::Kind::Refresh); }
    void LaunchFormatter(int driveNumber, const std::string& drive) override;
    void ShowIdleButtons() override;
    void ResetMap() override { Map(MapOperation::Kind::Reset); }
    void ShowZeroFields() override {}
    void ShowRunningButtons() override {}
    void ShowStoppedButtons(bool) override {}

    // The report as the worker has filled it so far; call once the worker has ended.
    const DriveReport& Report() const { return report_; }
    // The run's time from its start to its last step, when it has ended.
    bool Ended() const;

private:
    void Map(MapOperation::Kind kind, std::uint64_t plots = 0);
    void DrawLocked();
    double SecondsLocked() const;

    TestAnswers answers_;
    CliConsole& console_;
    int slot_;
    DriveReport& report_;
    mutable std::mutex mutex_;
    std::uint32_t sectorSize_ = 0;
    std::uint64_t bytesMoved_ = 0;
    bool running_ = false;
    bool ended_ = false;
    std::chrono::steady_clock::time_point start_{};
};

} // namespace corvane::cli
