/*
 * Puts the size test's figures, labels, progress and button states into the dialog's controls.
 * Positions are counts of sectors, and amounts are those counts times the sector size, formatted
 * as sizes.
 */
#include "sizetest/control_text_view.h"

#include <limits>

#include "base/vocabulary.h"
#include "drives/panel_text.h"

namespace corvane {

void ControlTextView::ShowRunStart() {
    SetControlText(kIdcTestingSector, "0");
}

void ControlTextView::ShowSectorsRemainingUnknown() {
    SetControlText(kIdcSectorsRemaining, kNotAvailable);
}

void ControlTextView::ShowPass(TestPass pass) {
    // Any pass but Write takes the verify labels.
    const bool write = pass == TestPass::Write;
    SetControlText(kIdcAmountTestedLabel, write ? kAmountWrittenLabel : kAmountVerifiedLabel);
    SetControlText(kIdcTestingSectorLabel, write ? kWritingSectorLabel : kVerifyingSectorLabel);
}

void ControlTextView::ShowPosition(std::uint64_t p, std::uint64_t totalSectors,
                                   std::uint32_t sectorSize) {
    SetControlText(kIdcTestingSector, std::to_string(p));
    // With 1000 sectors, p of 250 and 512-byte sectors, this shows 750 remaining. The amount
    // tested comes from 128000 bytes and the amount remaining from 384000.
    SetControlText(kIdcSectorsRemaining, std::to_string(totalSectors - p));
    SetControlText(kIdcAmountTested, FormatSize(p * sectorSize));
    SetControlText(kIdcAmountRemaining, FormatSize((totalSectors - p) * sectorSize));
}

void ControlTextView::ShowProgress(TestPass pass, std::uint64_t percent) {
    SetProgressText(ProgressText(pass, percent));
    // The bar stands one step ahead of the percent, so 0 percent shows position 1. The value is
    // capped at the largest int before the cast, so it cannot wrap.
    const std::uint64_t position = percent + 1;
    constexpr std::uint64_t maxPos = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    SetProgressPos(static_cast<int>(position > maxPos ? maxPos : position));
}

// The end shows the whole drive as tested and the bar full, whatever the last position update
// showed.
void ControlTextView::ShowRunEnd(std::uint64_t totalSectors, std::uint32_t sectorSize) {
    SetProgressText(kAllComplete);
    SetProgressPos(100);
    SetControlText(kIdcSectorsRemaining, "0");
    SetControlText(kIdcAmountTested, FormatSize(totalSectors * sectorSize));
    SetControlText(kIdcAmountRemaining, kZeroGb);
}

void ControlTextView::ShowIdleButtons() {
    EnableControl(kIdcStopTest, false);
    EnableControl(kIdcStartTest, true);
}

void ControlTextView::ShowZeroFields() {
    for (int id : {kIdcTestingSector, kIdcSectorsRemaining, kIdcAmountTested, kIdcAmountRemaining})
        SetControlText(id, "0");
}

void ControlTextView::ShowRunningButtons() {
    EnableControl(kIdcStopTest, true);
    EnableControl(kIdcStartTest, false);
}

void ControlTextView::ShowStoppedButtons(bool startEnabled) {
    EnableControl(kIdcStopTest, false);
    EnableControl(kIdcStartTest, startEnabled);
}

} // namespace corvane
