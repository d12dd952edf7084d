// A window destroyed by another client (destroyed_window_watch.h).
#include "destroyed_window_watch.h"

#include <QCoreApplication>
#include <xcb/xcb.h>

namespace quorvel {

DestroyedWindowWatch::DestroyedWindowWatch(quintptr window, std::function<void()> gone)
    : window_(window), gone_(std::move(gone)) {
  QCoreApplication::instance()->installNativeEventFilter(this);
}

DestroyedWindowWatch::~DestroyedWindowWatch() {
  // The application may already be gone, and its filters with it.
  if (QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool DestroyedWindowWatch::nativeEventFilter(const QByteArray& type, void* message, qintptr*) {
  if (type != "xcb_generic_event_t") return false;  // another platform: nothing to watch
  const auto* event = static_cast<const xcb_generic_event_t*>(message);
  // The top bit marks an event sent by a client, so it is masked off: 0x91 and 0x11 both match.
  if ((event->response_type & 0x7F) == XCB_DESTROY_NOTIFY &&
      reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window == window_)
    gone_();
  // Never consumes the event, so Qt still handles it after gone_ has run.
  return false;
}

}  // namespace quorvel
