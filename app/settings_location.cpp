/*
 * Chooses the settings file's path in layers. One function decides from plain values alone, so it
 * can be given any platform's paths; the next feeds it what the file system and environment
 * report; the last two start from the running program's own file and fill in a note when that is
 * unknown.
 */
#include "settings_location.h"

#include "folders.h"
#include "program_environment.h"
#include "paths.h"

namespace quorvel {

std::string chooseSettingsPath(const std::string& programPath, bool programFolderWritable,
                               const std::string& userConfigFolder, bool installed) {
  const bool perUser = installed || !programFolderWritable || programPath.empty();
  if (!perUser || userConfigFolder.empty()) return settingsPathFor(programPath);
  const char separator = userConfigFolder.find('\\') != std::string::npos ? '\\' : '/';
  return userConfigFolder + separator + "quorvel" + separator + "quorvel.ini";
}

std::string settingsPathOnThisMachine(const std::string& programPath) {
  std::string folder = directoryPart(programPath);
  // directoryPart must keep its trailing separator, since the file name is appended directly.
  const bool installed = !programPath.empty() && pathExists(folder + kUninstallerName);
  return chooseSettingsPath(programPath, !programPath.empty() && isFolderWritable(folder),
                            userConfigFolder(), installed);
}

std::string settingsPathFromOwnFile(bool found, const std::string& ownFile,
                                    const std::string& reason, const std::string& windowProgram,
                                    std::string* note) {
  note->clear();
  if (found) {
    return settingsPathOnThisMachine(
        windowProgram.empty() ? ownFile : directoryPart(ownFile) + windowProgram);
  }
  // An empty path makes perUser true without probing any folder.
  const std::string path = settingsPathOnThisMachine("");
  *note = "cannot find this program's own file (" + reason +
          "); the channel settings are kept in " + path;
  return path;
}

std::string settingsPathForThisProgram(const std::string& windowProgram, std::string* note) {
  std::string self, reason;
  const bool found = programPath(&self, &reason);
  return settingsPathFromOwnFile(found, self, reason, windowProgram, note);
}

}  // namespace quorvel
