// quorvel-notify-probe SUMMARY BODY: sends one desktop notification as the window program does
// after "Convert" (desktop_notification.h) and prints "sent" or "not sent", for the
// notification test (tests/notification).
#include <QCoreApplication>
#include <cstdio>

#include "desktop_notification.h"

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: quorvel-notify-probe SUMMARY BODY\n");
    return 2;
  }
  std::puts(quorvel::sendDesktopNotification(argv[1], argv[2]) ? "sent" : "not sent");
  return 0;
}
