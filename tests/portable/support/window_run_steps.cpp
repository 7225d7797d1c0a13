/*
 * Builds the one expected run that every host's window test checks against, plus two helpers that
 * match a host's recorded event strings to it. Text writes control-text events in the "text <id>
 * <text>" form the hosts record. FirstMissingStep checks that the steps appear in order among the
 * events, with other events allowed in between. EventsWithPrefix keeps the events that start with
 * a given prefix.
 */
#include "support/window_run_steps.h"

#include "base/vocabulary.h"
#include "sizetest/size_test_texts.h"
#include "support/test_run_fixture.h"

namespace corvane::testing {
namespace {

std::string Text(int id, const std::string& text) {
    return "text " + std::to_string(id) + " " + text;
}

WindowRun MakeQuickTestOfAWrappingFake() {
    WindowRun run;
    os::sim::SimDriveConfig fake = BayDrive("E:", 16'000'000'000);
    // Reports 16,000,000,000 bytes but holds only 8 GiB and wraps beyond that, which the verdict
    // text expects to surface as an overwritten first sector.
    fake.real = 8 * kGiB;
    fake.beyond = os::sim::Beyond::Wrap;
    run.drives = {BayDrive("D:", 8'000'000'000), fake};
    run.comboLine = 1;
    run.drive = "E:";
    run.answers = {kIdYes};
    const std::string verdict =
        "Verify Failure at 0.00 B The firstsector has been overwritten. Real size is probably "
        "8.00 GB";
    run.boxes = {kConfirmText, verdict};
    run.steps = {
        Text(kIdcDriveLetter, "E:"),
        // The buttons change before the confirmation is asked.
        "enable " + std::to_string(kIdcStopTest),
        "disable " + std::to_string(kIdcStartTest),
        std::string("box ") + kConfirmText,
        Text(kIdcAmountTestedLabel, kAmountWrittenLabel),
        Text(kIdcTestingSectorLabel, kWritingSectorLabel),
        "bar " + ProgressText(TestPass::Write, 0),
        "bar " + ProgressText(TestPass::Write, 1),
        "bar " + ProgressText(TestPass::Write, 99),
        Text(kIdcAmountTestedLabel, kAmountVerifiedLabel),
        // The verify pass fails at its first block, before the bar shows it.
        Text(kIdcTestingSectorLabel, kVerifyingSectorLabel),
        "box " + verdict,
        std::string("bar ") + kAllComplete,
        "enable " + std::to_string(kIdcStartTest),
    };
    // The write pass: 119 blocks of 75 plots; the verify pass fails at its first block.
    run.plotCountsAtClear = {8925};
    // 119 × 75 = 8925, the plot count given above.
    run.writePassBars = 119;
    run.lastBar = std::string("bar ") + kAllComplete;
    run.textsAtEnd = {{kIdcTestingSector, "0"}, {kIdcDriveLetter, "E:"}};
    return run;
}

} // namespace

const WindowRun& QuickTestOfAWrappingFake() {
    // Built on the first call and shared by every later one.
    static const WindowRun run = MakeQuickTestOfAWrappingFake();
    return run;
}

std::string FirstMissingStep(const std::vector<std::string>& events,
                             const std::vector<std::string>& steps) {
    std::size_t at = 0;
    for (const std::string& step : steps) {
        // Each step is searched for only after the previous match. For steps {a, b} over events
        // {b, a}, a matches at index 1, nothing follows it, and "b" is returned.
        while (at < events.size() && events[at] != step)
            ++at;
        if (at == events.size())
            return step;
        ++at;
    }
    return "";
}

std::vector<std::string> EventsWithPrefix(const std::vector<std::string>& events,
                                          const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& e : events)
        if (e.rfind(prefix, 0) == 0)
            out.push_back(e);
    return out;
}

} // namespace corvane::testing
