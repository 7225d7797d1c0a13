/*
 * Saves a stopped deep run as a text of key=value lines and rebuilds it from such a text.
 * DeepStateText writes the header, the drive's identity, the run's secret keys in hex, its
 * position, counts, times, class tally and ranges. ParseDeepState checks the header and gathers
 * single-valued keys in a map, while it keeps range and write_failed lines in file order. It then
 * validates everything before it fills a DeepRunState. Any failed check returns nothing and sets
 * why to a sentence meant for the user.
 */
#include "deep/deep_state.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <vector>

namespace corvane::deep {
namespace {

// Version 2: the blocks' second format. A run kept as version 1 wrote blocks of the first
// format, which this build reads as foreign: resumed, it would report its own blocks as lost.
constexpr const char* kHeader = "corvane-deep-state 2";
// Recognised only so the user can be told why such a file cannot be resumed; ParseDeepState
// refuses it by name.
constexpr const char* kFirstFormatHeader = "corvane-deep-state 1";

// Writes two lowercase digits per byte, high half first: byte 0xA5 becomes a5.
template <std::size_t N> std::string Hex(const std::array<std::uint8_t, N>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

// Needs exactly two digits per byte, each pair read with %2x, so an array of 16 bytes wants 32
// characters.
template <std::size_t N> bool FromHex(const std::string& text, std::array<std::uint8_t, N>& out) {
    if (text.size() != 2 * N)
        return false;
    for (std::size_t i = 0; i < N; ++i) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + 2 * i, "%2x", &value) != 1)
            return false;
        out[i] = static_cast<std::uint8_t>(value);
    }
    return true;
}

// Only decimal digits pass: an empty text, a sign or a space is refused before strtoull runs.
bool Number(const std::string& text, std::uint64_t& out) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    out = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

// Fixed at six decimals: 1.5 is written 1.500000.
std::string Seconds(double s) {
    char text[48];
    std::snprintf(text, sizeof text, "%.6f", s);
    return text;
}

// "a,b,c" as numbers.
bool Numbers(const std::string& text, std::vector<std::uint64_t>& out) {
    // Appends to out. An empty text yields no numbers and still succeeds, so callers check the
    // count; an empty part, such as the middle of 1,,2, fails.
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        std::uint64_t v = 0;
        if (!Number(part, v))
            return false;
        out.push_back(v);
    }
    return true;
}

} // namespace

// Each CR and LF becomes a space and the length stays the same, so a name ending in CR LF ends in
// two spaces.
std::string OneLine(const std::string& text) {
    std::string line = text;
    for (char& c : line)
        if (c == '\n' || c == '\r')
            c = ' ';
    return line;
}

// Fields go out in a fixed order, but only range and write_failed lines depend on it, because the
// parser keeps those in file order. The first loss's pass is written as 0 for write and 1 for
// verify, and classes are written as their integer values.
std::string DeepStateText(const DeepRunState& s) {
    const DeepResult& r = s.result;
    std::ostringstream out;
    out << kHeader << "\n";
    out << "drive=" << OneLine(s.drive.name) << "\n";
    out << "vendor=" << OneLine(s.drive.vendor) << "\n";
    out << "product=" << OneLine(s.drive.product) << "\n";
    out << "revision=" << OneLine(s.drive.revision) << "\n";
    out << "bytes=" << s.drive.bytes << "\n";
    out << "sector=" << s.drive.sectorSize << "\n";
    out << "run_id=" << Hex(s.secret.runId) << "\n";
    out << "stream_key=" << Hex(s.secret.streamKey) << "\n";
    out << "tag_key=" << Hex(s.secret.tagKey) << "\n";
    out << "position_key=" << Hex(s.secret.positionKey) << "\n";
    out << "pass=" << (r.pass == DeepPass::Write ? "write" : "verify") << "\n";
    out << "next_block=" << r.nextBlock << "\n";
    out << "transfer_bytes=" << r.transferBytes << "\n";
    out << "counts=" << r.blocksWritten << "," << r.writeErrors << "," << r.samplesRead << ","
        << r.blocksVerified << "\n";
    out << "seconds=" << Seconds(r.writeIoSeconds) << "," << Seconds(r.writeSeconds) << ","
        << Seconds(r.verifySeconds) << "," << Seconds(r.seconds) << "\n";
    if (r.firstLoss)
        out << "first_loss=" << (r.firstLoss->pass == DeepPass::Write ? 0 : 1) << ","
            << r.firstLoss->writtenBytes << "," << r.firstLoss->block << ","
            << static_cast<int>(r.firstLoss->cls) << "\n";
    const auto& c = r.tally.Counts();
    out << "classes=";
    for (int i = 0; i < kDeepClasses; ++i)
        out << (i == 0 ? "" : ",") << c[i];
    out << "\n";
    out << "good_prefix=" << r.tally.GoodPrefix() << "," << (r.tally.PrefixEnded() ? 1 : 0) << "\n";
    out << "ranges_left_out=" << r.tally.RangesLeftOut() << "\n";
    for (const BlockRange& range : r.tally.Ranges())
        out << "range=" << range.first << "," << range.count << "," << static_cast<int>(range.cls)
            << "\n";
    for (const BlockRange& range : r.failedWrites.Ranges())
        out << "write_failed=" << range.first << "," << range.count << "\n";
    return out.str();
}

std::optional<DeepRunState> ParseDeepState(const std::string& text, std::string& why) {
    std::istringstream in(text);
    std::string line;
    // An empty text fails getline and leaves line empty, so it falls to the not-a-state-file
    // answer below.
    if (std::getline(in, line) && line == kFirstFormatHeader) {
        why = "the stopped run was written by an older version of corvane whose blocks this one "
              "does not read; start the run again";
        return std::nullopt;
    }
    if (line != kHeader) {
        why = "not a state file of a deep run";
        return std::nullopt;
    }
    std::map<std::string, std::string> values;
    std::vector<BlockRange> ranges;
    std::vector<BlockRange> failedWrites;
    while (std::getline(in, line)) {
        // Only the first '=' splits, so a drive text holding '=' keeps it. Lines without one are
        // skipped, and a repeated key keeps its last value.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (key == "range") {
            std::vector<std::uint64_t> v;
            // Each range needs first, count and a class index below kDeepClasses.
            if (!Numbers(value, v) || v.size() != 3 || v[2] >= kDeepClasses) {
                why = "a range line is damaged";
                return std::nullopt;
            }
            ranges.push_back(BlockRange{v[0], v[1], static_cast<DeepClass>(v[2])});
        } else if (key == "write_failed") {
            // In address order and apart, as the run adds them: the verify pass looks them up.
            std::vector<std::uint64_t> v;
            // after is where the previous range ends: after {5,3} it is 8, so the next range must
            // start at 9 or later. A zero count, or more than kMaxRanges lines, is refused.
            const std::uint64_t after =
                failedWrites.empty() ? 0 : failedWrites.back().first + failedWrites.back().count;
            if (!Numbers(value, v) || v.size() != 2 || v[1] == 0 ||
                (!failedWrites.empty() && v[0] <= after) ||
                failedWrites.size() >= FailedWrites::kMaxRanges) {
                why = "a write_failed line is damaged";
                return std::nullopt;
            }
            failedWrites.push_back(BlockRange{v[0], v[1], DeepClass::WriteError});
        } else {
            values[key] = value;
        }
    }
    DeepRunState s;
    DeepResult& r = s.result;
    std::uint64_t bytes = 0, sector = 0, transfer = 0, leftOut = 0;
    std::vector<std::uint64_t> counts, seconds, classes, prefix, loss;
    // The checks run in order and short-circuit, so once one fails the later parses never run. A
    // missing key reads as an empty value, and an empty list has no numbers, so a file without
    // counts fails counts.size() == 4. The sector must lie in 1..kDeepBlockBytes. The transfer
    // size must be a multiple of kDeepBlockBytes no larger than 64 MiB.
    const bool ok = values.count("drive") && values.count("vendor") && values.count("product") &&
                    values.count("revision") && Number(values["bytes"], bytes) &&
                    Number(values["sector"], sector) && sector != 0 && sector <= kDeepBlockBytes &&
                    FromHex(values["run_id"], s.secret.runId) &&
                    FromHex(values["stream_key"], s.secret.streamKey) &&
                    FromHex(values["tag_key"], s.secret.tagKey) &&
                    FromHex(values["position_key"], s.secret.positionKey) &&
                    (values["pass"] == "write" || values["pass"] == "verify") &&
                    Number(values["next_block"], r.nextBlock) &&
                    Number(values["transfer_bytes"], transfer) && transfer % kDeepBlockBytes == 0 &&
                    transfer <= (64u << 20) && Numbers(values["counts"], counts) &&
                    counts.size() == 4 && Numbers(values["classes"], classes) &&
                    // A run stopped before write errors had their own class kept five.
                    (classes.size() == kDeepClasses || classes.size() == kDeepClasses - 1) &&
                    Numbers(values["good_prefix"], prefix) && prefix.size() == 2 &&
                    Number(values["ranges_left_out"], leftOut) &&
                    (!values.count("first_loss") || (Numbers(values["first_loss"], loss) &&
                                                     loss.size() == 4 && loss[3] < kDeepClasses));
    if (!ok) {
        why = "the state file is damaged";
        return std::nullopt;
    }
    s.drive = DeepDrive{OneLine(values["drive"]),
                        OneLine(values["vendor"]),
                        OneLine(values["product"]),
                        OneLine(values["revision"]),
                        bytes,
                        static_cast<std::uint32_t>(sector)};
    r.verdict = DeepVerdict::Stopped;
    r.driveBytes = bytes;
    r.sectorSize = static_cast<std::uint32_t>(sector);
    r.blocks = bytes / kDeepBlockBytes;
    r.transferBytes = static_cast<std::uint32_t>(transfer);
    r.pass = values["pass"] == "write" ? DeepPass::Write : DeepPass::Verify;
    r.blocksWritten = counts[0];
    r.writeErrors = counts[1];
    r.samplesRead = counts[2];
    r.blocksVerified = counts[3];
    // Times are kept as written; a damaged one reads as zero, which only changes a rate shown.
    const std::string& t = values["seconds"];
    double parts[4] = {0, 0, 0, 0};
    // sscanf stops at the first field it cannot read, so every field after it stays zero too:
    // 1.5,x,2,3 gives 1.5, 0, 0, 0.
    std::sscanf(t.c_str(), "%lf,%lf,%lf,%lf", &parts[0], &parts[1], &parts[2], &parts[3]);
    r.writeIoSeconds = parts[0];
    r.writeSeconds = parts[1];
    r.verifySeconds = parts[2];
    r.seconds = parts[3];
    if (!loss.empty())
        r.firstLoss = FirstLoss{loss[0] == 0 ? DeepPass::Write : DeepPass::Verify, loss[1], loss[2],
                                static_cast<DeepClass>(loss[3])};
    // A five-count list fills the first slots and leaves the last class at zero.
    std::array<std::uint64_t, kDeepClasses> classCounts{};
    for (std::size_t i = 0; i < classes.size(); ++i)
        classCounts[i] = classes[i];
    r.tally.Restore(classCounts, prefix[0], prefix[1] != 0, std::move(ranges), leftOut);
    if (r.writeErrors != 0 && failedWrites.empty()) {
        // Kept before the failed writes were: the verify pass would take them for lost data.
        why = "the state file does not say where the drive refused writes; start the run again";
        return std::nullopt;
    }
    r.failedWrites.Restore(std::move(failedWrites));
    const std::vector<BlockRange>& failed = r.failedWrites.Ranges();
    // nextBlock may equal blocks. Failed writes may reach blocks + 1 because the tail is block
    // number blocks: with 1000 blocks, a range {999,2} covering the last block and the tail ends
    // at 1001 and passes.
    if (r.nextBlock > r.blocks ||
        (!failed.empty() && failed.back().first + failed.back().count > r.blocks + 1)) {
        why = "the state file is damaged";
        return std::nullopt;
    }
    return s;
}

} // namespace corvane::deep
