#include "color_swatch.h"

#include <QKeyEvent>
#include <QPainter>

#include "window_model.h"

namespace quorvel {

ColorSwatch::ColorSwatch(QWidget* parent) : QAbstractButton(parent) {
  setFocusPolicy(Qt::StrongFocus);
}

void ColorSwatch::setColor(const QColor& color) {
  color_ = color;
  update();
}

QSize ColorSwatch::sizeHint() const { return {kSwatchSide, kSwatchSide}; }

void ColorSwatch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), color_);
  // A border in the text colour: a swatch of the window's own colour (black in a high-contrast
  // black theme) still shows where it is.
  painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  if (hasFocus()) {
    // Black outside, white inside: one of the two shows on any colour.
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRect(rect().adjusted(2, 2, -3, -3));
  }
}

void ColorSwatch::keyPressEvent(QKeyEvent* event) {
  // Space presses any button; Enter and Return press this one too, as they press the focused
  // push button of a dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

}  // namespace quorvel
