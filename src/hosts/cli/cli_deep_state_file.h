#pragma once
// Where a stopped deep run keeps its state between two runs of the program: one small file a
// drive, readable by its user only, since it holds the run's keys.
#include <optional>
#include <string>

namespace corvane::cli {

// The state file of drive's deep run: under $XDG_STATE_HOME/corvane (default
// ~/.local/state/corvane) on Linux, %LOCALAPPDATA%\corvane on Windows.
std::string DeepStatePath(const std::string& drive);
// Writes text to path whole (a new file renamed over the old one), with mode 0600 where files
// have modes; false, with why set, when it could not.
bool SaveDeepState(const std::string& path, const std::string& text, std::string& why);
// The text at path; nothing when there is no such file or it cannot be read.
std::optional<std::string> LoadDeepState(const std::string& path);
void RemoveDeepState(const std::string& path);

} // namespace corvane::cli
