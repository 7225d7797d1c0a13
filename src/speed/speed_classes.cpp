/*
 * Holds a table of SD speed classes with their minimums, finds a class by name in any letter case,
 * and judges a measured SpeedResult against classes. Judge compares the 5th-percentile sequential
 * write rate and, where the class sets them, random read and write IOPS. It collects each
 * shortfall into one text, and a class is met only when that text stays empty. JudgeAll judges
 * every class in table order, while JudgeLabel keeps only the classes a label names that are not
 * met.
 */
#include "speed/speed_classes.h"

#include <cstdio>

namespace corvane::speed {
namespace {

// The columns are name, family, write MB/s, read IOPS and write IOPS; an IOPS value of 0 leaves
// that check out.
constexpr SpeedClass kClasses[] = {
    {"C2", "Speed Class", 2, 0, 0},
    {"C4", "Speed Class", 4, 0, 0},
    {"C6", "Speed Class", 6, 0, 0},
    {"C10", "Speed Class", 10, 0, 0},
    {"U1", "UHS Speed Class", 10, 0, 0},
    {"U3", "UHS Speed Class", 30, 0, 0},
    {"V6", "Video Speed Class", 6, 0, 0},
    {"V10", "Video Speed Class", 10, 0, 0},
    {"V30", "Video Speed Class", 30, 0, 0},
    {"V60", "Video Speed Class", 60, 0, 0},
    {"V90", "Video Speed Class", 90, 0, 0},
    {"A1", "Application Performance Class", 10, 1500, 500},
    {"A2", "Application Performance Class", 10, 4000, 2000},
};

// Handles ASCII letters only, independent of locale.
char Upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string Text(const char* format, double a, double b) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

} // namespace

std::span<const SpeedClass> SpeedClasses() {
    return kClasses;
}

// Only the caller's name is upper-cased, since every table name is already upper case; "v30"
// therefore matches "V30".
const SpeedClass* FindSpeedClass(std::string_view name) {
    for (const SpeedClass& c : kClasses) {
        const std::string_view own(c.name);
        if (own.size() != name.size())
            continue;
        bool same = true;
        for (std::size_t i = 0; i < own.size(); ++i)
            same = same && Upper(name[i]) == own[i];
        if (same)
            return &c;
    }
    return nullptr;
}

std::string SpeedClassNames() {
    std::string names;
    for (const SpeedClass& c : kClasses)
        names += (names.empty() ? "" : ", ") + std::string(c.name);
    return names;
}

double JudgedWriteRate(const SpeedResult& result) {
    return result.write.percentile5;
}

ClassJudgement Judge(const SpeedClass& cls, const SpeedResult& result) {
    ClassJudgement j;
    j.cls = &cls;
    // Bytes a second become MB/s: a percentile5 of 7,900,000 gives 7.9, which is short of C10's 10
    // and gives "sequential write 2.10 MB/s short of 10 MB/s".
    const double write = JudgedWriteRate(result) / 1e6;
    const double readIops = result.read.Iops();
    const double writeIops = result.write.Iops();
    auto add = [&j](const std::string& part) {
        j.shortfall += (j.shortfall.empty() ? "" : "; ") + part;
    };
    if (write < cls.writeMBs)
        add(Text("sequential write %.2f MB/s short of %.0f MB/s", cls.writeMBs - write,
                 cls.writeMBs));
    if (cls.readIops != 0 && readIops < cls.readIops)
        add(Text("random read %.0f IOPS short of %.0f", cls.readIops - readIops, cls.readIops));
    if (cls.writeIops != 0 && writeIops < cls.writeIops)
        add(Text("random write %.0f IOPS short of %.0f", cls.writeIops - writeIops, cls.writeIops));
    // A class is met exactly when no shortfall part was added.
    j.meets = j.shortfall.empty();
    return j;
}

std::vector<ClassJudgement> JudgeAll(const SpeedResult& result) {
    std::vector<ClassJudgement> all;
    for (const SpeedClass& c : kClasses)
        all.push_back(Judge(c, result));
    return all;
}

LabelJudgement JudgeLabel(const std::vector<const SpeedClass*>& label, const SpeedResult& result) {
    LabelJudgement j;
    // Each pointer is dereferenced, so none may be null. An empty label leaves livesUp true.
    for (const SpeedClass* c : label) {
        ClassJudgement one = Judge(*c, result);
        if (!one.meets) {
            j.livesUp = false;
            j.shortOf.push_back(std::move(one));
        }
    }
    return j;
}

} // namespace corvane::speed
