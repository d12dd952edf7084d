/*
 * Reaches the desktop's notification service over D-Bus in two ways: a question answered through a
 * callback, and a blocking send. Both give false when no session bus is named or the connection
 * fails. The send relies on no earlier question: it checks the name's owner again, then asks for
 * the capabilities that decide the body's form, and only then notifies.
 */
#include "desktop_notification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

namespace quorvel {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";

// Whether a session bus can be reached without starting one: Qt would otherwise try to
// launch a bus for the X display, which takes time and leaves a daemon behind.
bool sessionBusNamed() {
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

}  // namespace

void askForNotifications(QObject* context, std::function<void(bool)> answered) {
  if (!sessionBusNamed()) {
    // Answered before this function returns, so a caller that waits in an event loop must first
    // check whether the answer has come.
    answered(false);
    return;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusConnectionInterface* names = bus.isConnected() ? bus.interface() : nullptr;
  if (!names) {
    answered(false);
    return;
  }
  // The watcher is context's child: if context goes first, the pending question goes with it and
  // answered is not called.
  auto* watcher = new QDBusPendingCallWatcher(
      names->asyncCall(QStringLiteral("NameHasOwner"), QString::fromLatin1(kService)), context);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                   [watcher, answered = std::move(answered)] {
                     const QDBusPendingReply<bool> reply = *watcher;
                     answered(!reply.isError() && reply.value());
                     // Deleted later because this runs inside the watcher's own signal.
                     watcher->deleteLater();
                   });
}

bool sendDesktopNotification(const std::string& summary, const std::string& body, int timeoutMs) {
  if (!sessionBusNamed()) return false;
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  QDBusConnectionInterface* names = bus.interface();
  if (!names || !names->isServiceRegistered(QString::fromLatin1(kService)).value()) return false;
  const QString service = QString::fromLatin1(kService);
  const QString path = QString::fromLatin1(kPath);
  const QString interface = QString::fromLatin1(kService);
  // A body the service reads as markup has its "<" and "&" escaped: names are text.
  const QDBusMessage capabilities = bus.call(
      QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("GetCapabilities")),
      QDBus::Block, timeoutMs);
  // An error or timeout here counts as no markup, and the notification is still tried with the
  // body unescaped.
  const bool markup =
      capabilities.type() == QDBusMessage::ReplyMessage &&
      capabilities.arguments().value(0).toStringList().contains(QStringLiteral("body-markup"));
  QString text = QString::fromStdString(body);
  if (markup) text = text.toHtmlEscaped();
  QDBusMessage notify =
      QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.quorvel.Quorvel"));
  // Order and types must match the service's Notify signature: 0u is unsigned and replaces no
  // earlier notification, and -1 leaves the expiry to the service.
  notify << QStringLiteral("Quorvel") << 0u << QStringLiteral("quorvel")
         << QString::fromStdString(summary) << text << QStringList() << hints << -1;
  // A timeout also gives false, though the service may still show the notification.
  return bus.call(notify, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace quorvel
