// Notices a window's X window destroyed by another client (xdotool windowclose, a session
// manager, a tool that cleans up): Qt itself would go on with nothing on the screen, and the
// program would never end.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <functional>

namespace quorvel {

class DestroyedWindowWatch : public QAbstractNativeEventFilter {
 public:
  // Calls gone (on the event loop's thread) when the X window window is destroyed; installed
  // on the application for its lifetime.
  DestroyedWindowWatch(quintptr window, std::function<void()> gone);
  ~DestroyedWindowWatch() override;
  DestroyedWindowWatch(const DestroyedWindowWatch&) = delete;
  DestroyedWindowWatch& operator=(const DestroyedWindowWatch&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* result) override;

 private:
  quintptr window_;
  std::function<void()> gone_;
};

}  // namespace quorvel
