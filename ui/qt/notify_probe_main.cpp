// quorvel-notify-probe SUMMARY BODY: asks, as the window does when it is built, whether the
// desktop shows notifications and prints "service: yes" or "service: no", then sends one desktop
// notification as the window program does after "Convert" (desktop_notification.h) and prints
// "sent" or "not sent", for the notification test (tests/notification).
#include <QCoreApplication>
#include <QObject>
#include <cstdio>

#include "desktop_notification.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorvel-notify-probe SUMMARY BODY\n");
    return 2;
  }
  bool answered = false;
  QObject context;
  quorvel::askForNotifications(&context, [&](bool shown) {
    std::puts(shown ? "service: yes" : "service: no");
    answered = true;
    QCoreApplication::quit();
  });
  if (!answered) QCoreApplication::exec();  // answered from the event loop
  std::puts(quorvel::sendDesktopNotification(argv[1], argv[2]) ? "sent" : "not sent");
  return 0;
}
