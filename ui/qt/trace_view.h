// A channel's trace in the Qt window: a picture (an image to a screen reader, named "Channel N
// trace" by the window) of the channel's values over the log's rows, drawn as traceColumns()
// gives them in the device's pixels inside a one-pixel frame; its words are its tooltip and
// its description.
#pragma once

#include <QColor>
#include <QLabel>

#include <optional>

#include "channel_trace.h"

namespace quorvel {

class TraceView : public QLabel {
  Q_OBJECT

 public:
  explicit TraceView(QWidget* parent);

  // Shows trace (null: an empty frame) in color, with words; keeps its own copy of the trace.
  void showTrace(const ChannelTrace* trace, const QColor& color, const QString& words);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Draws the picture again at the widget's size and the screen's pixel ratio.
  void render();

  std::optional<ChannelTrace> trace_;
  QColor color_;
  bool reading_ = false;  // the log is still being read: drawn as "reading"
};

}  // namespace quorvel
