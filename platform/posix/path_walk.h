// Paths walked from a held folder, one component at a time (POSIX): what is checked is what is
// used. Each folder on the way is opened relative to the one before (O_PATH, never through a
// link); a link met is judged from the descriptors themselves (the folder it sits in and the
// link's own, by fstat: linkRefusal in posix_files.h), and what it names is walked in its
// place. The walk ends holding the folder of the path's last component, and every later step
// (open, create, make a temporary, rename, sync, remove) acts relative to that descriptor, so
// another user who swaps a folder on the way for a link after the walk changes nothing: the
// work stays in the folder that was checked. For the file layer's own .cpp files only.
#pragma once

#include <string>

#include "posix_files.h"

namespace quorvel {

// Where a walk ended: the folder that holds the path's last component, held open (O_PATH),
// and that component's name. The name is "." when the path names a folder ("/", "a/..");
// otherwise it was no link when the walk looked (a link at the end is followed), and may not
// exist.
struct WalkedPath {
  Descriptor folder;
  std::string name;
};

// What a walk does about a folder on the way that does not exist.
enum class MissingFolders {
  kFail,    // ENOENT
  kCreate,  // made with mkdirat in the folder held before it, then walked into
};

// Walks path (relative paths from the current folder) to its last component, following links
// as linkRefusal allows. Returns false with *err: the errno's words ("not found", "not a
// folder", "too many levels of symbolic links", ...) or the refusal's; and with *error (where
// given) the errno, or 0 for a refusal.
bool walkPath(const std::string& path, MissingFolders missing, WalkedPath* walked, std::string* err,
              int* error = nullptr);

// Walks path to the folder it names, every component a folder, creating the missing ones when
// asked. *folder holds it open (O_PATH). Returns false with *err and *error as walkPath does.
bool walkToFolder(const std::string& path, MissingFolders missing, Descriptor* folder,
                  std::string* err, int* error = nullptr);

// Opens a descriptor of the held folder (O_PATH) that can be read, synced and locked: the same
// folder, looked up by no name. Returns -1 (errno set) where the folder may not be read.
int openHeldFolder(int folder);

}  // namespace quorvel
