#pragma once
// Files a user's runs keep between two runs of the program (a stopped deep run's keys and
// position): one small file each, in a folder of the user's own, readable by that user only.
#include <optional>
#include <string>

namespace corvane::os {

// Where the state file of that name lives: under $XDG_STATE_HOME/corvane (default
// ~/.local/state/corvane; for root, a folder root alone controls) on Linux,
// %LOCALAPPDATA%\corvane on Windows. Without a folder for it, the bare name.
std::string StateFilePath(const std::string& fileName);
// Writes text to path whole (a new file renamed over the old one), readable by this user only
// and never through a link; false, with why set, when it could not.
bool SaveStateFile(const std::string& path, const std::string& text, std::string& why);
// The text at path; nothing when there is no such file, it cannot be read, or it or its
// folder is not this user's own.
std::optional<std::string> LoadStateFile(const std::string& path);
void RemoveStateFile(const std::string& path);

} // namespace corvane::os
