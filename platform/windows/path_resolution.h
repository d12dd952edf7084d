// How a path is followed before a file is opened or written, on Windows: as the system follows
// it (Windows has no shared folders where another user's links wait, as a sticky folder on
// POSIX can hold them). The POSIX file layer walks paths from held folders instead
// (posix/path_walk.h). For the Windows file layer's own .cpp files only.
#pragma once

#include <string>

namespace quorvel {

// The path that path finally names, links followed (a replace then rewrites the file a link
// names and keeps the link); what does not exist yet is kept as written. Returns false with
// *err "a link that another user put in a shared folder; not followed" where the rule above
// refuses a link, or on a loop of links (POSIX).
bool resolvePath(const std::string& path, std::string* resolved, std::string* err);

}  // namespace quorvel
