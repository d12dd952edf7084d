// Ways for a test to make happen what the system seldom does: a thread that cannot be started,
// a read that fails, a file system whose time stamps cannot show a change, a stop that comes
// while a block is being read. Each seam, when set, is asked before the step and says whether
// the step may go ahead; unset, every step goes ahead. Calls never overlap (each seam is asked
// by one thread at a time).
#pragma once

#include <functional>
#include <string>

namespace quorvel {

struct FileState;

struct FaultSeams {
  // Asked before each thread is started; false: the start fails as when the system has no
  // thread left to give.
  std::function<bool()> threadStart;
  // Asked before each block of the log is read; false: the read fails ("input/output error").
  std::function<bool()> read;
  // Given each state of the log that is read, which it may change: as a file system whose
  // times have coarse steps, or that keeps none, would report it.
  std::function<void(FileState* state)> fileState;
  // Told, on the stopping thread, once a stop of the window's Convert has been asked for and
  // before its worker is waited for: a test holding a read (read, above) lets it go on here.
  std::function<void()> stopAsked;
  // Asked before an export's file is made, with its path; false: the making fails as in a
  // folder that may not be written ("permission denied"), which no folder is to root.
  std::function<bool(const std::string& exportPath)> exportCreate;
};

}  // namespace quorvel
