// quorvel-window-picture OUT.png [batch|swatch|checkbox|reading|contrast]: renders the settings
// window for the nine-channel sample log (examples/track_day.csv), its traces read, as the README
// shows it (with batch: while the third of twelve logs is converted, the controls disabled; with
// swatch or checkbox: that control of channel 3 with the keyboard focus; with reading: as it
// appears, before its traces are read; with contrast: in a high-contrast black theme, white
// text on black, as a desktop's contrast colour scheme gives Qt its palette, with the first
// channel black; with written: as Convert has written the export where no notification will
// say so, the status bar saying it before the window closes; with unread, only two traces
// side by side, as the window draws them: one not read yet, one read that holds no number). Run
// with
// QT_QPA_PLATFORM=offscreen; no display
// is needed (QT_SCALE_FACTOR=1.5 for 150 %).
#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QPixmap>
#include <QProgressBar>
#include <cstdio>
#include <string>

#include "conversion.h"
#include "conversion_notice.h"
#include "qt_user_interface.h"
#include "settings_window.h"
#include "trace_picture.h"
#include "trace_view.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const std::string mode = argc == 3 ? argv[2] : "";
  const bool batch = mode == "batch";
  if (argc < 2 || argc > 3 ||
      (argc == 3 && mode != "batch" && mode != "swatch" && mode != "checkbox" &&
       mode != "reading" && mode != "contrast" && mode != "written" && mode != "unread")) {
    std::fprintf(stderr,
                 "usage: quorvel-window-picture OUT.png "
                 "[batch|swatch|checkbox|reading|contrast|written|unread]\n");
    return 2;
  }
  if (mode == "unread") {
    QWidget pair;
    pair.setFixedSize(2 * quorvel::kTraceWidth + 30, 50);
    quorvel::TraceView reading(&pair), empty(&pair);
    reading.setGeometry(10, 10, quorvel::kTraceWidth, 20);
    empty.setGeometry(quorvel::kTraceWidth + 20, 10, quorvel::kTraceWidth, 20);
    reading.showTrace(nullptr, Qt::black, QString::fromUtf8(quorvel::kNotReadYet));
    quorvel::ChannelTrace noNumbers(quorvel::kTraceWidth);
    noNumbers.addOther();
    empty.showTrace(&noNumbers, Qt::black, QString::fromStdString(quorvel::traceWords(&noNumbers)));
    for (auto [view, words] : {std::pair{&reading, "not read yet"}, {&empty, "no numbers"}}) {
      auto* caption = new QLabel(QString::fromUtf8(words), &pair);
      caption->setGeometry(view->x(), 32, view->width(), 16);
      caption->setAlignment(Qt::AlignCenter);
    }
    return pair.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
  }
  const std::string log = QUORVEL_SAMPLE_LOG;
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
  if (mode == "contrast") {
    QPalette contrast;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button,
                                     QPalette::AlternateBase, QPalette::ToolTipBase})
      contrast.setColor(role, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                                     QPalette::ToolTipText, QPalette::BrightText})
      contrast.setColor(role, Qt::white);
    contrast.setColor(QPalette::Highlight, QColor(0x1a, 0xeb, 0xff));
    contrast.setColor(QPalette::HighlightedText, Qt::black);
    contrast.setColor(QPalette::Mid, QColor(0x80, 0x80, 0x80));
    contrast.setColor(QPalette::Dark, QColor(0xc0, 0xc0, 0xc0));
    contrast.setColor(QPalette::Light, QColor(0xc0, 0xc0, 0xc0));
    contrast.setColor(QPalette::Shadow, Qt::white);
    contrast.setColor(QPalette::Midlight, QColor(0x60, 0x60, 0x60));
    contrast.setColor(QPalette::PlaceholderText, QColor(0xc0, 0xc0, 0xc0));
    QApplication::setPalette(contrast);
    state.channelTable[1].color = 0;  // a black channel, which the theme's black would hide
  }
  quorvel::SilentQtUserInterface dialogs;
  quorvel::SettingsWindow window(state, dialogs);
  if (!window.build()) return 1;
  if (mode == "reading") {
    // As it appears, before the log is read: every trace "reading" over its hatch.
    window.showStatus("track_day.csv", log, quorvel::WindowModel::kReadingSteps);
    window.statusBar().progress()->setValue(300);
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
  }
  window.startReading();
  while (window.reading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  if (batch) {
    // The third of twelve logs, a little over half converted: the controls shown disabled.
    window.showInputClosed(true);
    window.showStatus("Converting run 3.csv (3 of 12)", "/home/user/logs/run 3.csv", 1000);
    window.statusBar().progress()->setValue(560);
  } else if (mode == "written") {
    // The words the window gives (conversion_notice.h), the controls still shut.
    quorvel::ConvertReport report;
    report.made = true;
    report.written.push_back({log, state.logRows, "/home/user/logs/track_day.dif"});
    window.showInputClosed(true);
    window.showStatus(quorvel::writtenStatus(report), report.written[0].exportPath,
                      static_cast<int32_t>(state.logRows));
    window.statusBar().progress()->setValue(static_cast<int32_t>(state.logRows));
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
