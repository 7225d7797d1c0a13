#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "speed/speed_result.h"

namespace corvane::speed {

// A speed class printed on SD cards, with the minimums the SD Association publishes for it:
// sequential write speed for the Speed, UHS Speed and Video Speed Classes, and for the
// Application Performance Classes random 4 KiB read and write operations a second besides.
struct SpeedClass {
    const char* name; // as the label prints it: "C10", "U3", "V30", "A1"
    const char* family;
    double writeMBs;         // sequential write, MB/s (1,000,000 bytes a second)
    std::uint32_t readIops;  // 0: not part of the class
    std::uint32_t writeIops; // 0: not part of the class
};

// Every class, in the order a report lists them.
std::span<const SpeedClass> SpeedClasses();
// The class of that name, in any letter case ("c10", "V30"); null when there is none.
const SpeedClass* FindSpeedClass(std::string_view name);
// The names of every class, joined with ", ".
std::string SpeedClassNames();

// The sequential write speed classes are judged on: the 5th percentile of the windows'
// rates, so that one stall does not fail a card but a card slow over a twentieth of its
// places, or more, does.
double JudgedWriteRate(const SpeedResult& result);

// One class against what was measured.
struct ClassJudgement {
    const SpeedClass* cls = nullptr;
    bool meets = false;
    // What falls short and by how much ("sequential write 2.10 MB/s short of 10 MB/s"); empty
    // when it meets the class.
    std::string shortfall;
};
ClassJudgement Judge(const SpeedClass& cls, const SpeedResult& result);
std::vector<ClassJudgement> JudgeAll(const SpeedResult& result);

// The classes a package claims against what was measured: the drive lives up to its label when
// it meets every class on it.
struct LabelJudgement {
    bool livesUp = true;
    std::vector<ClassJudgement> shortOf; // the classes it falls short of, in the label's order
};
LabelJudgement JudgeLabel(const std::vector<const SpeedClass*>& label, const SpeedResult& result);

} // namespace corvane::speed
