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
  const bool installed = !programPath.empty() && pathExists(folder + kUninstallerName);
  return chooseSettingsPath(programPath, !programPath.empty() && isFolderWritable(folder),
                            userConfigFolder(), installed);
}

}  // namespace quorvel
