/*
 * Maps each mode's own result to the shared Verdict and to the process exit code. It also derives
 * a DriveReport's verdict, exit code, whether a run started, and its mode name. A report is read
 * in a fixed order (speed, then deep, then probe, then the Quick or Full outcome), so a report
 * holding several results is judged by the first one present. The re-plug check is consulted only
 * when the mode verdict is Genuine, and it can turn that into Fake or NotTested.
 */
#include "hosts/cli/cli_report.h"

#include "hosts/cli/cli_front_end.h"

namespace corvane::cli {
namespace {

// The exit code of a mode whose every verdict has one: a fake and a faulty drive alike fail.
int ExitCodeOfVerdict(Verdict verdict) {
    // Fake and Faulty share kExitFailure. NotTested, and any value outside the enum, fall through
    // to kExitNoTest.
    switch (verdict) {
    case Verdict::Genuine:
        return kExitGenuine;
    case Verdict::Fake:
    case Verdict::Faulty:
        return kExitFailure;
    case Verdict::Stopped:
        return kExitStopped;
    case Verdict::NotTested:
        break;
    }
    return kExitNoTest;
}

} // namespace

int ExitCodeOf(std::optional<SizeTestOutcome> outcome) {
    // No outcome at all means no test ran.
    if (!outcome)
        return kExitNoTest;
    switch (*outcome) {
    case SizeTestOutcome::Genuine:
        return kExitGenuine;
    case SizeTestOutcome::FailureReported:
        return kExitFailure;
    case SizeTestOutcome::Aborted:
        return kExitStopped;
    case SizeTestOutcome::NoBuffer:
    case SizeTestOutcome::NoVolume:
        return kExitNoTest;
    }
    // This is reached only for a value outside the enum.
    return kExitNoTest;
}

Verdict VerdictOf(const probe::ProbeResult& result) {
    using probe::ProbeVerdict;
    // Refused, and any value outside the enum, fall through to NotTested.
    switch (result.verdict) {
    case ProbeVerdict::Genuine:
        return Verdict::Genuine;
    case ProbeVerdict::Limbo:
    case ProbeVerdict::WrapAround:
    case ProbeVerdict::Chain:
        return Verdict::Fake;
    case ProbeVerdict::IoErrors:
    case ProbeVerdict::Unstable:
    case ProbeVerdict::Gone:
        return Verdict::Faulty;
    case ProbeVerdict::Stopped:
        return Verdict::Stopped;
    case ProbeVerdict::Refused:
        break;
    }
    return Verdict::NotTested;
}

int ExitCodeOf(const probe::ProbeResult& result) {
    return ExitCodeOfVerdict(VerdictOf(result));
}

Verdict VerdictOf(const deep::DeepResult& result) {
    using deep::DeepVerdict;
    switch (result.verdict) {
    case DeepVerdict::Genuine:
        return Verdict::Genuine;
    case DeepVerdict::LosesData:
        return Verdict::Fake;
    case DeepVerdict::IoErrors:
    case DeepVerdict::Gone:
        return Verdict::Faulty;
    case DeepVerdict::Stopped:
        return Verdict::Stopped;
    case DeepVerdict::Refused:
        break;
    }
    return Verdict::NotTested;
}

int ExitCodeOf(const deep::DeepResult& result) {
    return ExitCodeOfVerdict(VerdictOf(result));
}

Verdict VerdictOf(const speed::SpeedResult& result,
                  const std::vector<const speed::SpeedClass*>& label) {
    using speed::SpeedVerdict;
    switch (result.verdict) {
    case SpeedVerdict::Measured:
        // A measured speed is genuine only when JudgeLabel finds that it lives up to every class
        // the label claims; otherwise the label is fake.
        return speed::JudgeLabel(label, result).livesUp ? Verdict::Genuine : Verdict::Fake;
    case SpeedVerdict::IoError:
        return Verdict::Faulty;
    case SpeedVerdict::Stopped:
        return Verdict::Stopped;
    case SpeedVerdict::Unmeasurable:
    case SpeedVerdict::Refused:
        break;
    }
    return Verdict::NotTested;
}

std::string ModelText(const DriveIdentity& identity) {
    std::string text = identity.vendor;
    if (!identity.product.empty())
        text += (text.empty() ? "" : " ") + identity.product;
    // For example, an empty vendor with product "X" gives "X", without a leading space.
    return text.empty() ? "(no identity)" : text;
}

Verdict DriveReport::verdict() const {
    const Verdict byMode = modeVerdict();
    // Without a re-plug result, or when the mode did not pass, the mode verdict stands unchanged.
    if (!replug || byMode != Verdict::Genuine)
        return byMode;
    switch (replug->outcome) {
    case ReplugOutcome::Kept:
        return Verdict::Genuine;
    case ReplugOutcome::DataLost:
        return Verdict::Fake;
    // A drive that did not come back, or could not be checked, turns a pass into NotTested.
    case ReplugOutcome::NotBack:
    case ReplugOutcome::NotTested:
        break;
    }
    return Verdict::NotTested;
}

Verdict DriveReport::modeVerdict() const {
    if (speed)
        return VerdictOf(*speed, speedLabel);
    if (deep)
        return VerdictOf(*deep);
    if (probe)
        return VerdictOf(*probe);
    // For Quick or Full, the shared VerdictOf takes the outcome and, when there is one, the kind
    // of failure.
    return VerdictOf(outcome,
                     failure ? std::optional<TestFailure>(failure->failure) : std::nullopt);
}

// The speed test has no ExitCodeOf overload because its verdict needs the label, so its code comes
// from modeVerdict. The Quick or Full exit code looks only at the outcome, not at the failure
// kind.
int DriveReport::exitCode() const {
    // A pass that the re-plug check overturned, or could not confirm, is no pass.
    if (replug && modeVerdict() == Verdict::Genuine)
        return ExitCodeOfVerdict(verdict());
    if (speed)
        return ExitCodeOfVerdict(modeVerdict());
    if (deep)
        return ExitCodeOf(*deep);
    return probe ? ExitCodeOf(*probe) : ExitCodeOf(outcome);
}

// A refused run counts as not started. For Quick or Full, any outcome, even NoBuffer or NoVolume,
// counts as a start.
bool DriveReport::ran() const {
    if (speed)
        return speed->verdict != speed::SpeedVerdict::Refused;
    if (deep)
        return deep->verdict != deep::DeepVerdict::Refused;
    return probe ? probe->verdict != probe::ProbeVerdict::Refused : outcome.has_value();
}

const char* ModeName(const DriveReport& report) {
    if (report.speed)
        return "speed";
    if (report.deep)
        return "deep";
    // Quick and Full take their names from TestModeName.
    return report.probe ? "probe" : TestModeName(report.mode);
}

} // namespace corvane::cli
