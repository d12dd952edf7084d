// A channel's colour swatch: a 20 x 20 button filled with the colour. It takes the focus by Tab
// (and by a click), shows it with a two-tone frame that stands out on any colour, and is pressed
// by a left click, Space, Enter or Return, or a screen reader's "Press" action (a push button
// to AT-SPI).
#pragma once

#include <QAbstractButton>
#include <QColor>

namespace quorvel {

class ColorSwatch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit ColorSwatch(QWidget* parent);

  // The colour filled in.
  void setColor(const QColor& color);
  QColor color() const { return color_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QColor color_;
};

}  // namespace quorvel
