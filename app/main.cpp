// quorvel: the settings window program. Takes one optional argument, a log to open instead of
// asking for one (a log dropped on the program, or opened with it from a file manager).
#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "qt_user_interface.h"
#include "interrupts.h"
#include "program_environment.h"
#include "paths.h"
#include "program_flow.h"
#include "settings_location.h"

namespace {

// Whether the window could be shown at all: Qt's own failure to reach a display ends the
// program with an abort and a hint to reinstall it, which helps nobody on a server.
bool displayReachable() {
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (platform && *platform && std::strncmp(platform, "xcb", 3) != 0 &&
      std::strncmp(platform, "wayland", 7) != 0)
    return true;  // offscreen, vnc, ...: a platform that needs no display
  for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(variable);
    if (value && *value) return true;
  }
  return false;
}

// The program from start to end; returns the exit status. May throw: main reports it.
int runWindowProgram(int argc, char** argv) {
  if (!displayReachable()) {
    std::fputs("quorvel: there is no display to show the window on; quorvel-convert converts "
               "logs without one\n",
               stderr);
    return 1;
  }
  QApplication application(argc, argv);
  QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvel.png")));
  std::string self, err;
  if (!quorvel::programPath(&self, &err))
    self = QCoreApplication::applicationFilePath().toStdString();
  quorvel::ProgramState state;
  const QStringList arguments = QCoreApplication::arguments();
  // Logs named as arguments (several chosen together in a file manager): the first is shown.
  for (int i = 1; i < arguments.size(); ++i) state.batchLogs.push_back(arguments.at(i).toStdString());
  quorvel::QtUserInterface ui;
  // A per-user settings folder that does not exist yet is made when the settings are saved.
  std::string settingsPath = quorvel::settingsPathOnThisMachine(self);
  quorvel::removeTemporariesOnInterrupt();
  quorvel::runProgram(state, ui, settingsPath);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // No exception ends the program with an abort: a message and status 1 instead.
  try {
    return runWindowProgram(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("quorvel: not enough memory\n", stderr);
  } catch (...) {
    std::fputs("quorvel: an unexpected error\n", stderr);
  }
  return 1;
}
