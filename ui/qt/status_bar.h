// The window's status bar: the log's file name, and a bar showing the export's progress.
#pragma once

#include <QElapsedTimer>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QStatusBar;
class QWidget;

namespace quorvel {

class StatusBar {
 public:
  // Creates the status bar along the bottom of window: field 0 (200 px) showing text about the
  // log at logPath, field 1 (to the window's right edge) with a progress bar from 0 to rows.
  void attachStatusBar(QWidget* window, const std::string& text, const std::string& logPath,
                       int64_t rows);

  // Moves the bar back to the bottom of window, across its width, after the window's size
  // changed.
  void keepAtBottom(QWidget* window);

  // Takes the export's progress. The bar shows it at once, but at most every 30 ms (and always
  // the first and the last value), so that painting does not slow the export down.
  void setProgress(int32_t value);

  // Shows text (its middle left out where it does not fit; whole to a screen reader, which is
  // told it changed) with about, the path of the log it is about or several lines of them, as
  // its description and tooltip, and a bar from 0 to maximum, at 0, painted at once.
  void showStatus(const std::string& text, const std::string& about, int32_t maximum);

  // The value last given to setProgress (the bar may show an older one for up to 30 ms).
  int32_t value() const { return value_; }

  QStatusBar* bar() const { return bar_; }
  QLabel* fileName() const { return fileName_; }
  QProgressBar* progress() const { return progress_; }

 private:
  void showName(const std::string& text, const std::string& logPath);

  QStatusBar* bar_ = nullptr;
  QLabel* fileName_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QElapsedTimer sincePaint_;
  int32_t value_ = 0;
};

}  // namespace quorvel
