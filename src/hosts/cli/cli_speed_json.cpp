/*
 * Builds the "speed" object of a drive's JSON report from its SpeedResult. DirectionJson turns
 * each direction's figures into an object, dividing every rate by 1e6 so that it reads in MB/s.
 * Byte counts, offsets and seconds pass through unchanged. Classes and the label verdict are
 * judged only when the result is complete.
 */
#include "hosts/cli/cli_speed_json.h"

#include "hosts/cli/cli_speed.h"

namespace corvane::cli {
namespace {

using nlohmann::json;

// Decimal megabytes: 25,000,000 bytes a second gives 25.0.
double MegabytesPerSecond(double bytesPerSecond) {
    return bytesPerSecond / 1e6;
}

json DirectionJson(const speed::DirectionFigures& d) {
    json windows = json::array();
    for (double rate : d.windowRates)
        windows.push_back(MegabytesPerSecond(rate));
    // Stays JSON null when the direction recorded no longest transfer, so the key is always
    // present. The slow-down object below works the same way.
    json longest = nullptr;
    if (d.longest)
        longest = json{{"position_bytes", d.longest->offset},
                       {"bytes", d.longest->bytes},
                       {"seconds", d.longest->seconds}};
    json slow = nullptr;
    if (d.slowDown)
        slow = json{{"position_bytes", d.slowDown->offset},
                    {"moved_before_bytes", d.slowDown->movedBefore},
                    {"rate_before_mbs", MegabytesPerSecond(d.slowDown->rateBefore)},
                    {"rate_after_mbs", MegabytesPerSecond(d.slowDown->rateAfter)}};
    return json{{"median_mbs", MegabytesPerSecond(d.median)},
                {"percentile5_mbs", MegabytesPerSecond(d.percentile5)},
                {"minimum_mbs", MegabytesPerSecond(d.minimum)},
                {"window_mbs", windows},
                {"longest_transfer", longest},
                {"slow_down", slow},
                {"random_ops", d.randomOps},
                {"random_seconds", d.randomSeconds},
                {"iops", d.Iops()}};
}

} // namespace

json SpeedJson(const DriveReport& report) {
    // Dereferences report.speed without a check, so only reports that hold a speed result may be
    // passed.
    const speed::SpeedResult& r = *report.speed;
    json places = json::array();
    for (std::uint64_t p : r.places)
        places.push_back(p);
    json classes = json::array();
    // An incomplete run gives an empty classes array rather than judgements made on partial
    // figures.
    if (r.Complete())
        for (const speed::ClassJudgement& j : speed::JudgeAll(r))
            classes.push_back(json{{"class", j.cls->name},
                                   {"family", j.cls->family},
                                   {"meets", j.meets},
                                   {"shortfall", j.shortfall}});
    json label = json::array();
    for (const speed::SpeedClass* c : report.speedLabel)
        label.push_back(c->name);
    // True or false only when a complete result and a non-empty label are both present; otherwise
    // null.
    json livesUp = nullptr;
    if (r.Complete() && !report.speedLabel.empty())
        livesUp = speed::JudgeLabel(report.speedLabel, r).livesUp;
    // "indicative" is true when the drive sits behind another bus than the card's own.
    // "queue_depth" is always written as 1.
    return json{{"verdict", speed::SpeedVerdictName(r.verdict)},
                {"detail", r.detail},
                {"indicative", SpeedThroughReader(report.identity.bus)},
                {"window_bytes", r.windowBytes},
                {"transfer_bytes", r.transferBytes},
                {"random_bytes", r.randomBytes},
                {"random_seconds", r.randomSeconds},
                {"queue_depth", 1},
                {"places_bytes", places},
                {"write", DirectionJson(r.write)},
                {"read", DirectionJson(r.read)},
                {"judged_write_mbs", MegabytesPerSecond(speed::JudgedWriteRate(r))},
                {"classes", classes},
                {"label", label},
                {"lives_up_to_label", livesUp},
                {"seconds", r.seconds}};
}

} // namespace corvane::cli
