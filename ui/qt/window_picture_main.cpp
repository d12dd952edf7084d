// quorvel-window-picture OUT.png [batch|swatch|checkbox|flat]: renders the settings window for
// the nine-channel sample log (examples/track_day.csv), its traces read, as the README shows it
// (with batch: while the third of twelve logs is converted; with swatch or checkbox: that
// control of channel 3 with the keyboard focus; with flat: the sample with an unplugged sensor,
// channel 7 reading 0 all the way). Run with QT_QPA_PLATFORM=offscreen; no display is needed
// (QT_SCALE_FACTOR=1.5 for 150 %).
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QProgressBar>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "conversion.h"
#include "qt_user_interface.h"
#include "settings_window.h"

namespace {

// The sample log with field 8 (channel 7, "Sensor") 0.00 in every data row, written to path.
bool writeFlatLog(const std::string& path) {
  std::ifstream in(QUORVEL_SAMPLE_LOG, std::ios::binary);
  std::ofstream out(path, std::ios::binary);
  std::string line;
  bool header = false;
  while (std::getline(in, line)) {
    if (header && line.find(',') != std::string::npos) {
      std::stringstream fields(line);
      std::string field, changed;
      for (int n = 1; std::getline(fields, field, ','); ++n)
        changed += (n > 1 ? "," : "") + (n == 8 ? std::string("0.00") : field);
      line = changed;
    }
    header = header || (!line.empty() && line[0] == '"');
    out << line << "\n";
  }
  return in.eof() && static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const std::string mode = argc == 3 ? argv[2] : "";
  const bool batch = mode == "batch";
  if (argc < 2 || argc > 3 ||
      (argc == 3 && mode != "batch" && mode != "swatch" && mode != "checkbox" && mode != "flat")) {
    std::fprintf(stderr, "usage: quorvel-window-picture OUT.png [batch|swatch|checkbox|flat]\n");
    return 2;
  }
  QTemporaryDir folder;
  std::string log = QUORVEL_SAMPLE_LOG;
  if (mode == "flat") {
    log = QDir(folder.path()).filePath(QStringLiteral("unplugged sensor.csv")).toStdString();
    if (!folder.isValid() || !writeFlatLog(log)) return 1;
  }
  quorvel::ProgramState state;
  quorvel::applyChannelDefaults(state.channelTable);
  state.logPath = log;
  std::string err;
  quorvel::OpenedLog opened;
  if (!quorvel::surveyLogFile(log, state.channelTable, &opened, &err)) {
    std::fprintf(stderr, "%s: %s\n", log.c_str(), err.c_str());
    return 1;
  }
  quorvel::takeOpenedLog(state, std::move(opened));
  state.channelTable[9].unit = "degC";
  state.channelTable[9].color = 0x000080FF;
  state.channelTable[9].enabled = 1;
  quorvel::SilentQtUserInterface dialogs;
  quorvel::SettingsWindow window(state, dialogs);
  if (!window.build()) return 1;
  window.startReading();
  while (window.reading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  if (batch) {
    // The third of twelve logs, a little over half converted.
    window.showStatus("run 3.csv (3 of 12)", "/home/user/logs/run 3.csv", 1000);
    window.statusBar().progress()->setValue(560);
  } else {
    window.statusBar().setProgress(static_cast<int32_t>(state.logRows));
  }
  if (mode == "swatch" || mode == "checkbox") {
    window.activateWindow();
    QCoreApplication::processEvents();
    window.setAttribute(Qt::WA_KeyboardFocusChange);  // as when Tab brought the focus there
    window.control(mode == "swatch" ? quorvel::swatchId(3) : quorvel::checkBoxId(3))->setFocus();
    QCoreApplication::processEvents();
  }
  return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
