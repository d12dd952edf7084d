#include "program_flow.h"

#include <cstdio>

#include "batch_conversion.h"
#include "channel_settings.h"
#include "conversion.h"
#include "conversion_notice.h"
#include "paths.h"
#include "program_environment.h"
#include "user_interface.h"

namespace quorvel {

namespace {

enum class WindowRun {
  kUnreadable,  // the log could not be read (told through ui)
  kNoWindow,    // the window could not be opened (told on stderr)
  kClosed,      // the window closed; the choices were saved (or the failure told)
};

// One window over state.logPath (the first of state.batchLogs): its header read, the saved
// choices loaded, the window run until it closes, the choices saved.
WindowRun runOneWindow(ProgramState& state, UserInterface& ui) {
  std::string err;
  // Only the header before the window appears, whatever the log's size: the window counts the
  // rows and traces the channels off its event loop once it is up. Convert reads each log
  // again, as quorvel-convert does.
  OpenedLog opened;
  if (!readLogHeader(state.logPath, state.channelTable, &opened, &err)) {
    ui.showError(aboutTheLog(state.logPath, unreadableLog(err)));
    return WindowRun::kUnreadable;
  }
  takeOpenedLog(state, std::move(opened), false);

  SettingsFile settings;
  loadChannelSettings(settings, state.settingsPath, state.channelTable, state.log.fieldCount);
  // Whoever will lose this window's choices is told before making them, over the window and
  // on stderr: a file that cannot be read, or one that cannot be rewritten (held by another
  // copy, read-only).
  const std::string shownPath = printablePath(state.settingsPath);
  const std::string reason = printablePath(settings.openError());
  std::string notice;
  if (settings.hold() == SettingsHold::kUnreadable)
    notice = "The settings file " + shownPath + " could not be read: " + reason +
             "; using the built-in defaults. Changes made now will not be saved.";
  else if (settings.hold() == SettingsHold::kReadOnly)
    notice = "The settings file " + shownPath + " cannot be saved: " + reason +
             ". Changes made now will not be saved.";
  if (settings.hold() == SettingsHold::kUnreadable)
    std::fprintf(stderr,
                 "quorvel: the settings file %s could not be read: %s; using the "
                 "built-in defaults\n",
                 shownPath.c_str(), reason.c_str());
  const bool toldAtStart = !notice.empty();
  state.notice = std::move(notice);  // told over the window once it is up
  if (!ui.runWindow(state)) {
    // Nothing was shown, so nothing was chosen: the settings file stays as it is.
    std::fputs("quorvel: the window could not be opened\n", stderr);
    return WindowRun::kNoWindow;
  }
  // The window stays shown, no longer answering, until the settings are saved.
  if (!saveChannelSettings(settings, state.channelTable, state.log.fieldCount, &err)) {
    std::fprintf(stderr, "quorvel: the settings file %s could not be saved: %s\n",
                 shownPath.c_str(), printablePath(err).c_str());
    // Not told twice: a file the start named as not to be saved fails here as foretold.
    if (!toldAtStart)
      ui.showError("The settings file " + shownPath + " could not be saved: " + printablePath(err) +
                   ".");
  }
  return WindowRun::kClosed;
}

}  // namespace

bool runProgram(ProgramState& state, UserInterface& ui, const std::string& settingsPath) {
  applyChannelDefaults(state.channelTable);
  // Logs named when the program was started (dropped on it, "Open with") need no dialog.
  if (state.batchLogs.empty() && !state.logPath.empty()) state.batchLogs = {state.logPath};
  if (state.batchLogs.empty()) state.batchLogs = ui.chooseLogs();
  if (state.batchLogs.empty()) return true;  // nothing chosen: nothing failed
  state.settingsPath = settingsPath;
  std::vector<std::string> shownBefore;  // the logs the window showed before a drop
  for (;;) {
    state.logPath = state.batchLogs.front();  // the first is shown; the others follow on Convert
    const WindowRun run = runOneWindow(state, ui);
    if (run == WindowRun::kUnreadable && !shownBefore.empty()) {
      // A dropped log that cannot be read: told, and the logs shown before come back.
      state.batchLogs = std::move(shownBefore);
      shownBefore.clear();
      applyChannelDefaults(state.channelTable);
      continue;
    }
    if (run != WindowRun::kClosed) return false;
    if (state.droppedLogs.empty()) break;
    // Logs dropped onto the window: opened as if the program had been started with them, with
    // the choices just saved.
    shownBefore = std::move(state.batchLogs);
    state.batchLogs = std::move(state.droppedLogs);
    state.droppedLogs.clear();
    state.log = LogData();
    state.convertReport = ConvertReport();  // told by that window already
    applyChannelDefaults(state.channelTable);
  }
  // The window is gone: what its Convert did, in a word from the desktop.
  const ConversionNotice notice = conversionNotice(state.convertReport, currentFolder());
  if (!notice.summary.empty()) ui.notify(notice.summary, notice.body);
  // A script that started the window learns whether every export it asked for was written.
  return !state.convertUnfinished;
}

}  // namespace quorvel
