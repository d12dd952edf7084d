// Preloaded into a program (LD_PRELOAD), makes one call of malloc, calloc or realloc return
// NULL, as a system out of memory does: the k-th call after the program has started, for
// QUORVEL_FAIL_ALLOCATION=k (from 1). When it fails that call it creates the file named by
// QUORVEL_FAIL_ALLOCATION_REPORT, so that a test knows the program got that far.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>

extern "C" void* __libc_malloc(size_t size);
extern "C" void* __libc_calloc(size_t count, size_t size);
extern "C" void* __libc_realloc(void* memory, size_t size);

namespace {

std::atomic<long> callsBeforeFailure{-1};  // negative: no call fails
const char* reportPath = nullptr;

__attribute__((constructor)) void readSettings() {
  const char* k = getenv("QUORVEL_FAIL_ALLOCATION");
  reportPath = getenv("QUORVEL_FAIL_ALLOCATION_REPORT");
  if (k && *k) callsBeforeFailure = strtol(k, nullptr, 10) - 1;
}

// Whether this call is the one to fail. Allocates nothing: only system calls.
bool failsNow() {
  if (callsBeforeFailure.load(std::memory_order_relaxed) < 0) return false;
  if (callsBeforeFailure.fetch_sub(1) != 0) return false;
  if (reportPath) {
    int file = open(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file >= 0) close(file);
  }
  errno = ENOMEM;
  return true;
}

}  // namespace

extern "C" void* malloc(size_t size) { return failsNow() ? nullptr : __libc_malloc(size); }

extern "C" void* calloc(size_t count, size_t size) {
  return failsNow() ? nullptr : __libc_calloc(count, size);
}

extern "C" void* realloc(void* memory, size_t size) {
  return failsNow() ? nullptr : __libc_realloc(memory, size);
}
