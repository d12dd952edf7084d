#include "status_bar.h"

#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <algorithm>
#include <limits>

#include "paths.h"
#include "plain_text.h"
#include "window_model.h"

namespace quorvel {

namespace {

constexpr int kFieldWidth = kStatusFieldWidth;
constexpr int kMinimumHeight = kStatusMinimumHeight;

}  // namespace

void StatusBar::attachStatusBar(QWidget* window, const std::string& text,
                                const std::string& logPath, int64_t rows) {
  bar_ = new QStatusBar(window);
  bar_->setObjectName(QStringLiteral("statusBar"));
  bar_->setSizeGripEnabled(false);
  const int height = std::max(kMinimumHeight, bar_->sizeHint().height());
  bar_->setGeometry(0, window->height() - height, window->width(), height);

  // The fields are placed by hand: the name keeps its 200 pixels whatever its text, and the
  // progress field takes the rest, to the window's right edge.
  fileName_ = new QLabel(bar_);
  fileName_->setObjectName(QStringLiteral("statusField0"));
  fileName_->setAlignment(Qt::AlignCenter);
  makePlain(fileName_);
  fileName_->setFrameShape(QFrame::Panel);
  fileName_->setFrameShadow(QFrame::Sunken);
  fileName_->setGeometry(0, 0, kFieldWidth, height);
  showName(text, logPath);

  auto* field1 = new QWidget(bar_);
  field1->setObjectName(QStringLiteral("statusField1"));
  const int field1Width = window->width() - kFieldWidth;
  field1->setGeometry(kFieldWidth, 0, field1Width, height);
  progress_ = new QProgressBar(field1);
  progress_->setObjectName(QStringLiteral("progress"));
  progress_->setTextVisible(false);
  progress_->setAccessibleName(QString::fromUtf8(kProgressName));
  progress_->setRange(0, progressRangeTop(progressMaximumFor(static_cast<size_t>(rows))));
  progress_->setValue(0);
  const Margins& m = kProgressMargins;
  progress_->setGeometry(m.left, m.top, field1Width - m.left - m.right, height - m.top - m.bottom);
  bar_->show();
  sincePaint_.start();
}

void StatusBar::keepAtBottom(QWidget* window) {
  if (!bar_) return;
  const int height = bar_->height();
  bar_->setGeometry(0, window->height() - height, window->width(), height);
  // The progress field to the window's right edge, however wide the window is now.
  const int field1Width = window->width() - kFieldWidth;
  progress_->parentWidget()->setGeometry(kFieldWidth, 0, field1Width, height);
  const Margins& m = kProgressMargins;
  progress_->setGeometry(m.left, m.top, field1Width - m.left - m.right, height - m.top - m.bottom);
}

// A name wider than the field loses its middle, so its start and extension stay visible; the
// whole path is the tooltip. A screen reader gets the whole text as the field's name (setting
// it tells the reader it changed) and the path as its description.
void StatusBar::showName(const std::string& text, const std::string& logPath) {
  const QString name = QString::fromStdString(text);
  const int room = fileName_->contentsRect().width() - 2 * fileName_->margin() - 4;
  // Told to a screen reader once: the same text comes again when a log's rows are counted.
  if (fileName_->accessibleName() != name) fileName_->setAccessibleName(name);
  fileName_->setText(fileName_->fontMetrics().elidedText(name, Qt::ElideMiddle, room));
  fileName_->setAccessibleDescription(QString::fromStdString(logPath));
  fileName_->setToolTip(plainToolTip(QString::fromStdString(logPath)));
}

void StatusBar::showStatus(const std::string& text, const std::string& logPath, int32_t maximum) {
  if (!progress_) return;
  showName(text, logPath);
  progress_->setRange(0, progressRangeTop(maximum));
  progress_->setValue(0);
  value_ = 0;
  bar_->repaint();  // the export runs inside the Convert handler: nothing else paints
  sincePaint_.restart();
}

void StatusBar::setProgress(int32_t value) {
  if (!progress_) return;
  value_ = value;
  // The export runs inside the Convert handler, so no event loop paints meanwhile: the bar is
  // given its value and painted at once, but at most every 30 ms (QProgressBar would repaint
  // itself for every pixel it grows), and always for the first and the last value.
  if (paintProgressNow(sincePaint_.elapsed(), value, progress_->maximum())) {
    progress_->setValue(value);
    progress_->repaint();
    sincePaint_.restart();
  }
}

}  // namespace quorvel
