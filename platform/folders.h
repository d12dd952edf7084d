// Folders: whether something is there, making them, and the per-user configuration folder.
// Twins: folders_posix.cpp, folders_windows.cpp.
#pragma once

#include <string>

namespace quorvel {

// Whether a file or folder exists at path.
bool pathExists(const std::string& path);

// Whether a folder exists at path (links followed).
bool isFolder(const std::string& path);

// Whether something other than a regular file or a folder is at path (links followed): a
// FIFO, a socket, a device. False on Windows, whose names hold none of these.
bool isSpecialFile(const std::string& path);

// Creates the folder and its missing parents. POSIX: each is made in the folder held before it
// (mkdirat), links on the way followed only as linkRefusal (posix/posix_files.h) allows.
// Returns false with *err on failure ("not a folder" where a file stands in the way).
bool createDirectories(const std::string& path, std::string* err);

// Removes the folder at path if it is empty (never a file, never a folder that holds
// anything). Returns whether it was removed.
bool removeEmptyFolder(const std::string& path);

// Whether the current user may create files in the folder.
bool isFolderWritable(const std::string& folder);

// The folder for per-user configuration: $XDG_CONFIG_HOME, else $HOME/.config (POSIX);
// %APPDATA% (Windows). Empty when the environment names none.
std::string userConfigFolder();

}  // namespace quorvel
