// Text from outside shown as text (plain_text.h).
#include "plain_text.h"

namespace quorvel {

void makePlain(QLabel* label) { label->setTextFormat(Qt::PlainText); }

QString plainToolTip(const QString& text) {
  // Rich text on purpose: the style keeps spaces and line breaks, and escaping makes "a<b" show as
  // typed.
  return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
         QStringLiteral("</p>");
}

std::unique_ptr<QMessageBox> plainWarning(QWidget* parent, const QString& caption,
                                          const QString& text) {
  auto box =
      std::make_unique<QMessageBox>(QMessageBox::Warning, caption, text, QMessageBox::Ok, parent);
  // Otherwise Qt guesses the format, and text resembling tags would be rendered.
  box->setTextFormat(Qt::PlainText);
  return box;
}

}  // namespace quorvel
