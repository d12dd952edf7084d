// The real Win32 window under Wine: built for a log, then sent what a user's input produces
// (button clicks, typed texts, clicks on a swatch, Tab through the dialog manager, the close
// request), with the colour chooser and message box scripted.
#include "settings_window.h"
#include "text_box.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <oleacc.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "channel_settings.h"
#include "conversion.h"
#include "atomic_output_file.h"
#include "folders.h"
#include "program_flow.h"
#include "shell_notification.h"
#include "trace_picture.h"
#include "win32_user_interface.h"
#include "windows_text.h"
#include "../../tests/latch.h"
#include "../../tests/test_support.h"

namespace quorvel {
namespace {

using quorvel::testing::logHeader;
using quorvel::testing::readFile;
using quorvel::testing::TempDir;

const std::string kData = QUORVEL_TEST_DATA;

// The real dialogs' stand-ins; the window is the real one.
class ScriptedUserInterface : public Win32UserInterface {
 public:
  std::string logToChoose;
  int32_t colorToChoose = -1;
  std::vector<int32_t> choosersOpenedAt;
  std::vector<std::string> errors;
  std::function<void(SettingsWindow&)> whenBuilt;

  std::vector<std::string> chooseLogs() override {
    return logToChoose.empty() ? std::vector<std::string>{} : std::vector<std::string>{logToChoose};
  }
  std::vector<std::string> chooserTitles;  // each chooser's title
  int32_t chooseColor(int32_t initial, const std::string& title) override {
    choosersOpenedAt.push_back(initial);
    chooserTitles.push_back(title);
    return colorToChoose;
  }
  void showError(const std::string& text) override { errors.push_back(text); }
  // The message is recorded as any failure is; the offer of a folder is closed (the model's
  // tests choose folders).
  std::string showErrorOfferingFolder(const std::string& text, const std::string&) override {
    showError(text);
    return {};
  }
  std::vector<std::string> notices;  // each notification: "SUMMARY | BODY"
  bool throughTheShell = false;      // the real notification follows, window and all
  bool notificationsSeen = true;     // false: the window says what was written, then closes
  bool notificationsShown() override { return notificationsSeen; }
  void notify(const std::string& summary, const std::string& body) override {
    notices.push_back(summary + " | " + body);
    if (throughTheShell) Win32UserInterface::notify(summary, body);
  }

 protected:
  void windowBuilt(SettingsWindow& window) override {
    if (whenBuilt) whenBuilt(window);
  }
};

// Handles the messages waiting for the window, as its event loop does, and, while a Convert
// runs off the loop, those that come until it has ended.
void pump(SettingsWindow& window) {
  MSG msg;
  for (;;) {
    while (!window.closeRequested() && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
      window.handleMessage(msg);
    if (window.closeRequested() || !window.converting()) return;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
}

// A window over a log read from text, with the built-in defaults, built.
struct WindowOnLog {
  explicit WindowOnLog(const std::string& text, const std::string& name = "log.csv")
      : window(state, ui) {
    applyChannelDefaults(state.channelTable);
    state.logPath = dir.file(name);
    std::string err;
    EXPECT_TRUE(replaceFile(state.logPath, text, &err)) << err;  // UTF-8 names too
    OpenedLog opened;
    EXPECT_TRUE(surveyLogFile(state.logPath, state.channelTable, &opened, &err)) << err;
    takeOpenedLog(state, std::move(opened));
  }
  TempDir dir;
  ProgramState state;
  ScriptedUserInterface ui;
  SettingsWindow window;
};

RECT clientRectOf(const SettingsWindow& window, HWND control) {
  RECT rect;
  ::GetWindowRect(control, &rect);
  ::MapWindowPoints(nullptr, window.window(), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int focusedId() { return ::GetDlgCtrlID(::GetFocus()); }

void pressTab(SettingsWindow& window, bool shift) {
  BYTE keys[256];
  ::GetKeyboardState(keys);
  keys[VK_SHIFT] = shift ? 0x80 : 0;
  ::SetKeyboardState(keys);
  MSG msg = {::GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {}};
  window.handleMessage(msg);
  keys[VK_SHIFT] = 0;
  ::SetKeyboardState(keys);
}

void postClick(HWND control) {
  ::PostMessageW(control, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ::PostMessageW(control, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// A control as it paints itself (WM_PRINTCLIENT into a picture of its size): each pixel as
// 0x00BBGGRR, row by row.
struct Painted {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  bool operator==(const Painted& other) const { return pixels == other.pixels; }
};

Painted paintedPicture(HWND control) {
  RECT client;
  ::GetClientRect(control, &client);
  Painted painted;
  painted.width = client.right;
  painted.height = client.bottom;
  HDC screen = ::GetDC(nullptr);
  HDC context = ::CreateCompatibleDC(screen);
  HBITMAP picture = ::CreateCompatibleBitmap(screen, painted.width, painted.height);
  HGDIOBJ previous = ::SelectObject(context, picture);
  ::SendMessageW(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(context),
                 PRF_CLIENT | PRF_ERASEBKGND);
  for (int y = 0; y < painted.height; ++y)
    for (int x = 0; x < painted.width; ++x) painted.pixels.push_back(::GetPixel(context, x, y));
  ::SelectObject(context, previous);
  ::DeleteObject(picture);
  ::DeleteDC(context);
  ::ReleaseDC(nullptr, screen);
  return painted;
}

// The colour a swatch shows in its middle, as 0x00BBGGRR.
int32_t swatchColor(HWND swatch) {
  const Painted painted = paintedPicture(swatch);
  return static_cast<int32_t>(painted.at(painted.width / 2, painted.height / 2));
}

TEST(Win32Window, ControlsStandWhereTheSharedTablePutsThem) {
  // A file with no header, or one that names no channel, is no log: no window opens on it.
  for (int fields : {2, 4, 10}) {
    SCOPED_TRACE(fields);
    WindowOnLog on(logHeader(fields, "\r\n") + "1\r\nz\r\n");
    ASSERT_TRUE(on.window.build());
    ASSERT_EQ(on.window.dpi(), 96);
    HWND window = on.window.window();
    wchar_t title[64];
    ::GetWindowTextW(window, title, 64);
    EXPECT_EQ(narrow(title), kWindowTitle);
    RECT client;
    ::GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 500);
    EXPECT_EQ(client.bottom - client.top, 370);
    const LONG style = ::GetWindowLongW(window, GWL_STYLE);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
    for (const ControlSpec& entry : windowControls(on.state.log.fieldCount)) {
      HWND control = on.window.control(entry.id);
      ASSERT_NE(control, nullptr) << entry.id;
      RECT rect = clientRectOf(on.window, control);
      EXPECT_EQ(rect.left, entry.x) << entry.id;
      EXPECT_EQ(rect.top, entry.y) << entry.id;
      EXPECT_EQ(rect.right - rect.left, entry.width) << entry.id;
      EXPECT_EQ(rect.bottom - rect.top, entry.height) << entry.id;
      EXPECT_EQ(::IsWindowVisible(control) != 0, true);
      const LONG controlStyle = ::GetWindowLongW(control, GWL_STYLE);
      EXPECT_EQ((controlStyle & WS_TABSTOP) != 0, takesFocus(entry.kind)) << entry.id;
      if (entry.kind == ControlKind::kSwatch) {
        EXPECT_EQ(controlStyle & BS_TYPEMASK, BS_OWNERDRAW);  // a button that paints its colour
      }
    }
    EXPECT_EQ(on.window.control(100 + lastChannel(on.state.log.fieldCount) + 1), nullptr);
    // The status bar: the name's 200 pixels, then the progress field to the window's right
    // edge, the indicator inside it.
    int edges[2] = {};
    ASSERT_EQ(
        ::SendMessageW(on.window.statusBar(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges)), 2);
    EXPECT_EQ(edges[0], 200);
    EXPECT_EQ(edges[1], -1);
    RECT bar;
    ::GetWindowRect(on.window.statusBar(), &bar);
    RECT progress;
    ::GetWindowRect(on.window.progressBar(), &progress);
    EXPECT_EQ(progress.left - bar.left, 202);
    EXPECT_EQ(progress.right - progress.left, 292);
    EXPECT_EQ(bar.right - progress.right, 6);
    EXPECT_GE(bar.bottom - bar.top, 18);
  }
}

TEST(Win32Window, TabFollowsCreationOrderAndWraps) {
  WindowOnLog on(logHeader(3, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  ::SetFocus(on.window.control(101));
  // By row: in use, name, unit, colour; then the buttons.
  for (int id : {111, 121, 131, 102, 112, 122, 132, 140, 150, 101, 111}) {
    pressTab(on.window, false);
    EXPECT_EQ(focusedId(), id);
  }
  pressTab(on.window, true);
  EXPECT_EQ(focusedId(), 101);
  pressTab(on.window, true);
  EXPECT_EQ(focusedId(), 150);
}

TEST(Win32Window, CheckBoxesSwatchesAndResetChangeTheTable) {
  WindowOnLog on(logHeader(4, "\r\n") + "1\r\nz\r\n");
  on.state.channelTable[2].color = -1;
  ASSERT_TRUE(on.window.build());
  EXPECT_EQ(swatchColor(on.window.control(131)), 14418139);

  ::SendMessageW(on.window.control(101), BM_CLICK, 0, 0);
  EXPECT_EQ(on.state.channelTable[1].enabled, 0);
  ::SendMessageW(on.window.control(101), BM_CLICK, 0, 0);
  EXPECT_EQ(on.state.channelTable[1].enabled, 1);

  on.ui.colorToChoose = 255;
  ::SendMessageW(on.window.control(131), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ::SendMessageW(on.window.control(131), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  pump(on.window);
  ASSERT_EQ(on.ui.choosersOpenedAt, std::vector<int32_t>{14418139});
  EXPECT_EQ(on.state.channelTable[1].color, 255);
  EXPECT_EQ(swatchColor(on.window.control(131)), 255);
  ::SendMessageW(on.window.control(132), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ::SendMessageW(on.window.control(132), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(on.ui.choosersOpenedAt.back(), 0);  // a colour of -1 opens at black
  ::SendMessageW(on.window.control(131), WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
  ::SendMessageW(on.window.control(131), WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  EXPECT_EQ(on.ui.choosersOpenedAt.size(), 2u);  // a right click opens nothing

  ::SetWindowTextW(on.window.control(113), L"typed");
  on.state.channelTable[3].enabled = 0;
  ::SendMessageW(on.window.control(150), BM_CLICK, 0, 0);
  EXPECT_EQ(on.state.channelTable[1].color, 14418139);
  EXPECT_EQ(on.state.channelTable[3].enabled, 1);
  EXPECT_EQ(::SendMessageW(on.window.control(103), BM_GETCHECK, 0, 0), BST_CHECKED);
  wchar_t name[32];
  ::GetWindowTextW(on.window.control(113), name, 32);
  EXPECT_EQ(narrow(name), "C3");
  EXPECT_FALSE(on.window.closeRequested());
}

void pressKey(SettingsWindow& window, WPARAM key) {
  for (UINT message : {WM_KEYDOWN, WM_KEYUP}) {
    MSG msg = {::GetFocus(), message, key, message == WM_KEYUP ? 0xC0000001 : 1, 0, {}};
    window.handleMessage(msg);
  }
}

// Alt with a letter, as the keyboard sends it while the window has the focus: the key down
// with Alt held (which TranslateMessage turns into WM_SYSCHAR, pumped through the window), and
// the key up.
void pressAlt(SettingsWindow& window, char letter) {
  MSG down = {::GetFocus(), WM_SYSKEYDOWN, static_cast<WPARAM>(letter), 0x20000001, 0, {}};
  window.handleMessage(down);
  pump(window);
  MSG up = {::GetFocus(), WM_SYSKEYUP, static_cast<WPARAM>(letter), 0xE0000001, 0, {}};
  window.handleMessage(up);
  pump(window);
}

// Alt+R presses "Reset" and Alt+C "Convert", from wherever the focus is, as the buttons'
// marked letters say.
TEST(Win32Window, AltRAndAltCPressTheButtons) {
  WindowOnLog on(logHeader(4, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  ::SetForegroundWindow(on.window.window());
  ::SetFocus(on.window.control(unitFieldId(2)));
  on.state.channelTable[3].enabled = 0;
  pressAlt(on.window, 'R');
  EXPECT_EQ(on.state.channelTable[3].enabled, 1);
  EXPECT_FALSE(on.window.closeRequested());
  pressAlt(on.window, 'C');
  pump(on.window);
  EXPECT_TRUE(on.window.closeRequested());
  EXPECT_TRUE(std::filesystem::exists(on.dir.file("log.dif")));
}

// The swatch by keyboard: Tab reaches it after the row's unit, Space and Enter open the
// chooser, the focus stays on it, and its focus shows as a frame black outside and white
// inside, on any colour.
TEST(Win32Window, ASwatchByKeyboard) {
  WindowOnLog on(logHeader(3, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  ::SetForegroundWindow(on.window.window());
  ::SetFocus(on.window.control(unitFieldId(2)));
  pressTab(on.window, false);
  HWND swatch = on.window.control(swatchId(2));
  ASSERT_EQ(::GetFocus(), swatch);
  int32_t chosen = 0x10;
  for (WPARAM key : {WPARAM{VK_SPACE}, WPARAM{VK_RETURN}}) {
    on.ui.colorToChoose = ++chosen;
    pressKey(on.window, key);
    pump(on.window);
    EXPECT_EQ(on.state.channelTable[2].color, chosen) << "key " << key;
    EXPECT_EQ(::GetFocus(), swatch);
  }
  EXPECT_EQ(on.ui.choosersOpenedAt.size(), 2u);
  const int edge = std::max(1, ::MulDiv(1, on.window.dpi(), 96));  // the frame's thickness
  for (int32_t color : {0x000000, 0xFFFFFF}) {
    on.ui.colorToChoose = color;
    pressKey(on.window, VK_SPACE);
    pump(on.window);
    const Painted focused = paintedPicture(swatch);
    const int middle = focused.height / 2;
    EXPECT_EQ(focused.at(edge, middle), RGB(0, 0, 0)) << "no black frame on " << color;
    EXPECT_EQ(focused.at(2 * edge, middle), RGB(255, 255, 255)) << "no white frame on " << color;
    EXPECT_EQ(focused.at(focused.width / 2, middle), static_cast<COLORREF>(color));
  }
  ::SetFocus(on.window.control(unitFieldId(2)));
  const Painted unfocused = paintedPicture(swatch);
  EXPECT_EQ(unfocused.at(edge, unfocused.height / 2), RGB(255, 255, 255));  // no frame
}

// A check box has no caption to draw the focus round: the focus is drawn round the box, so a
// focused one differs from an unfocused one on screen.
TEST(Win32Window, AFocusedCheckBoxShowsIt) {
  WindowOnLog on(logHeader(3, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  ::SetForegroundWindow(on.window.window());
  HWND box = on.window.control(checkBoxId(2));
  ::SetFocus(on.window.control(nameFieldId(1)));
  const Painted unfocused = paintedPicture(box);
  ::SetFocus(box);
  const Painted focused = paintedPicture(box);
  EXPECT_FALSE(focused == unfocused) << "the focus does not show";
  ::SetFocus(on.window.control(nameFieldId(1)));
  EXPECT_TRUE(paintedPicture(box) == unfocused) << "the focus mark stays after the focus left";
}

// Convert through the whole program: the export byte for byte as on Linux, the window closes
// by itself, the settings are saved.
TEST(Win32Window, ConvertWritesTheExportThenTheSettingsAreSaved) {
  TempDir dir;
  std::filesystem::copy_file(kData + "/three_channels.csv", dir.file("three_channels.csv"));
  std::filesystem::copy_file(kData + "/three_channels.ini", dir.file("quorvel.ini"));
  ScriptedUserInterface ui;
  ui.logToChoose = dir.file("three_channels.csv");
  ui.whenBuilt = [](SettingsWindow& window) {
    ::PostMessageW(window.control(kConvertId), BM_CLICK, 0, 0);
  };
  ProgramState state;
  runProgram(state, ui, dir.file("quorvel.ini"));
  EXPECT_TRUE(ui.errors.empty());
  EXPECT_EQ(readFile(dir.file("three_channels.dif")), readFile(kData + "/three_channels.dif"));
  ASSERT_NE(ui.window(), nullptr);
  EXPECT_TRUE(ui.window()->closeRequested());
  const std::string settings = readFile(dir.file("quorvel.ini"));
  EXPECT_NE(settings.find("[Channel3]\r\nUnit = \xC2\xB0"
                          "C\r\nColor = 255\r\nEnabled = 1\r\n"
                          "Name = Oil - Temp\r\n"),
            std::string::npos)
      << settings;
}

// Once Convert has written its export the window leaves the screen before the shell is told
// (it no longer answers, and the shell may take its time).
TEST(Win32Window, TheWindowIsGoneBeforeTheNotification) {
  TempDir dir;
  std::filesystem::copy_file(kData + "/three_channels.csv", dir.file("three_channels.csv"));
  ScriptedUserInterface ui;
  ui.logToChoose = dir.file("three_channels.csv");
  ui.throughTheShell = true;
  HWND shown = nullptr;
  ui.whenBuilt = [&](SettingsWindow& window) {
    shown = window.window();
    ::PostMessageW(window.control(kConvertId), BM_CLICK, 0, 0);
  };
  ProgramState state;
  EXPECT_TRUE(runProgram(state, ui, dir.file("quorvel.ini")));
  ASSERT_EQ(ui.notices.size(), 1u);
  EXPECT_EQ(ui.notices[0].rfind("1 export written | three_channels.dif in ", 0), 0u)
      << ui.notices[0];
  EXPECT_EQ(ui.window(), nullptr);
  EXPECT_FALSE(::IsWindow(shown));
}

// Where the shell has no notification area, the status bar says what was written while the
// window stays for a moment, its input still shut out; then its own timer closes it.
TEST(Win32Window, WithoutANotificationAreaTheStatusBarSaysWhatWasWritten) {
  WindowOnLog on(logHeader(3, "\r\n") + "12:00:00.000,1,2\r\n12:00:00.100,1,2\r\nz\r\n",
                 "run 7.csv");
  on.ui.notificationsSeen = false;
  ASSERT_TRUE(on.window.build());
  ::SendMessageW(on.window.control(kConvertId), BM_CLICK, 0, 0);
  pump(on.window);
  EXPECT_FALSE(on.window.closeRequested());
  wchar_t text[128] = {};
  ::SendMessageW(on.window.statusBar(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(narrow(text), "\tWritten: run 7.dif, 2 rows");
  EXPECT_FALSE(::IsWindowEnabled(on.window.control(kConvertId)));
  MSG msg;
  while (!on.window.closeRequested() && ::GetMessageW(&msg, nullptr, 0, 0) > 0)
    on.window.handleMessage(msg);
  EXPECT_TRUE(on.window.closeRequested());
  EXPECT_TRUE(on.ui.errors.empty());
}

// The offer of another folder as the user meets it: a task dialog with "Choose a folder..."
// beside OK; that button opens the system's folder chooser, titled for its job, and the folder
// chosen there is the answer; OK alone answers nothing. Each dialog is acted on as it is
// activated.
struct DialogScript {
  std::string folder;             // what the chooser is given; empty: the message's OK is pressed
  std::vector<std::string> seen;  // the title of each dialog that appeared
  bool refused = false;           // a dialog no step expects appeared
};
DialogScript* script = nullptr;

HWND childWithText(HWND parent, const std::wstring& text) {
  struct Search {
    const std::wstring& text;
    HWND found;
  } search{text, nullptr};
  ::EnumChildWindows(
      parent,
      [](HWND child, LPARAM l) -> BOOL {
        auto* s = reinterpret_cast<Search*>(l);
        wchar_t caption[256] = {};
        ::GetWindowTextW(child, caption, 256);
        if (s->text == caption) s->found = child;
        return s->found == nullptr;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A window of this thread is being activated: a dialog the script acts on, by its title.
LRESULT CALLBACK dialogActivated(int code, WPARAM w, LPARAM l) {
  if (code != HCBT_ACTIVATE || !script) return ::CallNextHookEx(nullptr, code, w, l);
  HWND window = reinterpret_cast<HWND>(w);
  wchar_t title[256] = {};
  ::GetWindowTextW(window, title, 256);
  const std::string seen = narrow(title);
  if (seen.empty()) return ::CallNextHookEx(nullptr, code, w, l);
  script->seen.push_back(seen);
  if (seen == kMessageCaption) {
    HWND button = childWithText(window, script->folder.empty() ? L"OK" : widen(kChooseFolder));
    if (button) ::PostMessageW(button, BM_CLICK, 0, 0);
  } else if (seen == kChooseFolderTitle && !script->refused) {
    HWND name = ::FindWindowExW(window, nullptr, L"Edit", nullptr);
    ::SetWindowTextW(name, widen(script->folder).c_str());
    ::PostMessageW(window, WM_COMMAND, IDOK, 0);
  } else {
    // Anything else (a complaint about what was typed) is dismissed, and the chooser then
    // cancelled: the test fails instead of waiting.
    script->refused = true;
    ::PostMessageW(window, WM_COMMAND, seen == kChooseFolderTitle ? IDCANCEL : IDOK, 0);
  }
  return ::CallNextHookEx(nullptr, code, w, l);
}

TEST(Win32Window, TheMessageOffersAFolderChooser) {
  TempDir dir;
  std::string out = dir.file("out");
  std::replace(out.begin(), out.end(), '/', '\\');  // as the chooser gives it
  ASSERT_TRUE(::CreateDirectoryW(widen(out).c_str(), nullptr));
  HHOOK hook = ::SetWindowsHookExW(WH_CBT, dialogActivated, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  Win32UserInterface ui;
  for (const std::string& folder : {out, std::string()}) {
    DialogScript told{folder, {}, false};
    script = &told;
    const std::string answer =
        ui.showErrorOfferingFolder("Cannot create the export: permission denied", dir.path());
    script = nullptr;
    EXPECT_EQ(answer, folder);
    const std::vector<std::string> titles =
        folder.empty() ? std::vector<std::string>{kMessageCaption}
                       : std::vector<std::string>{kMessageCaption, kChooseFolderTitle};
    EXPECT_EQ(told.seen, titles);
  }
  ::UnhookWindowsHookEx(hook);
}

// What the text box showed, as seen from a hook when it was activated.
struct TextBoxSeen {
  bool fixedPitch = false;
  std::wstring text;
  RECT outer = {};
};
TextBoxSeen* textBoxSeen = nullptr;

LRESULT CALLBACK textBoxActivated(int code, WPARAM w, LPARAM l) {
  if (code == HCBT_ACTIVATE && textBoxSeen) {
    HWND box = reinterpret_cast<HWND>(w);
    HWND text = ::GetDlgItem(box, kTextBoxTextId);
    if (text) {
      HDC context = ::GetDC(text);
      HGDIOBJ previous =
          ::SelectObject(context, reinterpret_cast<HFONT>(::SendMessageW(text, WM_GETFONT, 0, 0)));
      TEXTMETRICW metrics = {};
      ::GetTextMetricsW(context, &metrics);
      ::SelectObject(context, previous);
      ::ReleaseDC(text, context);
      // The bit's name is the wrong way round: set, the font is of variable pitch.
      textBoxSeen->fixedPitch = (metrics.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0;
      std::wstring shown(static_cast<size_t>(::GetWindowTextLengthW(text)) + 1, L'\0');
      shown.resize(static_cast<size_t>(
          ::GetWindowTextW(text, shown.data(), static_cast<int>(shown.size()))));
      textBoxSeen->text = shown;
      ::GetWindowRect(box, &textBoxSeen->outer);
      // Enter closes it, as OK does (otherwise the test waits until its time is up).
      ::PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0);
    }
  }
  return ::CallNextHookEx(nullptr, code, w, l);
}

// The usage in its box: set in a fixed-width font, so that its options and their meanings
// line up (a message box sets it in the proportional one), the whole text (CR LF ends), on the
// work area, and Enter closing it. A text too large for the screen scrolls within it.
TEST(Win32Window, TheUsageBoxSetsItsColumnsInAFixedWidthFont) {
  HHOOK hook = ::SetWindowsHookExW(WH_CBT, textBoxActivated, nullptr, ::GetCurrentThreadId());
  ASSERT_NE(hook, nullptr);
  RECT work;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  const std::string usage = "Usage: quorvel [LOG...]\n\n  -h, --help     show this help\n";
  std::string huge;
  for (int line = 0; line < 400; ++line) huge += std::string(300, 'x') + "\n";
  for (const std::string& text : {usage, huge}) {
    SCOPED_TRACE(text.size());
    TextBoxSeen seen;
    textBoxSeen = &seen;
    EXPECT_TRUE(showTextBox(nullptr, "Quorvel", text));
    textBoxSeen = nullptr;
    EXPECT_TRUE(seen.fixedPitch);
    std::wstring expected;
    for (const wchar_t c : widen(text))
      expected += c == L'\n' ? std::wstring(L"\r\n") : std::wstring(1, c);
    EXPECT_TRUE(seen.text == expected) << narrow(seen.text.substr(0, 80));
    EXPECT_GE(seen.outer.left, work.left);
    EXPECT_GE(seen.outer.top, work.top);
    EXPECT_LE(seen.outer.right, work.right);
    EXPECT_LE(seen.outer.bottom, work.bottom);
  }
  ::UnhookWindowsHookEx(hook);
}

// Esc closes the window as its close button does, from any control.
TEST(Win32Window, EscClosesTheWindowAsItsCloseButtonDoes) {
  WindowOnLog on(logHeader(3, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  ::SetFocus(on.window.control(nameFieldId(2)));
  ::PostMessageW(on.window.control(nameFieldId(2)), WM_KEYDOWN, VK_ESCAPE, 0);
  pump(on.window);
  EXPECT_TRUE(on.window.closeRequested());
}

TEST(Win32Window, AFailedExportIsShownAndTheWindowStaysOpen) {
  WindowOnLog on(logHeader(2, "\r\n") + "1\r\n2\r\nz\r\n");
  std::filesystem::create_directory(on.dir.file("log.dif"));  // in the export's way
  ASSERT_TRUE(on.window.build());
  ::SendMessageW(on.window.control(kConvertId), BM_CLICK, 0, 0);
  pump(on.window);
  EXPECT_FALSE(on.window.closeRequested());
  ASSERT_EQ(on.ui.errors.size(), 1u);
  EXPECT_EQ(on.ui.errors[0],
            "Cannot create the export " + on.dir.file("log.dif") + ": is a folder");
  EXPECT_FALSE(on.window.inputClosed());
  EXPECT_EQ(::SendMessageW(on.window.progressBar(), PBM_GETPOS, 0, 0), 0);
}

// Clicks that queue up while the export runs are not handled: what is saved is what the
// window held at Convert.
TEST(Win32Window, InputQueuedDuringConvertIsNotHandled) {
  std::string log = logHeader(4, "\r\n");
  for (int i = 0; i < 500; ++i) log += "12:00:00.000,1,2,3\r\n";
  WindowOnLog on(log + "z\r\n");
  ASSERT_TRUE(on.window.build());
  ::SendMessageW(on.window.control(103), BM_CLICK, 0, 0);  // untick channel 3 first
  ASSERT_EQ(on.state.channelTable[3].enabled, 0);
  postClick(on.window.control(101));  // queued behind the export
  postClick(on.window.control(kResetId));
  postClick(on.window.control(kConvertId));
  ::SendMessageW(on.window.control(kConvertId), BM_CLICK, 0, 0);
  pump(on.window);
  EXPECT_TRUE(on.window.closeRequested());
  EXPECT_EQ(on.state.channelTable[1].enabled, 1);
  EXPECT_EQ(on.state.channelTable[3].enabled, 0);  // no Reset
  EXPECT_NE(readFile(on.dir.file("log.dif")).find("TUPLES\r\n0,3\r\n"), std::string::npos);
}

TEST(Win32Window, TextsAreTakenAsTypedOnOneLine) {
  WindowOnLog on(logHeader(3, "\r\n") + "12:00:00.000,1,2\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  ::SetWindowTextW(on.window.control(112), widen("Oil - Temp").c_str());
  ::SetWindowTextW(on.window.control(122), widen("\xC2\xB0"
                                                 "C")
                                               .c_str());
  ::SendMessageW(on.window.control(kConvertId), BM_CLICK, 0, 0);
  pump(on.window);  // Convert runs off the message loop
  EXPECT_EQ(on.state.channelTable[2].name, "Oil - Temp");
  EXPECT_NE(readFile(on.dir.file("log.dif"))
                .find("\"Oil__Temp (\xC2\xB0"
                      "C)\""),
            std::string::npos);
}

// A name far longer than an edit control's usual limit, entered as typing or a paste enters
// it, reaches the export whole.
TEST(Win32Window, AVeryLongTypedNameReachesTheExportWhole) {
  WindowOnLog on(logHeader(3, "\r\n") + "12:00:00.000,1,2\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  const std::string longName(40000, 'n');
  HWND name = on.window.control(112);
  ::SetWindowTextW(name, L"");
  ::SendMessageW(name, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(widen(longName).c_str()));
  EXPECT_EQ(::GetWindowTextLengthW(name), 40000);
  ::SendMessageW(on.window.control(kConvertId), BM_CLICK, 0, 0);
  pump(on.window);  // Convert runs off the message loop
  EXPECT_EQ(on.state.channelTable[2].name, longName);
  EXPECT_NE(readFile(on.dir.file("log.dif")).find("\"" + longName + "\""), std::string::npos);
}

// A log whose name is not ASCII opens, converts, and its name shows in the status bar.
TEST(Win32Window, ANonAsciiLogNameOpensConvertsAndIsShown) {
  const std::string name = "caf\xC3\xA9 \xE2\x82\xAC 7.csv";
  WindowOnLog on(logHeader(2, "\r\n") + "12:00:00.000,1\r\nz\r\n", name);
  ASSERT_TRUE(on.window.build());
  wchar_t text[128] = {};
  ::SendMessageW(on.window.statusBar(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(narrow(text), "\t" + name);
  ::SendMessageW(on.window.control(kConvertId), BM_CLICK, 0, 0);
  pump(on.window);  // Convert runs off the message loop
  EXPECT_TRUE(on.ui.errors.empty());
  EXPECT_TRUE(pathExists(on.dir.file("caf\xC3\xA9 \xE2\x82\xAC 7.dif")));
}

// Moved to a monitor of 144 DPI, the window lays the same table out at one and a half times
// the size (rounded as Windows rounds: MulDiv).
TEST(Win32Window, ADpiChangeScalesTheLayout) {
  WindowOnLog on(logHeader(4, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  RECT outer;
  ::GetWindowRect(on.window.window(), &outer);
  RECT suggested = {outer.left, outer.top, outer.left + 600, outer.top + 620};
  ::SendMessageW(on.window.window(), WM_DPICHANGED, MAKEWPARAM(144, 144),
                 reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(on.window.dpi(), 144);
  for (const ControlSpec& entry : windowControls(on.state.log.fieldCount)) {
    RECT rect = clientRectOf(on.window, on.window.control(entry.id));
    auto scaled = [](int pixels) { return ::MulDiv(pixels, 144, 96); };
    EXPECT_EQ(rect.left, scaled(entry.x)) << entry.id;
    EXPECT_EQ(rect.top, scaled(entry.y)) << entry.id;
    EXPECT_EQ(rect.right - rect.left, scaled(entry.width)) << entry.id;
    EXPECT_EQ(rect.bottom - rect.top, scaled(entry.height)) << entry.id;
  }
  int edges[2] = {};
  ::SendMessageW(on.window.statusBar(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  EXPECT_EQ(edges[0], 300);
  RECT client, progress = clientRectOf(on.window, on.window.progressBar());
  ::GetClientRect(on.window.window(), &client);
  EXPECT_LE(progress.right, client.right) << "the bar runs past the window's edge";
  EXPECT_GT(progress.right, client.right - 20);
}

// Several logs: one click on "Convert" writes every export (the model's rules are tested in
// window_model_test), and the status bar shows each log as the model asks.
// While a batch converts the window keeps handling its messages (the status bar names the log
// being converted); closing it then stops the conversion within a moment: the log being
// written keeps its earlier export and no temporary, the converted ones keep theirs, the rest
// are not touched.
TEST(Win32Window, ClosingDuringABatchStopsIt) {
  WindowOnLog on(logHeader(3, "\r\n") + "12:00:00.000,1,2\r\nz\r\n", "a.csv");
  std::string err;
  ASSERT_TRUE(replaceFile(
      on.dir.file("b.csv"),
      logHeader(3, "\r\n") + quorvel::testing::repeated("12:00:00.000,5,6\r\n", 3000000) + "z\r\n",
      &err));
  ASSERT_TRUE(
      replaceFile(on.dir.file("c.csv"), logHeader(3, "\r\n") + "12:00:00.000,7,8\r\nz\r\n", &err));
  ASSERT_TRUE(replaceFile(on.dir.file("b.dif"), "earlier export", &err));
  on.state.batchLogs = {on.dir.file("a.csv"), on.dir.file("b.csv"), on.dir.file("c.csv")};
  ASSERT_TRUE(on.window.build());
  ::SendMessageW(on.window.control(kConvertId), BM_CLICK, 0, 0);
  EXPECT_TRUE(on.window.converting());  // the click returned at once
  // The window's loop, until the status bar names the second log; then the window is closed.
  bool second = false;
  for (int rounds = 0; rounds < 2000 && !second && on.window.converting(); ++rounds) {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) on.window.handleMessage(msg);
    wchar_t text[64] = {};
    ::SendMessageW(on.window.statusBar(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    second = narrow(text) == "\tConverting b.csv (2 of 3)";
    if (!second) ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
  ASSERT_TRUE(second);
  ::SendMessageW(on.window.window(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(on.window.closeRequested());
  EXPECT_FALSE(on.window.converting());
  EXPECT_EQ(readFile(on.dir.file("b.dif")), "earlier export");
  EXPECT_TRUE(pathExists(on.dir.file("a.dif")));
  EXPECT_FALSE(pathExists(on.dir.file("c.dif")));
  EXPECT_EQ(on.dir.entries(), (std::vector<std::string>{"a.csv", "a.dif", "b.csv", "b.dif",
                                                        "c.csv"}));  // no temporary
  EXPECT_TRUE(on.ui.errors.empty());
}

TEST(Win32Window, ConvertWritesEveryLogOfTheBatch) {
  WindowOnLog on(logHeader(3, "\r\n") + "12:00:00.000,1,2\r\nz\r\n", "a.csv");
  std::string err;
  for (const char* name : {"b.csv", "c.csv"})
    ASSERT_TRUE(
        replaceFile(on.dir.file(name), logHeader(3, "\r\n") + "12:00:00.000,5,6\r\nz\r\n", &err));
  on.state.batchLogs = {on.dir.file("a.csv"), on.dir.file("b.csv"), on.dir.file("c.csv")};
  ASSERT_TRUE(on.window.build());
  wchar_t before[64] = {};
  ::SendMessageW(on.window.statusBar(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(before));
  EXPECT_EQ(narrow(before), "\ta.csv (+2 more)");  // the first log, and how many follow
  on.window.showStatus("b.csv (2 of 3)", on.dir.file("b.csv"), 500);
  wchar_t text[64] = {};
  ::SendMessageW(on.window.statusBar(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(narrow(text), "\tb.csv (2 of 3)");
  EXPECT_EQ(::SendMessageW(on.window.progressBar(), PBM_GETRANGE, FALSE, 0), 500);
  ::SendMessageW(on.window.control(kConvertId), BM_CLICK, 0, 0);
  pump(on.window);  // Convert runs off the message loop
  EXPECT_TRUE(on.ui.errors.empty());
  for (const char* name : {"a.dif", "b.dif", "c.dif"})
    EXPECT_TRUE(pathExists(on.dir.file(name))) << name;
  pump(on.window);
  EXPECT_TRUE(on.window.closeRequested());
}

// At the system's DPI (make test-windows runs this case at 96, 120, 144 and 192 DPI, each in
// a Wine prefix of its own, and on a screen smaller than the window): every control is the
// table's rectangle scaled by dpi / 96, none overlaps another or the status bar, the font is
// the system's scaled once (not twice), and the client area keeps its scaled size even where
// the screen is smaller, the window then placed at 0.
TEST(Win32Window, LayoutFollowsTheSystemDpi) {
  // As the program's manifest declares it.
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  HDC screen = ::GetDC(nullptr);
  const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
  ::ReleaseDC(nullptr, screen);
  std::cout << "system DPI " << dpi << ", screen " << ::GetSystemMetrics(SM_CXSCREEN) << " x "
            << ::GetSystemMetrics(SM_CYSCREEN) << "\n";
  WindowOnLog on(logHeader(10, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  ASSERT_EQ(on.window.dpi(), dpi);
  auto scaled = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
  HWND window = on.window.window();
  RECT client;
  ::GetClientRect(window, &client);
  const WindowFit& fit = on.window.fit();
  EXPECT_EQ(client.right, scaled(fit.clientWidth));
  EXPECT_EQ(client.bottom, scaled(fit.clientHeight));
  RECT outer;
  ::GetWindowRect(window, &outer);
  if (outer.right - outer.left > ::GetSystemMetrics(SM_CXSCREEN)) {
    EXPECT_EQ(outer.left, 0);
  }
  // The height fitted to the screen: the table's where it fits, else shortened to the screen.
  RECT work;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_EQ(fit.clientHeight == kClientHeight, !fit.scrolls());
  if (fit.scrolls()) {
    EXPECT_GE(outer.top, work.top);
    EXPECT_LE(outer.bottom, work.bottom);
  }

  // Each control where the fitted table puts it; the rows in their band, those in its view
  // over no other control.
  RECT band = clientRectOf(on.window, on.window.rowsBand());
  EXPECT_EQ(band.top, scaled(kRowsTop));
  EXPECT_NEAR(band.bottom - band.top, scaled(fit.rowsHeight), 1);
  std::vector<RECT> placed;
  for (const ControlSpec& entry : windowControls(on.state.log.fieldCount)) {
    RECT rect = clientRectOf(on.window, on.window.control(entry.id));
    const ControlSpec fitted = fittedPlace(entry, fit);
    const int top = entry.channel != 0 ? scaled(kRowsTop) + scaled(fitted.y) : scaled(fitted.y);
    EXPECT_NEAR(rect.left, scaled(entry.x), 1) << entry.id;
    EXPECT_NEAR(rect.top, top, 1) << entry.id;
    EXPECT_NEAR(rect.right - rect.left, scaled(fitted.width), 1) << entry.id;
    EXPECT_NEAR(rect.bottom - rect.top, scaled(entry.height), 1) << entry.id;
    if (entry.channel != 0 && rect.bottom > band.bottom) continue;  // scrolled out of view
    for (const RECT& other : placed) {
      RECT both;
      EXPECT_FALSE(::IntersectRect(&both, &rect, &other)) << entry.id << " overlaps a control";
    }
    placed.push_back(rect);
  }
  RECT bar = clientRectOf(on.window, on.window.statusBar());
  for (const RECT& rect : placed) EXPECT_LE(rect.bottom, bar.top) << "under the status bar";
  // The progress field runs to the window's right edge, and the bar ends inside it: a bar
  // that looks full is full.
  int edges[2] = {};
  ::SendMessageW(on.window.statusBar(), SB_GETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  EXPECT_EQ(edges[0], scaled(kStatusFieldWidth));
  RECT progress = clientRectOf(on.window, on.window.progressBar());
  EXPECT_GE(progress.left, scaled(kStatusFieldWidth));
  EXPECT_LE(progress.right, client.right);
  EXPECT_GE(progress.right, client.right - scaled(kProgressMargins.right) - 2);

  // The font: the stock GUI font (sized for the system's DPI) at the window's DPI, once.
  LOGFONTW stock = {}, used = {};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof stock, &stock);
  auto font =
      reinterpret_cast<HFONT>(::SendMessageW(on.window.control(kNameHeadingId), WM_GETFONT, 0, 0));
  ASSERT_NE(font, nullptr);
  ::GetObjectW(font, sizeof used, &used);
  EXPECT_EQ(std::abs(used.lfHeight), std::abs(stock.lfHeight)) << "the font is scaled twice";
  // Text fits its row: one line of the font inside a 20-pixel (scaled) edit field.
  HDC context = ::GetDC(window);
  HGDIOBJ previous = ::SelectObject(context, font);
  TEXTMETRICW metrics = {};
  ::GetTextMetricsW(context, &metrics);
  ::SelectObject(context, previous);
  ::ReleaseDC(window, context);
  EXPECT_LE(metrics.tmHeight, scaled(20) - 2) << "text taller than its row";

  // The unit "Lambda" whole in its field: the text and the edit's margins within its client.
  HWND unit = on.window.control(unitFieldId(1));
  wchar_t text[16] = {};
  ::GetWindowTextW(unit, text, 16);
  ASSERT_EQ(narrow(text), "Lambda");
  RECT inside;
  ::GetClientRect(unit, &inside);
  const LRESULT margins = ::SendMessageW(unit, EM_GETMARGINS, 0, 0);
  HDC unitContext = ::GetDC(unit);
  HGDIOBJ unitPrevious = ::SelectObject(unitContext, font);
  SIZE extent = {};
  ::GetTextExtentPoint32W(unitContext, text, 6, &extent);
  ::SelectObject(unitContext, unitPrevious);
  ::ReleaseDC(unit, unitContext);
  std::cout << "\"Lambda\" " << extent.cx << " px, margins " << LOWORD(margins) << " + "
            << HIWORD(margins) << " in " << inside.right << " px\n";
  EXPECT_LE(LOWORD(margins) + extent.cx + HIWORD(margins), inside.right) << "\"Lambda\" is cut";
}

// A wake that cannot be posted (a full message queue) is not lost: the window's timer takes
// the news, and the Convert it was about ends.
TEST(Win32Window, AWakeThatCannotBePostedIsNotLost) {
  WindowOnLog on(logHeader(3, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  on.window.setWakePoster([](HWND, UINT, WPARAM, LPARAM) -> BOOL { return FALSE; });
  ::SendMessageW(on.window.control(kConvertId), BM_CLICK, 0, 0);
  const ULONGLONG deadline = ::GetTickCount64() + 10000;
  MSG msg;
  while (!on.window.closeRequested() && on.window.converting() && ::GetTickCount64() < deadline) {
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) on.window.handleMessage(msg);
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
  }
  EXPECT_FALSE(on.window.converting()) << "the news of the finished Convert was never taken";
  EXPECT_TRUE(std::filesystem::exists(on.dir.file("log.dif")));
}

// On a screen too short for the window (dpi_test.sh runs this at 192 DPI on 1024 x 600, a small
// laptop at 200 %): the framed window fits the work area, Convert lies in it above the status
// bar, and Tab brings each row it reaches whole into the rows' view, scrolling back at the top.
TEST(Win32Window, TheWindowFitsAShortScreen) {
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  WindowOnLog on(logHeader(10, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  RECT work, outer, client;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  ::GetWindowRect(on.window.window(), &outer);
  ::GetClientRect(on.window.window(), &client);
  std::cout << "work area " << work.right - work.left << " x " << work.bottom - work.top
            << ", window " << outer.right - outer.left << " x " << outer.bottom - outer.top
            << ", rows " << on.window.fit().rowsHeight << " of "
            << on.window.fit().rowsContentHeight << " points\n";
  EXPECT_GE(outer.top, work.top);
  EXPECT_LE(outer.bottom, work.bottom);
  // Within the width too (an 800-pixel screen at 192 DPI: the rows scroll sideways).
  EXPECT_GE(outer.left, work.left);
  EXPECT_LE(outer.right, work.right);
  RECT convert = clientRectOf(on.window, on.window.control(kConvertId));
  RECT reset = clientRectOf(on.window, on.window.control(kResetId));
  RECT bar = clientRectOf(on.window, on.window.statusBar());
  EXPECT_LE(convert.bottom, bar.top);
  EXPECT_LE(bar.bottom, client.bottom);
  EXPECT_LE(reset.right, client.right);
  EXPECT_EQ(bar.right, client.right);
  if (on.window.fit().scrollsSideways()) {
    // The last row's trace is brought into view by scrolling sideways, its heading over it.
    ::SendMessageW(on.window.rowsBand(), WM_HSCROLL, SB_BOTTOM, 0);
    EXPECT_GT(on.window.rowsAcross(), 0);
    RECT trace = clientRectOf(on.window, on.window.control(traceId(1)));
    RECT heading = clientRectOf(on.window, on.window.control(kTraceHeadingId));
    RECT shownBand = clientRectOf(on.window, on.window.rowsBand());
    EXPECT_LE(trace.right, shownBand.right);
    EXPECT_EQ(heading.left, trace.left);
    ::SendMessageW(on.window.rowsBand(), WM_HSCROLL, SB_TOP, 0);
    EXPECT_EQ(on.window.rowsAcross(), 0);
  }
  if (!on.window.fit().scrolls()) return;  // the rest needs a screen too short for every row

  RECT band = clientRectOf(on.window, on.window.rowsBand());
  EXPECT_LE(band.bottom, convert.top);
  auto inView = [&](int id) {
    RECT shown = clientRectOf(on.window, on.window.control(id));
    return shown.top >= band.top && shown.bottom <= band.bottom;
  };
  ::SetForegroundWindow(on.window.window());
  ::SetFocus(on.window.control(checkBoxId(1)));
  EXPECT_FALSE(inView(nameFieldId(9)));
  for (int tab = 0; tab < 33; ++tab) {
    pressTab(on.window, false);
    EXPECT_TRUE(inView(focusedId())) << "Tab " << tab + 1 << " to " << focusedId();
  }
  EXPECT_EQ(focusedId(), nameFieldId(9));
  for (int tab = 0; tab < 5; ++tab) pressTab(on.window, false);
  EXPECT_EQ(focusedId(), checkBoxId(1));
  EXPECT_TRUE(inView(checkBoxId(1)));
  EXPECT_EQ(on.window.rowsScroll(), 0);
  // Shift+Tab wraps to Reset, Convert, then the last row's swatch.
  for (int tab = 0; tab < 3; ++tab) pressTab(on.window, true);
  EXPECT_EQ(focusedId(), swatchId(9));
  EXPECT_TRUE(inView(swatchId(9)));
  // The scroll bar moves the rows as well: back to the top with one message.
  ::SendMessageW(on.window.rowsBand(), WM_VSCROLL, SB_TOP, 0);
  EXPECT_EQ(on.window.rowsScroll(), 0);
  EXPECT_TRUE(inView(checkBoxId(1)));
  // A click on Convert converts the nine channels.
  ::SendMessageW(on.window.control(kConvertId), BM_CLICK, 0, 0);
  pump(on.window);
  EXPECT_TRUE(std::filesystem::exists(on.dir.file("log.dif")));
}

// The band's pixels as they stand on the screen (not painted afresh, as paintedPicture's are).
std::vector<COLORREF> shownPixels(HWND control) {
  RECT client;
  ::GetClientRect(control, &client);
  HDC shown = ::GetDC(control);
  HDC context = ::CreateCompatibleDC(shown);
  HBITMAP picture = ::CreateCompatibleBitmap(shown, client.right, client.bottom);
  HGDIOBJ previous = ::SelectObject(context, picture);
  ::BitBlt(context, 0, 0, client.right, client.bottom, shown, 0, 0, SRCCOPY);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < client.bottom; ++y)
    for (int x = 0; x < client.right; ++x) pixels.push_back(::GetPixel(context, x, y));
  ::SelectObject(context, previous);
  ::DeleteObject(picture);
  ::DeleteDC(context);
  ::ReleaseDC(control, shown);
  return pixels;
}

// The same, once the band and every control in it have been painted anew.
std::vector<COLORREF> repaintedPixels(HWND control) {
  ::RedrawWindow(control, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  return shownPixels(control);
}

// On a screen too short for the rows (dpi_test.sh: 192 DPI on 1024 x 600), the user scrolls
// them while the focus stays in row 1: the scroll bar's arrow moves them and they stay moved
// (the focused row was shown again after every message), the wheel over the window moves them
// whichever control has the focus (the focused one did not pass it on), and what the band
// shows after each scroll is what it paints afresh (a dragged thumb left lines of other rows).
TEST(Win32Window, TheRowsScrollAsTheUserScrollsThem) {
  ::SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  WindowOnLog on(logHeader(10, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  if (!on.window.fit().scrolls()) GTEST_SKIP() << "every row fits this screen";
  ::ShowWindow(on.window.window(), SW_SHOW);
  ::SetForegroundWindow(on.window.window());
  pump(on.window);
  HWND band = on.window.rowsBand();
  HWND box = on.window.control(checkBoxId(1));
  ::SetFocus(box);
  MSG none = {on.window.window(), WM_NULL, 0, 0, 0, {}};
  on.window.handleMessage(none);
  ASSERT_EQ(on.window.rowsScroll(), 0);
  const int row = ::MulDiv(30, on.window.dpi(), 96);
  // Two clicks on the down arrow, as the scroll bar tells the band, through the loop.
  for (int click = 1; click <= 2; ++click) {
    MSG arrow = {band, WM_VSCROLL, SB_LINEDOWN, 0, 0, {}};
    on.window.handleMessage(arrow);
    on.window.handleMessage(none);
    EXPECT_EQ(on.window.rowsScroll(), click * row) << "the arrow's scroll was undone";
    EXPECT_EQ(::GetFocus(), box);
  }
  pump(on.window);
  {
    const std::vector<COLORREF> shown = shownPixels(band);
    EXPECT_TRUE(shown == repaintedPixels(band)) << "stale pixels after the arrow";
  }
  EXPECT_EQ(on.window.rowsScroll(), 2 * row);
  // The wheel, sent to the focused control as Windows sends it: one notch back up, three rows
  // (clamped at the top); then from Convert, outside the band, one notch down.
  MSG up = {box, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0, 0, {}};
  on.window.handleMessage(up);
  EXPECT_EQ(on.window.rowsScroll(), 0);
  HWND convert = on.window.control(kConvertId);
  ::SetFocus(convert);
  on.window.handleMessage(none);
  MSG down = {convert, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0, 0, {}};
  on.window.handleMessage(down);
  on.window.handleMessage(none);
  EXPECT_EQ(on.window.rowsScroll(), std::min(3 * row, ::MulDiv(on.window.fit().rowsContentHeight -
                                                                   on.window.fit().rowsHeight,
                                                               on.window.dpi(), 96)));
  pump(on.window);
  {
    const std::vector<COLORREF> shown = shownPixels(band);
    EXPECT_TRUE(shown == repaintedPixels(band)) << "stale pixels after the wheel";
  }
  // Tab into the rows shows the row the focus lands on, scrolled to the top again.
  for (int tab = 0; tab < 2; ++tab) pressTab(on.window, false);
  EXPECT_EQ(focusedId(), checkBoxId(1));
  EXPECT_EQ(on.window.rowsScroll(), 0);
}

// As a dialog does: after another window was active (the colour chooser, a message box,
// another program), the control that had the focus has it again.
TEST(Win32Window, FocusComesBackAfterAnotherWindowWasActive) {
  WindowOnLog on(logHeader(3, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  ::SetForegroundWindow(on.window.window());
  ::SetFocus(on.window.control(nameFieldId(1)));
  pump(on.window);
  ASSERT_EQ(focusedId(), nameFieldId(1));
  HWND other = ::CreateWindowExW(0, L"STATIC", L"another window", WS_POPUP | WS_VISIBLE, 0, 0, 100,
                                 100, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ::SetActiveWindow(other);
  pump(on.window);
  EXPECT_NE(::GetActiveWindow(), on.window.window());
  ::DestroyWindow(other);
  ::SetActiveWindow(on.window.window());
  pump(on.window);
  EXPECT_EQ(focusedId(), nameFieldId(1));
  // The chooser and the message box are owned windows: the same happens when they close.
}

// Every control has its name for a screen reader (Microsoft Active Accessibility) through
// dynamic annotation. Wine creates the annotation service but answers only the names that come
// from a caption (headings, buttons); there only those are checked, on Windows all.
TEST(Win32Window, ControlsHaveNamesForScreenReaders) {
  ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const bool underWine =
      ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  WindowOnLog on(logHeader(4, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  int named = 0, controls = 0;
  for (const ControlSpec& entry : windowControls(on.state.log.fieldCount)) {
    const bool captioned = !entry.caption.empty();
    if (underWine && !captioned) continue;
    ++controls;
    IAccessible* accessible = nullptr;
    ASSERT_TRUE(SUCCEEDED(::AccessibleObjectFromWindow(on.window.control(entry.id), OBJID_CLIENT,
                                                       IID_IAccessible,
                                                       reinterpret_cast<void**>(&accessible))));
    VARIANT self;
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (SUCCEEDED(accessible->get_accName(self, &name)) && name) {
      EXPECT_EQ(narrow(name), accessibleName(entry)) << entry.id;
      named += narrow(name) == accessibleName(entry);
      ::SysFreeString(name);
    } else {
      ADD_FAILURE() << "no name for control " << entry.id;
    }
    accessible->Release();
  }
  std::cout << (underWine ? "under Wine: " : "") << named << " of " << controls
            << " controls named\n";
  EXPECT_GT(controls, 0);

  // A swatch is a push button to a screen reader, whose default action presses it.
  IAccessible* swatch = nullptr;
  ASSERT_TRUE(
      SUCCEEDED(::AccessibleObjectFromWindow(on.window.control(swatchId(1)), OBJID_CLIENT,
                                             IID_IAccessible, reinterpret_cast<void**>(&swatch))));
  VARIANT self;
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  VARIANT role;
  ::VariantInit(&role);
  ASSERT_TRUE(SUCCEEDED(swatch->get_accRole(self, &role)));
  EXPECT_EQ(role.vt, VT_I4);
  // Wine's button object is a plain client, and its annotation service answers nothing.
  std::cout << "the swatch's role: " << role.lVal << "\n";
  if (!underWine) {
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_PUSHBUTTON);
  }
  BSTR action = nullptr;
  const HRESULT hasAction = swatch->get_accDefaultAction(self, &action);
  std::cout << "the swatch's default action: "
            << (SUCCEEDED(hasAction) && action ? narrow(action) : std::string("(none)")) << "\n";
  if (action) ::SysFreeString(action);
  on.ui.colorToChoose = 0x00FF00;
  if (SUCCEEDED(swatch->accDoDefaultAction(self))) {
    pump(on.window);
    EXPECT_EQ(on.state.channelTable[1].color, 0x00FF00) << "the default action did not press it";
  } else {
    EXPECT_TRUE(underWine) << "no default action";
  }
  swatch->Release();
  ::CoUninitialize();
}

// What the notes' tooltip says over control.
std::string noteTipOf(SettingsWindow& window, HWND control) {
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof tool;
  tool.hwnd = window.window();
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  wchar_t text[256] = {};
  tool.lpszText = text;
  ::SendMessageW(window.noteTip(), TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&tool));
  return narrow(text);
}

// A name field whose text the export writes otherwise says so in its tooltip as it changes;
// "Reset" says what it brings back.
TEST(Win32Window, NameFieldsSayWhatTheExportCallsTheChannel) {
  WindowOnLog on(logHeader(3, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  ASSERT_NE(on.window.noteTip(), nullptr);
  auto tipOf = [&](HWND control) { return noteTipOf(on.window, control); };
  HWND name = on.window.control(nameFieldId(1));
  // The mark at the field's end, seen only while the export differs, the text kept clear of it.
  HWND mark = ::FindWindowExW(name, nullptr, L"STATIC", nullptr);
  auto marked = [&] {
    const DWORD margins = static_cast<DWORD>(::SendMessageW(name, EM_GETMARGINS, 0, 0));
    return mark && ::IsWindowVisible(mark) && HIWORD(margins) > 0;
  };
  EXPECT_EQ(tipOf(name), "");
  EXPECT_FALSE(marked());
  ::SetWindowTextW(name, L"Engine speed");
  EXPECT_EQ(tipOf(name), "exported as Engine_speed");
  EXPECT_TRUE(marked());
  ::SetWindowTextW(name, L"Lambda");
  EXPECT_EQ(tipOf(name), "");
  EXPECT_FALSE(marked());
  EXPECT_EQ(tipOf(on.window.control(kResetId)),
            "Brings back the built-in settings and the log's own names");
}

// Each channel's trace, drawn once the log has been read off the message loop: in the
// channel's colour, the step's low half at the bottom and its high half at the top, a flat
// channel across the middle, a channel not in use grey; its words are its tooltip.
TEST(Win32Window, TracesAreDrawnAndDescribed) {
  std::string log = logHeader(4, "\r\n");
  for (int i = 0; i < 400; ++i)
    log += "12:00:00.000," + std::to_string(i < 200 ? 0 : 10) + ",7," + std::to_string(i) + "\r\n";
  WindowOnLog on(log + "z\r\n");
  on.state.channelTable[3].enabled = 0;
  ASSERT_TRUE(on.window.build());
  HWND step = on.window.control(traceId(1));
  EXPECT_EQ(noteTipOf(on.window, step), "not read yet");
  EXPECT_EQ(::GetWindowLongW(step, GWL_STYLE) & WS_TABSTOP, 0);
  on.window.startReading();
  MSG msg;
  while (on.window.reading()) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) on.window.handleMessage(msg);
  }
  EXPECT_EQ(noteTipOf(on.window, step), "steps from 0 to 10 at 50 %; 400 values");
  EXPECT_EQ(noteTipOf(on.window, on.window.control(traceId(2))), "constant 7, 400 values");
  const Painted stepPicture = paintedPicture(step);
  ASSERT_EQ(stepPicture.width, 140);
  ASSERT_EQ(stepPicture.height, 20);
  auto bgr = [](int32_t color) {
    const auto value = static_cast<uint32_t>(color);
    return RGB(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
  };
  const COLORREF colour1 = bgr(on.state.channelTable[1].color);
  EXPECT_EQ(stepPicture.at(20, 17), colour1);  // low, left: 20 - 2 (frame, room) - 1
  EXPECT_EQ(stepPicture.at(130, 2), colour1);  // high, right
  EXPECT_NE(stepPicture.at(130, 17), colour1);
  const Painted flat = paintedPicture(on.window.control(traceId(2)));
  EXPECT_EQ(flat.at(75, 2 + 15 / 2), bgr(on.state.channelTable[2].color));
  EXPECT_NE(flat.at(75, 3), bgr(on.state.channelTable[2].color));
  EXPECT_EQ(paintedPicture(on.window.control(traceId(3))).at(1, 17), bgr(kTraceUnusedColor));
}

// In a high-contrast black theme (the system's window colour black, its text white), every
// colour stays in sight: a black channel's swatch has a white border and its trace a white box;
// a blue one keeps the theme's black box, on which it shows. The system's colours are put back.
TEST(Win32Window, AContrastThemeKeepsEveryColourInSight) {
  const INT elements[] = {COLOR_WINDOW, COLOR_WINDOWTEXT};
  const COLORREF before[] = {::GetSysColor(COLOR_WINDOW), ::GetSysColor(COLOR_WINDOWTEXT)};
  const COLORREF contrast[] = {RGB(0, 0, 0), RGB(255, 255, 255)};
  ASSERT_TRUE(::SetSysColors(2, elements, contrast));
  {
    WindowOnLog on(logHeader(3, "\r\n") + "12:00:00.000,0,5\r\n12:00:01.000,10,5\r\nz\r\n");
    on.state.channelTable[1].color = 0x000000;
    on.state.channelTable[2].color = 0xFF0000;  // blue
    ASSERT_TRUE(on.window.build());
    on.window.startReading();
    MSG msg;
    while (on.window.reading()) {
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) on.window.handleMessage(msg);
    }
    const Painted swatch = paintedPicture(on.window.control(swatchId(1)));
    EXPECT_EQ(swatch.at(0, swatch.height / 2), RGB(255, 255, 255));
    EXPECT_EQ(swatch.at(swatch.width / 2, swatch.height / 2), RGB(0, 0, 0));
    const Painted black = paintedPicture(on.window.control(traceId(1)));
    EXPECT_EQ(black.at(20, 2), RGB(255, 255, 255));  // above the line: the box
    EXPECT_EQ(black.at(20, 17), RGB(0, 0, 0));       // the line, low on the left
    EXPECT_EQ(paintedPicture(on.window.control(traceId(2))).at(20, 2), RGB(0, 0, 0));
  }
  ::SetSysColors(2, elements, before);
}

// What Explorer hands a window for files dropped on it: a DROPFILES block with the wide
// paths, each ended by a NUL, and one more NUL. The window frees it (DragFinish).
HDROP droppedFiles(const std::vector<std::wstring>& paths) {
  size_t chars = 1;
  for (const std::wstring& path : paths) chars += path.size() + 1;
  HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + chars * sizeof(wchar_t));
  auto* block = static_cast<DROPFILES*>(::GlobalLock(memory));
  block->pFiles = sizeof(DROPFILES);
  block->fWide = TRUE;
  auto* text = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(block) + sizeof(DROPFILES));
  for (const std::wstring& path : paths) {
    std::copy(path.begin(), path.end(), text);
    text += path.size() + 1;
  }
  ::GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// Logs dropped from Explorer replace the shown ones (the messages of a drop pass the window's
// filter, for a window started with higher rights): the window closes with them for the flow
// to open; a drop while Convert runs is refused in the status bar.
TEST(Win32Window, DroppedLogsReplaceTheShownOnes) {
  {
    WindowOnLog on(logHeader(3, "\r\n") + "1\r\nz\r\n");
    ASSERT_TRUE(on.window.build());
    EXPECT_NE(::GetWindowLongW(on.window.window(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    // Also from Explorer when the window runs with higher rights than it.
    EXPECT_TRUE(on.window.dropsFromLowerRights());
    ::SendMessageW(on.window.window(), WM_DROPFILES,
                   reinterpret_cast<WPARAM>(
                       droppedFiles({L"C:\\logs\\run 1.csv", L"C:\\logs\\caf\u00e9 2.csv"})),
                   0);
    EXPECT_EQ(on.state.droppedLogs,
              (std::vector<std::string>{"C:\\logs\\run 1.csv", "C:\\logs\\caf\xC3\xA9 2.csv"}));
    pump(on.window);
    EXPECT_TRUE(on.window.closeRequested());
  }
  std::string log = logHeader(3, "\r\n");
  for (int i = 0; i < 2000000; ++i) log += "12:00:00.000,1.5,2\r\n";  // converted for a while
  WindowOnLog on(log + "z\r\n");
  ASSERT_TRUE(on.window.build());
  ::SendMessageW(on.window.control(kConvertId), BM_CLICK, 0, 0);
  ASSERT_TRUE(on.window.converting());
  ::SendMessageW(on.window.window(), WM_DROPFILES,
                 reinterpret_cast<WPARAM>(droppedFiles({L"C:\\logs\\run 1.csv"})), 0);
  EXPECT_TRUE(on.state.droppedLogs.empty());
  wchar_t text[128] = {};
  ::SendMessageW(on.window.statusBar(), SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(narrow(text), std::string("\t") + WindowModel::kDropRefused);
  pump(on.window);
}

// The shell's notification: shown where Wine offers a notification area, and then taken away
// again (no icon's window left); never kept longer than asked.
TEST(Win32Window, TheShellNotificationLeavesNothingBehind) {
  const ULONGLONG start = ::GetTickCount64();
  const bool shown = showShellNotification("3 exports written", "in C:\\logs", 500);
  const ULONGLONG took = ::GetTickCount64() - start;
  std::cout << "the notification was " << (shown ? "" : "not ") << "shown (" << took << " ms)\n";
  EXPECT_LT(took, 10000u);  // the wait asked for, and Wine starting its notification area
  EXPECT_EQ(::FindWindowExW(HWND_MESSAGE, nullptr, L"QuorvelNotification", nullptr), nullptr);
}

// A notification area that never handles its messages (a hung shell) is given nothing: the
// program goes on instead of waiting on it (Shell_NotifyIconW alone would wait for ever).
TEST(Win32Window, AShellThatDoesNotAnswerIsNotWaitedFor) {
  WNDCLASSW areaClass = {};
  areaClass.lpfnWndProc = ::DefWindowProcW;
  areaClass.hInstance = ::GetModuleHandleW(nullptr);
  areaClass.lpszClassName = L"Shell_TrayWnd";  // the shell's notification area is found by it
  ASSERT_TRUE(::RegisterClassW(&areaClass));
  HWND area = nullptr;
  quorvel::testing::Latch made(1), done(1);
  std::thread shell([&] {
    area = ::CreateWindowExW(0, L"Shell_TrayWnd", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    made.count_down();
    done.wait();  // handles no message meanwhile
    ::DestroyWindow(area);
  });
  made.wait();
  EXPECT_EQ(::FindWindowW(L"Shell_TrayWnd", nullptr), area);
  EXPECT_FALSE(showShellNotification("1 export written", "run 7.dif in C:\\logs: 4 rows", 1000));
  EXPECT_EQ(::FindWindowExW(HWND_MESSAGE, nullptr, L"QuorvelNotification", nullptr), nullptr);
  done.count_down();
  shell.join();
  ::UnregisterClassW(L"Shell_TrayWnd", ::GetModuleHandleW(nullptr));
}

// The full path of the log shows as a tooltip over the status bar's name field; a batch's, the
// logs its text counts, a line each.
TEST(Win32Window, TheFullPathIsTheNameFieldsTooltip) {
  WindowOnLog on(logHeader(2, "\r\n") + "1\r\nz\r\n");
  ASSERT_TRUE(on.window.build());
  ASSERT_NE(on.window.pathTip(), nullptr);
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof tool;
  tool.hwnd = on.window.statusBar();
  tool.uId = 1;
  wchar_t text[1024] = {};
  tool.lpszText = text;
  ASSERT_TRUE(
      ::SendMessageW(on.window.pathTip(), TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&tool)));
  EXPECT_EQ(narrow(text), on.state.logPath);
  RECT field = {};
  ::SendMessageW(on.window.statusBar(), SB_GETRECT, 0, reinterpret_cast<LPARAM>(&field));
  EXPECT_TRUE(::EqualRect(&tool.rect, &field));
  // A batch's tip names a log a line: without a width the tip ignores its line ends.
  EXPECT_GT(::SendMessageW(on.window.pathTip(), TTM_GETMAXTIPWIDTH, 0, 0), 0);
}

}  // namespace
}  // namespace quorvel
