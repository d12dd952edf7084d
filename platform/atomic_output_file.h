// Files replaced whole: written as a temporary beside the destination and given its name only
// once complete and on disk, so that a failure, a kill or a full disk leaves the earlier file
// as it was. Twins: posix/atomic_output_file_posix.cpp, windows/atomic_output_file_windows.cpp.
//
// POSIX: the destination's folder is walked and held (posix/path_walk.h) when the file is
// created, and the temporary, its name, the sync and the clean-up all act on that folder's
// descriptor: a folder swapped for a link after the check changes nothing. Where the file
// system offers unnamed temporaries (O_TMPFILE: ext4, XFS, Btrfs, tmpfs and most others on
// Linux), the temporary has no name at all until it is complete, so that not even SIGKILL
// leaves anything behind; elsewhere it is a named one, removed on every way out and by every
// signal that ends the program (interrupts.h), and by the next export into the folder after a
// SIGKILL.
//
// Windows: the folder is not held and links are followed as the system follows them (Windows
// has no shared folders where another user's links could wait for us; making a link there
// takes a privilege). The temporary is a named one, opened unshared and marked for deletion
// from the moment it exists, so that however the process ends (TerminateProcess too) it goes
// with its handle; the commit takes the mark back and renames the file through that handle
// (SetFileInformationByHandle), so the file renamed is the one written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "input_file.h"

namespace quorvel {

// Whom a file that AtomicOutputFile makes is for, where it replaces another (POSIX; Windows
// files take their folder's access control list, as any file made there would).
struct OutputAccess {
  // keptOwner's value for a file that keeps whatever owner and read and write bits the file
  // it replaces had (the settings file, which root may save for a user).
  static constexpr int64_t kAnyOwner = -1;
  // The read and write bits the file may have at most; a new file gets them less the umask.
  uint32_t permissions = 0666;
  // kAnyOwner: the replaced file's owner (where the process may give it away) and its read
  // and write bits within permissions are kept. A user id (an export: its log's owner): the
  // file is the caller's, unless the file it replaces is that user's, who then keeps it; its
  // bits are permissions less the umask, whatever stood at the name.
  int64_t keptOwner = kAnyOwner;
  // The group such a kept file gets (an export: its log's group).
  int64_t keptGroup = -1;
};

// A file written as a temporary in the destination's folder and given the destination's name
// only by commit(), once complete and flushed to disk. Abandoned (the temporary removed, the
// destination untouched) when not committed.
//
// Named temporaries are named ".quorvel-HHHHHHHH-XXXXXX" (H: a hash of the destination's file
// name), short whatever the destination's name, and held (locked on POSIX, opened unshared on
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
  // it names, which is the one replaced; its owner and mode are as access says, never with a
  // setuid, setgid, sticky or execute bit. An export passes its log's bits and owner, so that
  // it is never more readable than the log and never given to another user. Only a regular
  // file is replaced: anything else at the name (a FIFO, a socket, a device) is left as it was,
  // false with *err "not a regular file" (a folder: "is a folder"). Links are followed only
  // where linkRefusal (posix/posix_files.h) allows: as root, only root's own link with one
  // name in a folder of root's that no other user may write ("a link that another user could
  // have placed; not followed"), never one planted in a shared folder ("a link that another
  // user put in a shared folder; not followed"); otherwise nothing is written. An existing file in
  // a shared folder that belongs to neither the user nor the folder's owner is never replaced or
  // given the user's data (the kernel's protected_regular rule, whatever the machine's settings):
  // false with *err "a file that another user put in a shared folder; not replaced". An existing
  // file without write permission is not replaced: false with *err "the file is read-only". Returns
  // false with *err on failure.
  bool create(const std::string& path, std::string* err, const OutputAccess& access = {});
  // Writes all bytes. Returns false with *err on failure (a full disk, an I/O error, a limit
  // on file size: "the file is too large").
  bool write(const char* data, size_t size, std::string* err);
  // Flushes to disk and moves the file into place. Returns false with *err on failure, after
  // which the temporary is gone and the destination untouched; also once the program has begun
  // to end by exit() (commit_gate.h: "the program is ending"). Allocates nothing once the
  // file is in place: a true commit is never undone by running out of memory.
  bool commit(std::string* err);
  // Removes the temporary file, if any. Never throws.
  void abandon();

 private:
  std::string target_;     // the destination: the path (Windows), its name in folder_ (POSIX)
  std::string temporary_;  // a named temporary's path (Windows) or name in folder_ (POSIX)
  intptr_t handle_ = -1;
  intptr_t folder_ = -1;       // the destination's folder, held (POSIX)
  bool unnamed_ = false;       // the temporary has no name yet (POSIX, O_TMPFILE)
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
