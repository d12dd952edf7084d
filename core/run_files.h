// The files of one run of conversions (quorvel-convert's logs, a window's Convert): the logs
// named, and the exports written so far. An export may replace neither a log of the run
// (before or after it is read) nor an export written earlier in the run, however the two
// paths are spelled; this matters where several logs' exports go to one folder.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "file_identity.h"

namespace quorvel {

class RunFiles {
 public:
  // The run of logs (paths as named; those that cannot be found are left out).
  explicit RunFiles(const std::vector<std::string>& logs);

  // Why the export at path may not be written ("its export PATH is a log of this run; not
  // overwritten", "... was already written by this run from another log; not overwritten");
  // empty when it may.
  std::string refusal(const std::string& path) const;

  // Records an export once it is written. Never throws: where memory runs out, every later
  // export of the run is refused instead (kNotEnoughMemory), so that none replaces this one
  // unseen.
  void wrote(const std::string& path) noexcept;

 private:
  // Where a file lies as a file, whatever the spelling of its path: its folder's identity and
  // its name there.
  struct Place {
    FileIdentity folder;
    std::string name;
    auto operator<=>(const Place&) const = default;
  };
  // The place of path. False when its folder does not exist (nothing can be written there).
  static bool placeOf(const std::string& path, Place* place);

  std::set<Place> logPlaces_, written_;
  std::set<FileIdentity> logFiles_, writtenFiles_;
  bool forgetful_ = false;
};

}  // namespace quorvel
