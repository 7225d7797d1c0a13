#pragma once
#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvane::cli {

// How status lines show: redrawn in place on a terminal, as plain lines elsewhere, or not
// at all.
enum class StatusLine { Terminal, Plain, Off };

// How often a running drive's status line is redrawn on a terminal, and printed elsewhere.
inline constexpr std::chrono::milliseconds kTerminalPeriod{100};
inline constexpr std::chrono::seconds kPlainPeriod{5};

// The output of a test of one or more drives, shared by their workers: every message is
// printed whole (each line prefixed with its drive's name when several drives run), never
// split by another drive's. On a terminal the drives' status lines stand below the messages,
// one per running drive, and are redrawn in place; elsewhere each status update is one line.
class CliConsole {
public:
    // prefixed: messages carry their drive's name.
    CliConsole(std::FILE* out, StatusLine status, bool prefixed);
    // The same output handed to a window instead of a stream: each message whole, and the
    // status line at a terminal's pace (an empty line once the run has ended).
    struct Sink {
        std::function<void(const std::string& text)> message;
        std::function<void(const std::string& line)> status;
    };
    explicit CliConsole(Sink sink);

    // A drive of the run; its slot is the order of its status line.
    int AddDrive(const std::string& name);
    StatusLine Status() const { return status_; }
    std::FILE* Stream() const { return out_; }

    // A message of slot's drive, printed whole.
    void Message(int slot, const std::string& text);
    // Text of nobody's drive (the confirmation, the summary), printed whole.
    void Print(const std::string& text);
    // Slot's drive starts its run now: plain status lines begin once it has lasted a period,
    // so a short run prints none.
    void StartStatus(int slot);
    // True when slot's status line is due (a period has passed since it was last due, or a
    // terminal has not drawn it yet), counting it as drawn; never with status lines off. The
    // views ask here before they compose a line, so every drive keeps the same pace.
    bool StatusDue(int slot);
    // Slot's status line now reads line.
    void ShowStatus(int slot, const std::string& line);
    // Slot's drive has ended its run: its status line goes and never comes back.
    void EndStatus(int slot);
    // The width of the status lines.
    int Columns() const;

private:
    void EraseBlockLocked();
    void DrawBlockLocked();
    void WriteLocked(const std::string& prefix, const std::string& text);

    std::FILE* out_;
    Sink sink_;
    StatusLine status_;
    bool prefixed_;
    mutable std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<std::optional<std::string>> lines_; // nullopt: no line (not started or ended)
    std::vector<bool> ended_;
    std::vector<std::chrono::steady_clock::time_point> lastDue_;
    int shown_ = 0; // status lines on the screen below the messages
};

} // namespace corvane::cli
