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

// The one policy, for both programs, for where the window's settings are, from this program's
// own file: settingsPathOnThisMachine for the window program beside it (windowProgram, its
// file name without extension; the window itself passes its own, empty). When this program
// could not find its own file (found false, reason why), the per-user file, and *note says so
// ("cannot find this program's own file (REASON); the channel settings are kept in PATH"), for
// the program to tell the user in its own way; *note is empty otherwise.
std::string settingsPathFromOwnFile(bool found, const std::string& ownFile,
                                    const std::string& reason, const std::string& windowProgram,
                                    std::string* note);

// settingsPathFromOwnFile with this program's own file (programPath).
std::string settingsPathForThisProgram(const std::string& windowProgram, std::string* note);

}  // namespace quorvel
