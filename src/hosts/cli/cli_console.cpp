/*
 * Serialises the output of a multi-drive run behind one mutex: every public call locks it, and the
 * Locked helpers expect it held. On a terminal, each message is written where the block of status
 * lines stood, and the block is redrawn below it; shown_ counts the lines the block occupies. With
 * a sink instead of a stream, messages and status lines go to its callbacks and nothing is drawn.
 */
#include "hosts/cli/cli_console.h"

#include "hosts/cli/cli_terminal.h"

namespace corvane::cli {

CliConsole::CliConsole(std::FILE* out, StatusLine status, bool prefixed)
    : out_(out), status_(status), prefixed_(prefixed) {}

// With no stream, Columns reports 80 and status lines are paced as on a terminal.
CliConsole::CliConsole(Sink sink)
    : out_(nullptr), sink_(std::move(sink)), status_(StatusLine::Terminal), prefixed_(false) {}

// Each per-drive vector grows by one here, so all of them share the slot as index.
int CliConsole::AddDrive(const std::string& name) {
    std::lock_guard lock(mutex_);
    names_.push_back(name);
    lines_.emplace_back();
    ended_.push_back(false);
    lastDue_.emplace_back();
    return static_cast<int>(names_.size()) - 1;
}

int CliConsole::Columns() const {
    if (out_ == nullptr)
        return 80;
    return TerminalColumns(out_);
}

void CliConsole::EraseBlockLocked() {
    if (shown_ == 0)
        return;
    // Up to the first status line, and everything from there down is cleared.
    std::fprintf(out_, "\033[%dA\r\033[J", shown_);
    shown_ = 0;
}

// Each drawn line is counted into shown_ so the next erase moves up exactly that far; slots
// without a line are skipped.
void CliConsole::DrawBlockLocked() {
    for (const auto& line : lines_) {
        if (!line)
            continue;
        std::fprintf(out_, "%s\n", line->c_str());
        ++shown_;
    }
}

void CliConsole::WriteLocked(const std::string& prefix, const std::string& message) {
    // A system text that ends with its own line end ends the message there.
    const std::string text = !message.empty() && message.back() == '\n'
                                 ? message.substr(0, message.size() - 1)
                                 : message;
    // Example: "a\n\nb" with prefix "sdb" prints "sdb a", "sdb" and "sdb b", with no trailing
    // blank on the empty line.
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
        if (prefix.empty())
            std::fprintf(out_, "%s\n", line.c_str());
        else if (line.empty())
            std::fprintf(out_, "%s\n", prefix.c_str());
        else
            std::fprintf(out_, "%s %s\n", prefix.c_str(), line.c_str());
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

void CliConsole::Message(int slot, const std::string& text) {
    std::lock_guard lock(mutex_);
    if (out_ == nullptr) {
        if (sink_.message)
            sink_.message(prefixed_ ? names_[slot] + " " + text : text);
        return;
    }
    EraseBlockLocked();
    // The block is erased first so the message takes its place; the block is redrawn below only on
    // a terminal.
    WriteLocked(prefixed_ ? names_[slot] : std::string(), text);
    if (status_ == StatusLine::Terminal)
        DrawBlockLocked();
    std::fflush(out_);
}

void CliConsole::Print(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (out_ == nullptr) {
        if (sink_.message)
            sink_.message(text);
        return;
    }
    EraseBlockLocked();
    WriteLocked(std::string(), text);
    if (status_ == StatusLine::Terminal)
        DrawBlockLocked();
    std::fflush(out_);
}

void CliConsole::StartStatus(int slot) {
    std::lock_guard lock(mutex_);
    // Only Plain restarts the clock. On a terminal lastDue_ keeps its default epoch, so the first
    // StatusDue is true at once.
    if (status_ == StatusLine::Plain)
        lastDue_[slot] = std::chrono::steady_clock::now();
}

bool CliConsole::StatusDue(int slot) {
    std::lock_guard lock(mutex_);
    if (status_ == StatusLine::Off)
        return false;
    const auto now = std::chrono::steady_clock::now();
    const auto period = status_ == StatusLine::Terminal
                            ? std::chrono::duration_cast<std::chrono::milliseconds>(kTerminalPeriod)
                            : std::chrono::duration_cast<std::chrono::milliseconds>(kPlainPeriod);
    // Each slot keeps its own clock, so one drive's updates do not delay another's.
    if (now - lastDue_[slot] < period)
        return false;
    lastDue_[slot] = now;
    return true;
}

void CliConsole::ShowStatus(int slot, const std::string& line) {
    std::lock_guard lock(mutex_);
    // An ended slot takes no more lines, even when a worker shows one late.
    if (status_ == StatusLine::Off || ended_[slot])
        return;
    if (out_ == nullptr) {
        if (sink_.status)
            sink_.status(line);
        return;
    }
    // Plain appends one line per update; a terminal replaces the slot's line and redraws the whole
    // block.
    if (status_ == StatusLine::Plain) {
        std::fprintf(out_, "%s\n", line.c_str());
    } else {
        lines_[slot] = line;
        EraseBlockLocked();
        DrawBlockLocked();
    }
    std::fflush(out_);
}

void CliConsole::EndStatus(int slot) {
    std::lock_guard lock(mutex_);
    if (ended_[slot])
        return;
    ended_[slot] = true;
    if (out_ == nullptr) {
        // The sink hears an empty status line once, which marks the end of the run.
        if (sink_.status)
            sink_.status("");
        return;
    }
    // Only a slot whose line is in the block needs the block redrawn without it.
    if (lines_[slot]) {
        lines_[slot].reset();
        EraseBlockLocked();
        DrawBlockLocked();
        std::fflush(out_);
    }
}

} // namespace corvane::cli
