// Text from outside (a log's name and path, a reason with a path in it) shown in Qt as the text
// it is, never as markup: Qt takes a string that merely looks like HTML ("<h1>run</h1> 7.csv")
// for rich text in labels, tooltips and message boxes unless told otherwise.
#pragma once

#include <QLabel>
#include <QMessageBox>
#include <QString>
#include <memory>

namespace quorvel {

// A label that shows its text as plain text, whatever it looks like.
void makePlain(QLabel* label);

// A tooltip that shows text as it is: escaped inside a paragraph that keeps its spaces.
QString plainToolTip(const QString& text);

// A warning box over parent with caption and text, the text shown as plain text; not yet shown.
std::unique_ptr<QMessageBox> plainWarning(QWidget* parent, const QString& caption,
                                          const QString& text);

}  // namespace quorvel
