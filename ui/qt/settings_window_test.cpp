#include "settings_window.h"

#include <algorithm>
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <functional>
#include <QTimer>
#include <QFile>
#include <QDropEvent>
#include <QUrl>
#include <QMimeData>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSet>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QColorDialog>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTextDocumentFragment>

#include "channel_settings.h"
#include "conversion.h"
#include "paths.h"
#include "file_identity.h"
#include "log_dialog.h"
#include "plain_text.h"
#include "trace_picture.h"
#include "trace_view.h"
#include "color.h"
#include "../tests/fake_dialogs.h"
#include "../tests/test_support.h"

using quorvel::testing::FakeDialogs;
using quorvel::testing::logHeader;
using quorvel::testing::readFile;
using quorvel::testing::TempDir;
using quorvel::testing::writeFile;

namespace quorvel {

// The text a tooltip shows a person: rich text rendered, plain text as it is.
QString shownText(const QString& toolTip) {
  return Qt::mightBeRichText(toolTip) ? QTextDocumentFragment::fromHtml(toolTip).toPlainText()
                                      : toolTip;
}

// A window over a log read from text, with the built-in defaults and no settings file, not
// yet built: a test may change the state first.
struct WindowOnLog {
  explicit WindowOnLog(const std::string& text, const std::string& name = "log.csv")
      : state(stateFor(dir, text, name)), window(state, dialogs) {}

  static ProgramState stateFor(const TempDir& dir, const std::string& text,
                               const std::string& name) {
    ProgramState state;
    applyChannelDefaults(state.channelTable);
    state.logPath = dir.file(name);
    writeFile(state.logPath, text);
    std::string err;
    OpenedLog opened;
    if (!surveyLogFile(state.logPath, state.channelTable, &opened, &err))
      qFatal("cannot read the test log: %s", err.c_str());
    takeOpenedLog(state, std::move(opened));
    return state;
  }

  TempDir dir;
  ProgramState state;
  FakeDialogs dialogs;
  SettingsWindow window;
};

class SettingsWindowTest : public QObject {
  Q_OBJECT

 private:
  // Posts a left click at (x, y) of widget, as the window system queues one.
  static void postClick(QWidget* widget, int x = 10, int y = 10) {
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
      QPointF local(x, y);
      QCoreApplication::postEvent(
          widget, new QMouseEvent(type, local, widget->mapToGlobal(local), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                  Qt::NoModifier));
    }
  }

  static QRect geometryOf(SettingsWindow& window, int id) {
    // In the window's coordinates: the rows lie in a band of their own.
    QWidget* widget = window.control(id);
    return widget ? QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()) : QRect();
  }

  // Room again after a small screen: the table's window, point for point, with nothing to
  // scroll either way.
  static void roomAgain(SettingsWindow& window, int32_t fieldCount) {
    window.fitTo(QSize(2000, 2000));
    QCOMPARE(window.size(), QSize(500, 370));
    for (const ControlSpec& entry : windowControls(fieldCount))
      QCOMPARE(geometryOf(window, entry.id), QRect(entry.x, entry.y, entry.width, entry.height));
    QCoreApplication::processEvents();
    QVERIFY(!window.rowsArea()->verticalScrollBar()->isVisible());
    QVERIFY(!window.rowsArea()->horizontalScrollBar()->isVisible());
  }

 private slots:
  // The log dialog offers the logs first and everything beside them, and a name typed without
  // its extension ("run 1") finds the log, as the filter shows it.
  void theLogDialogFindsTypedNamesAndAFoldersOnlyLog() {
    TempDir dir;
    for (const char* name : {"run 1.csv", "run 2.csv", "notes.txt"}) writeFile(dir.file(name), "x");
    const auto dialog = makeLogDialog(QString::fromStdString(dir.path()));
    QCOMPARE(dialog->nameFilters(),
             (QStringList{QStringLiteral("ZT-2 logs (*.csv)"), QStringLiteral("All files (*)")}));
    dialog->show();
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    QVERIFY(name->text().isEmpty());  // two logs here: none is chosen for the user
    QTest::keyClicks(name, QStringLiteral("run 1"));
    QTest::keyClick(name, Qt::Key_Return);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(dialog->selectedFiles(), QStringList{QString::fromStdString(dir.file("run 1.csv"))});

    // The only log of a folder (the sample's, say) is one Enter away.
    TempDir sample;
    writeFile(sample.file("track_day.csv"), "x");
    writeFile(sample.file("README.txt"), "x");
    const auto one = makeLogDialog(QString::fromStdString(sample.path()));
    one->show();
    QTest::keyClick(one->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
    QCOMPARE(one->result(), int(QDialog::Accepted));
    QCOMPARE(one->selectedFiles(),
             QStringList{QString::fromStdString(sample.file("track_day.csv"))});
  }

  // Several logs chosen from the list by keyboard alone: Home, Shift+End, Return opens them all,
  // in the list's order.
  void theLogDialogTakesSeveralLogsChosenByKeyboard() {
    TempDir dir;
    for (const char* name : {"run 1.csv", "run 2.csv", "run 3.csv"}) writeFile(dir.file(name), "x");
    const auto dialog = makeLogDialog(QString::fromStdString(dir.path()));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QVERIFY(list);
    // The folder is read in the background: wait until the three logs are listed.
    QTRY_COMPARE(list->model()->rowCount(list->rootIndex()), 3);
    list->setFocus(Qt::TabFocusReason);
    QTest::keyClick(list, Qt::Key_Home);
    QTest::keyClick(list, Qt::Key_End, Qt::ShiftModifier);
    QTest::keyClick(list, Qt::Key_Return);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QStringList expected;
    for (const char* name : {"run 1.csv", "run 2.csv", "run 3.csv"})
      expected << QString::fromStdString(dir.file(name));
    QStringList chosen = dialog->selectedFiles();
    chosen.sort();
    QCOMPARE(chosen, expected);
  }

  // Names are data: a log named like markup, an escape sequence, a line break, an ampersand or
  // a right-to-left override is shown as the text it is in the status bar, its tooltip and a
  // message box, never as a heading, a link or a mnemonic.
  void hostileNamesAreShownAsText_data() {
    QTest::addColumn<QString>("name");
    // No "/" in a file name: closing tags are left open, which rich text forgives.
    QTest::newRow("markup") << QStringLiteral("<h1>run<h1> 7.csv");
    QTest::newRow("a link and a picture") << QStringLiteral("<a href='x'>run<img src=x>.csv");
    QTest::newRow("an entity and an ampersand") << QStringLiteral("a &amp; b & c.csv");
    QTest::newRow("an escape sequence") << QStringLiteral("x\x1b[2J\x1b]0;T\a.csv");
    QTest::newRow("a line break") << QStringLiteral("two\nlines.csv");
    QTest::newRow("right-to-left override") << QString::fromUtf8("run\xE2\x80\xAEvsc.csv");
  }
  void hostileNamesAreShownAsText() {
    QFETCH(QString, name);
    WindowOnLog on(logHeader(2) + "1\nz\n", name.toStdString());
    QVERIFY(on.window.build());
    QLabel* field = on.window.statusBar().fileName();
    QCOMPARE(field->textFormat(), Qt::PlainText);
    QCOMPARE(field->accessibleName(), name);
    QCOMPARE(shownText(field->toolTip()), QString::fromStdString(on.state.logPath));
    for (QLabel* heading : on.window.findChildren<QLabel*>())
      QCOMPARE(heading->textFormat(), Qt::PlainText);
    const auto box = plainWarning(&on.window, QStringLiteral("Quorvel"),
                                  QStringLiteral("The log ") + name + QStringLiteral(" failed"));
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY(box->text().contains(name));
  }

  void geometry_data() {
    QTest::addColumn<QString>("log");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("buttonY");
    QTest::newRow("three channels") << QString::fromStdString(logHeader(4) + "1\nz\n") << 3 << 140;
    QTest::newRow("nine channels") << QString::fromStdString(logHeader(10) + "1\nz\n") << 9 << 320;
    QTest::newRow("twelve fields") << QString::fromStdString(logHeader(12) + "1\nz\n") << 9 << 320;
  }

  void geometry() {
    QFETCH(QString, log);
    QFETCH(int, rows);
    QFETCH(int, buttonY);
    WindowOnLog on(log.toStdString());
    auto& [dir, state, dialogs, window] = on;
    QVERIFY(window.build());
    QCOMPARE(window.windowTitle(), QString::fromUtf8(kWindowTitle));
    QCOMPARE(window.size(), QSize(500, 370));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QSize outer = window.frameGeometry().size();
    QCOMPARE(window.frameGeometry().topLeft(),
             QPoint(screen.x() + (screen.width() - outer.width()) / 2,
                    screen.y() + (screen.height() - outer.height()) / 2));
    QVERIFY(!(window.windowFlags() & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);
    // Every control of the shared table, where the table puts it; no other row control.
    for (const ControlSpec& entry : windowControls(state.log.fieldCount))
      QCOMPARE(geometryOf(window, entry.id), QRect(entry.x, entry.y, entry.width, entry.height));
    QCOMPARE(static_cast<QLabel*>(window.control(1))->alignment(), Qt::AlignCenter);
    for (int n = 1; n <= 9; ++n) QCOMPARE(window.control(100 + n) != nullptr, n <= rows);
    QVERIFY(window.control(110) == nullptr && window.control(120) == nullptr);
    QCOMPARE(geometryOf(window, 140), QRect(70, buttonY, 150, 30));
    // "Convert" and "Reset", with the mark that makes Alt+C and Alt+R press them.
    QCOMPARE(static_cast<QPushButton*>(window.control(140))->text(), QString("&Convert"));
    QCOMPARE(static_cast<QPushButton*>(window.control(150))->text(), QString("&Reset"));
  }

  // On a screen too short for the window (1024 x 600 at 200 %), the rows scroll in their band:
  // the buttons and the status bar stay in the window, and the focused row is scrolled into
  // view whichever way the keyboard brings the focus there.
  void aShortScreenScrollsTheRows() {
    WindowOnLog on(logHeader(10) + "1\nz\n");
    auto& [dir, state, dialogs, window] = on;
    QVERIFY(window.build());
    QVERIFY(!window.rowsArea()->verticalScrollBar()->isVisible());  // the table's window
    window.fitTo(QSize(500, 270));
    QCOMPARE(window.size(), QSize(500, 270));
    QCOMPARE(geometryOf(window, kConvertId), QRect(70, 220, 150, 30));
    QCOMPARE(geometryOf(window, kResetId), QRect(230, 220, 50, 30));
    QCOMPARE(window.statusBar().bar()->geometry().bottom(), 269);
    QCOMPARE(window.rowsArea()->geometry(), QRect(0, kRowsTop, 500, 170));
    QCoreApplication::processEvents();  // the band lays its scroll bar out on its next turn
    QScrollBar* scrollBar = window.rowsArea()->verticalScrollBar();
    QVERIFY(scrollBar->isVisible());
    // The traces give way to the scroll bar: each ends left of it.
    for (int n = 1; n <= 9; ++n) {
      QWidget* trace = window.control(traceId(n));
      QVERIFY(trace->mapTo(&window, QPoint(trace->width(), 0)).x() <
              scrollBar->mapTo(&window, QPoint(0, 0)).x());
    }
    // Shown whole in the band: the focused control's rectangle inside the band's viewport.
    auto inView = [&on](int id) {  // (clang 14 captures no structured binding)
      QWidget* viewport = on.window.rowsArea()->viewport();
      const QWidget* widget = on.window.control(id);
      const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
      return viewport->rect().contains(shown);
    };
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.control(checkBoxId(1))->setFocus(Qt::TabFocusReason);
    QVERIFY(!inView(nameFieldId(9)));
    for (int tab = 0; tab < 33; ++tab) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.control(nameFieldId(9)));
    QVERIFY(inView(nameFieldId(9)));
    // On to Convert and round to the first row again, which is scrolled back.
    for (int tab = 0; tab < 5; ++tab) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), window.control(checkBoxId(1)));
    QVERIFY(inView(checkBoxId(1)));
    QCOMPARE(window.rowsArea()->verticalScrollBar()->value(), 0);
    // Shift+Tab from there wraps to Reset, then to the last row's swatch.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), window.control(swatchId(9)));
    QVERIFY(inView(swatchId(9)));
    roomAgain(window, state.log.fieldCount);
  }

  // On a screen too narrow for the window (800 x 600 at 200 %: 395 points of client width), the
  // traces narrow and the rows scroll sideways in their band: the window, its buttons and its
  // status bar stay within the width, and the headings stay over their columns as the rows
  // scroll.
  void aNarrowScreenScrollsTheRowsSideways() {
    WindowOnLog on(logHeader(10) + "1\nz\n");
    auto& [dir, state, dialogs, window] = on;
    QVERIFY(window.build());
    window.fitTo(QSize(395, 270));
    QCOMPARE(window.size(), QSize(395, 270));
    QCOMPARE(window.rowsArea()->geometry(), QRect(0, kRowsTop, 395, 170));
    QCOMPARE(geometryOf(window, kConvertId), QRect(70, 220, 150, 30));
    QCOMPARE(geometryOf(window, kResetId), QRect(230, 220, 50, 30));
    QCOMPARE(window.statusBar().bar()->geometry(),
             QRect(0, 270 - window.statusBar().bar()->height(), 395,
                   window.statusBar().bar()->height()));
    QVERIFY(window.statusBar().progress()->mapTo(&window, QPoint(0, 0)).x() +
                window.statusBar().progress()->width() <=
            395);
    QCoreApplication::processEvents();  // the band lays its scroll bars out on its next turn
    QScrollBar* sideways = window.rowsArea()->horizontalScrollBar();
    QVERIFY(sideways->isVisible());
    QVERIFY(window.rowsArea()->verticalScrollBar()->isVisible());
    QCOMPARE(window.control(traceId(1))->width(), kTraceMinimumWidth);
    // Scrolled to the right end: each trace whole in view, its heading over it.
    sideways->setValue(sideways->maximum());
    QVERIFY(sideways->maximum() > 0);
    QWidget* viewport = window.rowsArea()->viewport();
    QWidget* trace = window.control(traceId(1));
    QVERIFY(viewport->rect().contains(QRect(trace->mapTo(viewport, QPoint(0, 0)), trace->size())));
    QWidget* heading = window.control(kTraceHeadingId);
    QCOMPARE(heading->mapTo(&window, QPoint(0, 0)).x(), trace->mapTo(&window, QPoint(0, 0)).x());
    QCOMPARE(heading->width(), trace->width());
    sideways->setValue(0);
    QCOMPARE(geometryOf(window, kInUseHeadingId), QRect(10, 10, 50, 20));
    roomAgain(window, state.log.fieldCount);
  }

  void tabFollowsCreationOrderAndWraps() {
    WindowOnLog on(logHeader(3) + "1\nz\n");
    auto& [dir, state, dialogs, window] = on;
    QVERIFY(window.build());
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.control(101)->setFocus();
    // By row: in use, name, unit, colour; then the buttons.
    const int order[] = {111, 121, 131, 102, 112, 122, 132, 140, 150, 101, 111};
    for (int id : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QCOMPARE(QApplication::focusWidget()->objectName(), QString("control%1").arg(id));
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("control101"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("control150"));
    QCOMPARE(window.control(3)->focusPolicy(), Qt::NoFocus);  // a heading
  }

  void checkBoxSetsEnabled() {
    WindowOnLog on(logHeader(3) + "1\nz\n");
    auto& [dir, state, dialogs, window] = on;
    state.channelTable[1].enabled = 5;  // as a settings file may hold it
    state.channelTable[2].enabled = 0;
    QVERIFY(window.build());
    auto* box1 = static_cast<QCheckBox*>(window.control(101));
    auto* box2 = static_cast<QCheckBox*>(window.control(102));
    QVERIFY(box1->isChecked());
    QVERIFY(!box2->isChecked());
    QCOMPARE(state.channelTable[1].enabled, 5);
    QTest::mouseClick(box1, Qt::LeftButton);
    QCOMPARE(state.channelTable[1].enabled, 0);
    QTest::mouseClick(box1, Qt::LeftButton);
    QCOMPARE(state.channelTable[1].enabled, 1);
    box2->setFocus();
    QTest::keyClick(box2, Qt::Key_Space);
    QCOMPARE(state.channelTable[2].enabled, 1);

    // Reached by Tab, a focused box looks unlike an unfocused one, though it has no caption
    // to mark (the style marks the box itself).
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    window.control(swatchId(1))->setFocus();
    const QImage unfocused = box2->grab().toImage();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box2);
    QVERIFY2(box2->grab().toImage() != unfocused, "the focus does not show");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(box2->grab().toImage() == unfocused);
  }

  void swatchOpensTheChooser() {
    WindowOnLog on(logHeader(3) + "1\nz\n");
    auto& [dir, state, dialogs, window] = on;
    state.channelTable[2].color = -1;
    QVERIFY(window.build());
    auto* swatch1 = window.control(131);

    QTest::mouseClick(swatch1, Qt::RightButton);
    QVERIFY(dialogs.colorsOpenedAt.empty());

    dialogs.colorToChoose = -1;  // cancelled
    QTest::mouseClick(swatch1, Qt::LeftButton);
    QCOMPARE(dialogs.colorsOpenedAt, std::vector<int32_t>{14418139});
    QCOMPARE(state.channelTable[1].color, 14418139);
    QCOMPARE(swatch1->grab().toImage().pixelColor(10, 10), QColor(219, 0, 220));

    dialogs.colorToChoose = 0x0000FF;  // pure red
    QTest::mouseClick(swatch1, Qt::LeftButton);
    QCOMPARE(state.channelTable[1].color, 255);
    QImage picture = swatch1->grab().toImage();
    QCOMPARE(picture.size(), QSize(20, 20));
    QCOMPARE(picture.pixelColor(3, 3), QColor(255, 0, 0));  // inside the focus frame
    QCOMPARE(picture.pixelColor(16, 16), QColor(255, 0, 0));
    // Its border in the text colour.
    const QColor text = swatch1->palette().color(QPalette::WindowText);
    QCOMPARE(picture.pixelColor(0, 0), text);
    QCOMPARE(picture.pixelColor(19, 10), text);

    QTest::mouseClick(window.control(132), Qt::LeftButton);  // a colour of -1 opens at black
    QCOMPARE(dialogs.colorsOpenedAt.back(), 0);
  }

  // The swatch by keyboard: Space, Enter and Return open the chooser, the focus is back on the
  // swatch afterwards, and the focus shows as a frame on any colour; a screen reader gets a
  // push button whose "Press" opens the chooser.
  void swatchByKeyboardAndScreenReader() {
    WindowOnLog on(logHeader(3) + "1\nz\n");
    auto& [dir, state, dialogs, window] = on;
    QVERIFY(window.build());
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QWidget* swatch2 = window.control(swatchId(2));
    window.control(unitFieldId(2))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), swatch2);
    int32_t chosen = 0x000010;
    for (Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter}) {
      dialogs.colorToChoose = ++chosen;
      QTest::keyClick(swatch2, key);
      QCOMPARE(state.channelTable[2].color, chosen);
      QCOMPARE(QApplication::focusWidget(), swatch2);
    }
    QCOMPARE(dialogs.colorsOpenedAt.size(), size_t{3});
    // The focus frame: black and white inside the edge, on a black and on a white swatch.
    for (int32_t color : {0x000000, 0xFFFFFF}) {
      dialogs.colorToChoose = color;
      QTest::keyClick(swatch2, Qt::Key_Space);
      const QImage focused = swatch2->grab().toImage();
      QCOMPARE(focused.pixelColor(1, 10), QColor(Qt::black));
      QCOMPARE(focused.pixelColor(2, 10), QColor(Qt::white));
      QCOMPARE(focused.pixelColor(10, 10), color == 0 ? QColor(Qt::black) : QColor(Qt::white));
    }
    window.control(unitFieldId(2))->setFocus();
    QCOMPARE(swatch2->grab().toImage().pixelColor(1, 10), QColor(Qt::white));  // no frame

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(swatch2);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Button);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Channel 2 colour"));
    QCOMPARE(accessible->text(QAccessible::Description),
             QStringLiteral("white, red 255, green 255, blue 255"));
    QVERIFY(accessible->state().focusable);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    dialogs.colorToChoose = 0x00FF00;
    actions->doAction(QAccessibleActionInterface::pressAction());  // an animated click
    QTRY_COMPARE(state.channelTable[2].color, 0x00FF00);
  }

  // The wiring of "Reset": the button reaches the model (whose rules window_model_test
  // checks), and every widget then shows the table again; a click and Alt+R alike.
  // A name field whose text the export writes otherwise says so, as its tooltip and to a
  // screen reader, while it is typed; "Reset" says what it brings back.
  void nameFieldsSayWhatTheExportCallsTheChannel() {
    WindowOnLog on(logHeader(3) + "1\nz\n");
    QVERIFY(on.window.build());
    auto* name = static_cast<QLineEdit*>(on.window.control(nameFieldId(1)));
    QCOMPARE(name->toolTip(), QString());
    QCOMPARE(name->accessibleDescription(), QString());
    // The mark at the field's end, seen only while the export differs.
    QCOMPARE(name->actions().size(), 1);
    const QAction* mark = name->actions().front();
    QVERIFY(!mark->isVisible());
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Engine speed"));
    QCOMPARE(shownText(name->toolTip()), QStringLiteral("exported as Engine_speed"));
    QCOMPARE(name->accessibleDescription(), QStringLiteral("exported as Engine_speed"));
    QVERIFY(mark->isVisible());
    QCOMPARE(mark->text(), QStringLiteral("exported as Engine_speed"));
    QTest::mouseClick(on.window.control(kResetId), Qt::LeftButton);
    QCOMPARE(name->accessibleDescription(), QString());  // the header's name again
    QVERIFY(!mark->isVisible());
    QCOMPARE(on.window.control(kResetId)->accessibleDescription(),
             QStringLiteral("Brings back the built-in settings and the log's own names"));
  }

  void resetButtonShowsTheTableAgain_data() {
    QTest::addColumn<bool>("byKey");
    QTest::newRow("a click") << false;
    QTest::newRow("Alt+R") << true;
  }
  void resetButtonShowsTheTableAgain() {
    QFETCH(bool, byKey);
    WindowOnLog on(logHeader(4) + "1\nz\n");
    auto& [dir, state, dialogs, window] = on;
    state.channelTable[3] = {0, 42, "stored name", "", "stored", "", ""};
    QVERIFY(window.build());
    static_cast<QLineEdit*>(window.control(nameFieldId(3)))->setText("typed");
    if (byKey) {
      window.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&window));
      QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
      QTRY_COMPARE(state.channelTable[3].enabled, 1);
    } else {
      QTest::mouseClick(window.control(kResetId), Qt::LeftButton);
    }
    QCOMPARE(state.channelTable[3].enabled, 1);
    QVERIFY(static_cast<QCheckBox*>(window.control(checkBoxId(3)))->isChecked());
    QCOMPARE(static_cast<QLineEdit*>(window.control(nameFieldId(3)))->text(), QString("C3"));
    QCOMPARE(static_cast<QLineEdit*>(window.control(unitFieldId(3)))->text(), QString("kPa"));
    QCOMPARE(window.control(swatchId(3))->grab().toImage().pixelColor(5, 5), QColor(0, 0, 255));
    QVERIFY(!window.closeRequested());
  }

  // Convert, or a close, while the window still reads the log for its traces: the reading
  // stops at once, Convert converts (reading the log itself), a close ends the window.
  void convertOrCloseWhileTheLogIsRead() {
    std::string log = logHeader(3);
    for (int i = 0; i < 2000000; ++i) log += "12:00:00.000,1.5,2\n";  // read for a while
    for (bool convert : {true, false}) {
      WindowOnLog on(log + "z\n");
      QVERIFY(on.window.build());
      on.window.startReading();
      QVERIFY(on.window.reading());
      if (convert) {
        QTest::mouseClick(on.window.control(kConvertId), Qt::LeftButton);
        QVERIFY(!on.window.reading());
        QCOMPARE(on.window.control(traceId(1))->accessibleDescription(),
                 QStringLiteral("not read: Convert was pressed first"));
        QTRY_VERIFY_WITH_TIMEOUT(!on.window.converting(), 20000);
        QCOMPARE(QFileInfo(QString::fromStdString(on.dir.file("log.dif"))).exists(), true);
      } else {
        on.window.close();
        QVERIFY(on.window.closeRequested());
        QVERIFY(!on.window.reading());
      }
    }
  }

  // Logs dropped from a file manager, on the window or on any of its controls (a name field
  // does not take their paths as text): the window closes with them for the flow to open; a
  // drop while Convert runs is refused in the status bar.
  void droppedLogsReplaceTheShownOnes() {
    auto drop = [](QWidget* target, const QStringList& files) {
      QMimeData data;
      QList<QUrl> urls;
      for (const QString& file : files) urls.push_back(QUrl::fromLocalFile(file));
      data.setUrls(urls);
      data.setText(files.join('\n'));
      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &enter);
      QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &dropped);
      return enter.isAccepted() && dropped.isAccepted();
    };
    const QStringList logs = {QStringLiteral("/logs/run 1.csv"), QStringLiteral("/logs/run 2.csv")};
    for (bool onTheField : {false, true}) {
      WindowOnLog on(logHeader(3) + "1\nz\n");
      QVERIFY(on.window.build());
      auto* name = static_cast<QLineEdit*>(on.window.control(nameFieldId(1)));
      const QString before = name->text();
      QVERIFY(drop(onTheField ? static_cast<QWidget*>(name) : &on.window, logs));
      QCOMPARE(name->text(), before);
      QCOMPARE(on.state.droppedLogs,
               (std::vector<std::string>{"/logs/run 1.csv", "/logs/run 2.csv"}));
      QCoreApplication::sendPostedEvents(&on.window);  // the close request, posted
      QVERIFY(on.window.closeRequested());
    }
    std::string log = logHeader(3);
    for (int i = 0; i < 2000000; ++i) log += "12:00:00.000,1.5,2\n";  // converted for a while
    WindowOnLog on(log + "z\n");
    QVERIFY(on.window.build());
    QTest::mouseClick(on.window.control(kConvertId), Qt::LeftButton);
    QVERIFY(on.window.converting());
    QVERIFY(drop(&on.window, logs));
    QVERIFY(on.state.droppedLogs.empty());
    QCOMPARE(on.window.statusBar().fileName()->text(),
             QString::fromUtf8(WindowModel::kDropRefused));
    QTRY_VERIFY_WITH_TIMEOUT(!on.window.converting(), 20000);
  }

  void convertWritesTheExportAndRequestsClose() {
    WindowOnLog on(readFile(QUORVEL_TEST_DATA "/three_channels.csv"), "three_channels.csv");
    auto& [dir, state, dialogs, window] = on;
    SettingsFile settings;
    loadChannelSettings(settings, QUORVEL_TEST_DATA "/three_channels.ini", state.channelTable,
                        state.log.fieldCount, false);
    QVERIFY(window.build());
    QSignalSpy progress(window.statusBar().progress(), &QProgressBar::valueChanged);
    QTest::mouseClick(window.control(140), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.converting(), 20000);  // off the event loop
    QCOMPARE(readFile(dir.file("three_channels.dif")),
             readFile(QUORVEL_TEST_DATA "/three_channels.dif"));
    QCOMPARE(progress.count(), 1);
    QCOMPARE(progress.at(0).at(0).toInt(), 4);
    QCoreApplication::sendPostedEvents(&window);  // the close request, posted
    QVERIFY(window.closeRequested());
    QVERIFY(dialogs.errors.empty());
  }

  // Where no notification will tell what was written, the status bar says it (to a screen
  // reader too) while the window stays for a moment, its input still shut out, then closes.
  void withoutNotificationsTheStatusBarSaysWhatWasWritten() {
    WindowOnLog on(readFile(QUORVEL_TEST_DATA "/three_channels.csv"), "three_channels.csv");
    auto& [dir, state, dialogs, window] = on;
    dialogs.notificationsSeen = false;
    QVERIFY(window.build());
    QTest::mouseClick(window.control(140), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.converting(), 20000);  // off the event loop
    QCoreApplication::sendPostedEvents(&window);
    QVERIFY(!window.closeRequested());
    const QLabel* name = window.statusBar().fileName();
    QCOMPARE(name->accessibleName(), QStringLiteral("Written: three_channels.dif, 4 rows"));
    QCOMPARE(name->accessibleDescription(), QString::fromStdString(dir.file("three_channels.dif")));
    QVERIFY(!window.control(140)->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(window.closeRequested(), 20000);
    QVERIFY(dialogs.errors.empty());
  }

  void convertTakesTypedNamesAndUnits() {
    WindowOnLog on(logHeader(3) + "12:00:00.000,1,2\nz\n");
    auto& [dir, state, dialogs, window] = on;
    QVERIFY(window.build());
    auto* name = static_cast<QLineEdit*>(window.control(112));
    name->clear();
    QTest::keyClicks(name, "Oil - Temp");
    static_cast<QLineEdit*>(window.control(122))
        ->setText(QString::fromUtf8("\xC2\xB0"
                                    "C"));
    QTest::mouseClick(window.control(140), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.converting(), 20000);  // off the event loop
    QCOMPARE(state.channelTable[2].name, std::string("Oil - Temp"));
    std::string bytes = readFile(dir.file("log.dif"));
    QVERIFY(bytes.find("\"Name:\"\r\n1,0\r\n\"C1\"\r\n1,0\r\n\"Oil__Temp\"\r\n") !=
            std::string::npos);
    QVERIFY(bytes.find("\"Oil__Temp (\xC2\xB0"
                       "C)\"") != std::string::npos);
  }

  // A name far longer than an edit field's usual limit (a log's header may hold one) reaches
  // the export whole.
  void aVeryLongNameReachesTheExportWhole() {
    const std::string longName(40000, 'n');
    WindowOnLog on("\"Time\",\"" + longName + "\"\n12:00:00.000,1\nz\n");
    auto& [dir, state, dialogs, window] = on;
    QVERIFY(window.build());
    QCOMPARE(static_cast<QLineEdit*>(window.control(111))->text().size(), 40000);
    QTest::mouseClick(window.control(140), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.converting(), 20000);  // off the event loop
    QVERIFY(dialogs.errors.empty());
    QCOMPARE(state.channelTable[1].name.size(), size_t{40000});
    QVERIFY(readFile(dir.file("log.dif")).find("\"" + longName + "\"") != std::string::npos);
  }

  void statusBarShowsFileNameAndProgress() {
    std::string log = logHeader(2);
    for (int i = 0; i <= 250; ++i) log += "12:00:00.000,1\n";
    WindowOnLog on(log, "run 3.csv");
    auto& [dir, state, dialogs, window] = on;
    QVERIFY(window.build());
    StatusBar& bar = window.statusBar();
    QCOMPARE(bar.fileName()->text(), QString("run 3.csv"));
    QCOMPARE(bar.fileName()->geometry().x(), 0);
    QCOMPARE(bar.fileName()->width(), 200);
    QCOMPARE(bar.fileName()->alignment(), Qt::AlignCenter);
    QWidget* field1 = bar.progress()->parentWidget();
    QCOMPARE(field1->geometry().x(), 200);
    QCOMPARE(field1->width(), 300);  // to the window's right edge, no further
    QCOMPARE(bar.progress()->geometry().topLeft(), QPoint(2, 3));
    QCOMPARE(bar.progress()->width(), 292);
    QCOMPARE(bar.progress()->mapTo(&window, QPoint(bar.progress()->width(), 0)).x(), 494);
    QCOMPARE(bar.bar()->geometry().bottom(), 369);
    QVERIFY(bar.bar()->height() >= 18);
    QCOMPARE(bar.progress()->maximum(), 250);
    QCOMPARE(bar.progress()->value(), 0);

    QSignalSpy progress(bar.progress(), &QProgressBar::valueChanged);
    QTest::mouseClick(window.control(140), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.converting(), 20000);  // off the event loop
    // The bar takes the export's counts (100, 200, then 250), painted at most every 30 ms
    // but always the last: it ends full.
    QVERIFY(!progress.isEmpty());
    int previous = 0;
    for (const auto& call : progress) {
      const int value = call.at(0).toInt();
      QVERIFY(value == 100 || value == 200 || value == 250);
      QVERIFY(value > previous);
      previous = value;
    }
    QCOMPARE(bar.progress()->value(), 250);
    QCOMPARE(bar.value(), 250);
  }

  // Clicks made while the export runs are queued; none may reach a handler afterwards: the
  // settings saved are those at Convert, and a second Convert never runs.
  void inputQueuedDuringConvertIsNotHandled() {
    std::string log = logHeader(3);
    for (int i = 0; i < 300; ++i) log += "12:00:00.000,1,2\n";
    WindowOnLog on(log + "z\n");
    auto& [dir, state, dialogs, window] = on;
    QVERIFY(window.build());
    bool posted = false;
    connect(window.statusBar().progress(), &QProgressBar::valueChanged, this, [&] {
      if (posted) return;
      posted = true;
      // on.window: a lambda takes no structured binding (clang before 16 refuses it).
      postClick(on.window.control(101));  // untick channel 1
      postClick(on.window.control(150));  // Reset
      postClick(on.window.control(140));  // Convert again
      static_cast<QLineEdit*>(on.window.control(111))->setFocus();
      QCoreApplication::postEvent(on.window.control(111),
                                  new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
    });
    state.channelTable[2].color = 42;
    QTest::mouseClick(window.control(140), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.converting(), 20000);  // off the event loop
    QVERIFY(posted);
    // A second export would replace the file written by the first.
    FileIdentity first, after;
    QVERIFY(fileIdentity(dir.file("log.dif"), &first, nullptr));
    QCoreApplication::processEvents();
    QVERIFY(window.closeRequested());
    QCOMPARE(state.channelTable[1].enabled, 1);
    QCOMPARE(state.channelTable[2].color, 42);  // no Reset
    QVERIFY(fileIdentity(dir.file("log.dif"), &after, nullptr));
    QVERIFY(first == after);  // one export
    QCOMPARE(static_cast<QLineEdit*>(window.control(111))->text(), QString("C1"));
  }

  // After a failed export the input queued meanwhile is dropped, then the window answers again.
  void inputQueuedDuringAFailedConvertIsDropped() {
    std::string log = logHeader(2);
    for (int i = 0; i < 250; ++i) log += "12:00:00.000,1\n";
    WindowOnLog on(log + "z\n");
    auto& [dir, state, dialogs, window] = on;
    std::filesystem::create_directory(dir.file("log.dif"));  // in the export's way
    QVERIFY(window.build());
    state.channelTable[1].enabled = 1;
    // The export fails before any row: post the click as Convert is pressed.
    connect(static_cast<QPushButton*>(window.control(140)), &QPushButton::pressed, this,
            [&] { postClick(on.window.control(101)); });
    QTest::mouseClick(window.control(140), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.converting(), 20000);  // off the event loop
    QCoreApplication::processEvents();
    QCOMPARE(dialogs.errors.size(), size_t{1});
    QCOMPARE(state.channelTable[1].enabled, 1);
    QVERIFY(!window.inputClosed());
    QCOMPARE(window.statusBar().progress()->value(), 0);
    QTest::mouseClick(window.control(101), Qt::LeftButton);
    QCOMPARE(state.channelTable[1].enabled, 0);
  }

  // A log without data rows: the bar stays empty, never Qt's animated busy bar (0 to 0); after
  // a failed export it goes back to empty.
  void theBarIsNeverBusy() {
    WindowOnLog on(logHeader(2) + "z\n");
    auto& [dir, state, dialogs, window] = on;
    QVERIFY(window.build());
    QProgressBar* bar = window.statusBar().progress();
    QVERIFY(bar->maximum() > bar->minimum());
    QCOMPARE(bar->value(), bar->minimum());
    QTest::mouseClick(window.control(140), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.converting(), 20000);  // off the event loop
    QVERIFY(bar->maximum() > bar->minimum());
    QCOMPARE(bar->value(), 0);
  }

  void textsAreShownFromTheirStart() {
    WindowOnLog on(logHeader(3) + "1\nz\n");
    auto& [dir, state, dialogs, window] = on;
    state.channelTable[1].name = "a rather long channel name that does not fit";
    QVERIFY(window.build());
    for (int id : {111, 121, 112, 122}) {
      QCOMPARE(static_cast<QLineEdit*>(window.control(id))->cursorPosition(), 0);
    }
    QTest::mouseClick(window.control(150), Qt::LeftButton);
    QCOMPARE(static_cast<QLineEdit*>(window.control(121))->text(), QString("Lambda"));
    QCOMPARE(static_cast<QLineEdit*>(window.control(121))->cursorPosition(), 0);
  }

  // Typed or pasted line breaks become spaces: a name is one line in every file.
  void lineBreaksInTypedTextsBecomeSpaces() {
    WindowOnLog on(logHeader(2) + "12:00:00.000,1\nz\n");
    auto& [dir, state, dialogs, window] = on;
    QVERIFY(window.build());
    static_cast<QLineEdit*>(window.control(111))->setText("Oil\nTemp");
    static_cast<QLineEdit*>(window.control(121))
        ->setText(QString::fromUtf8("\xC2\xB0"
                                    "C\r\n"));
    QTest::mouseClick(window.control(140), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.converting(), 20000);  // off the event loop
    QCOMPARE(state.channelTable[1].name, std::string("Oil Temp"));
    QCOMPARE(state.channelTable[1].unit, std::string("\xC2\xB0"
                                                     "C  "));
    std::string bytes = readFile(dir.file("log.dif"));
    QVERIFY(bytes.find("\"Oil_Temp (\xC2\xB0"
                       "C  )\"\r\n") != std::string::npos);
  }

  // The whole 20 x 20 box toggles, not only the tick mark; Enter and Return press the focused
  // button as Space does.
  void checkBoxesAndButtonsAnswerAsUsersExpect() {
    WindowOnLog on(logHeader(3) + "12:00:00.000,1,2\nz\n");
    auto& [dir, state, dialogs, window] = on;
    QVERIFY(window.build());
    QWidget* box = window.control(101);
    int expected = 1;
    for (QPoint at : {QPoint(1, 1), QPoint(18, 18), QPoint(18, 2), QPoint(10, 10)}) {
      QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, at);
      expected = 1 - expected;
      QCOMPARE(state.channelTable[1].enabled, expected);
    }
    state.channelTable[2].enabled = 0;
    window.control(150)->setFocus();
    QTest::keyClick(window.control(150), Qt::Key_Return);
    QCOMPARE(state.channelTable[2].enabled, 1);  // Reset ran
    window.control(140)->setFocus();
    QTest::keyClick(window.control(140), Qt::Key_Enter);
    QTRY_VERIFY_WITH_TIMEOUT(!window.converting(), 20000);  // off the event loop
    QVERIFY(std::filesystem::exists(dir.file("log.dif")));
  }

  void aLongFileNameLosesItsMiddle() {
    const std::string name =
        "track day at the ring, second session, wet, " + std::string(40, 'x') + ".csv";
    WindowOnLog on(logHeader(2) + "1\nz\n", name);
    auto& [dir, state, dialogs, window] = on;
    QVERIFY(window.build());
    QLabel* field = window.statusBar().fileName();
    QCOMPARE(field->width(), 200);
    QVERIFY(field->text() != QString::fromStdString(name));
    QVERIFY(field->text().contains(QChar(0x2026)));
    QVERIFY(field->text().startsWith("track"));
    QVERIFY(field->text().endsWith(".csv"));
    QVERIFY(field->fontMetrics().horizontalAdvance(field->text()) <= 200);
    QCOMPARE(shownText(field->toolTip()), QString::fromStdString(state.logPath));
  }

  // The chooser's custom colours start black and are kept for the run only: Qt's own settings
  // file is never written.
  // A screen reader finds every control of a nine-channel window by a name of its own, and
  // the swatch's colour in words; the window is a dialog with its title.
  void everyControlHasItsAccessibleName() {
    WindowOnLog on(logHeader(10) + "1\nz\n");
    QVERIFY(on.window.build());
    QCOMPARE(on.window.windowType(), Qt::Dialog);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&on.window);
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Dialog);
    QCOMPARE(window->text(QAccessible::Name), QString::fromUtf8(kWindowTitle));
    QCOMPARE(window->text(QAccessible::Description), QStringLiteral("log.csv, 9 channels"));
    QSet<QString> names;
    for (const ControlSpec& entry : windowControls(on.state.log.fieldCount)) {
      QWidget* widget = on.window.control(entry.id);
      QVERIFY(widget);
      const QString name = widget->accessibleName();
      QCOMPARE(name, QString::fromStdString(accessibleName(entry)));
      QVERIFY2(!names.contains(name), qPrintable(name));
      names.insert(name);
    }
    QCOMPARE(on.window.control(checkBoxId(3))->accessibleName(),
             QStringLiteral("Channel 3 in use"));
    QCOMPARE(on.window.control(swatchId(1))->accessibleDescription(),
             QStringLiteral("magenta, red 219, green 0, blue 220"));
    on.dialogs.colorToChoose = 0x0000FF;  // red
    postClick(on.window.control(swatchId(1)));
    QCoreApplication::processEvents();
    QCOMPARE(on.window.control(swatchId(1))->accessibleDescription(),
             QStringLiteral("red, red 255, green 0, blue 0"));
    // The chooser said whose colour it was.
    QCOMPARE(on.dialogs.colourTitles, std::vector<std::string>{"Channel 1 colour"});
    auto* field = on.window.findChild<QWidget*>(QStringLiteral("statusField0"));
    QVERIFY(field);
    // The name field is named by what it shows, the log's path its description.
    QCOMPARE(field->accessibleName(), QString::fromStdString(filePart(on.state.logPath)));
    QCOMPARE(field->accessibleDescription(), QString::fromStdString(on.state.logPath));
    QCOMPARE(on.window.findChild<QWidget*>(QStringLiteral("progress"))->accessibleName(),
             QStringLiteral("Export progress"));
  }

  // Each channel's trace: an image to a screen reader, named and described in words, drawn
  // in the channel's colour once the log has been read off the event loop; a flat channel a
  // line across the middle, a channel not in use grey.
  // A trace not read yet looks unlike one read that holds no number: a hatch and "reading"
  // against an empty box.
  void aTraceNotReadYetLooksUnlikeOneWithNoNumbers() {
    TraceView reading(nullptr), empty(nullptr);
    for (TraceView* view : {&reading, &empty}) view->resize(140, 20);
    reading.showTrace(nullptr, Qt::black, QString::fromUtf8(kNotReadYet));
    ChannelTrace noNumbers(64);
    noNumbers.addOther();
    empty.showTrace(&noNumbers, Qt::black, QStringLiteral("no numbers"));
    const QImage readingPicture = reading.pixmap().toImage();
    const QImage emptyPicture = empty.pixmap().toImage();
    QCOMPARE(readingPicture.size(), emptyPicture.size());
    QVERIFY(readingPicture != emptyPicture);
    // The empty box is the base colour inside its frame; the one being read is not.
    const QColor base = empty.palette().color(QPalette::Base);
    QCOMPARE(emptyPicture.pixelColor(70, 10), base);
    int marked = 0;
    for (int x = 2; x < 138; ++x)
      for (int y = 2; y < 18; ++y) marked += readingPicture.pixelColor(x, y) != base;
    QVERIFY(marked > 100);
  }

  void tracesAreDrawnAndDescribed() {
    std::string log = logHeader(4);
    for (int i = 0; i < 400; ++i)
      log += "12:00:00.000," + std::to_string(i < 200 ? 0 : 10) + ",7," + std::to_string(i) + "\n";
    WindowOnLog on(log + "z\n");
    on.state.channelTable[3].enabled = 0;
    QVERIFY(on.window.build());
    auto* trace = qobject_cast<QLabel*>(on.window.control(traceId(1)));
    QVERIFY(trace);
    QCOMPARE(trace->focusPolicy(), Qt::NoFocus);
    QCOMPARE(trace->accessibleDescription(), QStringLiteral("not read yet"));
    on.window.startReading();
    QTRY_VERIFY(!on.window.reading());
    QCOMPARE(trace->accessibleName(), QStringLiteral("Channel 1 trace"));
    QCOMPARE(trace->accessibleDescription(),
             QStringLiteral("steps from 0 to 10 at 50 %; 400 values"));
    QCOMPARE(shownText(trace->toolTip()), QStringLiteral("steps from 0 to 10 at 50 %; 400 values"));
    // Tab reaches the row's check box, which speaks the trace.
    QCOMPARE(on.window.control(checkBoxId(1))->accessibleDescription(),
             QStringLiteral("steps from 0 to 10 at 50 %; 400 values"));
    QCOMPARE(on.window.control(traceId(2))->accessibleDescription(),
             QStringLiteral("constant 7, 400 values"));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(trace);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Graphic);
    // The pictures, in device pixels: the step's low half at the bottom, its high half at the
    // top, in the channel's colour; the flat one across the middle; the unused one grey.
    auto picture = [&](int n) {
      return qobject_cast<QLabel*>(on.window.control(traceId(n)))->pixmap().toImage();
    };
    const QImage step = picture(1);
    QCOMPARE(step.width(), 140);
    QCOMPARE(step.height(), 20);
    const QColor colour1 = toQColor(on.state.channelTable[1].color);
    QCOMPARE(step.pixelColor(20, 17), colour1);  // low, left: 20 - 2 (frame, room) - 1
    QCOMPARE(step.pixelColor(130, 2), colour1);  // high, right
    QVERIFY(step.pixelColor(130, 17) != colour1);
    const QImage flat = picture(2);
    QCOMPARE(flat.pixelColor(75, 2 + 15 / 2), toQColor(on.state.channelTable[2].color));
    QVERIFY(flat.pixelColor(75, 3) != toQColor(on.state.channelTable[2].color));
    const QImage unused = picture(3);
    QCOMPARE(unused.pixelColor(1, 17), toQColor(kTraceUnusedColor));  // its first row, 0
    // In use again: in its colour.
    static_cast<QCheckBox*>(on.window.control(checkBoxId(3)))->click();
    QCOMPARE(picture(3).pixelColor(1, 17), toQColor(on.state.channelTable[3].color));
  }

  // In a high-contrast black theme (a black base and window, white text), every colour stays in
  // sight: a black channel's swatch has a white border, and its trace a white box; a blue one
  // keeps the theme's black box, on which it shows.
  void aContrastThemeKeepsEveryColourInSight() {
    WindowOnLog on(logHeader(3) + "12:00:00.000,0,5\n12:00:01.000,10,5\nz\n");
    on.state.channelTable[1].color = 0x000000;
    on.state.channelTable[2].color = 0xFF0000;  // blue
    QPalette contrast;
    for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::Button})
      contrast.setColor(role, Qt::black);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
      contrast.setColor(role, Qt::white);
    on.window.setPalette(contrast);
    QVERIFY(on.window.build());
    on.window.startReading();
    QTRY_VERIFY(!on.window.reading());
    QCoreApplication::processEvents();
    const QImage swatch = on.window.control(swatchId(1))->grab().toImage();
    QCOMPARE(swatch.pixelColor(0, 10), QColor(Qt::white));
    QCOMPARE(swatch.pixelColor(10, 10), QColor(Qt::black));
    auto trace = [&on](int n) {
      return qobject_cast<QLabel*>(on.window.control(traceId(n)))->pixmap().toImage();
    };
    QCOMPARE(trace(1).pixelColor(20, 2), QColor(Qt::white));   // above the line: the box
    QCOMPARE(trace(1).pixelColor(20, 17), QColor(Qt::black));  // the line, low on the left
    QCOMPARE(trace(2).pixelColor(20, 2), QColor(Qt::black));
  }

  // The default unit "Lambda" shows whole in the 50-pixel unit field: the line edit scrolls
  // nothing out of sight.
  void lambdaShowsWholeInTheUnitField() {
    WindowOnLog on(logHeader(2) + "1\nz\n");
    QVERIFY(on.window.build());
    auto* unit = qobject_cast<QLineEdit*>(on.window.control(unitFieldId(1)));
    QVERIFY(unit);
    QCOMPARE(unit->width(), 50);
    QCOMPARE(unit->text(), QStringLiteral("Lambda"));
    unit->setCursorPosition(unit->text().size());
    const int end = unit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    unit->setCursorPosition(0);
    const int start = unit->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    // Scrolled, the end would stand nearer the start than the text is wide.
    QVERIFY2(end - start >= unit->fontMetrics().horizontalAdvance(unit->text()) - 1,
             qPrintable(QStringLiteral("text from %1 to %2").arg(start).arg(end)));
    QVERIFY2(end < unit->width(),
             qPrintable(QStringLiteral("end %1 of %2").arg(end).arg(unit->width())));

    // Once Tab has passed through the field, the text stands where it stood before.
    const QImage before = unit->grab().toImage();
    on.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&on.window));
    on.window.control(nameFieldId(1))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), unit);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != unit);
    QCOMPARE(unit->cursorPosition(), 0);
    QVERIFY2(unit->grab().toImage() == before, "the text moved after the focus passed through");
  }

  // Several logs: one click on "Convert" writes every export (the model's rules are tested
  // in window_model_test), and the status bar shows each log as the model asks.
  // While a batch converts the window keeps answering (its status bar names the log being
  // converted); closing it then stops the conversion within a moment: the log being written
  // keeps its earlier export and no temporary, the converted ones keep theirs, the rest are
  // not touched.
  void closingDuringABatchStopsIt() {
    std::string big = logHeader(3);
    for (int i = 0; i < 3000000; ++i) big += "12:00:00.000,5,6\n";
    WindowOnLog on(logHeader(3) + "12:00:00.000,1,2\nz\n", "a.csv");
    writeFile(on.dir.file("b.csv"), big + "z\n");
    writeFile(on.dir.file("c.csv"), logHeader(3) + "12:00:00.000,7,8\nz\n");
    writeFile(on.dir.file("b.dif"), "earlier export");
    on.state.batchLogs = {on.dir.file("a.csv"), on.dir.file("b.csv"), on.dir.file("c.csv")};
    QVERIFY(on.window.build());
    // Closed as soon as the bar runs for the second log, as a user would close it.
    bool closing = false;
    StatusBar& bar = on.window.statusBar();
    connect(bar.progress(), &QProgressBar::valueChanged, this, [&] {
      if (closing ||
          !bar.fileName()->text().startsWith(QStringLiteral("Converting b.csv (2 of 3)")))
        return;
      closing = true;
      QTimer::singleShot(0, &on.window, [&] { on.window.close(); });
    });
    QTest::mouseClick(on.window.control(kConvertId), Qt::LeftButton);
    QVERIFY(on.window.converting());  // the click returned at once
    // Shown as busy: every control disabled (to a screen reader too), the bar named for it.
    for (int id : {checkBoxId(1), nameFieldId(2), swatchId(2), int{kConvertId}, int{kResetId}})
      QVERIFY(!on.window.control(id)->isEnabled());
    QCOMPARE(bar.progress()->accessibleName(), QStringLiteral("Converting"));
    QTRY_VERIFY_WITH_TIMEOUT(on.window.closeRequested(), 20000);
    QVERIFY(closing);
    QVERIFY(!on.window.converting());
    QCOMPARE(readFile(on.dir.file("b.dif")), std::string("earlier export"));
    QVERIFY(QFile::exists(QString::fromStdString(on.dir.file("a.dif"))));
    QVERIFY(!QFile::exists(QString::fromStdString(on.dir.file("c.dif"))));
    QCOMPARE(
        QDir(QString::fromStdString(on.dir.path())).entryList(QDir::Hidden | QDir::Files).size(),
        5);  // the three logs, a.dif and b.dif: no temporary
    QVERIFY(on.dialogs.errors.empty());
  }

  // Esc closes the window as its close button does, from any control, also while Convert runs
  // (it stops it, the earlier export kept).
  void escClosesTheWindowAsItsCloseButtonDoes() {
    {
      WindowOnLog on(logHeader(3) + "12:00:00.000,1,2\nz\n");
      QVERIFY(on.window.build());
      QTest::keyClick(on.window.control(nameFieldId(2)), Qt::Key_Escape);
      QTRY_VERIFY(on.window.closeRequested());
    }
    std::string big = logHeader(3);
    for (int i = 0; i < 1000000; ++i) big += "12:00:00.000,5,6\n";
    WindowOnLog on(big + "z\n");
    writeFile(on.dir.file("log.dif"), "earlier export");
    QVERIFY(on.window.build());
    // The Esc is handled the moment the window's loop runs again, long before a million rows
    // are written: the close stops the Convert and the earlier export stays.
    QTest::mouseClick(on.window.control(kConvertId), Qt::LeftButton);
    QVERIFY(on.window.converting());
    QTest::keyClick(&on.window, Qt::Key_Escape);
    QTRY_VERIFY(on.window.closeRequested());
    QVERIFY(!on.window.converting());
    QCOMPARE(readFile(on.dir.file("log.dif")), std::string("earlier export"));
  }

  void convertWritesEveryLogOfTheBatch() {
    WindowOnLog on(logHeader(3) + "12:00:00.000,1,2\n12:00:01.000,3,4\nz\n", "a.csv");
    for (const char* name : {"b.csv", "c.csv"})
      writeFile(on.dir.file(name), logHeader(3) + "12:00:00.000,5,6\nz\n");
    on.state.batchLogs = {on.dir.file("a.csv"), on.dir.file("b.csv"), on.dir.file("c.csv")};
    QVERIFY(on.window.build());
    // Before Convert: the first log, and how many follow.
    QCOMPARE(on.window.statusBar().fileName()->text(), QStringLiteral("a.csv (+2 more)"));
    QCOMPARE(on.window.statusBar().fileName()->accessibleName(), QStringLiteral("a.csv (+2 more)"));
    // A screen reader hears the text and the log it is about (and is told when it changes:
    // the real-window suite listens over AT-SPI; offscreen, no screen reader is ever told).
    on.window.showStatus("b.csv (2 of 3)", on.dir.file("b.csv"), 500);
    QCOMPARE(on.window.statusBar().fileName()->text(), QStringLiteral("b.csv (2 of 3)"));
    QCOMPARE(on.window.statusBar().fileName()->accessibleName(), QStringLiteral("b.csv (2 of 3)"));
    QCOMPARE(on.window.statusBar().fileName()->accessibleDescription(),
             QString::fromStdString(on.dir.file("b.csv")));
    QCOMPARE(shownText(on.window.statusBar().fileName()->toolTip()),
             QString::fromStdString(on.dir.file("b.csv")));
    QCOMPARE(on.window.statusBar().progress()->maximum(), 500);
    QCOMPARE(on.window.statusBar().progress()->value(), 0);
    QTest::mouseClick(on.window.control(kConvertId), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!on.window.converting(), 20000);  // off the event loop
    QVERIFY(on.dialogs.errors.empty());
    for (const char* name : {"a.dif", "b.dif", "c.dif"})
      QVERIFY2(QFile::exists(QString::fromStdString(on.dir.file(name))), name);
    QCoreApplication::processEvents();
    QVERIFY(on.window.closeRequested());
  }

  void qtKeepsNoDialogStateOfItsOwn() {
    QtUserInterface dialogs;
    for (int i = 1; i < QColorDialog::customCount(); ++i)
      QCOMPARE(QColorDialog::customColor(i), QColor(Qt::black));
    QSettings qtProject(QSettings::UserScope, QStringLiteral("QtProject"));
    QVERIFY(qtProject.fileName().startsWith("/dev/null/"));
    qtProject.setValue("probe", 1);
    qtProject.sync();
    QCOMPARE(qtProject.status(), QSettings::AccessError);
  }

  // The offer of another folder as the user meets it: the warning with "Choose a folder..."
  // beside OK; that button opens the folder chooser at the folder given, and the folder
  // chosen there is the answer. OK alone answers nothing.
  void theMessageOffersAFolderChooser() {
    TempDir dir;
    const QString out = QString::fromStdString(dir.file("out"));
    QVERIFY(QDir().mkdir(out));
    QtUserInterface dialogs;
    for (const bool choose : {true, false}) {
      QString seenText, startedAt, chooserTitle;
      // Each step once the dialog it acts on is the one open (the modal loops run meanwhile).
      std::function<void()> onMessage = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return QTimer::singleShot(10, onMessage);
        seenText = box->text();
        for (QAbstractButton* button : box->buttons())
          if (button->text() == QString::fromUtf8(choose ? kChooseFolder : "OK")) button->click();
      };
      std::function<void()> onChooser = [&] {
        auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!chooser) return QTimer::singleShot(10, onChooser);
        startedAt = chooser->directory().absolutePath();
        chooserTitle = chooser->windowTitle();
        chooser->setDirectory(out);
        QMetaObject::invokeMethod(chooser, "accept");
      };
      QTimer::singleShot(0, onMessage);
      if (choose) QTimer::singleShot(0, onChooser);
      const std::string answer = dialogs.showErrorOfferingFolder(
          "Cannot create the export: permission denied", dir.path());
      QCOMPARE(seenText, QStringLiteral("Cannot create the export: permission denied"));
      QCOMPARE(answer, choose ? out.toStdString() : std::string());
      if (choose) {
        QCOMPARE(startedAt, QString::fromStdString(dir.path()));
        QCOMPARE(chooserTitle, QString::fromUtf8(kChooseFolderTitle));
      }
    }
  }

  void failedExportIsShownAndTheWindowStaysOpen() {
    WindowOnLog on(logHeader(2) + "1\nz\n");
    auto& [dir, state, dialogs, window] = on;
    std::filesystem::create_directory(dir.file("log.dif"));  // in the export's way
    QVERIFY(window.build());
    QTest::mouseClick(window.control(140), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!window.converting(), 20000);  // off the event loop
    QCoreApplication::sendPostedEvents(&window);
    QVERIFY(!window.closeRequested());
    QCOMPARE(dialogs.errors.size(), size_t{1});
    QVERIFY(dialogs.errors[0].find(dir.file("log.dif")) != std::string::npos);
    QVERIFY(dialogs.errors[0].find("is a folder") != std::string::npos);
    QVERIFY(window.isVisible());
  }
};

}  // namespace quorvel

QTEST_MAIN(quorvel::SettingsWindowTest)
#include "settings_window_test.moc"
