// Preloaded into quorvel-convert (LD_PRELOAD): the process stops itself (SIGSTOP) at its first
// write to a file other than its standard streams, which is its export's first bytes, with the
// export's temporary made. A test that waits for the stop (waitpid with WUNTRACED) then knows
// the export is being written, however fast or loaded the machine, and sends its signal there.
#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>

extern "C" ssize_t write(int file, const void* data, size_t size) {
  using Write = ssize_t (*)(int, const void*, size_t);
  static const Write real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  static std::atomic<bool> stopped{false};
  if (file > 2 && !stopped.exchange(true)) raise(SIGSTOP);
  return real(file, data, size);
}
