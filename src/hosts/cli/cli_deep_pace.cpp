/*
 * Turns the pace that the deep test measured in each pass into terminal lines and into the JSON
 * report's "pace" object. Both use the same figures: the rate of each part of the drive, the
 * median and 5th percentile of the measured parts, the slowest part, the longest transfer and the
 * slow-down part. They also judge the speed classes that need no IOPS on the write pass's measured
 * rates. Rates reach the JSON in MB/s, divided by 1e6.
 */
#include "hosts/cli/cli_deep_pace.h"

#include <cinttypes>

#include "hosts/cli/cli_texts.h"
#include "speed/speed_classes.h"

namespace corvane::cli {
namespace {

using deep::PassPace;
using nlohmann::json;

// Where a hundredth of the drive starts.
std::uint64_t PartOffset(const deep::DeepResult& r, int part) {
    // Divides before it multiplies, so each part's size is rounded down and every offset is a
    // whole multiple of that rounded size.
    return r.driveBytes / PassPace::kParts * static_cast<std::uint64_t>(part);
}

// The classes defined by sequential write alone, judged on the 5th percentile of the write
// pass's hundredths, as the speed test judges its windows.
std::vector<speed::ClassJudgement> SequentialClasses(const deep::DeepResult& r) {
    // Only the write window rates are filled, so the classes judged must need nothing but
    // sequential write.
    speed::SpeedResult figures;
    figures.write.windowRates = r.writePace.Measured();
    figures.write.Summarise();
    std::vector<speed::ClassJudgement> judged;
    for (const speed::SpeedClass& c : speed::SpeedClasses())
        if (c.readIops == 0 && c.writeIops == 0)
            judged.push_back(speed::Judge(c, figures));
    return judged;
}

std::string PassText(const char* name, const deep::DeepResult& r, const PassPace& pace) {
    // A pass with no measured part gives no text, so DeepPaceText can join both passes' text
    // directly.
    if (pace.Empty())
        return {};
    const std::vector<double> rates = pace.Measured();
    std::string text = FormattedText("%s pass pace: median ", name) +
                       FineRateText(deep::PercentileOf(rates, 50)) + " over " +
                       std::to_string(rates.size()) + " hundredths of the drive";
    if (const auto slowest = pace.Slowest())
        text += ", slowest " + FineRateText(slowest->second) +
                FormattedText(" at %d%% (byte %" PRIu64 ")", slowest->first,
                              PartOffset(r, slowest->first));
    // The pace is not empty at this point, and its longest transfer is used as it is.
    const deep::PaceTransfer longest = *pace.Longest();
    text += FormattedText("; longest transfer %.3f s for %" PRIu64 " bytes at byte %" PRIu64 "\n",
                          longest.seconds, longest.bytes, longest.offset);
    if (const std::optional<int> part = pace.SlowDownPart()) {
        const std::vector<std::optional<double>> all = pace.Rates();
        std::vector<double> before, after;
        // Parts with no rate are skipped; measured parts before the slow-down part go into
        // "before" and the rest, including that part, go into "after".
        for (int i = 0; i < PassPace::kParts; ++i)
            if (all[i])
                (i < *part ? before : after).push_back(*all[i]);
        text += FormattedText("%s pass slows down: from ", name) +
                FineRateText(deep::PercentileOf(before, 50)) + " to " +
                FineRateText(deep::PercentileOf(after, 50)) +
                FormattedText(" from %d%% of the drive (byte %" PRIu64 ")\n", *part,
                              PartOffset(r, *part));
    }
    return text;
}

json PassJson(const deep::DeepResult& r, const PassPace& pace) {
    json rates = json::array();
    // One entry per part in order, null where the part was not measured, so positions in the array
    // stay the part numbers.
    for (const std::optional<double>& rate : pace.Rates())
        rates.push_back(rate ? json(*rate / 1e6) : json(nullptr));
    json slowest = nullptr;
    if (const auto s = pace.Slowest())
        slowest = json{{"percent", s->first},
                       {"position_bytes", PartOffset(r, s->first)},
                       {"mbs", s->second / 1e6}};
    json longest = nullptr;
    if (const auto l = pace.Longest())
        longest = json{{"position_bytes", l->offset}, {"bytes", l->bytes}, {"seconds", l->seconds}};
    json slow = nullptr;
    if (const std::optional<int> part = pace.SlowDownPart())
        slow = json{{"percent", *part}, {"position_bytes", PartOffset(r, *part)}};
    const std::vector<double> measured = pace.Measured();
    return json{{"percent_mbs", rates},
                {"median_mbs", deep::PercentileOf(measured, 50) / 1e6},
                {"percentile5_mbs", deep::PercentileOf(measured, 5) / 1e6},
                {"slowest", slowest},
                {"longest_transfer", longest},
                {"slow_down", slow}};
}

} // namespace

std::string DeepPaceText(const deep::DeepResult& r) {
    std::string text = PassText("Write", r, r.writePace) + PassText("Verify", r, r.verifyPace);
    // Nothing is printed, not even the class line, when neither pass measured anything.
    if (text.empty())
        return text;
    if (!r.writePace.Empty()) {
        text += "Sequential write classes (5th percentile of the write pass's hundredths, " +
                FineRateText(deep::PercentileOf(r.writePace.Measured(), 5)) + "):";
        for (const speed::ClassJudgement& j : SequentialClasses(r))
            text += std::string(" ") + j.cls->name + (j.meets ? " meets" : " falls short") + ",";
        // Turns the trailing comma after the last class into the line's end.
        text.back() = '\n';
    }
    // Drops the last newline, so the text ends without one.
    text.pop_back();
    return text;
}

json DeepPaceJson(const deep::DeepResult& r) {
    json classes = json::array();
    // With no write pace the class list stays an empty array.
    if (!r.writePace.Empty())
        for (const speed::ClassJudgement& j : SequentialClasses(r))
            classes.push_back(
                json{{"class", j.cls->name}, {"meets", j.meets}, {"shortfall", j.shortfall}});
    return json{{"write", PassJson(r, r.writePace)},
                {"verify", PassJson(r, r.verifyPace)},
                {"classes", classes}};
}

} // namespace corvane::cli
