// Seams through which a test makes the file layer's rare moments happen on demand. Nothing
// outside tests sets them; left empty they cost one test of a flag.
#pragma once

#include <functional>
#include <string>

namespace quorvel {

struct FileLayerSeams {
  // Called after a path has been walked and checked and before what the walk found is used
  // (POSIX), with the path: a test swaps a folder on the way for a link there.
  std::function<void(const std::string& path)> afterWalk;
  // Makes every temporary a named one, as on a file system without unnamed temporaries
  // (POSIX: no O_TMPFILE, or no /proc to give one its name).
  bool namedTemporaries = false;
};

// The one set of seams of the process. Tests set it and put it back (FileLayerSeams{}).
FileLayerSeams& fileLayerSeams();

}  // namespace quorvel
