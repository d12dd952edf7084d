// The file dialog that asks for the logs (log_dialog.h).
#include "log_dialog.h"

#include <QDir>
#include <QHeaderView>
#include <QTreeView>

#include "window_layout.h"

namespace quorvel {

std::unique_ptr<QFileDialog> makeLogDialog(const QString& folder) {
  auto dialog = std::make_unique<QFileDialog>(nullptr, QString::fromUtf8(kChooseLogTitle), folder);
  dialog->setFileMode(QFileDialog::ExistingFiles);
  dialog->setAcceptMode(QFileDialog::AcceptOpen);
  dialog->setNameFilters({QStringLiteral("ZT-2 logs (*.csv)"), QStringLiteral("All files (*)")});
  // "run 1" typed means run 1.csv, as the filter shows only those.
  dialog->setDefaultSuffix(QStringLiteral("csv"));
  // The detail view's columns other than the name fit what they show ("161.2 KiB", "csv
  // File"), instead of a fixed width that cuts them.
  if (auto* details = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(QHeaderView::ResizeToContents);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  const QStringList logs =
      QDir(dialog->directory()).entryList({QStringLiteral("*.csv")}, QDir::Files | QDir::Readable);
  if (logs.size() == 1) dialog->selectFile(logs.front());
  return dialog;
}

}  // namespace quorvel
