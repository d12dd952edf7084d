// Clang's thread-safety analysis (-Wthread-safety), and a mutex and lock that it understands:
// a member marked GUARDED_BY(mutex_) may only be touched with mutex_ held, which the compiler
// then checks. Other compilers see plain std::mutex and std::unique_lock.
#pragma once

#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define QUORVEL_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define QUORVEL_THREAD_ATTRIBUTE(x)
#endif

#define CAPABILITY(x) QUORVEL_THREAD_ATTRIBUTE(capability(x))
#define SCOPED_CAPABILITY QUORVEL_THREAD_ATTRIBUTE(scoped_lockable)
#define GUARDED_BY(x) QUORVEL_THREAD_ATTRIBUTE(guarded_by(x))
#define REQUIRES(...) QUORVEL_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
#define ACQUIRE(...) QUORVEL_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
#define RELEASE(...) QUORVEL_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
#define EXCLUDES(...) QUORVEL_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))

namespace quorvel {

class CAPABILITY("mutex") Mutex {
 public:
  void lock() ACQUIRE() { mutex_.lock(); }
  void unlock() RELEASE() { mutex_.unlock(); }

 private:
  friend class MutexLock;
  std::mutex mutex_;
};

// Holds a Mutex for its scope; unlock() and lock() let go of it for a stretch of work done
// outside it. wait() waits on a condition variable (the mutex is let go of meanwhile, and held
// again when it returns).
class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : lock_(mutex.mutex_) {}
  ~MutexLock() RELEASE() {}
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  void unlock() RELEASE() { lock_.unlock(); }
  void lock() ACQUIRE() { lock_.lock(); }
  void wait(std::condition_variable& condition) { condition.wait(lock_); }

 private:
  std::unique_lock<std::mutex> lock_;
};

}  // namespace quorvel
