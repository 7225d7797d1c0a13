/*
 * Builds the JSON documents printed or filed for the list, info and test commands and for errors,
 * using nlohmann::json. Every document starts from Document, with program, version, command, exit
 * code and an empty drives array, and is serialized by Dump. For a test, each drive gets its
 * identity entry plus a test object from TestJson. That object adds probe, deep, speed or replug
 * sections only for the results present. Enum values become fixed lower-case keys that scripts
 * read, and values outside the listed cases fall to a default key.
 */
#include "hosts/cli/cli_report_json.h"

#include <ctime>

#include <nlohmann/json.hpp>

#include "hosts/cli/cli_deep_pace.h"
#include "hosts/cli/cli_hardware_identity.h"
#include "hosts/cli/cli_report_figures.h"
#include "hosts/cli/cli_speed_json.h"
#include "hosts/cli/cli_texts.h"
#include "probe/probe_block.h"

namespace corvane::cli {
namespace {

using nlohmann::json;

constexpr const char* kProgram = "corvane-cli";

// Every command's document starts with the same keys. Callers push drive entries or set error
// afterwards.
json Document(const char* command, int exitCode) {
    return json{{"program", kProgram},
                {"version", CORVANE_VERSION_TEXT},
                {"command", command},
                {"exit_code", exitCode},
                {"drives", json::array()}};
}

// Texts from drives may hold any bytes: what is not UTF-8 is replaced, never thrown over.
std::string Dump(const json& doc) {
    // Indents by two spaces and keeps non-ASCII text as is rather than escaping it.
    return doc.dump(2, ' ', false, json::error_handler_t::replace);
}

// The hardware details are merged into the identity object, beside the fields the drive reports
// about itself.
json IdentityJson(const DriveIdentity& d) {
    json entry{{"identity",
                {{"name", d.name},
                 {"vendor", d.vendor},
                 {"product", d.product},
                 {"revision", d.revision},
                 {"bus", d.bus},
                 {"type", d.type}}},
               {"reported_size_bytes", d.reportedSize},
               {"sector_size_bytes", d.sectorSize}};
    AddHardwareJson(entry["identity"], d.hardware);
    return entry;
}

// UTC, to the millisecond: "2026-12-11T15:40:00.123Z".
std::string TimeText(std::chrono::system_clock::time_point t) {
    // Takes whole milliseconds since the epoch. The seconds feed the calendar fields and the
    // remainder the fraction: 1234 ms gives second 1 and ".234".
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const std::tm parts = UtcParts(static_cast<std::time_t>(ms / 1000));
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                  parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                  static_cast<int>(ms % 1000));
    return text;
}

const char* PassName(TestPass pass) {
    return pass == TestPass::Write ? "write" : "verify";
}

const char* FailureName(TestFailure failure) {
    switch (failure) {
    case TestFailure::WriteRefused:
        return "write-refused";
    case TestFailure::ReadRefused:
        return "read-refused";
    case TestFailure::Mismatch:
        return "mismatch";
    }
    // Reached only for a value no case lists, which is written as mismatch.
    return "mismatch";
}

// The probe's verdict as a script reads it.
const char* ProbeVerdictKey(probe::ProbeVerdict verdict) {
    using probe::ProbeVerdict;
    switch (verdict) {
    case ProbeVerdict::Genuine:
        return "genuine";
    case ProbeVerdict::Limbo:
        return "limbo";
    case ProbeVerdict::WrapAround:
        return "wrap-around";
    case ProbeVerdict::Chain:
        return "chain";
    case ProbeVerdict::IoErrors:
        return "io-errors";
    case ProbeVerdict::Unstable:
        return "unstable";
    case ProbeVerdict::Gone:
        return "gone";
    case ProbeVerdict::Stopped:
        return "stopped";
    case ProbeVerdict::Refused:
        break;
    }
    // Refused and any unlisted verdict share the key refused.
    return "refused";
}

// Absent values become JSON null rather than a missing key, so the probe section always has the
// same keys.
json Optional(const std::optional<std::uint64_t>& value) {
    return value ? json(*value) : json(nullptr);
}

json ProbeJson(const probe::ProbeResult& p) {
    return json{{"verdict", ProbeVerdictKey(p.verdict)},
                {"real_size_bytes", p.HasSize() ? json(p.realBytes) : json(nullptr)},
                {"last_good_sector", Optional(p.LastGoodSector())},
                {"modulus_bytes", Optional(p.modulusBytes)},
                {"cache_bytes", Optional(p.cacheBytes)},
                {"cache_limit_bytes", p.cacheLimitBytes},
                {"block_bytes", probe::kProbeBlockBytes},
                {"blocks_written", p.blocksWritten},
                {"blocks_read", p.blocksRead},
                {"rounds", p.rounds},
                {"detail", p.detail}};
}

// A deep class as a script reads it.
const char* DeepClassKey(deep::DeepClass c) {
    switch (c) {
    case deep::DeepClass::Good:
        return "good";
    case deep::DeepClass::Lost:
        return "lost";
    case deep::DeepClass::Alias:
        return "alias";
    case deep::DeepClass::Foreign:
        return "foreign";
    case deep::DeepClass::WriteError:
        return "write-error";
    case deep::DeepClass::IoError:
        break;
    }
    return "io-error";
}

const char* DeepVerdictKey(deep::DeepVerdict verdict) {
    switch (verdict) {
    case deep::DeepVerdict::Genuine:
        return "genuine";
    case deep::DeepVerdict::LosesData:
        return "loses-data";
    case deep::DeepVerdict::IoErrors:
        return "io-errors";
    case deep::DeepVerdict::Stopped:
        return "stopped";
    case deep::DeepVerdict::Gone:
        return "gone";
    case deep::DeepVerdict::Refused:
        break;
    }
    return "refused";
}

json DeepJson(const deep::DeepResult& d) {
    // Byte positions are block indexes times kBlock, computed in 64 bits: block 3 is at 3 * kBlock
    // bytes.
    constexpr std::uint64_t kBlock = deep::kDeepBlockBytes;
    json loss = nullptr;
    if (d.firstLoss)
        loss = json{{"pass", d.firstLoss->pass == deep::DeepPass::Write ? "write" : "verify"},
                    {"written_bytes", d.firstLoss->writtenBytes},
                    {"block", d.firstLoss->block},
                    {"position_bytes", d.firstLoss->block * kBlock},
                    {"class", DeepClassKey(d.firstLoss->cls)}};
    json classes = json::object();
    // Walks the class values 0 to kDeepClasses - 1 by cast, so every class gets a key, even with a
    // count of zero. It relies on DeepClass being numbered from zero without gaps.
    for (int c = 0; c < deep::kDeepClasses; ++c)
        classes[DeepClassKey(static_cast<deep::DeepClass>(c))] =
            d.tally.Count(static_cast<deep::DeepClass>(c));
    json ranges = json::array();
    // Gives one entry per run of blocks of one class, with both block and byte positions.
    // ranges_left_out counts the runs the tally did not keep.
    for (const deep::BlockRange& g : d.tally.Ranges())
        ranges.push_back(json{{"first_block", g.first},
                              {"blocks", g.count},
                              {"position_bytes", g.first * kBlock},
                              {"bytes", g.count * kBlock},
                              {"class", DeepClassKey(g.cls)}});
    return json{{"verdict", DeepVerdictKey(d.verdict)},
                {"block_bytes", kBlock},
                {"blocks", d.blocks},
                {"tail_bytes", d.tailBytes},
                {"tail_class", d.tailClass ? json(DeepClassKey(*d.tailClass)) : json(nullptr)},
                {"transfer_bytes", d.transferBytes},
                {"blocks_written", d.blocksWritten},
                {"write_errors", d.writeErrors},
                {"samples_read", d.samplesRead},
                {"blocks_verified", d.blocksVerified},
                {"blocks_read", d.BlocksRead()},
                {"first_loss", loss},
                {"good_bytes", d.GoodBytes()},
                {"lost_bytes", d.LostBytes()},
                {"damaged_bytes", d.DamagedBytes()},
                {"good_prefix_bytes", d.GoodPrefixBytes()},
                {"classes", classes},
                {"ranges", ranges},
                {"ranges_left_out", d.tally.RangesLeftOut()},
                {"stopped_at_first", d.stoppedAtFirst},
                {"pass", d.pass == deep::DeepPass::Write ? "write" : "verify"},
                {"next_block", d.nextBlock},
                {"write_seconds", d.writeSeconds},
                {"write_io_seconds", d.writeIoSeconds},
                {"verify_seconds", d.verifySeconds},
                {"write_bytes_per_second", d.WriteRate()},
                {"detail", d.detail}};
}

json ReplugJson(const ReplugResult& r) {
    // Any outcome other than the three named is written as not-tested.
    const char* outcome = r.outcome == ReplugOutcome::Kept       ? "kept"
                          : r.outcome == ReplugOutcome::DataLost ? "data-lost"
                          : r.outcome == ReplugOutcome::NotBack  ? "not-back"
                                                                 : "not-tested";
    // A fraction, not a percentage, and 0 when nothing was read: 5 lost of 200 read gives 0.025.
    const double share =
        r.blocksRead == 0 ? 0.0
                          : static_cast<double>(r.blocksLost) / static_cast<double>(r.blocksRead);
    return json{{"outcome", outcome},
                {"blocks_read", r.blocksRead},
                {"bytes_read", r.bytesRead},
                {"blocks_lost", r.blocksLost},
                {"bytes_lost", r.bytesLost},
                {"lost_share", share},
                {"timeout_seconds", r.timeoutSeconds},
                {"back_as", r.backAs.empty() ? json(nullptr) : json(r.backAs)},
                {"other_drives", r.others},
                {"detail", r.detail}};
}

json TestJson(const DriveReport& r) {
    json messages = json::array();
    for (const ShownMessage& m : r.messages) {
        json message{{"caption", m.caption}, {"text", m.text}};
        // answer is null when the message asked nothing, else yes or no.
        message["answer"] = m.answer ? json(*m.answer ? "yes" : "no") : json(nullptr);
        messages.push_back(std::move(message));
    }
    json failure = nullptr;
    if (r.failure)
        failure = json{{"position_bytes", r.failure->bytes},
                       {"sector", r.failure->sector},
                       {"pass", PassName(r.failure->pass)},
                       {"kind", FailureName(r.failure->failure)}};
    json test{{"mode", ModeName(r)},
              {"verdict", VerdictName(r.verdict())},
              {"exit_code", r.exitCode()},
              {"probable_real_size_bytes",
               r.probableRealSize ? json(*r.probableRealSize) : json(nullptr)},
              {"first_failure", failure},
              {"blocks_per_pass", r.blocksPerPass},
              {"blocks_written", r.blocksWritten},
              {"blocks_verified", r.blocksVerified},
              {"started", r.ran() ? json(TimeText(r.started)) : json(nullptr)},
              {"duration_seconds", r.seconds},
              {"messages", messages},
              {"summary", ClosingLineText(r)}};
    // cannot_see is left out when empty, unlike the null fields above, which are always present.
    if (!r.cannotSee.empty())
        test["cannot_see"] = r.cannotSee;
    if (r.probe)
        test["probe"] = ProbeJson(*r.probe);
    if (r.deep) {
        test["deep"] = DeepJson(*r.deep);
        // The pace sits inside the deep object, so it only appears with a deep result.
        test["deep"]["pace"] = DeepPaceJson(*r.deep);
    }
    if (r.speed)
        test["speed"] = SpeedJson(r);
    if (r.replug)
        test["replug"] = ReplugJson(*r.replug);
    return test;
}

} // namespace

std::string ListReportJson(const std::vector<DriveIdentity>& drives) {
    // list and info always report exit code 0.
    json doc = Document("list", 0);
    for (const DriveIdentity& d : drives)
        doc["drives"].push_back(IdentityJson(d));
    return Dump(doc);
}

std::string InfoReportJson(const DriveIdentity& drive, const std::vector<PanelLine>& panel) {
    json doc = Document("info", 0);
    json entry = IdentityJson(drive);
    json fields = json::array();
    for (const auto& [caption, text] : panel)
        fields.push_back(json{{"caption", caption}, {"text", text}});
    entry["panel"] = fields;
    doc["drives"].push_back(entry);
    return Dump(doc);
}

// Adds one drive entry per report, in the order given. error is added only when non-empty.
std::string TestReportJson(const std::vector<DriveReport>& reports, int exitCode,
                           const std::string& error) {
    json doc = Document("test", exitCode);
    for (const DriveReport& r : reports) {
        json entry = IdentityJson(r.identity);
        entry["test"] = TestJson(r);
        doc["drives"].push_back(entry);
    }
    if (!error.empty())
        doc["error"] = error;
    return Dump(doc);
}

// An error document keeps the drives array empty and carries only the message.
std::string ErrorReportJson(const char* command, int exitCode, const std::string& error) {
    json doc = Document(command, exitCode);
    doc["error"] = error;
    return Dump(doc);
}

} // namespace corvane::cli
