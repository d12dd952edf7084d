// The program's flow, start to end, without any toolkit: a scripted user interface chooses the
// logs and plays the user in a window made of the shared window model.
#include "program_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "channel_settings.h"
#include "conversion.h"
#include "user_interface.h"
#include "window_model.h"
#include "../tests/model_pump.h"
#include "../tests/test_support.h"

namespace quorvel {
namespace {

using quorvel::testing::readFile;
using quorvel::testing::TempDir;
using quorvel::testing::writeFile;

// The dialogs answer as scripted; the window is the model with a view that keeps its texts.
class ScriptedUserInterface : public UserInterface, public WindowView {
 public:
  std::vector<std::string> logsToChoose;
  int32_t colorToChoose = -1;
  std::vector<std::string> errors;
  std::function<void(WindowModel&, ScriptedUserInterface&)> inWindow;  // what the user does
  std::map<int, std::string> texts;                                    // the edit fields
  int windowsRun = 0;
  bool closeRequested = false;

  std::vector<std::string> chooseLogs() override { return logsToChoose; }
  int32_t chooseColor(int32_t, const std::string&) override { return colorToChoose; }
  void showError(const std::string& text) override { errors.push_back(text); }
  std::string showErrorOfferingFolder(const std::string& text, const std::string&) override {
    errors.push_back(text);
    return {};
  }
  void showInputClosed(bool) override {}
  void nameProgress(const std::string&) override {}
  std::vector<std::string> notices;  // each notification: "SUMMARY | BODY"
  void notify(const std::string& summary, const std::string& body) override {
    notices.push_back(summary + " | " + body);
  }
  bool windowOpens = true;
  bool runWindow(ProgramState& state) override {
    if (!windowOpens) return false;
    ++windowsRun;
    closeRequested = false;
    WindowModel model(state, *this);
    model.showAll();
    model.tellNotice();  // as a window does once it is on screen
    if (inWindow) inWindow(model, *this);
    pump.pump(model);  // a Convert's news, until it has ended
    return true;
  }

  std::string editText(int id) override { return texts[id]; }
  void showChannel(int n, const ChannelSettings& channel) override {
    texts[nameFieldId(n)] = channel.name;
    texts[unitFieldId(n)] = channel.unit;
  }
  void showSwatch(int, int32_t) override {}
  void showTrace(int, const ChannelTrace*, int32_t, const std::string&) override {}
  void setProgress(int32_t) override {}
  void showStatus(const std::string&, const std::string&, int32_t) override {}
  void dropQueuedInput() override {}
  void requestClose() override { closeRequested = true; }
  void requestCloseAfter(int) override { closeRequested = true; }
  bool notificationsShown() override { return true; }
  void wake() override { pump.wake(); }
  quorvel::testing::ModelPump pump;
};

const std::string kLog = "\"Time\",\"AFR\",\"RPM\",\"AFR\"\r\n12:00:00.000,1,2,3\r\nz\r\n";

TEST(ProgramFlow, ACancelledDialogTouchesNothing) {
  TempDir dir;
  ScriptedUserInterface ui;
  ProgramState state;
  runProgram(state, ui, dir.file("quorvel.ini"));
  EXPECT_TRUE(dir.entries().empty());
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_EQ(ui.windowsRun, 0);
}

// A settings file far larger than any (here a sparse terabyte) is named, not read and never
// replaced: the window starts at once with the built-in defaults.
TEST(ProgramFlow, AGiantSettingsFileIsNamedAndLeftAlone) {
  TempDir dir;
  writeFile(dir.file("log.csv"), kLog);
  const std::string settings = dir.file("quorvel.ini");
  writeFile(settings, "[Channel1]\nName = From the file\n");
  std::error_code error;
  std::filesystem::resize_file(settings, uint64_t{1} << 40, error);
  if (error) GTEST_SKIP() << "this file system holds no file of a terabyte";
  ScriptedUserInterface ui;
  ui.logsToChoose = {dir.file("log.csv")};
  std::string shownName;
  ui.inWindow = [&](WindowModel&, ScriptedUserInterface& view) {
    shownName = view.texts[nameFieldId(1)];
  };
  ProgramState state;
  ::testing::internal::CaptureStderr();
  runProgram(state, ui, settings);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ui.windowsRun, 1);
  EXPECT_EQ(shownName, "Lambda");  // the header's name, not the file's
  EXPECT_NE(said.find("quorvel: the settings file " + settings +
                      " could not be read: too large "
                      "to read (over 1048576 bytes); using the built-in defaults\n"),
            std::string::npos)
      << said;
  EXPECT_EQ(std::filesystem::file_size(settings), uint64_t{1} << 40);
  // Named in the window too, once: the save at the end fails as foretold.
  EXPECT_EQ(ui.errors, std::vector<std::string>{
                           "The settings file " + settings +
                           " could not be read: too large to read (over 1048576 bytes); using "
                           "the built-in defaults. Changes made now will not be saved."});
}

// A settings file that another copy holds is named when the window starts (its choices will
// not be saved); a save that fails unforeseen (a rewrite past the reader's bound, from a
// name that long) is named at the close, and the earlier file stays.
TEST(ProgramFlow, SettingsThatWillNotBeSavedAreNamedInTheWindow) {
  TempDir dir;
  writeFile(dir.file("log.csv"), kLog);
  const std::string settings = dir.file("quorvel.ini");
  writeFile(settings, "[Channel1]\nName = Kept\n");
  {
    SettingsFile other;  // another copy of the program, holding the file
    ASSERT_TRUE(other.open(settings));
    ScriptedUserInterface ui;
    ui.logsToChoose = {dir.file("log.csv")};
    ProgramState state;
    ::testing::internal::CaptureStderr();
    runProgram(state, ui, settings);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ui.errors, std::vector<std::string>{"The settings file " + settings +
                                                  " cannot be saved: held by another program. "
                                                  "Changes made now will not be saved."});
  }
  ScriptedUserInterface ui;
  ui.logsToChoose = {dir.file("log.csv")};
  ui.inWindow = [](WindowModel& model, ScriptedUserInterface& view) {
    view.texts[nameFieldId(1)] = std::string(kMostSettingsBytes, 'x');
    model.convert();
  };
  ProgramState state;
  ::testing::internal::CaptureStderr();
  runProgram(state, ui, settings);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(ui.errors, std::vector<std::string>{
                           "The settings file " + settings +
                           " could not be saved: the settings would take over 1048576 bytes, "
                           "more than can be read again; the earlier file is kept."});
  EXPECT_EQ(readFile(settings), "[Channel1]\nName = Kept\n");
}

TEST(ProgramFlow, AnUnreadableLogIsReportedAndNothingIsWritten) {
  struct Case {
    const char* what;
    const char* content;  // null: no file
    const char* words;
  } cases[] = {
      {"a log that is not there", nullptr, "not found"},
      {"a file that is not a log", "Dear diary,\nno log today.\n",
       "no header line: not a ZT-2 log"},
      {"a header that names no channel", "\"Time\"\n1\nz\n", "its header names no channel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (c.content) writeFile(dir.file("run.csv"), c.content);
    ScriptedUserInterface ui;
    ui.logsToChoose = {dir.file("run.csv")};
    ProgramState state;
    EXPECT_FALSE(runProgram(state, ui, dir.file("quorvel.ini")));  // the exit status says so
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_NE(ui.errors[0].find(dir.file("run.csv")), std::string::npos);
    EXPECT_NE(ui.errors[0].find(c.words), std::string::npos) << ui.errors[0];
    // No settings file read or created, no export.
    EXPECT_EQ(dir.entries(),
              c.content ? std::vector<std::string>{"run.csv"} : std::vector<std::string>{});
  }
}

// A window that could not be opened is reported, and nothing is saved: nothing was chosen.
TEST(ProgramFlow, AWindowThatCannotBeOpenedSavesNothing) {
  TempDir dir;
  writeFile(dir.file("run.csv"), kLog);
  ScriptedUserInterface ui;
  ui.logsToChoose = {dir.file("run.csv")};
  ui.windowOpens = false;
  ProgramState state;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(runProgram(state, ui, dir.file("quorvel.ini")));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "quorvel: the window could not be opened\n");
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"run.csv"});
}

// A plain close saves check boxes and colours, but typed texts only through "Convert".
TEST(ProgramFlow, APlainCloseSavesBoxesAndColoursButNotTypedTexts) {
  TempDir dir;
  writeFile(dir.file("run.csv"), kLog);
  ScriptedUserInterface ui;
  ui.logsToChoose = {dir.file("run.csv")};
  ui.colorToChoose = 255;
  ui.inWindow = [](WindowModel& model, ScriptedUserInterface& window) {
    model.checkBoxClicked(2, false);
    model.swatchClicked(3);
    window.texts[nameFieldId(3)] = "typed name";
  };
  ProgramState state;
  EXPECT_TRUE(runProgram(state, ui, dir.file("quorvel.ini")));
  EXPECT_EQ(
      readFile(dir.file("quorvel.ini")),
      "\xEF\xBB\xBF\r\n"
      "[Channel1]\r\nEnabled = 1\r\nName = Lambda\r\nUnit = Lambda\r\nColor = 14418139\r\n\r\n"
      "[Channel2]\r\nEnabled = 0\r\nName = RPM\r\nUnit = RPM\r\nColor = 0\r\n\r\n"
      "[Channel3]\r\nEnabled = 1\r\nName = AFR\r\nUnit = kPa\r\nColor = 255\r\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("run.dif")));
}

// "Convert" exports, asks to close and saves the typed texts; the next log starts with them,
// channel by channel position.
TEST(ProgramFlow, ConvertExportsAndTheNextLogStartsWithTheChoices) {
  TempDir dir;
  writeFile(dir.file("run.csv"), kLog);
  ScriptedUserInterface ui;
  ui.logsToChoose = {dir.file("run.csv")};
  ui.inWindow = [](WindowModel& model, ScriptedUserInterface& window) {
    window.texts[nameFieldId(3)] = "Oil - Temp";
    model.convert();
  };
  ProgramState state;
  runProgram(state, ui, dir.file("quorvel.ini"));
  EXPECT_TRUE(ui.closeRequested);
  EXPECT_NE(
      readFile(dir.file("quorvel.ini")).find("[Channel3]\r\nEnabled = 1\r\nName = Oil - Temp\r\n"),
      std::string::npos);
  EXPECT_NE(readFile(dir.file("run.dif")).find("\"Oil__Temp (kPa)\""), std::string::npos);

  writeFile(dir.file("next.csv"), "\"T\",\"a\",\"b\",\"c\"\nz\n");
  ui.logsToChoose = {dir.file("next.csv")};
  std::string shown;
  ui.inWindow = [&](WindowModel&, ScriptedUserInterface& window) {
    shown = window.texts[nameFieldId(3)];
  };
  ProgramState next;
  runProgram(next, ui, dir.file("quorvel.ini"));
  EXPECT_EQ(shown, "Oil - Temp");
}

// Logs dropped onto the window: the choices made so far are saved as on a close, then the
// dropped logs open in a new window with them, as if the program had been started with them.
// A dropped file that cannot be read, or is no log, is named, and the logs shown before come
// back.
TEST(ProgramFlow, DroppedLogsOpenWithTheChoicesSaved) {
  TempDir dir;
  writeFile(dir.file("run.csv"), kLog);
  writeFile(dir.file("dropped 1.csv"), "\"T\",\"a\",\"b\",\"c\"\n1,2,3,4\nz\n");
  writeFile(dir.file("dropped 2.csv"), "\"T\",\"a\",\"b\",\"c\"\n5,6,7,8\nz\n");
  writeFile(dir.file("notes.txt"), "Dear diary,\nno log today.\n");
  ScriptedUserInterface ui;
  ui.logsToChoose = {dir.file("run.csv")};
  ui.colorToChoose = 255;
  std::vector<std::string> shownLogs;   // each window's log
  std::vector<int> shownChannel2;       // each window's channel 2 check box, as in the state
  std::vector<std::string> savedFirst;  // the settings file when the second window opened
  ProgramState state;
  ui.inWindow = [&](WindowModel& model, ScriptedUserInterface&) {
    shownLogs.push_back(state.logPath);
    shownChannel2.push_back(state.channelTable[2].enabled);
    switch (ui.windowsRun) {
      case 1:
        model.checkBoxClicked(2, false);
        model.logsDropped({dir.file("dropped 1.csv"), dir.file("dropped 2.csv")});
        EXPECT_TRUE(ui.closeRequested);
        break;
      case 2:
        savedFirst.push_back(readFile(dir.file("quorvel.ini")));
        EXPECT_EQ(state.batchLogs.size(), 2u);
        model.logsDropped({dir.file("notes.txt")});
        break;
      default:
        break;  // closed as it is
    }
  };
  EXPECT_TRUE(runProgram(state, ui, dir.file("quorvel.ini")));
  EXPECT_EQ(ui.windowsRun, 3);
  EXPECT_EQ(shownLogs, (std::vector<std::string>{dir.file("run.csv"), dir.file("dropped 1.csv"),
                                                 dir.file("dropped 1.csv")}));
  EXPECT_EQ(shownChannel2, (std::vector<int>{1, 0, 0}));  // the choice saved, then loaded
  ASSERT_EQ(savedFirst.size(), 1u);
  EXPECT_NE(savedFirst[0].find("[Channel2]\r\nEnabled = 0"), std::string::npos);
  ASSERT_EQ(ui.errors.size(), 1u);
  EXPECT_NE(ui.errors[0].find("notes.txt could not be read: no header line: not a ZT-2 log"),
            std::string::npos)
      << ui.errors[0];
  EXPECT_TRUE(state.droppedLogs.empty());
}

// What the window's exit status tells a script: true (status 0) when the window closed without
// Convert or after a Convert that wrote every export; false (status 1) when a log or an export
// failed, or a close stopped the Convert.
TEST(ProgramFlow, TheOutcomeSaysWhetherEveryExportWasWritten) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&, WindowModel&, ScriptedUserInterface&)> inWindow;
    bool outcome;
    // The notification once the window has closed ("" none; DIR the log's folder); null: not
    // looked at (a close races the conversion it stops).
    const char* notice;
  } cases[] = {
      {"closed without Convert", [](const TempDir&, WindowModel&, ScriptedUserInterface&) {}, true,
       ""},
      {"Convert wrote the export",
       [](const TempDir&, WindowModel& model, ScriptedUserInterface&) { model.convert(); }, true,
       "1 export written | run.dif in DIR: 1 row"},
      {"the export could not be written",
       [](const TempDir& dir, WindowModel& model, ScriptedUserInterface&) {
         std::filesystem::create_directory(dir.file("run.dif"));  // a folder in its place
         model.convert();
       },
       false, "run.csv not converted | run.csv: cannot create the export DIR/run.dif: is a folder"},
      {"a close stopped Convert",
       [](const TempDir&, WindowModel& model, ScriptedUserInterface&) {
         model.convert();
         model.stopConverting();
       },
       false, nullptr},
      {"a failed Convert, then one that wrote it",
       [](const TempDir& dir, WindowModel& model, ScriptedUserInterface& view) {
         std::filesystem::create_directory(dir.file("run.dif"));
         model.convert();
         view.pump.pump(model);
         std::filesystem::remove(dir.file("run.dif"));
         model.convert();
       },
       true, "1 export written | run.dif in DIR: 1 row"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    writeFile(dir.file("run.csv"), kLog);
    ScriptedUserInterface ui;
    ui.logsToChoose = {dir.file("run.csv")};
    ui.inWindow = [&](WindowModel& model, ScriptedUserInterface& view) {
      c.inWindow(dir, model, view);
    };
    ProgramState state;
    EXPECT_EQ(runProgram(state, ui, dir.file("quorvel.ini")), c.outcome);
    if (!c.notice) continue;
    std::string notice = c.notice;
    std::string folder = dir.file("");
    folder.pop_back();
    for (size_t at; (at = notice.find("DIR")) != std::string::npos;) notice.replace(at, 3, folder);
    EXPECT_EQ(ui.notices,
              notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{notice});
  }
}

// The window holds no rows of its log (it counts them), and its Convert writes what
// quorvel-convert writes for the log with the settings the window then saves.
TEST(ProgramFlow, TheWindowHoldsNoRowsAndConvertsAsTheConverterDoes) {
  TempDir dir;
  std::string log = "\"Time\",\"AFR\",\"RPM\",\"AFR\"\n";
  for (int i = 0; i < 5000; ++i)
    log += "12:00:" + std::to_string(10 + i % 40) + ".5," + std::to_string(i) + ",3500,14.1\n";
  writeFile(dir.file("run.csv"), log + "end\n");
  ScriptedUserInterface ui;
  ui.logsToChoose = {dir.file("run.csv")};
  ui.colorToChoose = 255;
  size_t rowsHeld = 1;
  int32_t rowsBeforeTheReading = -1;
  int32_t rowsCounted = 0;
  ProgramState state;
  ui.inWindow = [&](WindowModel& model, ScriptedUserInterface& window) {
    // The window is up before the rows are counted: its own reading counts them.
    rowsBeforeTheReading = model.progressMaximum();
    model.startReading(64);
    window.pump.pump(model, true);
    rowsHeld = state.log.dataRows.size();
    rowsCounted = model.progressMaximum();
    model.checkBoxClicked(2, false);
    model.swatchClicked(3);
    window.texts[nameFieldId(1)] = "Mixture";
    model.convert();
  };
  runProgram(state, ui, dir.file("quorvel.ini"));
  EXPECT_EQ(rowsHeld, 0u);
  EXPECT_EQ(rowsBeforeTheReading, 0);
  EXPECT_EQ(rowsCounted, 5000);
  ASSERT_TRUE(ui.errors.empty()) << ui.errors.front();

  // The converter's way with the saved settings.
  SettingsFile settings;
  settings.open(dir.file("quorvel.ini"), /*forWriting=*/false);
  ConversionRequest converter;
  applyChannelDefaults(converter.channelTable);
  converter.logPath = dir.file("run.csv");
  converter.exportPath = dir.file("converter.dif");
  converter.prepare = [&](const LogData& header, ChannelTable* table, std::string*, std::string*) {
    applyChannelSettings(settings, *table, header.fieldCount);
    return true;
  };
  const ConversionResult result = convertLogFile(converter);
  ASSERT_EQ(result.failure, ConversionFailure::kNone) << result.error;
  const std::string bytes = readFile(dir.file("run.dif"));
  EXPECT_NE(bytes.find("\"Mixture\""), std::string::npos);
  EXPECT_TRUE(bytes == readFile(dir.file("converter.dif")));
}

// Several logs, chosen together or named at the start: the first is shown, one "Convert"
// exports each, and the settings are saved once.
TEST(ProgramFlow, SeveralLogsShowTheFirstAndConvertEach) {
  for (bool named : {false, true}) {
    SCOPED_TRACE(named ? "named at the start" : "chosen in the dialog");
    TempDir dir;
    for (const char* name : {"a.csv", "b.csv"}) writeFile(dir.file(name), kLog);
    ScriptedUserInterface ui;
    ProgramState state;
    const std::vector<std::string> logs = {dir.file("a.csv"), dir.file("b.csv")};
    (named ? state.batchLogs : ui.logsToChoose) = logs;
    std::string shown;
    ui.inWindow = [&](WindowModel& model, ScriptedUserInterface&) {
      shown = model.statusText();
      model.convert();
    };
    runProgram(state, ui, dir.file("quorvel.ini"));
    EXPECT_EQ(shown, "a.csv (+1 more)");
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_TRUE(ui.closeRequested);
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"a.csv", "a.dif", "b.csv", "b.dif", "quorvel.ini"}));
  }
}

}  // namespace
}  // namespace quorvel
