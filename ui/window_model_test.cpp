// The settings window's rules without any toolkit: its control table and what each action
// does, through a view that records what it is asked to do.
#include "colour_name.h"
#include "window_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <set>

#include "channel_settings.h"
#include "conversion.h"
#include "conversion_tuning.h"
#include "trace_picture.h"
#include "version.h"
#include "../tests/latch.h"
#include "../tests/model_pump.h"
#include "../tests/test_support.h"

namespace quorvel {
namespace {

using quorvel::testing::logHeader;
using quorvel::testing::readFile;
using quorvel::testing::TempDir;
using quorvel::testing::writeFile;

// A view that keeps the texts of its edit fields and records every request.
class RecordingView : public WindowView {
 public:
  std::map<int, std::string> texts;  // edit fields by identifier
  std::map<int, int32_t> swatches;   // the colour each swatch shows
  std::map<int, bool> boxes;         // whether each check box is shown checked
  int32_t colorToChoose = -1;
  std::vector<int32_t> choosersOpenedAt;
  std::vector<int32_t> progress;
  std::vector<std::string> errors;
  std::vector<bool> dropsWhileClosed;  // one entry per dropQueuedInput: the model's state then
  int closeRequests = 0;

  std::string editText(int id) override { return texts[id]; }
  void showChannel(int n, const ChannelSettings& channel) override {
    boxes[n] = channel.enabled != 0;
    texts[nameFieldId(n)] = channel.name;
    texts[unitFieldId(n)] = channel.unit;
    swatches[n] = channel.color;
  }
  void showSwatch(int n, int32_t color) override { swatches[n] = color; }
  std::map<int, std::string> traceWords;  // what each trace says
  std::map<int, int32_t> traceColors;     // the colour it is drawn in
  std::map<int, size_t> traceRows;        // its rows; absent while it has no trace
  void showTrace(int n, const ChannelTrace* trace, int32_t color,
                 const std::string& words) override {
    traceWords[n] = words;
    traceColors[n] = color;
    if (trace)
      traceRows[n] = trace->rows();
    else
      traceRows.erase(n);
  }
  std::vector<std::string> chooserTitles;  // each chooser's title
  int32_t chooseColor(int32_t initial, const std::string& title) override {
    choosersOpenedAt.push_back(initial);
    chooserTitles.push_back(title);
    return colorToChoose;
  }
  void setProgress(int32_t rows) override { progress.push_back(rows); }
  void showStatus(const std::string& text, const std::string& logPath, int32_t maximum) override {
    statuses.push_back(text + " / " + std::to_string(maximum));
    statusPaths.push_back(logPath);
  }
  std::vector<std::string> statuses;     // "NAME / MAXIMUM" each time the status bar changes
  std::vector<std::string> statusPaths;  // the log each is about
  void showError(const std::string& text) override { errors.push_back(text); }
  std::vector<std::string> folders;       // what each "Choose a folder..." gives, in turn
  std::vector<std::string> folderOffers;  // the start folder of each message offering one
  std::string showErrorOfferingFolder(const std::string& text,
                                      const std::string& startFolder) override {
    errors.push_back(text);
    folderOffers.push_back(startFolder);
    if (folderOffers.size() > folders.size()) return {};
    return folders[folderOffers.size() - 1];
  }
  std::vector<bool> inputShownClosed;      // each showInputClosed
  std::vector<std::string> progressNames;  // each nameProgress
  void showInputClosed(bool closed) override { inputShownClosed.push_back(closed); }
  void nameProgress(const std::string& name) override { progressNames.push_back(name); }
  void dropQueuedInput() override { dropsWhileClosed.push_back(model && model->inputClosed()); }
  const WindowModel* model = nullptr;
  void requestClose() override { ++closeRequests; }
  std::vector<int> delayedCloses;  // each requestCloseAfter's milliseconds
  void requestCloseAfter(int milliseconds) override { delayedCloses.push_back(milliseconds); }
  bool notifications = true;  // whether the desktop shows notifications
  bool notificationsShown() override { return notifications; }
  void wake() override { pump.wake(); }
  quorvel::testing::ModelPump pump;
};

// A state read from a log in a fresh folder, with the built-in defaults.
struct ModelOnLog {
  // headerOnly: opened as the program opens it, its header read and its rows not yet counted.
  explicit ModelOnLog(const std::string& text, const std::string& name = "log.csv",
                      bool headerOnly = false)
      : model(state, view) {
    applyChannelDefaults(state.channelTable);
    state.logPath = dir.file(name);
    writeFile(state.logPath, text);
    std::string err;
    OpenedLog opened;
    if (headerOnly)
      EXPECT_TRUE(readLogHeader(state.logPath, state.channelTable, &opened, &err)) << err;
    else
      EXPECT_TRUE(surveyLogFile(state.logPath, state.channelTable, &opened, &err)) << err;
    takeOpenedLog(state, std::move(opened), !headerOnly);
    view.model = &model;
    model.showAll();
  }
  // "Convert", and its news taken until it has ended.
  // Presses "Convert", does what is given (may be empty) while it runs, then takes its news
  // until it ends.
  void convert(const std::function<void()>& meanwhile = {}) {
    model.convert();
    if (meanwhile) meanwhile();
    view.pump.pump(model);
  }

  TempDir dir;
  ProgramState state;
  RecordingView view;
  WindowModel model;
};

TEST(WindowControls, TableForEachShapeOfLog) {
  const struct {
    int32_t fieldCount;
    int rows;
    int buttonY;
  } cases[] = {{0, 0, 50}, {1, 0, 50}, {4, 3, 140}, {10, 9, 320}, {12, 9, 320}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fieldCount);
    std::vector<ControlSpec> controls = windowControls(c.fieldCount);
    ASSERT_EQ(controls.size(), 5u + 5u * c.rows + 2u);
    const ControlSpec headings[] = {{3, ControlKind::kHeading, 10, 10, 50, 20, "In use", 0},
                                    {1, ControlKind::kHeading, 70, 10, 150, 20, "Fieldname", 0},
                                    {2, ControlKind::kHeading, 230, 10, 50, 20, "Unit", 0},
                                    {4, ControlKind::kHeading, 290, 10, 50, 20, "Color", 0},
                                    {5, ControlKind::kHeading, 350, 10, 140, 20, "Trace", 0}};
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(controls[i].id, headings[i].id);
      EXPECT_EQ(controls[i].caption, headings[i].caption);
      EXPECT_EQ(std::tie(controls[i].x, controls[i].y, controls[i].width, controls[i].height),
                std::tie(headings[i].x, headings[i].y, headings[i].width, headings[i].height));
    }
    // Each row's top, as the layout puts it: 40 for the first, 30 pixels apart.
    const int rowTop[] = {0, 40, 70, 100, 130, 160, 190, 220, 250, 280};
    for (int n = 1; n <= c.rows; ++n) {
      const int y = rowTop[n];
      const ControlSpec* row = &controls[5 + 5 * (n - 1)];
      const ControlSpec expected[] = {{100 + n, ControlKind::kCheckBox, 25, y, 20, 20, "", n},
                                      {110 + n, ControlKind::kEdit, 70, y, 150, 20, "", n},
                                      {120 + n, ControlKind::kEdit, 230, y, 50, 20, "", n},
                                      {130 + n, ControlKind::kSwatch, 305, y, 20, 20, "", n},
                                      {160 + n, ControlKind::kTrace, 350, y, 140, 20, "", n}};
      for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(row[i].id, expected[i].id);
        EXPECT_EQ(row[i].kind, expected[i].kind);
        EXPECT_EQ(row[i].channel, n);
        EXPECT_EQ(std::tie(row[i].x, row[i].y, row[i].width, row[i].height),
                  std::tie(expected[i].x, expected[i].y, expected[i].width, expected[i].height));
      }
    }
    const ControlSpec& convert = controls[controls.size() - 2];
    const ControlSpec& reset = controls.back();
    EXPECT_EQ(std::tie(convert.id, convert.caption), std::make_tuple(140, std::string("Convert")));
    EXPECT_EQ(std::tie(convert.x, convert.y, convert.width, convert.height),
              std::make_tuple(70, c.buttonY, 150, 30));
    EXPECT_EQ(std::tie(reset.id, reset.caption), std::make_tuple(150, std::string("Reset")));
    EXPECT_EQ(std::tie(reset.x, reset.y, reset.width, reset.height),
              std::make_tuple(230, c.buttonY, 50, 30));
    for (const ControlSpec& control : controls) {
      EXPECT_LE(control.x + control.width, kClientWidth);
      EXPECT_LE(control.y + control.height, kClientHeight - kStatusMinimumHeight);
    }
  }
}

// By row (in use, name, unit, colour), then the buttons; the headings are passed.
TEST(WindowControls, FocusFollowsCreationOrderPastHeadings) {
  std::vector<int> order;
  for (const ControlSpec& control : windowControls(3))
    if (takesFocus(control.kind)) order.push_back(control.id);
  EXPECT_EQ(order, (std::vector<int>{101, 111, 121, 131, 102, 112, 122, 132, 140, 150}));
}

// A screen too short for the window: the empty room below the buttons goes first, then the
// rows' band shortens and scrolls, down to one row. Too narrow: the traces narrow, then the band
// scrolls sideways, its scroll bar below the rows. Where the window fits it is the table's.
TEST(WindowControls, TheWindowFitsAShortOrNarrowScreen) {
  struct Case {
    const char* what;
    int32_t fieldCount;
    int maxClientHeight, maxClientWidth;
    WindowFit fit;
  } cases[] = {
      // The scroll bars 16 pixels wide: the traces give way to the upright one where the band
      // scrolls.
      {"nine rows, room to spare", 10, 1000, 1000, {370, 270, 270, 0, 140, 500, 500, 0}},
      {"nine rows, exactly room", 12, 370, 500, {370, 270, 270, 0, 140, 500, 500, 0}},
      {"nine rows, a pixel short", 10, 369, 500, {369, 269, 270, 1, 132, 500, 500, 0}},
      {"nine rows at 200 % on 1024 x 600", 10, 270, 500, {270, 170, 270, 100, 132, 500, 500, 0}},
      {"nine rows, down to one", 10, 50, 500, {130, 30, 270, 240, 132, 500, 500, 0}},
      {"three rows: the empty room goes first", 4, 250, 500, {250, 90, 90, 0, 140, 500, 500, 0}},
      {"three rows, then the band", 4, 150, 500, {150, 50, 90, 40, 132, 500, 500, 0}},
      {"no header: nothing to scroll", 1, 50, 500, {100, 0, 0, 0, 140, 500, 500, 0}},
      {"narrow: the traces narrow first", 10, 1000, 450, {370, 270, 270, 0, 90, 450, 450, 0}},
      {"the narrowest traces", 10, 1000, 400, {370, 270, 270, 0, 40, 400, 400, 0}},
      // Sideways: the bar takes the empty room below the buttons, or makes the band shorter.
      {"three rows, sideways", 4, 1000, 380, {370, 106, 90, -16, 40, 380, 400, 16}},
      {"nine rows, sideways, the band a bar shorter",
       10,
       370,
       390,
       {370, 270, 270, 0, 40, 390, 408, 16}},
      {"nine rows at 200 % on 800 x 600", 10, 270, 395, {270, 170, 270, 100, 40, 395, 408, 16}},
      {"narrower than the buttons", 4, 1000, 200, {370, 106, 90, -16, 40, 290, 400, 16}},
      {"no header, narrow: no band", 1, 1000, 300, {370, 0, 0, 0, 40, 300, 300, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowFit fit = fitWindow(c.fieldCount, c.maxClientHeight, 16, c.maxClientWidth);
    EXPECT_EQ(fit.traceWidth, c.fit.traceWidth);
    EXPECT_EQ(fit.clientHeight, c.fit.clientHeight);
    EXPECT_EQ(fit.rowsHeight, c.fit.rowsHeight);
    EXPECT_EQ(fit.rowsContentHeight, c.fit.rowsContentHeight);
    EXPECT_EQ(fit.buttonsRaise, c.fit.buttonsRaise);
    EXPECT_EQ(fit.clientWidth, c.fit.clientWidth);
    EXPECT_EQ(fit.rowsContentWidth, c.fit.rowsContentWidth);
    EXPECT_EQ(fit.sidewaysBar, c.fit.sidewaysBar);
    EXPECT_EQ(fit.scrolls(), fit.rowsHeight - fit.sidewaysBar < 30 * lastChannel(c.fieldCount));
    EXPECT_EQ(fit.scrollsSideways(), fit.rowsContentWidth > fit.clientWidth);
    // Headings, band, buttons and status bar in that order, none over another; the buttons
    // within the window's width, the traces within the rows' and clear of the scroll bar.
    for (const ControlSpec& control : windowControls(c.fieldCount)) {
      const ControlSpec placed = fittedPlace(control, fit);
      if (control.kind == ControlKind::kTrace) {
        EXPECT_LE(placed.x + placed.width + (fit.scrolls() ? 16 + 2 : 10), fit.rowsContentWidth);
      }
      if (control.channel != 0) {
        EXPECT_EQ(placed.y + kRowsTop, control.y);
        EXPECT_LE(placed.y + placed.height + 5, fit.rowsContentHeight);
      } else if (control.kind == ControlKind::kButton) {
        EXPECT_GE(placed.y, kRowsTop + fit.rowsHeight + 15);
        EXPECT_LE(placed.y + placed.height, fit.clientHeight - kStatusRoom);
        EXPECT_LE(placed.x + placed.width, fit.clientWidth);
      } else {
        EXPECT_LE(placed.y + placed.height, kRowsTop);
      }
    }
  }
}

// The start's notice (a settings file that will not be saved, say) is told once, over the
// window; without one nothing is told.
TEST(WindowModel, TheStartsNoticeIsToldOnce) {
  ModelOnLog on(logHeader(3) + "1\nz\n");
  on.model.tellNotice();
  EXPECT_TRUE(on.view.errors.empty());
  on.state.notice = "The settings file x.ini cannot be saved: held by another program.";
  on.model.tellNotice();
  on.model.tellNotice();
  EXPECT_EQ(on.view.errors,
            std::vector<std::string>{
                "The settings file x.ini cannot be saved: held by another program."});
}

// A name field says what the export will call the channel where that is not what was typed.
TEST(WindowControls, NameFieldsSayWhatTheExportCallsTheChannel) {
  const std::pair<std::string, std::string> cases[] = {
      {"Lambda", ""},
      {"", ""},
      {"Engine speed", "exported as Engine_speed"},
      {"Oil - Temp", "exported as Oil__Temp"},
      {"a-b", "exported as ab"},
      {"two\nlines", "exported as two_lines"},  // a line break typed or pasted is a space
  };
  for (const auto& [typed, note] : cases) EXPECT_EQ(nameFieldNote(typed), note) << typed;
}

// A swatch's colour in words: the nearest common name, for the defaults' colours and the
// corners of the colour cube, and for colours between names.
TEST(ColourNames, TheNearestCommonName) {
  const struct {
    int32_t color;  // 0x00BBGGRR
    const char* name;
  } cases[] = {
      {0xDC00DB, "magenta"},  // the first channel's default: red 219, green 0, blue 220
      {0x000000, "black"},      {0xFFFFFF, "white"},  {0x0000FF, "red"},  {0x00FF00, "green"},
      {0xFF0000, "blue"},       {0x00FFFF, "yellow"}, {0xFFFF00, "cyan"}, {0x00A5FF, "orange"},
      {0x0A0AC8, "firebrick"},  {0x1E1E1E, "black"},  {0xBEBEBE, "gray"}, {0xE16941, "royal blue"},
      {0xE06A40, "royal blue"},  // between names: the nearest
  };
  for (const auto& c : cases) EXPECT_EQ(nearestColourName(c.color), c.name) << std::hex << c.color;
}

TEST(WindowModel, CheckBoxesAndSwatchesChangeTheTableAtOnce) {
  ModelOnLog on(logHeader(3) + "1\nz\n");
  on.state.channelTable[2].color = -1;
  on.model.checkBoxClicked(1, false);
  EXPECT_EQ(on.state.channelTable[1].enabled, 0);
  on.model.checkBoxClicked(1, true);
  EXPECT_EQ(on.state.channelTable[1].enabled, 1);

  on.model.swatchClicked(1);  // cancelled
  EXPECT_EQ(on.view.choosersOpenedAt, std::vector<int32_t>{14418139});
  EXPECT_EQ(on.state.channelTable[1].color, 14418139);
  on.view.colorToChoose = 255;
  on.model.swatchClicked(1);
  EXPECT_EQ(on.state.channelTable[1].color, 255);
  EXPECT_EQ(on.view.swatches[1], 255);
  on.model.swatchClicked(2);  // a colour of -1 opens the chooser at black
  EXPECT_EQ(on.view.choosersOpenedAt.back(), 0);
  on.model.swatchClicked(9);  // no such row: nothing
  EXPECT_EQ(on.view.choosersOpenedAt.size(), 3u);
  // Each chooser says whose colour it is.
  EXPECT_EQ(on.view.chooserTitles,
            (std::vector<std::string>{"Channel 1 colour", "Channel 1 colour", "Channel 2 colour"}));
}

// The window reads the log again for its traces, off its thread: each row says "not read yet"
// until the reading's news is taken, then shows its channel's trace, in the channel's colour
// while in use and grey otherwise.
TEST(WindowModel, TracesAreShownOnceReadInTheirChannelsColours) {
  std::string log = logHeader(4);
  for (int i = 0; i < 3000; ++i)
    log += "12:00:00.000," + std::string(i % 2 ? "1.07" : "0.85") + ",5," +
           (i % 3 ? std::to_string(i) : std::string("n/a")) + "\n";
  ModelOnLog on(log + "z\n");
  on.state.channelTable[2].enabled = 0;
  on.model.startReading(64);
  ASSERT_TRUE(on.model.reading());
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(on.view.traceWords[n], "not read yet") << n;
  EXPECT_TRUE(on.view.traceRows.empty());
  on.view.pump.pump(on.model, true);
  EXPECT_EQ(on.view.traceWords[1], "noise between 0.85 and 1.07; 3,000 values");
  EXPECT_EQ(on.view.traceWords[2], "constant 5, 3,000 values");
  EXPECT_EQ(on.view.traceWords[3], "rises from 1 to 2,999; 2,000 values, 1,000 not numbers");
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(on.view.traceRows[n], 3000u) << n;
  EXPECT_EQ(on.view.traceColors[1], on.state.channelTable[1].color);
  EXPECT_EQ(on.view.traceColors[2], kTraceUnusedColor);
  on.model.checkBoxClicked(1, false);
  EXPECT_EQ(on.view.traceColors[1], kTraceUnusedColor);
  on.model.checkBoxClicked(2, true);
  EXPECT_EQ(on.view.traceColors[2], on.state.channelTable[2].color);
  on.view.colorToChoose = 255;
  on.model.swatchClicked(2);
  EXPECT_EQ(on.view.traceColors[2], 255);
  on.model.reset();  // the defaults: every channel in use, in its own colour
  EXPECT_EQ(on.view.traceColors[1], on.state.channelTable[1].color);
  EXPECT_EQ(on.view.traceRows[1], 3000u);
}

// The window is up with the header alone; its reading counts the rows while the bar shows how
// much is read, and the bar then runs for the export. A Convert before the count counts itself.
TEST(WindowModel, TheRowsAreCountedWhileTheWindowShows) {
  std::string log = logHeader(3);
  for (int i = 0; i < 20000; ++i) log += "12:00:00.000,1,2\n";
  log += "z\n";
  {
    ModelOnLog on(log, "log.csv", true);
    EXPECT_FALSE(on.state.logCounted);
    EXPECT_EQ(on.model.progressMaximum(), 0);
    on.model.startReading(64);
    EXPECT_EQ(on.view.statuses.back(), "log.csv / 1000");
    EXPECT_EQ(on.view.progressNames, std::vector<std::string>{kProgressReading});
    on.view.pump.pump(on.model, true);
    EXPECT_EQ(on.view.progressNames, (std::vector<std::string>{kProgressReading, kProgressName}));
    EXPECT_TRUE(on.state.logCounted);
    EXPECT_EQ(on.model.progressMaximum(), 20000);
    EXPECT_EQ(on.view.statuses.back(), "log.csv / 20000");
    ASSERT_FALSE(on.view.progress.empty());
    EXPECT_EQ(on.view.progress.back(), 1000);  // the whole log read
    for (size_t i = 1; i < on.view.progress.size(); ++i)
      EXPECT_LE(on.view.progress[i - 1], on.view.progress[i]);
  }
  {
    ModelOnLog on(log, "log.csv", true);
    on.convert();
    EXPECT_EQ(on.view.statuses.back(), "Converting log.csv / 20000");  // the conversion's own count
    EXPECT_EQ(on.view.progress.back(), 20000);
    EXPECT_EQ(on.view.closeRequests, 1);
    EXPECT_TRUE(std::filesystem::exists(on.dir.file("log.dif")));
  }
}

// A reading that cannot end well says why its traces are missing: no thread for it, a log
// whose header changed since the window opened it, "Convert" pressed before it ended (the
// conversion reads the log itself), the window closed meanwhile.
TEST(WindowModel, TracesNotReadSayWhy) {
  const std::string log = logHeader(3) + "12:00:00.000,1,2\n12:00:01.000,3,4\nz\n";
  {
    ModelOnLog on(log);
    FaultSeams seams;
    seams.threadStart = [] { return false; };
    on.model.startReading(64, seams);
    EXPECT_FALSE(on.model.reading());
    EXPECT_EQ(on.view.traceWords[1], "not read: " + std::string(kNoThread));
  }
  {
    ModelOnLog on(log);
    writeFile(on.state.logPath, logHeader(4) + "1,2,3,4\nz\n");
    on.model.startReading(64);
    on.view.pump.pump(on.model, true);
    EXPECT_EQ(on.view.traceWords[2], "not read: the log changed since it was opened");
    EXPECT_TRUE(on.view.traceRows.empty());
  }
  {
    ModelOnLog on(log);
    on.model.startReading(64);
    on.convert();
    EXPECT_FALSE(on.model.reading());
    EXPECT_EQ(on.view.traceWords[1], "not read: Convert was pressed first");
    EXPECT_EQ(on.view.closeRequests, 1);  // converted all the same
  }
  {
    ModelOnLog on(log);
    on.model.startReading(64);
    on.model.stopConverting();  // the close
    EXPECT_FALSE(on.model.reading());
    on.model.takeNews();  // nothing waits: what the reading found was dropped
    EXPECT_EQ(on.view.traceWords[1], "not read yet");
  }
}

TEST(WindowModel, ResetGivesDefaultsAndHeaderNamesBack) {
  ModelOnLog on(logHeader(10) + "1\nz\n");
  for (int n = 1; n <= 9; ++n) {
    on.state.channelTable[n] = {0, 42, "stored name", "", "stored", "", ""};
    on.view.showChannel(n, on.state.channelTable[n]);
  }
  on.view.texts[nameFieldId(3)] = "typed";
  on.model.reset();
  for (int n = 1; n <= 8; ++n) {
    EXPECT_EQ(on.state.channelTable[n].enabled, 1);
    EXPECT_TRUE(on.view.boxes[n]);
    EXPECT_EQ(on.view.texts[nameFieldId(n)], "C" + std::to_string(n));
  }
  EXPECT_EQ(on.state.channelTable[3].unit, "kPa");
  EXPECT_EQ(on.view.swatches[3], 16711680);
  // Channel 9 has no defaults: it keeps its state, colour and unit, and takes its name.
  EXPECT_EQ(on.state.channelTable[9].enabled, 0);
  EXPECT_EQ(on.state.channelTable[9].color, 42);
  EXPECT_EQ(on.view.texts[unitFieldId(9)], "stored");
  EXPECT_EQ(on.state.channelTable[9].name, "C9");
  EXPECT_EQ(on.view.closeRequests, 0);
}

TEST(WindowModel, ConvertTakesTheTextsExportsAndAsksToClose) {
  ModelOnLog on(readFile(QUORVEL_TEST_DATA "/three_channels.csv"), "three_channels.csv");
  SettingsFile settings;
  loadChannelSettings(settings, QUORVEL_TEST_DATA "/three_channels.ini", on.state.channelTable,
                      on.state.log.fieldCount, false);
  on.model.showAll();  // the window shows the loaded choices; Convert takes them unedited
  on.convert();
  EXPECT_EQ(on.view.closeRequests, 1);
  EXPECT_TRUE(on.model.inputClosed());
  EXPECT_TRUE(on.view.dropsWhileClosed.empty());
  EXPECT_TRUE(on.view.errors.empty());
  EXPECT_EQ(on.view.progress.back(), 4);
  EXPECT_EQ(readFile(on.dir.file("three_channels.dif")),
            readFile(QUORVEL_TEST_DATA "/three_channels.dif"));
  // From Convert on, no action changes anything: a second Convert writes nothing.
  on.model.checkBoxClicked(1, false);
  on.model.reset();
  on.convert();
  EXPECT_EQ(on.state.channelTable[1].enabled, 1);
  EXPECT_EQ(on.view.closeRequests, 1);
}

TEST(WindowModel, TypedTextsAreOneLine) {
  ModelOnLog on(logHeader(3) + "12:00:00.000,1,2\nz\n");
  on.view.texts[nameFieldId(2)] = "Oil - Temp\r\n";
  on.view.texts[unitFieldId(2)] = "deg\nC";
  on.convert();
  EXPECT_EQ(on.state.channelTable[2].name, "Oil - Temp  ");
  EXPECT_EQ(on.state.channelTable[2].unit, "deg C");
}

TEST(WindowModel, AFailedExportIsShownAndTheWindowTakesInputAgain) {
  ModelOnLog on(logHeader(2) + "1\n2\nz\n");
  std::filesystem::create_directory(on.dir.file("log.dif"));  // in the export's way
  on.convert();
  EXPECT_EQ(on.view.closeRequests, 0);
  ASSERT_EQ(on.view.errors.size(), 1u);
  EXPECT_EQ(on.view.errors[0],
            "Cannot create the export " + on.dir.file("log.dif") + ": is a folder");
  // The queue is dropped while input is still shut out, then input is let in again. The
  // controls were shown disabled from Convert on, and are enabled again; the bar was named for
  // its job, and the status bar said what was done, then names the log again.
  EXPECT_EQ(on.view.dropsWhileClosed, std::vector<bool>{true});
  EXPECT_EQ(on.view.inputShownClosed, (std::vector<bool>{true, false}));
  EXPECT_EQ(on.view.progressNames, (std::vector<std::string>{kProgressConverting, kProgressName}));
  EXPECT_NE(std::find(on.view.statuses.begin(), on.view.statuses.end(), "Converting log.csv / 2"),
            on.view.statuses.end());
  EXPECT_EQ(on.view.statuses.back(), "log.csv / 2");
  EXPECT_EQ(on.view.progress.back(), 0);
  EXPECT_FALSE(on.model.inputClosed());
  on.model.checkBoxClicked(1, false);
  EXPECT_EQ(on.state.channelTable[1].enabled, 0);
}

// A log whose header changed after it was opened is not converted with the window's choices,
// which were made for other channels: it is named, and the window takes input again.
TEST(WindowModel, ALogWhoseHeaderChangedSinceOpeningIsNotConverted) {
  ModelOnLog on(logHeader(3) + "12:00:00.000,1,2\nz\n");
  writeFile(on.state.logPath, logHeader(4) + "12:00:00.000,1,2,3\nz\n");
  on.convert();
  EXPECT_EQ(on.view.closeRequests, 0);
  EXPECT_EQ(on.view.errors,
            std::vector<std::string>{"The log " + on.state.logPath +
                                     " changed since it was opened; open it again"});
  EXPECT_FALSE(on.model.inputClosed());
  EXPECT_EQ(on.dir.entries(), std::vector<std::string>{"log.csv"});
}

TEST(WindowModel, StatusBarShowsTheFileNameAndCountsTheRows) {
  std::string log = logHeader(2);
  for (int i = 0; i <= 250; ++i) log += "12:00:00.000,1\n";
  ModelOnLog on(log, "run 3.csv");
  EXPECT_EQ(on.model.statusText(), "run 3.csv");
  EXPECT_EQ(on.model.statusAbout(), on.state.logPath);
  EXPECT_EQ(on.model.progressMaximum(), 250);
  EXPECT_EQ(std::string(kWindowTitle), std::string("Quorvel V") + QUORVEL_VERSION);
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// Every control of the largest window decodes back to its kind and channel, and nothing else
// does: the windows route events by this one rule.
TEST(WindowControls, IdentifiersDecodeToTheirControls) {
  for (const ControlSpec& control : windowControls(10)) {
    ControlKind kind;
    int channel = -1;
    ASSERT_TRUE(decodeControlId(control.id, &kind, &channel)) << control.id;
    EXPECT_EQ(kind, control.kind) << control.id;
    EXPECT_EQ(channel, control.channel) << control.id;
  }
  for (int id : {0, 6, 100, 110, 120, 130, 140 + 1, 149, 151, 160, 170, 200, -101}) {
    ControlKind kind;
    int channel;
    EXPECT_FALSE(decodeControlId(id, &kind, &channel)) << id;
  }
}

// A screen reader has a distinct name for every control of a nine-channel window, and a
// swatch's colour in words.
TEST(WindowControls, EveryControlHasItsOwnAccessibleName) {
  std::set<std::string> names;
  for (const ControlSpec& control : windowControls(10)) {
    const std::string name = accessibleName(control);
    EXPECT_FALSE(name.empty()) << control.id;
    EXPECT_TRUE(names.insert(name).second) << "twice: " << name;
  }
  const std::vector<ControlSpec> controls = windowControls(4);
  auto named = [&](int id) {
    for (const ControlSpec& control : controls)
      if (control.id == id) return accessibleName(control);
    return std::string("(none)");
  };
  EXPECT_EQ(named(checkBoxId(3)), "Channel 3 in use");
  EXPECT_EQ(named(nameFieldId(3)), "Channel 3 name");
  EXPECT_EQ(named(unitFieldId(1)), "Channel 1 unit");
  EXPECT_EQ(named(swatchId(2)), "Channel 2 colour");
  EXPECT_EQ(named(kConvertId), "Convert");
  EXPECT_EQ(named(kNameHeadingId), "Fieldname");
  ChannelSettings channel;
  channel.color = 0x00DC00DB;  // 0x00BBGGRR
  ControlSpec swatch{swatchId(2), ControlKind::kSwatch, 0, 0, 20, 20, "", 2};
  EXPECT_EQ(accessibleDescription(swatch, channel), "magenta, red 219, green 0, blue 220");
  ControlSpec box{checkBoxId(2), ControlKind::kCheckBox, 0, 0, 20, 20, "", 2};
  EXPECT_EQ(accessibleDescription(box, channel), "");
}

TEST(WindowModel, ProgressIsPaintedAtMostEveryThirtyMillisecondsButFirstAndLastAlways) {
  const struct {
    int64_t since;
    int32_t rows, maximum;
    bool paint;
  } cases[] = {{0, 0, 1000, true},    {5, 100, 1000, false}, {29, 500, 1000, false},
               {30, 500, 1000, true}, {1, 1000, 1000, true}, {1, 1200, 1000, true},
               {1, 0, 0, true},       {200, 300, 1000, true}};
  for (const auto& c : cases)
    EXPECT_EQ(paintProgressNow(c.since, c.rows, c.maximum), c.paint)
        << c.since << " ms, " << c.rows << " of " << c.maximum;
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// The export quorvel-convert writes for log with the settings file at settingsPath.
std::string convertersExport(const std::string& log, const std::string& settingsPath) {
  SettingsFile settings;
  settings.open(settingsPath, /*forWriting=*/false);
  ConversionRequest request;
  applyChannelDefaults(request.channelTable);
  request.logPath = log;
  request.exportPath = log + ".by-converter.dif";
  request.prepare = [&](const LogData& header, ChannelTable* table, std::string*, std::string*) {
    applyChannelSettings(settings, *table, header.fieldCount);
    return true;
  };
  const ConversionResult result = convertLogFile(request);
  EXPECT_EQ(result.failure, ConversionFailure::kNone) << result.error;
  return readFile(result.exportPath);
}

// Rows of a log whose header has three channels, numbered from first on.
std::string threeChannelLog(int rows, int first, const std::string& header = "") {
  std::string text = header.empty() ? logHeader(4) : header;
  for (int i = first; i < first + rows; ++i)
    text += "12:00:0" + std::to_string(i % 10) + ".000," + std::to_string(i) + ",2," +
            std::to_string(i * 3) + "\n";
  return text + "end\n";
}

// The window closing while a batch converts: the conversion stops within a moment, the log
// being written keeps its earlier export and no temporary, the logs converted keep theirs,
// the rest are not touched; the window's thread never waited for the conversion before. The
// second log's first read is held until the stop has been asked for, so the stop always comes
// while that log converts, however fast or loaded the machine.
TEST(WindowModel, AStopDuringABatchKeepsWhatWasWrittenAndTouchesNothingElse) {
  ModelOnLog on(threeChannelLog(100, 0), "run 1.csv");
  writeFile(on.dir.file("run 2.csv"), threeChannelLog(200, 2));
  writeFile(on.dir.file("run 3.csv"), threeChannelLog(100, 3));
  writeFile(on.dir.file("run 2.dif"), "earlier export");
  on.state.batchLogs = {on.dir.file("run 1.csv"), on.dir.file("run 2.csv"),
                        on.dir.file("run 3.csv")};
  // The reads the first log's conversion makes: the one after them is the second log's first.
  int firstLogReads = 0;
  {
    ConversionRequest request;
    applyChannelDefaults(request.channelTable);
    request.logPath = on.dir.file("run 1.csv");
    ConversionTuning counting;
    counting.seams.read = [&] { return ++firstLogReads > 0; };
    ASSERT_EQ(convertLogFile(request, counting).failure, ConversionFailure::kNone);
    std::filesystem::remove(on.dir.file("run 1.dif"));
  }
  quorvel::testing::Latch reached(1), released(1);
  int reads = 0;  // the worker's alone
  FaultSeams seams;
  seams.read = [&] {
    if (++reads == firstLogReads + 1) {
      reached.count_down();
      released.wait();
    }
    return true;
  };
  seams.stopAsked = [&] { released.count_down(); };
  on.model.convert(seams);
  EXPECT_TRUE(on.model.converting());  // convert() returned at once
  reached.wait();                      // the worker holds in the second log's first read
  on.model.stopConverting();
  EXPECT_FALSE(on.model.converting());
  EXPECT_EQ(on.view.closeRequests, 0);
  EXPECT_TRUE(on.view.errors.empty());
  EXPECT_EQ(on.dir.entries(), (std::vector<std::string>{"run 1.csv", "run 1.dif", "run 2.csv",
                                                        "run 2.dif", "run 3.csv"}));
  EXPECT_EQ(readFile(on.dir.file("run 2.dif")), "earlier export");
  EXPECT_NE(readFile(on.dir.file("run 1.dif")).find("EOD\r\n"), std::string::npos);
  // What the window tells of it: the first log written, the others stopped by the close.
  ASSERT_EQ(on.state.convertReport.written.size(), 1u);
  EXPECT_EQ(on.state.convertReport.written[0].log, on.dir.file("run 1.csv"));
  ASSERT_EQ(on.state.convertReport.left.size(), 2u);
  EXPECT_EQ(on.state.convertReport.left[0].second, WindowModel::kStoppedByTheClose);
}

// The window's description names the log open, so that a screen reader says it as the window
// appears.
TEST(WindowModel, TheWindowsDescriptionNamesTheLogAndItsChannels) {
  const struct {
    int fields;
    int logs;
    const char* said;
  } cases[] = {{10, 1, "track_day.csv, 9 channels"},
               {12, 1, "track_day.csv, 9 channels"},  // the rows the window has
               {2, 1, "track_day.csv, 1 channel"},
               {4, 2, "track_day.csv and 1 more log, 3 channels"},
               {4, 12, "track_day.csv and 11 more logs, 3 channels"}};
  for (const auto& c : cases) {
    ModelOnLog on(logHeader(c.fields) + "z\n", "track_day.csv", /*headerOnly=*/true);
    for (int k = 0; k < c.logs; ++k) on.state.batchLogs.push_back(on.dir.file("log.csv"));
    EXPECT_EQ(on.model.windowDescription(), c.said) << c.fields << " fields, " << c.logs;
  }
}

// What was written is said once: by the notification where the desktop shows them (the window
// closes at once), else by the status bar, for a moment before the window closes, with the
// export as its tooltip.
TEST(WindowModel, WhatWasWrittenIsSaidByTheStatusBarWhereNoNotificationWill) {
  const struct {
    bool notifications;
    int logs;
    std::string status;  // the last one shown
  } cases[] = {
      {true, 1, "Converting run 1.csv / 100"},
      {false, 1, "Written: run 1.dif, 100 rows / 100"},
      {true, 3, "Converting run 3.csv (3 of 3) / 300"},
      {false, 3, "Written: 3 exports, 600 rows in all / 300"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.logs) + (c.notifications ? " with" : " without"));
    ModelOnLog on(threeChannelLog(100, 0), "run 1.csv");
    for (int k = 2; k <= c.logs; ++k)
      writeFile(on.dir.file("run " + std::to_string(k) + ".csv"), threeChannelLog(100 * k, k));
    if (c.logs > 1)
      on.state.batchLogs = {on.dir.file("run 1.csv"), on.dir.file("run 2.csv"),
                            on.dir.file("run 3.csv")};
    on.view.notifications = c.notifications;
    on.convert();
    EXPECT_TRUE(on.view.errors.empty()) << on.view.errors.front();
    EXPECT_FALSE(on.state.convertUnfinished);
    ASSERT_FALSE(on.view.statuses.empty());
    EXPECT_EQ(on.view.statuses.back(), c.status);
    if (c.notifications) {
      EXPECT_EQ(on.view.closeRequests, 1);
      EXPECT_TRUE(on.view.delayedCloses.empty());
    } else {
      EXPECT_EQ(on.view.closeRequests, 0);
      EXPECT_EQ(on.view.delayedCloses, std::vector<int>{WindowModel::kWrittenShownMs});
      EXPECT_EQ(on.view.statusPaths.back(), on.dir.file("run 1.dif"));
      EXPECT_EQ(on.view.progress.back(), c.logs == 1 ? 100 : 300);  // the bar full
      EXPECT_TRUE(on.model.inputClosed());
    }
  }
}

// "Convert" pressed before the window's loop started the reading (a script's click, a quick
// user): no reading starts beside the conversion, which reads the log itself (a reading would
// hold the log and fail the conversion as held by another program); the traces say why.
TEST(WindowModel, NoReadingStartsWhileConvertRuns) {
  ModelOnLog on(threeChannelLog(2000, 0));
  on.convert([&] {
    on.model.startReading(64);
    EXPECT_FALSE(on.model.reading());
  });
  EXPECT_TRUE(on.view.errors.empty()) << on.view.errors.front();
  EXPECT_EQ(on.view.closeRequests, 1);
  for (int n = 1; n <= 3; ++n)
    EXPECT_EQ(on.view.traceWords[n], WindowModel::kNotReadConvertFirst) << n;
}

// Several logs with the first one's header: one "Convert" writes each export beside its log,
// byte for byte what quorvel-convert writes with the settings the window then saves, while the
// status bar names each log with its place in the batch and the bar runs for it.
TEST(WindowModel, SeveralLogsAreConvertedWithTheWindowsChoices) {
  ModelOnLog on(threeChannelLog(250, 0), "run 1.csv");
  for (int k : {2, 3})
    writeFile(on.dir.file("run " + std::to_string(k) + ".csv"), threeChannelLog(100 * k, k));
  on.state.batchLogs = {on.dir.file("run 1.csv"), on.dir.file("run 2.csv"),
                        on.dir.file("run 3.csv")};
  on.model.checkBoxClicked(2, false);
  on.view.texts[nameFieldId(1)] = "Mixture";
  on.view.texts[unitFieldId(3)] = "bar";
  on.convert();
  EXPECT_TRUE(on.view.errors.empty()) << on.view.errors.front();
  EXPECT_EQ(on.view.closeRequests, 1);
  // Each log named in its turn, at first without its rows, then with them once counted; the
  // window is shown only the latest of what changed between two looks (a quick log may pass
  // unseen: on a busy machine the worker may convert all three before the window's first
  // look), but always the last log with its rows.
  const std::vector<std::string> allowed = {
      "Converting run 1.csv (1 of 3) / 250", "Converting run 2.csv (2 of 3) / 0",
      "Converting run 2.csv (2 of 3) / 200", "Converting run 3.csv (3 of 3) / 0",
      "Converting run 3.csv (3 of 3) / 300"};
  size_t at = 0;
  for (const std::string& status : on.view.statuses) {
    while (at < allowed.size() && allowed[at] != status) ++at;
    EXPECT_LT(at, allowed.size()) << status << " shown out of its turn";
  }
  ASSERT_FALSE(on.view.statuses.empty());
  EXPECT_EQ(on.view.statuses.back(), "Converting run 3.csv (3 of 3) / 300");
  EXPECT_EQ(on.view.statusPaths.back(), on.dir.file("run 3.csv"));
  // The settings as the window saves them on closing, then the converter with them.
  SettingsFile settings;
  const std::string settingsPath = on.dir.file("quorvel.ini");
  loadChannelSettings(settings, settingsPath, on.state.channelTable, on.state.log.fieldCount);
  std::string err;
  ASSERT_TRUE(saveChannelSettings(settings, on.state.channelTable, on.state.log.fieldCount, &err))
      << err;
  for (int k : {1, 2, 3}) {
    const std::string log = on.dir.file("run " + std::to_string(k) + ".csv");
    const std::string written = readFile(on.dir.file("run " + std::to_string(k) + ".dif"));
    EXPECT_NE(written.find("\"Mixture\""), std::string::npos) << k;
    EXPECT_TRUE(written == convertersExport(log, settingsPath)) << "log " << k;
  }
}

// A log with other channels is named once and taken out of the batch (no Convert of these
// choices could convert it); a failed export is named and the others are written; the next
// "Convert" converts only the logs still to do, and the window then closes with the log taken
// out left over for the notification and the exit status.
TEST(WindowModel, LogsLeftOverAreNamedAndTheNextConvertDoesOnlyThem) {
  ModelOnLog on(threeChannelLog(10, 0), "a.csv");
  writeFile(on.dir.file("b.csv"), threeChannelLog(10, 1, logHeader(3)));  // other channels
  writeFile(on.dir.file("c.csv"), threeChannelLog(10, 2));
  writeFile(on.dir.file("d.csv"), threeChannelLog(10, 3));
  writeFile(on.dir.file("c.dif"), "someone's file");
  std::filesystem::permissions(on.dir.file("c.dif"),
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  for (const char* name : {"a.csv", "b.csv", "c.csv", "d.csv"})
    on.state.batchLogs.push_back(on.dir.file(name));
  const std::string otherChannels =
      "b.csv: its channels differ from the first log's; open it on its own";
  // Before Convert the status bar says what the batch holds; after it, what is left to do.
  // Its tooltip names the logs counted: all four, then the one left (b is taken out).
  EXPECT_EQ(on.model.statusText(), "a.csv (+3 more)");
  EXPECT_EQ(on.model.statusAbout(), on.dir.file("a.csv") + "\n" + on.dir.file("b.csv") + "\n" +
                                        on.dir.file("c.csv") + "\n" + on.dir.file("d.csv"));
  on.convert();
  EXPECT_EQ(on.view.statuses.back(), "1 of 4 logs left / 10");
  EXPECT_EQ(on.view.statusPaths.back(), "Left to convert:\n" + on.dir.file("c.csv"));
  EXPECT_EQ(on.view.closeRequests, 0);
  ASSERT_EQ(on.view.errors.size(), 1u);
  EXPECT_EQ(on.view.errors[0], "These logs were not converted:\n" + otherChannels +
                                   "\nc.csv: cannot create the export " + on.dir.file("c.dif") +
                                   ": the file is read-only\n\nA log whose channels differ is "
                                   "taken out of this batch; Convert converts the others.");
  EXPECT_TRUE(std::filesystem::exists(on.dir.file("a.dif")));
  EXPECT_FALSE(std::filesystem::exists(on.dir.file("b.dif")));
  EXPECT_TRUE(std::filesystem::exists(on.dir.file("d.dif")));
  EXPECT_FALSE(on.model.inputClosed());
  EXPECT_EQ(on.view.progress.back(), 0);

  // The cause of c fixed: only c is converted now (a and d are not again, b is not tried),
  // and the window closes; b is what the run left.
  std::filesystem::remove(on.dir.file("a.dif"));
  std::filesystem::remove(on.dir.file("d.dif"));
  std::filesystem::permissions(on.dir.file("c.dif"), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  const size_t shownBefore = on.view.statuses.size();
  on.convert();
  EXPECT_EQ(on.view.errors.size(), 1u);
  EXPECT_EQ(on.view.closeRequests, 1);
  EXPECT_NE(readFile(on.dir.file("c.dif")), "someone's file");
  for (size_t i = shownBefore; i < on.view.statuses.size(); ++i)
    EXPECT_EQ(on.view.statuses[i].find("b.csv"), std::string::npos) << on.view.statuses[i];
  for (const char* gone : {"a.dif", "b.dif", "d.dif"})
    EXPECT_FALSE(std::filesystem::exists(on.dir.file(gone))) << gone;
  EXPECT_TRUE(on.state.convertUnfinished);
  ASSERT_EQ(on.state.convertReport.left.size(), 1u);
  EXPECT_EQ(on.state.convertReport.left[0].first, on.dir.file("b.csv"));
  EXPECT_EQ("b.csv: " + on.state.convertReport.left[0].second, otherChannels);
  EXPECT_EQ(on.state.convertReport.written.size(), 3u);
}

// Exports whose folder may not be written (a write-protected card): the message offers another
// folder; the one chosen takes those exports and the later ones, named as quorvel-convert -o
// names them, and what is left converts at once. Closing the offer leaves the window open.
TEST(WindowModel, AFolderThatMayNotBeWrittenOffersAnother) {
  for (const bool chosen : {true, false}) {
    SCOPED_TRACE(chosen ? "a folder chosen" : "the offer closed");
    ModelOnLog on(threeChannelLog(100, 0), "run 1.csv");
    writeFile(on.dir.file("run 2.csv"), threeChannelLog(200, 2));
    on.state.batchLogs = {on.dir.file("run 1.csv"), on.dir.file("run 2.csv")};
    const std::string out = on.dir.file("out");
    std::filesystem::create_directory(out);
    if (chosen) on.view.folders = {out};
    FaultSeams seams;  // no export may be made but in out
    seams.exportCreate = [&](const std::string& path) { return path.rfind(out, 0) == 0; };
    on.model.convert(seams);
    on.view.pump.pump(on.model);
    ASSERT_EQ(on.view.errors.size(), 1u);
    EXPECT_EQ(on.view.errors[0],
              "These logs were not converted:\nrun 1.csv: cannot create the "
              "export " +
                  on.dir.file("run 1.dif") +
                  ": permission denied\nrun 2.csv: cannot create the export " +
                  on.dir.file("run 2.dif") +
                  ": permission denied\n\nChoose a folder to write the exports "
                  "that could not be written there.");
    EXPECT_EQ(on.view.folderOffers, std::vector<std::string>{on.dir.path()});
    EXPECT_FALSE(std::filesystem::exists(on.dir.file("run 1.dif")));
    if (!chosen) {
      EXPECT_EQ(on.view.closeRequests, 0);
      EXPECT_FALSE(on.model.inputClosed());
      EXPECT_TRUE(std::filesystem::is_empty(out));
      continue;
    }
    EXPECT_EQ(on.view.closeRequests, 1);
    EXPECT_FALSE(on.state.convertUnfinished);
    for (const char* name : {"run 1.dif", "run 2.dif"})
      EXPECT_NE(readFile(out + "/" + name).find("EOD\r\n"), std::string::npos) << name;
    ASSERT_EQ(on.state.convertReport.written.size(), 2u);
    EXPECT_EQ(on.state.convertReport.written[1].exportPath, out + "/run 2.dif");
  }
}

// Two logs of one name going to one chosen folder: the first export is written there, the
// second is refused rather than replacing it, as quorvel-convert -o refuses it.
TEST(WindowModel, AChosenFolderTakesNoExportTwice) {
  ModelOnLog on(threeChannelLog(100, 0), "first.csv");
  const std::string out = on.dir.file("out");
  for (const std::string folder : {"a", "b", "out"})
    std::filesystem::create_directory(on.dir.file(folder));
  writeFile(on.dir.file("a/run.csv"), threeChannelLog(100, 0));
  writeFile(on.dir.file("b/run.csv"), threeChannelLog(200, 2));
  on.state.batchLogs = {on.dir.file("a/run.csv"), on.dir.file("b/run.csv")};
  on.view.folders = {out};
  FaultSeams seams;
  seams.exportCreate = [&](const std::string& path) { return path.rfind(out, 0) == 0; };
  on.model.convert(seams);
  on.view.pump.pump(on.model);
  ASSERT_EQ(on.view.errors.size(), 2u);
  EXPECT_EQ(on.view.errors[1], "This log was not converted:\nrun.csv: its export " + out +
                                   "/run.dif was already written by this run from another log; "
                                   "not overwritten");
  EXPECT_EQ(on.view.closeRequests, 0);
  ASSERT_EQ(on.state.convertReport.written.size(), 1u);
  EXPECT_EQ(on.state.convertReport.written[0].log, on.dir.file("a/run.csv"));
  EXPECT_EQ(on.state.convertReport.written[0].exportPath, out + "/run.dif");
  EXPECT_EQ(on.state.convertReport.written[0].rows, 100u);
}

// Where a Convert leaves only logs taken out of the batch, nothing more can be done: they are
// named, and the window closes once the message has been seen.
TEST(WindowModel, OnlyLogsTakenOutLeftTheWindowClosesAfterNamingThem) {
  ModelOnLog on(threeChannelLog(10, 0), "a.csv");
  writeFile(on.dir.file("b.csv"), threeChannelLog(10, 1, logHeader(3)));  // other channels
  on.state.batchLogs = {on.dir.file("a.csv"), on.dir.file("b.csv")};
  on.convert();
  EXPECT_EQ(on.view.errors,
            std::vector<std::string>{
                "This log was not converted:\nb.csv: its channels differ from the first log's; "
                "open it on its own\n\nA log whose channels differ is taken out of this batch."});
  EXPECT_EQ(on.view.closeRequests, 1);
  EXPECT_TRUE(on.model.inputClosed());
  EXPECT_TRUE(on.state.convertUnfinished);
  EXPECT_TRUE(std::filesystem::exists(on.dir.file("a.dif")));
}

// A batch of many logs: the tooltip names the first ten, a line each, and counts the rest.
TEST(WindowModel, AManyLogTooltipNamesTheFirstTenAndCountsTheRest) {
  ModelOnLog on(threeChannelLog(10, 0), "run 1.csv");
  std::string expected;
  for (int k = 1; k <= 12; ++k) {
    on.state.batchLogs.push_back(on.dir.file("run " + std::to_string(k) + ".csv"));
    if (k <= 10) expected += (k > 1 ? "\n" : "") + on.state.batchLogs.back();
  }
  EXPECT_EQ(on.model.statusText(), "run 1.csv (+11 more)");
  EXPECT_EQ(on.model.statusAbout(), expected + "\nand 2 more logs");
  on.state.batchLogs.pop_back();
  EXPECT_EQ(on.model.statusAbout(), expected + "\nand 1 more log");
}

}  // namespace
}  // namespace quorvel
