#include "settings_window.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QTimer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>

#include <cmath>
#include <limits>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QWindow>

#include "color.h"
#include "color_swatch.h"
#include "plain_text.h"
#include "trace_view.h"
#include "user_interface.h"

namespace quorvel {

namespace {

QString controlName(int identifier) { return QStringLiteral("control%1").arg(identifier); }

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

// The mark at the end of a name field whose export differs from its text: "≠" in the text's
// colour, at the screen's pixel density.
QIcon nameMarkIcon() {
  const qreal ratio = qApp->devicePixelRatio();
  QPixmap picture(QSize(16, 16) * ratio);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setPen(qApp->palette().color(QPalette::Text));
  painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QStringLiteral("\u2260"));
  return QIcon(picture);
}

// A check box that toggles on a click anywhere in its 20 x 20 box, not only on its tick mark.
class WholeCheckBox : public QCheckBox {
 public:
  using QCheckBox::QCheckBox;

 protected:
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};

// A line edit that shows its text from the start again once the focus leaves it, as it was
// shown before: a text that fits (the unit "Lambda") is otherwise left scrolled by the few
// pixels the cursor at its end needed.
class StartShownLineEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    setCursorPosition(0);
  }
};

// Events that come from the user's mouse, keyboard or touch.
// The local files a drag carries, in its order, as UTF-8 paths (none: not a drag of files).
std::vector<std::string> droppedFiles(const QMimeData* data) {
  std::vector<std::string> paths;
  if (!data || !data->hasUrls()) return paths;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  return paths;
}

bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
      return true;
    default:
      return false;
  }
}

// A screen reader takes the window for what it is to the user: a dialog, named by its title.
QAccessibleInterface* settingsWindowAccessible(const QString& className, QObject* object) {
  if (className == QLatin1String("quorvel::SettingsWindow") && object && object->isWidgetType())
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
  return nullptr;
}

}  // namespace

SettingsWindow::SettingsWindow(ProgramState& state, UserInterface& ui)
    // A dialog: window managers then offer neither minimising nor maximising, which the
    // hints alone do not make every one of them honour.
    : QWidget(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      state_(state),
      ui_(ui),
      model_(state, *this) {}

SettingsWindow::~SettingsWindow() = default;

bool SettingsWindow::build() {
  QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return false;
  setWindowTitle(QString::fromUtf8(kWindowTitle));
  static const bool accessibleAsDialog = [] {
    QAccessible::installFactory(settingsWindowAccessible);
    return true;
  }();
  (void)accessibleAsDialog;
  setFixedSize(kClientWidth, kClientHeight);
  setFont(QApplication::font());
  setAcceptDrops(true);  // logs dropped from a file manager

  // The rows lie in a band of their own, which scrolls where the screen is too short for the
  // whole window (fitTo). Made after the headings and before the buttons: the Tab order is the
  // order of creation.
  rowsArea_ = new QScrollArea(this);
  rowsArea_->setObjectName(QStringLiteral("rows"));
  rowsArea_->setFrameShape(QFrame::NoFrame);
  rowsArea_->setFocusPolicy(Qt::NoFocus);  // the rows take it, not the band
  rowsArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  rowsArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  rowsArea_->viewport()->setAutoFillBackground(false);
  rows_ = new QWidget;
  rows_->setAutoFillBackground(false);
  rowsArea_->setWidget(rows_);
  // The headings over their columns while the rows scroll sideways (on a narrow screen).
  connect(rowsArea_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
          &SettingsWindow::followSideways);
  // The focused row in view whichever way the focus came (Tab, a click, a screen reader).
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && rows_->isAncestorOf(now)) rowsArea_->ensureWidgetVisible(now, 0, 5);
  });

  for (const ControlSpec& entry : windowControls(state_.log.fieldCount)) {
    QWidget* widget = nullptr;
    const int n = entry.channel;
    QWidget* parent = n != 0 ? rows_ : this;
    switch (entry.kind) {
      case ControlKind::kHeading: {
        auto* label = new QLabel(fromUtf8(entry.caption), this);
        label->setAlignment(Qt::AlignCenter);
        makePlain(label);
        widget = label;
        break;
      }
      case ControlKind::kCheckBox:
        inUse_[n] = new WholeCheckBox(parent);
        // clicked comes from the user only (mouse or space key), never from setChecked.
        connect(inUse_[n], &QCheckBox::clicked, this,
                [this, n](bool checked) { model_.checkBoxClicked(n, checked); });
        widget = inUse_[n];
        break;
      case ControlKind::kEdit: {
        auto* edit = new StartShownLineEdit(parent);
        // No inner margins beyond the frame, as the Windows edit has: "Lambda" shows whole in
        // the 50-pixel unit field.
        edit->setTextMargins(-1, 0, -1, 0);
        // Names and units of any length (a log's header may hold a long one): an edit cut at
        // its default 32,767 characters would cut what the export writes.
        edit->setMaxLength(std::numeric_limits<int>::max());
        (entry.id == nameFieldId(n) ? names_ : units_)[n] = edit;
        if (entry.id == nameFieldId(n)) {
          // What the export will call the channel, where that differs from the text: said in
          // the field's tooltip and description, and shown by a mark at its end.
          // Named for a screen reader even while hidden (it is in the tree all the same).
          QAction* mark = edit->addAction(nameMarkIcon(), QLineEdit::TrailingPosition);
          mark->setText(QStringLiteral("exported as typed"));
          mark->setVisible(false);
          connect(edit, &QLineEdit::textChanged, this, [edit, mark](const QString& text) {
            const QString note = QString::fromStdString(nameFieldNote(text.toStdString()));
            edit->setToolTip(note.isEmpty() ? QString() : plainToolTip(note));
            edit->setAccessibleDescription(note);
            mark->setText(note.isEmpty() ? QStringLiteral("exported as typed") : note);
            mark->setToolTip(note.isEmpty() ? QString() : plainToolTip(note));
            mark->setVisible(!note.isEmpty());
          });
        }
        widget = edit;
        break;
      }
      case ControlKind::kSwatch:
        swatches_[n] = new ColorSwatch(parent);
        // clicked comes from the user only (a left click, Space, Enter, a screen reader's
        // press); the focus is back on the swatch once the chooser closes.
        connect(swatches_[n], &ColorSwatch::clicked, this, [this, n] {
          model_.swatchClicked(n);
          swatches_[n]->setFocus(Qt::OtherFocusReason);
        });
        widget = swatches_[n];
        break;
      case ControlKind::kTrace:
        traces_[n] = new TraceView(parent);
        widget = traces_[n];
        break;
      case ControlKind::kButton: {
        // Alt+C and Alt+R press them: the mark in the text makes their shortcuts.
        auto* button = new QPushButton(fromUtf8(controlText(entry)), this);
        // Enter and Return press the focused button, as Space does.
        button->setAutoDefault(true);
        if (entry.id == kResetId) {
          button->setToolTip(QString::fromUtf8(kResetNote));
          button->setAccessibleDescription(QString::fromUtf8(kResetNote));
        }
        if (entry.id == kConvertId)
          connect(button, &QPushButton::clicked, this, [this] { model_.convert(); });
        else
          connect(button, &QPushButton::clicked, this, [this] { model_.reset(); });
        widget = button;
        break;
      }
    }
    widget->setObjectName(controlName(entry.id));
    widget->setAccessibleName(fromUtf8(quorvel::accessibleName(entry)));
    if (!takesFocus(entry.kind)) widget->setFocusPolicy(Qt::NoFocus);
  }
  // Heard with the title as the window appears: which log is open.
  setAccessibleDescription(fromUtf8(model_.windowDescription()));
  model_.showAll();

  statusBar_.attachStatusBar(this, model_.statusText(), model_.statusAbout(),
                             model_.progressMaximum());
  // Fitted to the screen's work area; the frame is not known before the window is shown, and
  // is taken into account once it is (below).
  fitTo(screen->availableGeometry().size());

  QCoreApplication::instance()->installEventFilter(this);
  show();
  // Destroyed by another client: ended as a close ends it (a Convert stopped, the settings
  // saved by the flow), instead of a program left running with nothing on the screen.
  destroyedWatch_ = std::make_unique<DestroyedWindowWatch>(winId(), [this] {
    model_.stopConverting();
    closeRequested_ = true;
    if (loop_) loop_->quit();
  });
  // A window manager adds the frame only once the window is mapped: wait for that (no user
  // input is handled meanwhile), so the window is centred by its real outer size.
  QElapsedTimer waited;
  waited.start();
  while (windowHandle() && !windowHandle()->isExposed() && waited.elapsed() < 1000)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  fitTo(screen->availableGeometry().size() - (frameGeometry().size() - size()));
  centre(screen);
  return true;
}

void SettingsWindow::fitTo(QSize maxClient) {
  fit_ = fitWindow(state_.log.fieldCount, maxClient.height(),
                   rowsArea_->verticalScrollBar()->sizeHint().width(), maxClient.width());
  setFixedSize(fit_.clientWidth, fit_.clientHeight);
  for (const ControlSpec& entry : windowControls(state_.log.fieldCount)) {
    const ControlSpec placed = fittedPlace(entry, fit_);
    control(entry.id)->setGeometry(placed.x, placed.y, placed.width, placed.height);
  }
  rowsArea_->setHorizontalScrollBarPolicy(fit_.scrollsSideways() ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
  rowsArea_->setGeometry(0, kRowsTop, fit_.clientWidth, fit_.rowsHeight);
  rows_->setFixedSize(fit_.rowsContentWidth, fit_.rowsContentHeight);
  followSideways(rowsArea_->horizontalScrollBar()->value());
  statusBar_.keepAtBottom(this);
  if (QWidget* focused = focusWidget(); focused && rows_->isAncestorOf(focused))
    rowsArea_->ensureWidgetVisible(focused, 0, 5);
}

void SettingsWindow::followSideways(int scrolled) {
  for (const ControlSpec& entry : windowControls(state_.log.fieldCount)) {
    if (entry.kind != ControlKind::kHeading) continue;
    const ControlSpec placed = fittedPlace(entry, fit_);
    control(entry.id)->move(placed.x - scrolled, placed.y);
  }
}

void SettingsWindow::centre(QScreen* screen) {
  // Centred on the primary screen by the outer size, frame and title bar included.
  const QRect available = screen->geometry();
  const QSize outer = frameGeometry().size();
  move(available.x() + std::max(0, (available.width() - outer.width()) / 2),
       available.y() + std::max(0, (available.height() - outer.height()) / 2));
}

std::string SettingsWindow::editText(int id) {
  auto* edit = qobject_cast<QLineEdit*>(control(id));
  return edit ? edit->text().toStdString() : std::string();
}

void SettingsWindow::showChannel(int n, const ChannelSettings& channel) {
  inUse_[n]->setChecked(channel.enabled != 0);
  // Shown from their start, as a one-line edit shows a text typed into it.
  names_[n]->setText(fromUtf8(channel.name));
  names_[n]->setCursorPosition(0);
  units_[n]->setText(fromUtf8(channel.unit));
  units_[n]->setCursorPosition(0);
  showSwatch(n, channel.color);
}

void SettingsWindow::showSwatch(int n, int32_t color) {
  swatches_[n]->setColor(toQColor(color));
  ControlSpec swatch{swatchId(n), ControlKind::kSwatch, 0, 0, 0, 0, "", n};
  ChannelSettings shown;
  shown.color = color;
  swatches_[n]->setAccessibleDescription(fromUtf8(quorvel::accessibleDescription(swatch, shown)));
}

void SettingsWindow::showTrace(int n, const ChannelTrace* trace, int32_t color,
                               const std::string& words) {
  traces_[n]->showTrace(trace, toQColor(color), fromUtf8(words));
  // Tab through a row speaks its trace: the check box carries the trace's words.
  if (QWidget* box = control(checkBoxId(n))) box->setAccessibleDescription(fromUtf8(words));
}

int32_t SettingsWindow::chooseColor(int32_t initial, const std::string& title) {
  return ui_.chooseColor(initial, title);
}

void SettingsWindow::setProgress(int32_t rows) { statusBar_.setProgress(rows); }

void SettingsWindow::showStatus(const std::string& text, const std::string& logPath,
                                int32_t progressMaximum) {
  statusBar_.showStatus(text, logPath, progressMaximum);
}

void SettingsWindow::showError(const std::string& text) { ui_.showError(text); }

std::string SettingsWindow::showErrorOfferingFolder(const std::string& text,
                                                    const std::string& startFolder) {
  return ui_.showErrorOfferingFolder(text, startFolder);
}

void SettingsWindow::showInputClosed(bool closed) {
  if (closed) focusBeforeClosing_ = focusWidget();
  for (const ControlSpec& entry : windowControls(state_.log.fieldCount)) {
    QWidget* widget = control(entry.id);
    if (widget && takesFocus(entry.kind)) widget->setEnabled(!closed);
  }
  if (!closed && focusBeforeClosing_) focusBeforeClosing_->setFocus(Qt::OtherFocusReason);
}

void SettingsWindow::nameProgress(const std::string& name) {
  statusBar_.progress()->setAccessibleName(fromUtf8(name));
}

void SettingsWindow::dropQueuedInput() {
  QCoreApplication::processEvents();  // the filter drops it: the model's input is still closed
}

QWidget* SettingsWindow::control(int identifier) const {
  return findChild<QWidget*>(controlName(identifier));
}

bool SettingsWindow::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // On the first activation the focus mark is drawn as if the keyboard had brought the focus
  // there, so a keyboard user sees at once where they are: styles draw it only once a key has
  // moved the focus, and an activation's focus counts as none.
  if (event->type() == QEvent::WindowActivate && !activatedBefore_) {
    activatedBefore_ = true;
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (QWidget* focused = focusWidget()) focused->update();
  }
  return handled;
}

bool SettingsWindow::eventFilter(QObject* watched, QEvent* event) {
  // Files dragged over the window or any of its controls are the window's (a name field would
  // take their paths as text). Taken even while Convert runs: the drop is then refused in
  // words, not silently.
  const QEvent::Type type = event->type();
  if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) &&
      watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this &&
      !droppedFiles(static_cast<QDropEvent*>(event)->mimeData()).empty()) {
    auto* drop = static_cast<QDropEvent*>(event);
    drop->acceptProposedAction();
    if (type == QEvent::Drop) model_.logsDropped(droppedFiles(drop->mimeData()));
    return true;
  }
  // Esc closes the window as its close button does (the settings saved; during Convert it
  // stops it), wherever the focus is in the window, also while it takes no other input.
  if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
      watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
    requestClose();
    return true;
  }
  // From "Convert" on, input made meanwhile (queued while the export ran) reaches no handler.
  if (model_.inputClosed() && isUserInput(event->type()) && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this)
    return true;
  return QWidget::eventFilter(watched, event);
}

void SettingsWindow::requestClose() { QCoreApplication::postEvent(this, new QCloseEvent()); }

void SettingsWindow::requestCloseAfter(int milliseconds) {
  QTimer::singleShot(milliseconds, this, [this] { requestClose(); });
}

bool SettingsWindow::notificationsShown() { return ui_.notificationsShown(); }

void SettingsWindow::wake() {
  QMetaObject::invokeMethod(
      this, [this] { model_.takeNews(); }, Qt::QueuedConnection);
}

void SettingsWindow::closeEvent(QCloseEvent* event) {
  // A conversion in progress stops within a moment: the export being written is abandoned,
  // those written stay.
  model_.stopConverting();
  // The window stays on screen, no longer answering, while the settings are saved.
  event->ignore();
  closeRequested_ = true;
  if (loop_) loop_->quit();
}

void SettingsWindow::startReading() {
  // As many buckets as the trace has pixel columns on this screen.
  model_.startReading(static_cast<size_t>(std::lround(kTraceWidth * devicePixelRatioF())));
}

void SettingsWindow::runEventLoop() {
  if (closeRequested_) return;
  QEventLoop loop;
  loop_ = &loop;
  // Once the window is on screen, not before it: the log's traces read off the event loop,
  // and the notice over the window.
  QTimer::singleShot(0, this, [this] {
    startReading();
    model_.tellNotice();
  });
  loop.exec();
  loop_ = nullptr;
}

}  // namespace quorvel
