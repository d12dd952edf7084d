#include "display_reachable.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace quorvel {

namespace {

bool named(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

bool startsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

bool displayReachable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const bool chosen = platform && *platform;
  if (chosen && !startsWith(platform, "xcb") && !startsWith(platform, "wayland"))
    return true;  // offscreen, vnc, ...: a platform that needs no display
  if (chosen && startsWith(platform, "wayland")) return named("WAYLAND_DISPLAY");
  if (named("DISPLAY")) {
    // The connection Qt's xcb platform would make, made and closed at once.
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool reached = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return reached;
  }
  return !chosen && named("WAYLAND_DISPLAY");
}

}  // namespace quorvel
