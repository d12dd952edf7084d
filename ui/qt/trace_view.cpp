#include "trace_view.h"

#include <QPainter>
#include <QPixmap>

#include <cmath>

#include "color.h"
#include "plain_text.h"
#include "trace_picture.h"

namespace quorvel {

TraceView::TraceView(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setFocusPolicy(Qt::NoFocus);
}

void TraceView::showTrace(const ChannelTrace* trace, const QColor& color, const QString& words) {
  if (trace)
    trace_.emplace(*trace);
  else
    trace_.reset();
  color_ = color;
  reading_ = words == QString::fromUtf8(kNotReadYet);
  setToolTip(plainToolTip(words));
  setAccessibleDescription(words);
  render();
}

void TraceView::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  render();
}

void TraceView::render() {
  if (width() <= 0 || height() <= 0) return;
  const qreal ratio = devicePixelRatioF();
  const int pixelWidth = static_cast<int>(std::lround(width() * ratio));
  const int pixelHeight = static_cast<int>(std::lround(height() * ratio));
  QPixmap picture(pixelWidth, pixelHeight);
  // The theme's base colour, or black or white where the trace's colour would not show on it
  // (a black channel in a high-contrast black theme).
  picture.fill(
      toQColor(traceBackground(fromQColor(color_), fromQColor(palette().color(QPalette::Base)))));
  {
    QPainter painter(&picture);
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(0, 0, pixelWidth - 1, pixelHeight - 1);
    // Inside the frame, a pixel of room above and below the line.
    const int border = std::max(1, static_cast<int>(std::lround(ratio)));
    if (!trace_ && reading_) {
      // Not read yet: a light hatch and the word, unlike an empty box (no numbers).
      const QRect inside(border, border, pixelWidth - 2 * border, pixelHeight - 2 * border);
      painter.fillRect(inside, QBrush(palette().color(QPalette::Midlight), Qt::BDiagPattern));
      QFont font = painter.font();
      font.setPixelSize(std::max(1, pixelHeight * 11 / 20));
      painter.setFont(font);
      painter.setPen(palette().color(QPalette::PlaceholderText));
      painter.drawText(inside, Qt::AlignCenter, QString::fromUtf8(kReadingMark));
    }
    if (trace_ && pixelWidth > 2 * border && pixelHeight > 4 * border) {
      const std::vector<TraceColumn> columns =
          traceColumns(*trace_, pixelWidth - 2 * border, pixelHeight - 4 * border);
      for (size_t x = 0; x < columns.size(); ++x) {
        if (!columns[x].drawn) continue;
        const int left = border + static_cast<int>(x);
        painter.fillRect(left, 2 * border + columns[x].top, 1,
                         columns[x].bottom - columns[x].top + 1, color_);
      }
    }
  }
  picture.setDevicePixelRatio(ratio);
  setPixmap(picture);
}

}  // namespace quorvel
