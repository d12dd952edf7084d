// The window's costs on a 1,000,000-row nine-channel log (run offscreen): how long the window
// takes to appear (the header read, the window built and painted) beside the converter's
// first reading of the log (rows counted, none kept), how long until every trace is read
// (the window's own reading, off its event loop), and "Convert" in the window (the
// conversion on its worker, the progress bar painting) beside the same conversion without a
// window, as quorvel-convert runs it.
#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <time.h>
#include <unistd.h>

#include "bench_files.h"
#include "conversion.h"
#include "qt_user_interface.h"
#include "generate_log.h"
#include "settings_window.h"

namespace {

double milliseconds(QElapsedTimer& timer) { return timer.nsecsElapsed() / 1e6; }

// The processor time this thread has used, in milliseconds.
double threadMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Presses "Convert" and lets the window's loop run until the conversion has ended.
void convertInWindow(quorvel::SettingsWindow& window) {
  QTest::mouseClick(window.control(140), Qt::LeftButton);
  while (window.converting()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace

// Twelve logs from one "Convert": the window built on the first, then every export written, as
// a user converts a day's logs. Milliseconds from the click to the last export.
double convertBatch(const std::vector<std::string>& logs, quorvel::SilentQtUserInterface& dialogs) {
  quorvel::ProgramState state;
  quorvel::applyChannelDefaults(state.channelTable);
  state.logPath = logs.front();
  state.batchLogs = logs;
  std::string err;
  quorvel::OpenedLog opened;
  if (quorvel::readLogHeader(state.logPath, state.channelTable, &opened, &err))
    quorvel::takeOpenedLog(state, std::move(opened), false);
  quorvel::SettingsWindow window(state, dialogs);
  window.build();
  QCoreApplication::processEvents();
  QElapsedTimer timer;
  timer.start();
  convertInWindow(window);
  return milliseconds(timer);
}

// The log to use may be named as the argument (and, after it, logs for the batch); without
// one, a fresh one is generated.
int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  quorvel::BenchFiles files(arguments.size() > 1 ? arguments.at(1).toStdString() : "");
  const std::string& log = files.log();
  quorvel::SilentQtUserInterface dialogs;
  constexpr int kRuns = 6;  // even: each order three times
  double read = 0, appear = 0, traced = 0, busy = 0, plainExport = 0, windowExport = 0;
  for (int run = 0; run < kRuns; ++run) {
    // The exports of the run before written back first: their write-back would otherwise
    // take a core from the readings timed next, more from the later ones.
    ::sync();
    quorvel::ProgramState state;
    quorvel::applyChannelDefaults(state.channelTable);
    state.logPath = log;
    std::string err;
    QElapsedTimer timer;
    timer.start();
    quorvel::OpenedLog counted;
    quorvel::surveyLogFile(state.logPath, state.channelTable, &counted, &err);
    read += milliseconds(timer);
    timer.restart();
    quorvel::OpenedLog opened;
    if (quorvel::readLogHeader(state.logPath, state.channelTable, &opened, &err))
      quorvel::takeOpenedLog(state, std::move(opened), false);
    quorvel::SettingsWindow window(state, dialogs);
    window.build();
    QCoreApplication::processEvents();  // the first paint
    appear += milliseconds(timer);
    const double busyBefore = threadMilliseconds();
    window.startReading();
    // Waiting as the window's own loop waits (the overload with a time limit never waits: it
    // would spin, taking a core from the reading).
    while (window.reading()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    traced += milliseconds(timer);
    busy += threadMilliseconds() - busyBefore;

    // In turns, which goes first: the second replaces the export the first has just written,
    // and pays for some of its write-back.
    auto plain = [&] {
      timer.restart();
      quorvel::ConversionRequest converter;
      quorvel::applyChannelDefaults(converter.channelTable);
      converter.logPath = log;
      quorvel::convertLogFile(converter);
      plainExport += milliseconds(timer);
    };
    auto inWindow = [&] {
      timer.restart();
      convertInWindow(window);
      windowExport += milliseconds(timer);
    };
    if (run % 2 == 0) {
      plain();
      inWindow();
    } else {
      inWindow();
      plain();
    }
  }
  std::filesystem::remove(std::filesystem::path(log).replace_extension(".dif"));  // beside it
  std::printf("read log          %8.1f ms  (the converter's first reading)\n", read / kRuns);
  std::printf("window appears    %8.1f ms\n", appear / kRuns);
  std::printf("traces read       %8.1f ms  (%.2f x the converter's first reading)\n",
              traced / kRuns, traced / read);
  // Time the window's thread takes while its worker reads.
  std::printf("window's thread busy while reading %.1f ms\n", busy / kRuns);
  std::printf("convert, no window %8.1f ms\n", plainExport / kRuns);
  std::printf("Convert in window %8.1f ms  (%.2f x)\n", windowExport / kRuns,
              windowExport / plainExport);
  if (arguments.size() > 2) {
    std::vector<std::string> batch;
    for (int i = 2; i < arguments.size(); ++i) batch.push_back(arguments.at(i).toStdString());
    std::printf("Convert of %zu logs in window %8.1f ms\n", batch.size(),
                convertBatch(batch, dialogs));
  }
  return 0;
}
