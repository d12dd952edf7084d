#include "qt_user_interface.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include "desktop_notification.h"
#include "color.h"
#include "log_dialog.h"
#include "plain_text.h"
#include "settings_window.h"

namespace quorvel {

QtUserInterface::QtUserInterface() {
  // Qt's dialogs keep their custom colours and file history in a QtProject settings file of
  // their own; this program writes no file beyond the export and its settings file. Pointing
  // Qt's per-user settings below a file that is no folder makes those writes (and reads) fail
  // quietly, so the colours last for the run only.
  for (auto format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, QStringLiteral("/dev/null/quorvel"));
  // The chooser's custom colours other than the first start black.
  for (int i = 1; i < QColorDialog::customCount(); ++i)
    QColorDialog::setCustomColor(i, QColor(Qt::black));
}

QtUserInterface::~QtUserInterface() = default;

std::vector<std::string> QtUserInterface::chooseLogs() {
  const auto dialog = makeLogDialog();
  if (dialog->exec() != QDialog::Accepted) return {};
  std::vector<std::string> logs;
  for (const QString& file : dialog->selectedFiles()) logs.push_back(file.toStdString());
  return logs;
}

int32_t QtUserInterface::chooseColor(int32_t initial, const std::string& title) {
  // The first custom colour shows the colour the chooser opens at; the others stay as the
  // user defined them for as long as the program runs.
  QColor start = toQColor(initial);
  QColorDialog::setCustomColor(0, start);
  QColor chosen = QColorDialog::getColor(start, window_.get(), QString::fromStdString(title));
  return chosen.isValid() ? fromQColor(chosen) : -1;
}

void QtUserInterface::showError(const std::string& text) {
  plainWarning(window_.get(), QString::fromUtf8(kMessageCaption), QString::fromStdString(text))
      ->exec();
}

std::string QtUserInterface::showErrorOfferingFolder(const std::string& text,
                                                     const std::string& startFolder) {
  const auto box =
      plainWarning(window_.get(), QString::fromUtf8(kMessageCaption), QString::fromStdString(text));
  QPushButton* choose = box->addButton(QString::fromUtf8(kChooseFolder), QMessageBox::ActionRole);
  box->exec();
  if (box->clickedButton() != choose) return {};
  return QFileDialog::getExistingDirectory(window_.get(), QString::fromUtf8(kChooseFolderTitle),
                                           QString::fromStdString(startFolder))
      .toStdString();
}

void QtUserInterface::notify(const std::string& summary, const std::string& body) {
  sendDesktopNotification(summary, body);
}

bool QtUserInterface::runWindow(ProgramState& state) {
  window_ = std::make_unique<SettingsWindow>(state, *this);
  askForNotifications(window_.get(), [this](bool answered) { notificationsShown_ = answered; });
  if (!window_->build()) return false;
  window_->runEventLoop();
  return true;
}

}  // namespace quorvel
