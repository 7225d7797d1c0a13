/*
 * Adapts the size-test engine's view callbacks to a terminal. Each callback records its figures in
 * the drive's DriveReport under mutex_, and the report is read whole only once the worker has
 * ended. ShowRunStart starts the clock and the status line, ShowPosition counts blocks and bytes,
 * ShowProgress redraws, and ShowFailure or ShowRunEnd close the status line. ShowIdleButtons then
 * fixes the run's seconds and marks it ended for Ended().
 */
#include "hosts/cli/cli_test_view.h"

#include "hosts/cli/cli_format_hint.h"
#include "hosts/cli/cli_texts.h"

namespace corvane::cli {

CliTestView::CliTestView(TestAnswers answers, CliConsole& console, int slot, DriveReport& report)
    : answers_(answers), console_(console), slot_(slot), report_(report) {}

int CliTestView::MessageBox(const std::string& text, const std::string& caption,
                            std::uint32_t style) {
    // Anything but a yes/no box is a notice. It is recorded with no answer, printed as "caption:
    // text" (or just the text when there is no caption) and acknowledged as OK.
    if ((style & kMbYesNo) == 0) {
        {
            std::lock_guard lock(mutex_);
            report_.messages.push_back({caption, text, std::nullopt});
        }
        console_.Message(slot_, caption.empty() ? text : caption + ": " + text);
        return kIdOk;
    }
    // The format offer: answered from the command line, after its text.
    const bool yes = answers_.format;
    {
        std::lock_guard lock(mutex_);
        report_.messages.push_back({caption, text, yes});
    }
    // The question's text is printed first, then its caption with the command line's answer, e.g.
    // "[Yes]", which returns kIdYes.
    console_.Message(slot_, text + "\n" + caption + (yes ? " [Yes]" : " [No]"));
    return yes ? kIdYes : kIdNo;
}

void CliTestView::ShowRunStart() {
    std::lock_guard lock(mutex_);
    start_ = std::chrono::steady_clock::now();
    // The report gets wall-clock time for its record, while the elapsed figures use the steady
    // start_, which clock changes cannot move.
    report_.started = std::chrono::system_clock::now();
    running_ = true;
    console_.StartStatus(slot_);
}

void CliTestView::ShowPlan(std::uint64_t blocksPerPass, std::uint64_t stepSectors) {
    std::lock_guard lock(mutex_);
    report_.blocksPerPass = blocksPerPass;
    report_.stepSectors = stepSectors;
}

void CliTestView::ShowPass(TestPass pass) {
    std::lock_guard lock(mutex_);
    report_.pass = pass;
}

void CliTestView::ShowPosition(std::uint64_t, std::uint64_t, std::uint32_t sectorSize) {
    std::lock_guard lock(mutex_);
    sectorSize_ = sectorSize;
    const std::uint64_t blockBytes = std::uint64_t{kBlockSectors} * sectorSize;
    // A write-pass position is shown once its block was written and read back whole; a
    // verify-pass position as its block is read, before it is checked.
    if (report_.pass == TestPass::Write) {
        ++report_.blocksWritten;
        // A write-pass block is both written and read back, so it moves twice its size. A 1 MiB
        // block adds 2 MiB here, while the same block in the verify pass adds 1 MiB.
        bytesMoved_ += 2 * blockBytes;
    } else {
        ++report_.blocksVerified;
        bytesMoved_ += blockBytes;
    }
}

void CliTestView::ShowProgress(TestPass, std::uint64_t) {
    std::lock_guard lock(mutex_);
    DrawLocked();
}

void CliTestView::ShowFailure(TestPass pass, TestFailure failure, std::uint64_t p,
                              std::uint64_t bytes) {
    {
        std::lock_guard lock(mutex_);
        report_.failure = FailurePoint{pass, failure, p, bytes};
        // The verify pass counted the failing block as it read it: it was not verified.
        if (pass == TestPass::Verify && report_.blocksVerified > 0)
            --report_.blocksVerified;
        running_ = false;
    }
    console_.EndStatus(slot_);
}

void CliTestView::ShowProbableRealSize(std::uint64_t bytes) {
    std::lock_guard lock(mutex_);
    report_.probableRealSize = bytes;
}

void CliTestView::ShowRunEnd(std::uint64_t, std::uint32_t) {
    {
        std::lock_guard lock(mutex_);
        running_ = false;
    }
    console_.EndStatus(slot_);
}

void CliTestView::Map(MapOperation::Kind kind, std::uint64_t plots) {
    std::lock_guard lock(mutex_);
    report_.map.Add(kind, plots);
}

void CliTestView::ShowIdleButtons() {
    std::lock_guard lock(mutex_);
    // The seconds are fixed here, which is why Finish keeps them once Ended() is true.
    report_.seconds = SecondsLocked();
    ended_ = true;
}

bool CliTestView::Ended() const {
    std::lock_guard lock(mutex_);
    return ended_;
}

void CliTestView::LaunchFormatter(int, const std::string& drive) {
    if (answers_.formatter)
        console_.Message(slot_, answers_.formatter(drive));
    else
        console_.Message(slot_, FormatHintText(drive));
}

double CliTestView::SecondsLocked() const {
    // Before ShowRunStart, start_ is still its default and the run counts as zero seconds.
    if (start_ == std::chrono::steady_clock::time_point{})
        return 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void CliTestView::DrawLocked() {
    // A line is drawn only while the run is going and when the console says this slot's status is
    // due, which limits how often a line is printed.
    if (!running_ || !console_.StatusDue(slot_))
        return;
    StatusFigures f;
    f.drive = report_.identity.name;
    f.pass = report_.pass;
    f.blocksPerPass = report_.blocksPerPass;
    f.blocksWritten = report_.blocksWritten;
    f.blocksVerified = report_.blocksVerified;
    f.bytesMoved = bytesMoved_;
    f.seconds = SecondsLocked();
    // Off a terminal, the width of 1000 leaves the line effectively uncut.
    const int columns = console_.Status() == StatusLine::Terminal ? console_.Columns() : 1000;
    console_.ShowStatus(slot_, StatusLineText(f, columns));
}

} // namespace corvane::cli
