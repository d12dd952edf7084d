#include "qt_early_start.h"

#include <pthread.h>
#include <sys/mman.h>

#include <QAccessible>
#include <QFontDatabase>
#include <QSemaphore>
#include <QThreadPool>
#include <QtCore/private/qthreadpool_p.h>
#include <QtGui/private/qguiapplication_p.h>

#include <memory>

namespace quorvel {

namespace {

// Whether a thread with the default attributes (Qt's own) can start now. Its stack, once it
// has ended, is kept for the next thread, which then needs no more address space.
bool threadCanStart() {
  pthread_t thread;
  if (pthread_create(
          &thread, nullptr, [](void*) -> void* { return nullptr; }, nullptr) != 0)
    return false;
  pthread_join(thread, nullptr);
  return true;
}

// The pool Qt paints with, which has moved between Qt's versions: Qt Gui's own pool (newer
// versions, two places), else the global one (Qt 6.4, Debian 12). The types are parameters so
// that only the member this Qt has is named.
template <typename GuiApplication, typename ThreadPool>
QThreadPool* paintingPool() {
  if constexpr (requires { GuiApplication::qtGuiThreadPool(); })
    return GuiApplication::qtGuiThreadPool();
  else if constexpr (requires { ThreadPool::qtGuiInstance(); })
    return ThreadPool::qtGuiInstance();
  else
    return QThreadPool::globalInstance();
}

// Starts every thread of the painting pool and keeps them, so that the pool hands its tasks to
// the threads it has and never starts another. False when not one of them could start.
bool keepPaintingThreadsStarted() {
  QThreadPool* pool = paintingPool<QGuiApplicationPrivate, QThreadPoolPrivate>();
  if (!pool) return true;      // no pool: painting stays on the painting thread
  pool->setExpiryTimeout(-1);  // never ended when idle, so never started again
  // Each task holds its thread until every task has begun, so each begins on a thread of its
  // own: the pool starts one per task. A task is handed over only once a thread is known to
  // start (the pool would lose the task of a thread that does not).
  auto begun = std::make_shared<QSemaphore>();
  auto release = std::make_shared<QSemaphore>();
  int started = 0;
  while (started < pool->maxThreadCount() && threadCanStart()) {
    pool->start([begun, release] {
      begun->release();
      release->acquire();
    });
    ++started;
  }
  begun->acquire(started);
  release->release(started);
  // The pool keeps to the threads it has.
  if (started > 0) pool->setMaxThreadCount(started);
  return started > 0;
}

// Whether bytes of address space are free now (a limit such as ulimit -v leaves room).
bool addressSpaceFree(size_t bytes) {
  void* room = mmap(nullptr, bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (room == MAP_FAILED) return false;
  munmap(room, bytes);
  return true;
}

// What fontconfig may take while it reads its configuration and lists the fonts, with room to
// spare: it crashes when an allocation fails on the way.
constexpr size_t kFontRoom = size_t{32} << 20;

}  // namespace

bool startQtEarly() {
  // Qt waits for the D-Bus thread to start without a limit: it is asked for only once a
  // thread is known to start.
  if (!threadCanStart()) return false;
  (void)QAccessible::isActive();  // the bridge to screen readers, and with it the D-Bus thread
  if (!threadCanStart() || !keepPaintingThreadsStarted()) return false;
  if (!addressSpaceFree(kFontRoom)) return false;
  (void)QFontDatabase::families();  // fontconfig's configuration and the fonts it lists
  return true;
}

}  // namespace quorvel
