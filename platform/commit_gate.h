// The moment a file is put in place, kept out of the program's end. A program that ends by
// exit() while a helper thread still writes (a window whose display went away, in the middle
// of Convert) runs its exit handlers and destructors while that thread goes on: without the
// gate it could put an export in place halfway through the end, after the program had
// already counted it as not written. Shared by both twins of atomic_output_file.
#pragma once

#include <mutex>
#include <string>

namespace quorvel {

// Held by a commit while it puts its file in place. Constructing one waits for another
// commit under way to finish; granted(err) then says whether the file may still go in place.
class CommitPermit {
 public:
  CommitPermit();
  CommitPermit(const CommitPermit&) = delete;
  CommitPermit& operator=(const CommitPermit&) = delete;

  // Whether the file may still go in place. False once refuseCommits() has run, with *err
  // (when given) kCommitsRefused: the caller then abandons its file.
  bool granted(std::string* err) const;

 private:
  std::unique_lock<std::mutex> lock_;
  bool granted_;
};

// Why a commit was refused.
inline constexpr char kCommitsRefused[] = "the program is ending";

// Lets a commit under way finish, then refuses every later one for the rest of the process.
// Run at exit() (interrupts.h: removeTemporariesOnInterrupt registers it); never undone.
void refuseCommits();

}  // namespace quorvel
