#include "text_box.h"

#include <algorithm>
#include <vector>

#include "windows_text.h"

namespace quorvel {
namespace {

struct Box {
  std::wstring text;     // with "\r\n" line ends, as an edit control wants them
  HFONT font = nullptr;  // made for the dialog, released after it
};

// The dialog's template in memory: a caption, the shell's dialog font and one item, OK. The
// text's edit is made when the dialog is, once its size is known.
std::vector<WORD> boxTemplate(const std::wstring& caption) {
  std::vector<WORD> t;
  auto dword = [&t](DWORD value) {
    t.push_back(LOWORD(value));
    t.push_back(HIWORD(value));
  };
  auto text = [&t](const std::wstring& s) {
    t.insert(t.end(), s.begin(), s.end());
    t.push_back(0);
  };
  dword(DS_MODALFRAME | DS_SETFONT | DS_SHELLFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU);
  dword(0);
  t.push_back(1);                              // items
  for (int i = 0; i < 4; ++i) t.push_back(0);  // x, y, cx, cy: sized when made
  t.push_back(0);                              // no menu
  t.push_back(0);                              // the dialog class
  text(caption);
  t.push_back(8);  // points
  text(L"MS Shell Dlg");
  if (t.size() % 2) t.push_back(0);  // items start on a DWORD
  dword(WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON);
  dword(0);
  for (int i = 0; i < 4; ++i) t.push_back(0);
  t.push_back(IDOK);
  t.push_back(0xFFFF);
  t.push_back(0x0080);  // a button
  text(L"OK");
  t.push_back(0);  // no creation data
  return t;
}

// The dialog's font at its height, in a fixed pitch: Consolas where Windows has it, else the
// font mapper's fixed-width face (Courier New; Wine's Courier).
HFONT fixedWidthFont(HWND dialog) {
  LOGFONTW font = {};
  auto shown = reinterpret_cast<HFONT>(::SendMessageW(dialog, WM_GETFONT, 0, 0));
  if (!shown || !::GetObjectW(shown, sizeof font, &font)) font.lfHeight = -11;
  font.lfWidth = 0;
  font.lfWeight = FW_NORMAL;
  font.lfItalic = FALSE;
  font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  wcscpy_s(font.lfFaceName, L"Consolas");
  return ::CreateFontIndirectW(&font);
}

INT_PTR CALLBACK boxProcedure(HWND dialog, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_INITDIALOG: {
      auto* box = reinterpret_cast<Box*>(l);
      const UINT windowDpi = ::GetDpiForWindow(dialog);
      const int dpi = static_cast<int>(windowDpi);
      auto scale = [dpi](int pixels) { return ::MulDiv(pixels, dpi, 96); };
      box->font = fixedWidthFont(dialog);
      // The text's extent in that font.
      RECT extent = {0, 0, 0, 0};
      HDC context = ::GetDC(dialog);
      HGDIOBJ previous = ::SelectObject(context, box->font);
      ::DrawTextW(context, box->text.c_str(), static_cast<int>(box->text.size()), &extent,
                  DT_CALCRECT | DT_NOPREFIX | DT_EXPANDTABS);
      ::SelectObject(context, previous);
      ::ReleaseDC(dialog, context);
      // Edge, margin and room for the caret around the text; the dialog's margins and OK.
      const int margin = scale(11), gap = scale(7);
      const int buttonWidth = scale(75), buttonHeight = scale(23);
      int width = extent.right + 2 * ::GetSystemMetricsForDpi(SM_CXEDGE, windowDpi) + scale(10);
      int height = extent.bottom + 2 * ::GetSystemMetricsForDpi(SM_CYEDGE, windowDpi) + scale(6);
      // Within the work area, frame and title bar included; what does not fit scrolls.
      MONITORINFO monitor = {};
      monitor.cbSize = sizeof monitor;
      ::GetMonitorInfoW(::MonitorFromWindow(dialog, MONITOR_DEFAULTTOPRIMARY), &monitor);
      RECT frame = {0, 0, 0, 0};
      ::AdjustWindowRectExForDpi(&frame, static_cast<DWORD>(::GetWindowLongW(dialog, GWL_STYLE)),
                                 FALSE, static_cast<DWORD>(::GetWindowLongW(dialog, GWL_EXSTYLE)),
                                 windowDpi);
      const int roomWidth =
          (monitor.rcWork.right - monitor.rcWork.left) - (frame.right - frame.left) - 2 * margin;
      const int roomHeight = (monitor.rcWork.bottom - monitor.rcWork.top) -
                             (frame.bottom - frame.top) - 2 * margin - gap - buttonHeight;
      DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_MULTILINE | ES_READONLY |
                    ES_AUTOHSCROLL | ES_AUTOVSCROLL;
      bool tall = height > roomHeight;
      bool wide = width > roomWidth;
      if (tall) width += ::GetSystemMetricsForDpi(SM_CXVSCROLL, windowDpi);
      if (wide) height += ::GetSystemMetricsForDpi(SM_CYHSCROLL, windowDpi);
      tall = tall || height > roomHeight;
      wide = wide || width > roomWidth;
      if (tall) style |= WS_VSCROLL;
      if (wide) style |= WS_HSCROLL;
      width = std::max(std::min(width, roomWidth), buttonWidth);
      height = std::max(std::min(height, roomHeight), buttonHeight);
      HWND edit = ::CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", nullptr, style, margin, margin,
                                    width, height, dialog,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextBoxTextId)),
                                    ::GetModuleHandleW(nullptr), nullptr);
      ::SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(box->font), FALSE);
      ::SetWindowTextW(edit, box->text.c_str());
      HWND ok = ::GetDlgItem(dialog, IDOK);
      ::SetWindowPos(ok, nullptr, margin + width - buttonWidth, margin + height + gap, buttonWidth,
                     buttonHeight, SWP_NOZORDER | SWP_NOACTIVATE);
      // The dialog's size for that client area, frame and title bar included, centred in the
      // work area.
      const int outerWidth = 2 * margin + width + (frame.right - frame.left);
      const int outerHeight = 2 * margin + height + gap + buttonHeight + (frame.bottom - frame.top);
      const RECT& work = monitor.rcWork;
      ::SetWindowPos(dialog, nullptr,
                     work.left + std::max(0L, (work.right - work.left - outerWidth) / 2),
                     work.top + std::max(0L, (work.bottom - work.top - outerHeight) / 2),
                     outerWidth, outerHeight, SWP_NOZORDER);
      ::SetFocus(ok);  // Enter closes it at once, as a message box's OK does
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL) {
        ::EndDialog(dialog, IDOK);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

bool showTextBox(HWND owner, const std::string& caption, const std::string& text) {
  Box box;
  for (const wchar_t c : widen(text)) {
    if (c == L'\n') box.text += L'\r';
    box.text += c;
  }
  const std::vector<WORD> layout = boxTemplate(widen(caption));
  const INT_PTR shown = ::DialogBoxIndirectParamW(
      ::GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(layout.data()), owner,
      boxProcedure, reinterpret_cast<LPARAM>(&box));
  if (box.font) ::DeleteObject(box.font);
  return shown > 0;
}

}  // namespace quorvel
