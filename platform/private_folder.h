// Folders that only this user may reach, and the files kept in them: the
// instance lock lives in one. A folder in a place others can write to (/tmp)
// may have been made by someone else first; it is used only after checking
// that it is this user's own.
#pragma once

#include <sys/types.h>

#include <string>

namespace tamberlo::platform {

// Opens |path| as a private folder: a real folder (not a link), owned by
// the effective user, with no permission bits for group or others. With
// |create|, a missing folder is made first (one level, mode 0700). The
// checks are made on the opened folder, so what is checked is what is
// used. Returns the descriptor, or -errno with |why| saying what is wrong
// (EPERM for a folder that exists but is not private).
int OpenPrivateFolder(const std::string& path, bool create, std::string& why);

// The owner of what |path| names, links followed; false when it cannot be
// read.
bool OwnerOf(const std::string& path, uid_t& owner);

// Opens regular file |name| of folder |dirFd| for reading and writing,
// created with mode 0600 when missing, never through a link (ELOOP).
// Returns the descriptor or -errno.
int OpenLockFileAt(int dirFd, const char* name);

// Takes an exclusive lock of the open file |fd| without waiting. Returns 0,
// EWOULDBLOCK while another process holds it, or an errno value.
int TryLockExclusive(int fd);
void Unlock(int fd);

// A path that reaches |name| inside the open folder |dirFd| through the
// descriptor itself (/proc/self/fd/N/name), for calls that take only
// paths (a local socket); |fallback| where /proc is not mounted.
std::string PathThroughFolder(int dirFd, const std::string& name, const std::string& fallback);

}  // namespace tamberlo::platform
