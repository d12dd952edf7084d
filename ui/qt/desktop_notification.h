// One desktop notification through the freedesktop Notifications service on the session bus
// (org.freedesktop.Notifications), as the word the window program gives after "Convert".
#pragma once

#include <functional>
#include <string>

class QObject;

namespace quorvel {

// Asks the session bus, without waiting, whether a notifications service is there; answered
// is then called on context's thread from its event loop (not after context is gone), with
// false where there is no session bus or no service owns the name.
void askForNotifications(QObject* context, std::function<void(bool)> answered);

// Shows summary and body (plain text: escaped where the service reads markup) from "Quorvel",
// with the program's icon. Returns whether the service took it. Sends nothing and returns
// false at once where there is no session bus (none named, none at the usual place) or no
// service owns the name; otherwise each call to the service waits at most timeoutMs.
bool sendDesktopNotification(const std::string& summary, const std::string& body,
                             int timeoutMs = 2000);

}  // namespace quorvel
