// Files replaced whole: written under a temporary name beside the destination and moved over
// it only once complete and on disk, so that a failure, a kill or a full disk leaves the
// earlier file as it was. Twins: atomic_output_file_posix.cpp, atomic_output_file_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "input_file.h"

namespace quorvel {

// A file written under a temporary name in the destination's folder and moved over the
// destination only by commit(), once complete and flushed to disk. Abandoned (the temporary
// removed, the destination untouched) when not committed.
//
// Temporaries are named ".quorvel-HHHHHHHH-XXXXXX" (H: a hash of the destination's file name),
// short whatever the destination's name, and held (locked on POSIX, opened unshared on
// Windows) while written. create() first removes the stale temporaries in the destination's
// folder that a killed program left, whatever their destination: those no live process holds
// (in a shared folder, only the user's own).
class AtomicOutputFile {
 public:
  AtomicOutputFile() = default;
  ~AtomicOutputFile();
  AtomicOutputFile(const AtomicOutputFile&) = delete;
  AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

  // Creates the temporary file for path. A symbolic link at path keeps pointing at the file
  // it names, which is the one replaced; an existing file's permission bits and (where the
  // process may set it) its owner are kept. Links are followed as path_resolution.h says;
  // otherwise nothing is written. An existing file in a shared folder that belongs to neither
  // the user nor the folder's owner is never replaced or given the user's data (the kernel's
  // protected_regular rule, whatever the machine's settings): false with *err "a file that
  // another user put in a shared folder; not replaced". An existing file without write
  // permission is not replaced: false with *err "the file is read-only". Returns false with
  // *err on failure.
  bool create(const std::string& path, std::string* err);
  // Writes all bytes. Returns false with *err on failure (a full disk, an I/O error, a limit
  // on file size: "the file is too large").
  bool write(const char* data, size_t size, std::string* err);
  // Flushes to disk and moves the file into place. Returns false with *err on failure, after
  // which the temporary is gone and the destination untouched. Allocates nothing once the
  // file is in place: a true commit is never undone by running out of memory.
  bool commit(std::string* err);
  // Removes the temporary file, if any. Never throws.
  void abandon();

 private:
  std::string target_;
  std::string temporary_;
  intptr_t handle_ = -1;
  int interruptSlot_ = -1;     // where the interrupt handler finds this temporary
  uint64_t written_ = 0;       // bytes written so far
  uint64_t flushStarted_ = 0;  // bytes whose writing out to disk has been started (POSIX)
  uint64_t dropped_ = 0;       // bytes written out and dropped from the cache (POSIX)
};

// Replaces the file at path with content through an AtomicOutputFile.
bool replaceFile(const std::string& path, std::string_view content, std::string* err);

// Replaces the file at path, which held is holding open (or not), with content, and releases
// held: after the new content is in place where the platform allows it (POSIX), or just before
// the final rename where an open file cannot be replaced (Windows).
bool replaceHeldFile(InputFile* held, const std::string& path, std::string_view content,
                     std::string* err);

// The prefix of the temporaries written for a destination file named fileName (no folder).
std::string temporaryPrefix(std::string_view fileName);

// Whether entryName (a name in a folder) is a temporary that this program makes, for any
// destination: ".quorvel-", eight hexadecimal digits, "-" and six letters or digits. Nothing
// else is ever taken for one.
bool isOurTemporary(std::string_view entryName);

}  // namespace quorvel
