// Where the window keeps its channel settings, and so where quorvel-convert reads them.
#pragma once

#include <string>

namespace quorvel {

// What marks an installed copy on Windows: the installer's uninstaller beside the programs
// (the portable zip has none).
inline constexpr char kUninstallerName[] = "uninstall.exe";

// Beside the program and named after it (settingsPathFor), as a portable copy keeps them; but
// the per-user file quorvel/quorvel.ini in userConfigFolder, where the settings survive and
// stay put, for an installed copy (whatever the rights of the run), where the program's folder
// may not be written (a system-wide install), and where the program's own path is unknown
// (empty). Beside the program when userConfigFolder is empty.
std::string chooseSettingsPath(const std::string& programPath, bool programFolderWritable,
                               const std::string& userConfigFolder, bool installed = false);

// chooseSettingsPath for this machine: asks the file system and the environment.
std::string settingsPathOnThisMachine(const std::string& programPath);

}  // namespace quorvel
