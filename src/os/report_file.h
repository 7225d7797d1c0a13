#pragma once
// The files a lab files its results in: reports written once each, beside others in a folder of
// the user's choosing, and a table that every run of the program adds its rows to.
#include <string>

namespace corvane::os {

// The folder at path, made (with its parents) when missing. Refused, with why set, when it is
// a link, not a folder, or cannot be made.
bool PrepareReportFolder(const std::string& path, std::string& why);

enum class NewFileResult { Written, Exists, Failed };

// Writes bytes to a new file at path, which is never reached through a link and never replaces
// anything already there (Exists then). Failed, with why set, when it cannot be written; a file
// begun is then removed.
NewFileResult WriteNewFile(const std::string& path, const std::string& bytes, std::string& why);

// Whether rows can be added to the table at path: it is missing (its folder exists) or a
// regular file of one name, not a link. False with why set otherwise.
bool CheckRowFile(const std::string& path, std::string& why);

// Adds text to the end of the table at path in one write, under a lock that every run of the
// program takes, so rows of runs at the same time never mix; header first when the file is new
// or empty. The file is made when missing (never through a link). False with why set when
// nothing could be added.
bool AppendRows(const std::string& path, const std::string& header, const std::string& text,
                std::string& why);

} // namespace corvane::os
