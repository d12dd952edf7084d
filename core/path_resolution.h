// How a path is followed before a file is opened or written. Twins: path_resolution_posix.cpp,
// path_resolution_windows.cpp.
//
// POSIX: as the kernel's protections (protected_symlinks) would follow it, whatever the
// machine's settings, in every component: a symbolic link in a shared folder (sticky and
// writable by all, as the system's temporary folder is) is followed only when it is the
// user's own or its owner owns the folder. Otherwise another user could plant a link there
// that sends our data into a folder of theirs, or our writes over a file of ours elsewhere.
// Windows has no such folders: the system follows links as it does.
#pragma once

#include <string>

namespace quorvel {

// The path that path finally names, links followed (a replace then rewrites the file a link
// names and keeps the link); what does not exist yet is kept as written. Returns false with
// *err "a link that another user put in a shared folder; not followed" where the rule above
// refuses a link, or on a loop of links (POSIX).
bool resolvePath(const std::string& path, std::string* resolved, std::string* err);

}  // namespace quorvel
