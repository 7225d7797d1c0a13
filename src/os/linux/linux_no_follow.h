#pragma once
// Files and folders of a process that may run as root, in folders that others may write to
// (/tmp): never reached through a link that someone planted, never given another file's mode.
#include <string>

namespace corvane::os::linux_os {

// A new file at path, open for writing: whatever is at path (a file, a hard or symbolic link)
// is unlinked first, and the file is then created exclusively, without following a link, with
// mode (less the umask). A descriptor, or -1 with errno set.
int CreateNewFile(const std::string& path, unsigned mode);

// The regular file at path, open for reading, when the calling user owns it and it has no
// other name (a hard link to a file elsewhere is refused); -1 with errno set otherwise. A link
// at path is not followed, and a pipe or device is never opened for long enough to block.
int OpenOwnRegularFile(const std::string& path);

// Copies the content of from (see OpenOwnRegularFile) to a new file to (see CreateNewFile)
// of mode 0644; with failIfExists an existing to is kept and the copy fails. The mode of from
// is never copied. False with errno set when the copy failed.
bool CopyFileNoFollow(const std::string& from, const std::string& to, bool failIfExists);

// Whether folder and every folder above it can be changed by root alone: each is a real folder
// (links in the path are resolved first) owned by root that group and others cannot write to,
// except that a folder above it may be writable by all when it is sticky, as /tmp is: others
// cannot then move or replace what root made in it. With stickyWillDo, folder itself may be
// such a sticky folder too (a parent for a folder that root makes).
bool OnlyRootWrites(const std::string& folder, bool stickyWillDo = false);

// The folder parent/name for files that only the calling user may reach: made with mode 0700
// when missing; an existing one must be a real folder (not a link) that the user owns, of mode
// 0700. Its path with a trailing slash, or empty with why set when it cannot be trusted.
std::string PrivateFolder(const std::string& parent, const std::string& name, std::string& why);

} // namespace corvane::os::linux_os
