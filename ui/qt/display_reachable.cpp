#include "display_reachable.h"

#include <xcb/xcb.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace quorvel {

namespace {

bool named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Whether the X display that DISPLAY names takes a connection: the one Qt's xcb platform would
// make, made and closed at once.
bool xDisplayConnects() {
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  return reached;
}

// xDisplayConnects, given up after kDisplayPatienceMs: tried in a child process, which is
// ended when it takes longer. Where no process can be started, tried here, without a bound.
bool xDisplayAnswers() {
  const pid_t child = ::fork();
  if (child < 0) return xDisplayConnects();
  if (child == 0) ::_exit(xDisplayConnects() ? 0 : 1);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kDisplayPatienceMs);
  int status = 0;
  for (;;) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if ((ended < 0 && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return false;
}

}  // namespace

bool displayReachable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool chosen = platform && *platform;
  if (chosen && !startsWith(platform, "xcb") && !startsWith(platform, "wayland"))
    return true;  // offscreen, vnc, ...: a platform that needs no display
  if (chosen && startsWith(platform, "wayland")) return named("WAYLAND_DISPLAY");
  if (named("DISPLAY")) return xDisplayAnswers();
  return !chosen && named("WAYLAND_DISPLAY");
}

}  // namespace quorvel
