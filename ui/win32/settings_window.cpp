#include "settings_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <initguid.h>
#include <oleacc.h>

#include <algorithm>
#include <vector>

#include "trace_picture.h"
#include "user_interface.h"
#include "windows_text.h"

namespace quorvel {

namespace {

constexpr wchar_t kWindowClass[] = L"QuorvelSettingsWindow";
constexpr wchar_t kRowsClass[] = L"QuorvelRows";
constexpr int kRowsId = 202;
constexpr int kStatusBarId = 200;
constexpr int kProgressId = 201;
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;  // fixed, close button only
constexpr DWORD kExStyle = WS_EX_CONTROLPARENT;

// Input that reaches the controls: keys and clicks in the client area. The frame's (moving
// the window, its close button) and the system keys (Alt+F4) are not: the window stays
// movable and closable while it converts.
bool isUserInput(UINT message) {
  if (message == WM_SYSKEYDOWN || message == WM_SYSKEYUP || message == WM_SYSCHAR ||
      message == WM_SYSDEADCHAR)
    return false;
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
         (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// A check box without a caption has nowhere to draw the focus: it is drawn round the whole
// control, dotted, as dialogs mark the focused control, after the box painted itself (also into
// a picture of it, WM_PRINTCLIENT).
LRESULT CALLBACK checkBoxProcedure(HWND box, UINT message, WPARAM w, LPARAM l, UINT_PTR,
                                   DWORD_PTR) {
  const LRESULT result = ::DefSubclassProc(box, message, w, l);
  switch (message) {
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      ::InvalidateRect(box, nullptr, TRUE);
      break;
    case WM_PAINT:
    case WM_PRINTCLIENT:
      if (::GetFocus() == box) {
        HDC context = message == WM_PAINT ? ::GetDC(box) : reinterpret_cast<HDC>(w);
        RECT client;
        ::GetClientRect(box, &client);
        HPEN pen = ::CreatePen(PS_DOT, 1, ::GetSysColor(COLOR_WINDOWTEXT));
        HGDIOBJ previousPen = ::SelectObject(context, pen);
        HGDIOBJ previousBrush = ::SelectObject(context, ::GetStockObject(NULL_BRUSH));
        const int previousMode = ::SetBkMode(context, TRANSPARENT);
        ::Rectangle(context, client.left, client.top, client.right, client.bottom);
        ::SetBkMode(context, previousMode);
        ::SelectObject(context, previousBrush);
        ::SelectObject(context, previousPen);
        ::DeleteObject(pen);
        if (message == WM_PAINT) ::ReleaseDC(box, context);
      }
      break;
    case WM_NCDESTROY:
      ::RemoveWindowSubclass(box, checkBoxProcedure, 0);
      break;
    default:
      break;
  }
  return result;
}

// A swatch as an owner-drawn button paints it: the colour (0x00BBGGRR; the top byte is
// ignored) over the whole control inside a border of the text colour (so that a swatch of the
// window's own colour, black in a high-contrast black theme, still shows), thickness pixels,
// and, when it has the focus, a frame black outside and white inside, thickness pixels each,
// which shows on any colour.
void paintSwatch(const DRAWITEMSTRUCT& item, int32_t color, int thickness) {
  const auto value = static_cast<uint32_t>(color);
  HBRUSH fill = ::CreateSolidBrush(RGB(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF));
  ::FillRect(item.hDC, &item.rcItem, fill);
  ::DeleteObject(fill);
  RECT border = item.rcItem;
  for (int i = 0; i < thickness; ++i) {
    ::FrameRect(item.hDC, &border, ::GetSysColorBrush(COLOR_WINDOWTEXT));
    ::InflateRect(&border, -1, -1);
  }
  if (item.itemState & ODS_FOCUS) {
    RECT frame = border;
    for (int stockBrush : {BLACK_BRUSH, WHITE_BRUSH}) {
      for (int i = 0; i < thickness; ++i) {
        ::FrameRect(item.hDC, &frame, static_cast<HBRUSH>(::GetStockObject(stockBrush)));
        ::InflateRect(&frame, -1, -1);
      }
    }
  }
}

// A channel's trace: the window's colour (or black or white where color would not show on it:
// traceBackground) inside a frame of the shadow's colour, and the columns of traceColumns() in
// color, a pixel of room above and below; while the log is being read (reading), a light hatch
// and the word "reading" instead, unlike a trace of no numbers.
void paintTrace(const DRAWITEMSTRUCT& item, const ChannelTrace* trace, int32_t color, int thickness,
                bool reading) {
  const RECT& box = item.rcItem;
  HBRUSH background = ::CreateSolidBrush(static_cast<COLORREF>(
      traceBackground(color, static_cast<int32_t>(::GetSysColor(COLOR_WINDOW)))));
  ::FillRect(item.hDC, &box, background);
  ::DeleteObject(background);
  RECT frame = box;
  for (int i = 0; i < thickness; ++i) {
    ::FrameRect(item.hDC, &frame, ::GetSysColorBrush(COLOR_BTNSHADOW));
    ::InflateRect(&frame, -1, -1);
  }
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top - 2 * thickness;
  if (!trace && reading) {
    HBRUSH hatch = ::CreateHatchBrush(HS_BDIAGONAL, ::GetSysColor(COLOR_BTNFACE));
    ::FillRect(item.hDC, &frame, hatch);
    ::DeleteObject(hatch);
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, ::GetSysColor(COLOR_GRAYTEXT));
    std::wstring word = widen(kReadingMark);
    ::DrawTextW(item.hDC, word.data(), static_cast<int>(word.size()), &frame,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  if (!trace || width <= 0 || height <= 0) return;
  const auto value = static_cast<uint32_t>(color);
  HBRUSH brush = ::CreateSolidBrush(RGB(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF));
  const std::vector<TraceColumn> columns = traceColumns(*trace, width, height);
  for (size_t x = 0; x < columns.size(); ++x) {
    if (!columns[x].drawn) continue;
    const int left = frame.left + static_cast<int>(x);
    const int top = frame.top + thickness;
    const RECT line = {left, top + columns[x].top, left + 1, top + columns[x].bottom + 1};
    ::FillRect(item.hDC, &line, brush);
  }
  ::DeleteObject(brush);
}

// The system's default GUI font at the window's DPI. The stock font already has the size for
// the system's DPI (8 points are 11 pixels at 96 DPI, 16 at 144): it is scaled from that DPI
// to the window's, never from 96 again.
HFONT guiFont(int dpi) {
  LOGFONTW font = {};
  ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
  HDC screen = ::GetDC(nullptr);
  const int systemDpi = screen ? ::GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen) ::ReleaseDC(nullptr, screen);
  font.lfHeight = ::MulDiv(font.lfHeight, dpi, systemDpi > 0 ? systemDpi : 96);
  return ::CreateFontIndirectW(&font);
}

// The text shortened in the middle (with "…") until it fits width pixels in font.
std::wstring elideMiddle(const std::wstring& text, HFONT font, int width) {
  HDC context = ::GetDC(nullptr);
  HGDIOBJ previous = ::SelectObject(context, font);
  auto fits = [&](const std::wstring& candidate) {
    SIZE size = {};
    ::GetTextExtentPoint32W(context, candidate.c_str(), static_cast<int>(candidate.size()), &size);
    return size.cx <= width;
  };
  std::wstring shown = text;
  for (size_t cut = 1; !fits(shown) && cut < text.size(); ++cut) {
    const size_t keep = text.size() - cut;
    shown = text.substr(0, (keep + 1) / 2) + L"\u2026" + text.substr(text.size() - keep / 2);
  }
  ::SelectObject(context, previous);
  ::ReleaseDC(nullptr, context);
  return shown;
}

// Dynamic annotation (MSAA): names and descriptions set as properties of each control's own
// accessible object, so the system's accessible objects for the controls stay in place. Does
// nothing where the service cannot be had (no COM on the thread).
class Annotations {
 public:
  Annotations() {
    if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IAccPropServices, reinterpret_cast<void**>(&services_))))
      services_ = nullptr;
  }
  ~Annotations() {
    if (services_) services_->Release();
  }
  Annotations(const Annotations&) = delete;
  Annotations& operator=(const Annotations&) = delete;

  void set(HWND control, MSAAPROPID property, const std::string& text) {
    if (!services_ || !control || text.empty()) return;
    const std::wstring wide = widen(text);
    services_->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property,
                              wide.c_str());
  }

  void setRole(HWND control, long role) {
    if (!services_ || !control) return;
    VARIANT value = {};  // zeroed as VariantInit would, without importing oleaut32
    value.vt = VT_I4;
    value.lVal = role;
    services_->SetHwndProp(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_ROLE,
                           value);
  }

 private:
  IAccPropServices* services_ = nullptr;
};

// A swatch's colour in words, for screen readers.
void describeSwatch(Annotations& annotations, HWND swatch, int n, int32_t color) {
  ChannelSettings shown;
  shown.color = color;
  annotations.set(
      swatch, PROPID_ACC_DESCRIPTION,
      accessibleDescription({swatchId(n), ControlKind::kSwatch, 0, 0, 0, 0, "", n}, shown));
}

}  // namespace

SettingsWindow::SettingsWindow(ProgramState& state, UserInterface& ui)
    : state_(state), ui_(ui), model_(state, *this) {}

SettingsWindow::~SettingsWindow() {
  if (window_) ::DestroyWindow(window_);
  if (font_) ::DeleteObject(font_);
}

// Registers a window class of this program's once; false when it cannot be registered.
static bool registerClass(const wchar_t* name, WNDPROC procedure, bool withIcon) {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  if (::GetClassInfoExW(instance, name, &windowClass)) return true;
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  if (withIcon) windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);  // dialog colour
  windowClass.lpszClassName = name;
  return ::RegisterClassExW(&windowClass) != 0;
}

bool SettingsWindow::build() {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  if (!registerClass(kWindowClass, windowProcedure, true) ||
      !registerClass(kRowsClass, rowsProcedure, false))
    return false;
  window_ = ::CreateWindowExW(kExStyle, kWindowClass, widen(kWindowTitle).c_str(), kStyle,
                              CW_USEDEFAULT, CW_USEDEFAULT, kClientWidth, kClientHeight, nullptr,
                              nullptr, instance, this);
  if (!window_) return false;
  dpi_ = static_cast<int>(::GetDpiForWindow(window_));
  if (dpi_ <= 0) dpi_ = 96;
  font_ = guiFont(dpi_);
  fitToScreen();

  ::SetTimer(window_, kWakeTimer, 100, nullptr);
  ::DragAcceptFiles(window_, TRUE);  // logs dropped from Explorer (WM_DROPFILES)
  // Started with higher rights than Explorer's (by an installer, say), the window still takes
  // its drops: Windows otherwise filters these messages out between the two.
  dropsFromLowerRights_ = true;
  for (const UINT message : {static_cast<UINT>(WM_DROPFILES), static_cast<UINT>(WM_COPYDATA),
                             static_cast<UINT>(0x0049)})  // 0x0049: WM_COPYGLOBALDATA
    dropsFromLowerRights_ =
        ::ChangeWindowMessageFilterEx(window_, message, MSGFLT_ALLOW, nullptr) &&
        dropsFromLowerRights_;
  createControls();
  model_.showAll();
  attachStatusBar();
  layOut();
  nameControls();
  addNotes();
  ::ShowWindow(window_, SW_SHOWNORMAL);
  ::UpdateWindow(window_);
  // The focus starts on the first control that takes it, as in a dialog.
  HWND first = ::GetNextDlgTabItem(window_, nullptr, FALSE);
  if (first) ::SetFocus(first);
  return true;
}

void SettingsWindow::fitToScreen() {
  // The primary screen's work area (the screen less the task bar), and the frame at this DPI.
  MONITORINFO monitor = {};
  monitor.cbSize = sizeof monitor;
  RECT work = {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  if (::GetMonitorInfoW(::MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor))
    work = monitor.rcWork;
  RECT frame = {0, 0, 0, 0};
  ::AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExStyle, static_cast<UINT>(dpi_));
  const int frameHeight = frame.bottom - frame.top;
  const int frameWidth = frame.right - frame.left;
  fit_ = fitWindow(state_.log.fieldCount,
                   static_cast<int>(work.bottom - work.top - frameHeight) * 96 / dpi_,
                   ::GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(dpi_)) * 96 / dpi_,
                   static_cast<int>(work.right - work.left - frameWidth) * 96 / dpi_);

  // The outer size for the fitted client area (scaled), centred in the work area.
  RECT outer = {0, 0, scale(fit_.clientWidth), scale(fit_.clientHeight)};
  ::AdjustWindowRectExForDpi(&outer, kStyle, FALSE, kExStyle, static_cast<UINT>(dpi_));
  const int width = outer.right - outer.left;
  const int height = outer.bottom - outer.top;
  // Kept also on a screen smaller than the window (WM_GETMINMAXINFO), placed at its edge there.
  outer_ = {width, height};
  const int workWidth = work.right - work.left;
  const int workHeight = work.bottom - work.top;
  const int left = work.left + std::max(0, (workWidth - width) / 2);
  const int top = work.top + std::max(0, (workHeight - height) / 2);
  ::SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

HWND SettingsWindow::control(int id) const {
  HWND found = ::GetDlgItem(window_, id);
  return found || !rows_ ? found : ::GetDlgItem(rows_, id);
}

void SettingsWindow::createControls() {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // The rows lie in a band of their own, which scrolls them where the screen is too short for
  // the whole window. Made after the headings and before the buttons: the Tab order is the
  // order of creation, and the dialog manager steps into the band (WS_EX_CONTROLPARENT).
  auto makeBand = [&] {
    rows_ = ::CreateWindowExW(
        WS_EX_CONTROLPARENT, kRowsClass, nullptr,
        WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | WS_CLIPCHILDREN, 0, 0, 0, 0, window_,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kRowsId)), instance, this);
  };
  for (const ControlSpec& entry : windowControls(state_.log.fieldCount)) {
    if (!rows_ && entry.kind != ControlKind::kHeading) makeBand();
    const wchar_t* className = L"STATIC";
    DWORD style = WS_CHILD | WS_VISIBLE;
    DWORD exStyle = 0;
    switch (entry.kind) {
      case ControlKind::kHeading:
        style |= SS_CENTER;
        break;
      case ControlKind::kCheckBox:
        className = L"BUTTON";
        style |= WS_TABSTOP | BS_AUTOCHECKBOX;
        break;
      case ControlKind::kEdit:
        className = L"EDIT";
        style |= WS_TABSTOP | ES_AUTOHSCROLL;
        exStyle = WS_EX_CLIENTEDGE;
        break;
      case ControlKind::kSwatch:
        // A button that paints itself with its colour (WM_DRAWITEM): a Tab stop, pressed by a
        // click or Space (Enter: handleMessage), a push button to a screen reader.
        className = L"BUTTON";
        style |= WS_TABSTOP | BS_OWNERDRAW;
        break;
      case ControlKind::kButton:
        className = L"BUTTON";
        style |= WS_TABSTOP | BS_PUSHBUTTON;
        break;
      case ControlKind::kTrace:
        // Paints itself (WM_DRAWITEM); takes no focus; notifies, so its tooltip sees the mouse.
        style |= SS_OWNERDRAW | SS_NOTIFY;
        break;
    }
    HWND created = ::CreateWindowExW(exStyle, className, widen(controlText(entry)).c_str(), style,
                                     0, 0, 0, 0, entry.channel != 0 ? rows_ : window_,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(entry.id)),
                                     instance, nullptr);
    // Names and units of any length: an edit cut at its default 32,767 characters would cut
    // what the export writes (0: the largest limit there is).
    if (entry.kind == ControlKind::kEdit) ::SendMessageW(created, EM_SETLIMITTEXT, 0, 0);
    if (entry.kind == ControlKind::kCheckBox) ::SetWindowSubclass(created, checkBoxProcedure, 0, 0);
  }
}

void SettingsWindow::layOut() {
  // Every control at its fitted place, scaled to the window's DPI, in the font of that DPI; the
  // rows in their band, scrolled as far as it is.
  ::SetWindowPos(rows_, nullptr, 0, scale(kRowsTop), scale(fit_.clientWidth),
                 scale(fit_.rowsHeight), SWP_NOZORDER | SWP_NOACTIVATE);
  for (const ControlSpec& entry : windowControls(state_.log.fieldCount)) {
    HWND control = this->control(entry.id);
    const ControlSpec placed = fittedPlace(entry, fit_);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_), TRUE);
    if (entry.channel == 0 && entry.kind != ControlKind::kHeading)
      ::SetWindowPos(control, nullptr, scale(placed.x), scale(placed.y), scale(placed.width),
                     scale(placed.height), SWP_NOZORDER | SWP_NOACTIVATE);
    // The font's margins (set with it) leave too little of a 50-pixel field for the unit
    // "Lambda" in some fonts: a pixel each side at 96 DPI, scaled.
    if (entry.kind == ControlKind::kEdit)
      ::SendMessageW(control, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN,
                     MAKELPARAM(scale(1), scale(1)));
  }
  scrollRows(rowsScroll_, rowsAcross_);

  ::SendMessageW(statusBar_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  ::SendMessageW(statusBar_, SB_SETMINHEIGHT, static_cast<WPARAM>(scale(kStatusMinimumHeight)), 0);
  // Placed here, not sized by the control itself: some themes (Wine 10's) make it taller than
  // the room below the buttons, and it would cover them.
  RECT client = {};
  ::GetClientRect(window_, &client);
  ::SetWindowPos(statusBar_, nullptr, 0, client.bottom - scale(kStatusRoom), client.right,
                 scale(kStatusRoom), SWP_NOZORDER | SWP_NOACTIVATE);
  int edges[2] = {scale(kStatusFieldWidth), -1};  // the progress field to the right edge
  ::SendMessageW(statusBar_, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(edges));
  if (statusName_.empty())
    showStatusName(model_.statusText(), model_.statusAbout());
  else
    showStatusName(statusName_, statusPath_);
  ::SendMessageW(statusBar_, SB_SETTEXTW, 1 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(L""));
  RECT field = {};
  // The full path over the name field: the common status bar shows tips only for text it cut
  // itself.
  ::SendMessageW(statusBar_, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&field));
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof tool;
  tool.hwnd = statusBar_;
  tool.uId = 1;
  tool.rect = field;
  ::SendMessageW(pathTip_, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&tool));
  ::SendMessageW(statusBar_, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&field));
  const Margins& m = kProgressMargins;
  RECT bar = {};
  ::GetClientRect(statusBar_, &bar);
  const int progressLeft = scale(kStatusFieldWidth) + scale(m.left);
  ::SetWindowPos(progress_, nullptr, progressLeft, field.top + scale(m.top),
                 bar.right - scale(m.right) - progressLeft,
                 (field.bottom - field.top) - scale(m.top) - scale(m.bottom),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void SettingsWindow::scrollRows(int down, int across) {
  // Within the rows' size less the band's (nothing to scroll where every row shows); the band's
  // height holds its sideways scroll bar, where it has one.
  const int page = scale(fit_.rowsHeight - fit_.sidewaysBar);
  const int content = scale(fit_.rowsContentHeight);
  const int pageWidth =
      scale(fit_.clientWidth) -
      (fit_.scrolls() ? ::GetSystemMetricsForDpi(SM_CXVSCROLL, static_cast<UINT>(dpi_)) : 0);
  const int contentWidth = scale(fit_.rowsContentWidth);
  const int before = rowsScroll_, acrossBefore = rowsAcross_;
  rowsScroll_ = std::clamp(down, 0, std::max(0, content - page));
  rowsAcross_ =
      fit_.scrollsSideways() ? std::clamp(across, 0, std::max(0, contentWidth - pageWidth)) : 0;
  SCROLLINFO info = {};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMax = std::max(0, content - 1);
  info.nPage = static_cast<UINT>(page);
  info.nPos = rowsScroll_;
  ::SetScrollInfo(rows_, SB_VERT, &info, TRUE);  // hidden where the page holds every row
  info.nMax = fit_.scrollsSideways() ? contentWidth - 1 : 0;
  info.nPage = static_cast<UINT>(fit_.scrollsSideways() ? pageWidth : 1);
  info.nPos = rowsAcross_;
  ::SetScrollInfo(rows_, SB_HORZ, &info, TRUE);  // shown only on a narrow screen
  for (const ControlSpec& entry : windowControls(state_.log.fieldCount)) {
    // The headings stay over their columns as the rows scroll sideways.
    if (entry.kind == ControlKind::kHeading) {
      const ControlSpec placed = fittedPlace(entry, fit_);
      ::SetWindowPos(control(entry.id), nullptr, scale(placed.x) - rowsAcross_, scale(placed.y),
                     scale(placed.width), scale(placed.height), SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (entry.channel == 0) continue;
    // Scaled where the table puts it in the window, then moved into the band: the same pixel
    // as without a band, whatever the rounding. A trace gives way to the band's scroll bar.
    const int width = fittedPlace(entry, fit_).width;
    // Not the old pixels moved along (the swatches and traces paint themselves, and a thumb
    // dragged fast left lines of other rows): every row is painted anew below.
    ::SetWindowPos(control(entry.id), nullptr, scale(entry.x) - rowsAcross_,
                   scale(entry.y) - scale(kRowsTop) - rowsScroll_, scale(width),
                   scale(entry.height), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOCOPYBITS);
  }
  if (rowsScroll_ != before || rowsAcross_ != acrossBefore)
    ::RedrawWindow(rows_, nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

void SettingsWindow::showFocusedRow() {
  HWND focus = ::GetFocus();
  if (!focus || ::GetParent(focus) != rows_ || !(fit_.scrolls() || fit_.scrollsSideways())) return;
  RECT shown;
  ::GetWindowRect(focus, &shown);
  ::MapWindowPoints(nullptr, rows_, reinterpret_cast<POINT*>(&shown), 2);
  const int margin = scale(5);
  RECT band;
  ::GetClientRect(rows_, &band);
  int down = rowsScroll_, across = rowsAcross_;
  if (shown.top < margin)
    down += shown.top - margin;
  else if (shown.bottom > band.bottom - margin)
    down += shown.bottom - (band.bottom - margin);
  if (shown.left < 0)
    across += shown.left;
  else if (shown.right > band.right)
    across += shown.right - band.right;
  scrollRows(down, across);
}

LRESULT CALLBACK SettingsWindow::rowsProcedure(HWND band, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<SettingsWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    ::SetWindowLongPtrW(band, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<SettingsWindow*>(::GetWindowLongPtrW(band, GWLP_USERDATA));
  if (!self) return ::DefWindowProcW(band, message, w, l);
  switch (message) {
    case WM_COMMAND:
    case WM_DRAWITEM:
      // The rows' controls tell the window, as if they lay in it.
      return self->handle(message, w, l);
    case WM_VSCROLL:
    case WM_HSCROLL: {
      const bool upright = message == WM_VSCROLL;
      SCROLLINFO info = {};
      info.cbSize = sizeof info;
      info.fMask = SIF_ALL;
      ::GetScrollInfo(band, upright ? SB_VERT : SB_HORZ, &info);
      const int line = self->scale(upright ? 30 : 20);
      int position = upright ? self->rowsScroll_ : self->rowsAcross_;
      switch (LOWORD(w)) {
        case SB_LINEUP:  // SB_LINELEFT
          position -= line;
          break;
        case SB_LINEDOWN:  // SB_LINERIGHT
          position += line;
          break;
        case SB_PAGEUP:
          position -= static_cast<int>(info.nPage);
          break;
        case SB_PAGEDOWN:
          position += static_cast<int>(info.nPage);
          break;
        case SB_TOP:
          position = 0;
          break;
        case SB_BOTTOM:
          position = info.nMax;
          break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
          position = info.nTrackPos;
          break;
        default:
          break;
      }
      if (upright)
        self->scrollRows(position, self->rowsAcross_);
      else
        self->scrollRows(self->rowsScroll_, position);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // Sent, not posted (another program's, a screen reader's): as the loop scrolls.
      MSG msg = {band, message, w, l, 0, {}};
      self->wheelScrollsRows(msg);
      return 0;
    }
    default:
      return ::DefWindowProcW(band, message, w, l);
  }
}

void SettingsWindow::nameControls() {
  Annotations annotations;
  for (const ControlSpec& entry : windowControls(state_.log.fieldCount)) {
    annotations.set(control(entry.id), PROPID_ACC_NAME, accessibleName(entry));
    if (entry.kind == ControlKind::kSwatch) {
      describeSwatch(annotations, control(entry.id), entry.channel,
                     state_.channelTable[entry.channel].color);
      // What Windows' own button object says already; said again where it would not.
      annotations.setRole(control(entry.id), ROLE_SYSTEM_PUSHBUTTON);
      annotations.set(control(entry.id), PROPID_ACC_DEFAULTACTION, "Press");
    }
    // A picture to a screen reader, described in words (showTrace).
    if (entry.kind == ControlKind::kTrace)
      annotations.setRole(control(entry.id), ROLE_SYSTEM_GRAPHIC);
  }
  annotations.set(progress_, PROPID_ACC_NAME, kProgressName);
  // Heard with the title as the window appears: which log is open.
  annotations.set(window_, PROPID_ACC_DESCRIPTION, model_.windowDescription());
  // The status bar is named by what it shows (showStatusName).
}

void SettingsWindow::addNotes() {
  noteTip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                               nullptr, ::GetModuleHandleW(nullptr), nullptr);
  auto addTool = [this](HWND control, std::wstring& text) {
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = text.data();
    ::SendMessageW(noteTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  };
  resetNote_ = widen(kResetNote);
  addTool(control(kResetId), resetNote_);
  Annotations annotations;
  annotations.set(control(kResetId), PROPID_ACC_DESCRIPTION, kResetNote);
  for (int n = 1; n <= model_.channelRows(); ++n) {
    addTool(control(nameFieldId(n)), notes_[n]);
    noteName(n);
    addTool(control(traceId(n)), traceWords_[n]);
  }
}

void SettingsWindow::noteName(int n) {
  if (!noteTip_) return;  // the fields are filled before the notes exist: addNotes notes them
  const std::string note = nameFieldNote(editText(nameFieldId(n)));
  setNote(control(nameFieldId(n)), notes_[n], note);
  placeNameMark(n, !note.empty());
}

void SettingsWindow::placeNameMark(int n, bool shown) {
  HWND edit = control(nameFieldId(n));
  if (!edit) return;
  if (!nameMarks_[n]) {
    // A child of the field, letting the mouse through (no SS_NOTIFY): the field's tooltip
    // shows over it.
    nameMarks_[n] =
        ::CreateWindowExW(0, L"STATIC", L"\u2260", WS_CHILD | SS_CENTER | SS_CENTERIMAGE, 0, 0, 0,
                          0, edit, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!nameMarks_[n]) return;
  }
  ::SendMessageW(nameMarks_[n], WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  RECT client = {};
  ::GetClientRect(edit, &client);
  const int width = scale(kNameMarkWidth);
  ::SetWindowPos(nameMarks_[n], nullptr, client.right - width, 0, width, client.bottom,
                 SWP_NOZORDER | SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
  ::SendMessageW(edit, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, shown ? width : 0));
}

void SettingsWindow::setNote(HWND control, std::wstring& kept, const std::string& text) {
  kept = widen(text);
  if (noteTip_) {
    TTTOOLINFOW tool = {};
    tool.cbSize = sizeof tool;
    tool.hwnd = window_;
    tool.uId = reinterpret_cast<UINT_PTR>(control);
    tool.lpszText = kept.data();
    ::SendMessageW(noteTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  }
  Annotations annotations;
  annotations.set(control, PROPID_ACC_DESCRIPTION, text);
}

void SettingsWindow::attachStatusBar() {
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // No size grip; tooltips show a name that does not fit. Placed by layOut().
  statusBar_ = ::CreateWindowExW(
      0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | CCS_NORESIZE | CCS_NOPARENTALIGN, 0, 0,
      0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId)), instance,
      nullptr);
  pathTip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_,
                               nullptr, instance, nullptr);
  // A width makes the tip break at line ends: a batch's tip names a log a line.
  ::SendMessageW(pathTip_, TTM_SETMAXTIPWIDTH, 0, ::GetSystemMetrics(SM_CXSCREEN));
  pathText_ = widen(state_.logPath);
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = statusBar_;
  tool.uId = 1;
  tool.lpszText = pathText_.data();
  ::SendMessageW(pathTip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  progress_ = ::CreateWindowExW(
      0, PROGRESS_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | PBS_SMOOTH, 0, 0, 0, 0, statusBar_,
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(kProgressId)), instance, nullptr);
  progressMaximum_ = model_.progressMaximum();
  ::SendMessageW(progress_, PBM_SETRANGE32, 0, progressRangeTop(progressMaximum_));
  ::SendMessageW(progress_, PBM_SETPOS, 0, 0);
}

void SettingsWindow::runEventLoop() {
  // Once the window is on screen, not before it: the log's traces read off the message loop,
  // and the notice over the window.
  ::PostMessageW(window_, kNoticeMessage, 0, 0);
  MSG msg;
  while (!closeRequested_ && ::GetMessageW(&msg, nullptr, 0, 0) > 0) handleMessage(msg);
}

void SettingsWindow::handleMessage(MSG& msg) {
  handleOne(msg);
  // The focused row in view whichever way the focus came (Tab, a click, a screen reader), when
  // it came: after every message it would undo each scroll the user made (the arrows, the
  // thumb, the wheel) while the focus stays in a row.
  HWND focus = ::GetFocus();
  if (focus != shownFocus_) {
    shownFocus_ = focus;
    showFocusedRow();
  }
}

bool SettingsWindow::wheelScrollsRows(const MSG& msg) {
  // The wheel goes to the focused control (or the one under the mouse), which does not pass
  // it on: over any part of the window, it scrolls the rows.
  if (msg.message != WM_MOUSEWHEEL || !rows_ || !fit_.scrolls()) return false;
  if (msg.hwnd != window_ && !::IsChild(window_, msg.hwnd)) return false;
  const int notches = GET_WHEEL_DELTA_WPARAM(msg.wParam);
  // Three rows a notch, as text scrolls three lines; a fine wheel's part notch in proportion.
  scrollRows(rowsScroll_ - notches * 3 * scale(30) / WHEEL_DELTA, rowsAcross_);
  return true;
}

void SettingsWindow::handleOne(MSG& msg) {
  // Esc closes the window as its close button does (the settings saved; during Convert it
  // stops it), wherever the focus is in the window, also while it takes no other input.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE &&
      (msg.hwnd == window_ || ::IsChild(window_, msg.hwnd))) {
    ::PostMessageW(window_, WM_CLOSE, 0, 0);
    return;
  }
  // From "Convert" on, input queued while the export ran reaches no control.
  if (model_.inputClosed() && isUserInput(msg.message)) return;
  if (wheelScrollsRows(msg)) return;
  // Enter presses the focused push button or swatch, as Space does.
  if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN) {
    HWND focus = ::GetFocus();
    const int id = focus ? ::GetDlgCtrlID(focus) : 0;
    ControlKind kind = ControlKind::kHeading;
    int n = 0;
    if (focus && ::IsChild(window_, focus) && decodeControlId(id, &kind, &n) &&
        (kind == ControlKind::kButton || kind == ControlKind::kSwatch)) {
      ::SendMessageW(focus, BM_CLICK, 0, 0);
      return;
    }
  }
  // Tab and Shift+Tab through the controls in creation order, wrapping at the ends.
  if (::IsDialogMessageW(window_, &msg)) return;
  ::TranslateMessage(&msg);
  ::DispatchMessageW(&msg);
}

LRESULT CALLBACK SettingsWindow::windowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<SettingsWindow*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  }
  auto* self = reinterpret_cast<SettingsWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  return self ? self->handle(message, w, l) : ::DefWindowProcW(window, message, w, l);
}

LRESULT SettingsWindow::handle(UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_COMMAND:
      if (l != 0) command(LOWORD(w), HIWORD(w));
      return 0;
    case WM_CLOSE:
      // A conversion in progress stops within a moment: the export being written is
      // abandoned, those written stay. The window stays on screen, no longer answering, while
      // the settings are saved.
      model_.stopConverting();
      closeRequested_ = true;
      return 0;
    case kWakeMessage:
      model_.takeNews();
      return 0;
    case WM_DROPFILES: {
      // Logs dropped from Explorer: they replace the shown ones (WindowModel::logsDropped).
      auto* drop = reinterpret_cast<HDROP>(w);
      std::vector<std::string> paths;
      const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
      for (UINT i = 0; i < count; ++i) {
        std::wstring path(::DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        const UINT length = ::DragQueryFileW(drop, i, path.data(), static_cast<UINT>(path.size()));
        path.resize(length);
        if (length > 0) paths.push_back(narrow(path));
      }
      ::DragFinish(drop);
      model_.logsDropped(paths);
      return 0;
    }
    case kNoticeMessage:
      startReading();
      model_.tellNotice();
      return 0;
    case WM_TIMER:
      // Timers are not queued messages: this one comes even when the queue was full.
      if (w == kWakeTimer && wakeLost_.exchange(false)) model_.takeNews();
      if (w == kCloseTimer) {
        ::KillTimer(window_, kCloseTimer);
        requestClose();
      }
      return 0;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(l);
      ControlKind kind = ControlKind::kHeading;
      int n = 0;
      if (item->CtlType == ODT_BUTTON &&
          decodeControlId(static_cast<int>(item->CtlID), &kind, &n) &&
          kind == ControlKind::kSwatch) {
        paintSwatch(*item, swatchColors_[n], std::max(1, scale(1)));
        return TRUE;
      }
      if (item->CtlType == ODT_STATIC &&
          decodeControlId(static_cast<int>(item->CtlID), &kind, &n) &&
          kind == ControlKind::kTrace) {
        paintTrace(*item, traces_[n] ? &*traces_[n] : nullptr, traceColors_[n],
                   std::max(1, scale(1)), traceWords_[n] == widen(kNotReadYet));
        return TRUE;
      }
      return ::DefWindowProcW(window_, message, w, l);
    }
    case WM_SIZE:
      return 0;  // a fixed size: layOut() places the status bar
    case WM_GETMINMAXINFO: {
      // The client area keeps its size on a screen smaller than the window: the system would
      // otherwise shrink the window to the screen, hiding the buttons under the status bar.
      if (outer_.cx > 0) {
        auto* limits = reinterpret_cast<MINMAXINFO*>(l);
        limits->ptMinTrackSize = {outer_.cx, outer_.cy};
        limits->ptMaxTrackSize = {outer_.cx, outer_.cy};
        limits->ptMaxSize = {outer_.cx, outer_.cy};
      }
      return 0;
    }
    case WM_ACTIVATE:
      // As a dialog does: the control that had the focus gets it back when the window is
      // active again (after the colour chooser, a message box, another program).
      if (LOWORD(w) == WA_INACTIVE) {
        HWND focus = ::GetFocus();
        if (focus && ::IsChild(window_, focus)) focusBeforeDeactivation_ = focus;
      } else if (focusBeforeDeactivation_ && ::IsWindow(focusBeforeDeactivation_)) {
        ::SetFocus(focusBeforeDeactivation_);
        return 0;
      }
      return ::DefWindowProcW(window_, message, w, l);
    case WM_DPICHANGED: {
      // Moved to a monitor of another DPI: the same layout at the new scale, in the size and
      // place the system suggests.
      const int previousDpi = dpi_;
      dpi_ = HIWORD(w);
      HFONT previous = font_;
      font_ = guiFont(dpi_);
      const RECT* suggested = reinterpret_cast<const RECT*>(l);
      outer_ = {suggested->right - suggested->left, suggested->bottom - suggested->top};
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
      rowsScroll_ = ::MulDiv(rowsScroll_, dpi_, previousDpi);
      rowsAcross_ = ::MulDiv(rowsAcross_, dpi_, previousDpi);
      layOut();
      // The marks at the name fields' ends take the new size and font.
      for (int n = 1; n <= model_.channelRows(); ++n)
        if (nameMarks_[n]) noteName(n);
      if (previous) ::DeleteObject(previous);
      return 0;
    }
    default:
      return ::DefWindowProcW(window_, message, w, l);
  }
}

void SettingsWindow::command(int id, int notification) {
  if (id == kConvertId && notification == BN_CLICKED) {
    model_.convert();
  } else if (id == kResetId && notification == BN_CLICKED) {
    model_.reset();
    return;
  }
  ControlKind kind;
  int n = 0;
  if (!decodeControlId(id, &kind, &n)) return;
  if (kind == ControlKind::kCheckBox && notification == BN_CLICKED)
    model_.checkBoxClicked(n, ::SendMessageW(control(id), BM_GETCHECK, 0, 0) == BST_CHECKED);
  else if (kind == ControlKind::kSwatch && notification == BN_CLICKED)
    model_.swatchClicked(n);  // a left click, Space or Enter; a double click's second is not
  else if (kind == ControlKind::kEdit && id == nameFieldId(n) && notification == EN_CHANGE)
    noteName(n);
}

std::string SettingsWindow::editText(int id) {
  HWND edit = control(id);
  const int length = ::GetWindowTextLengthW(edit);
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  ::GetWindowTextW(edit, text.data(), length + 1);
  text.resize(static_cast<size_t>(length));
  return narrow(text);
}

void SettingsWindow::showChannel(int n, const ChannelSettings& channel) {
  ::SendMessageW(control(checkBoxId(n)), BM_SETCHECK,
                 channel.enabled != 0 ? BST_CHECKED : BST_UNCHECKED, 0);
  ::SetWindowTextW(control(nameFieldId(n)), widen(channel.name).c_str());
  ::SetWindowTextW(control(unitFieldId(n)), widen(channel.unit).c_str());
  showSwatch(n, channel.color);
}

void SettingsWindow::showSwatch(int n, int32_t color) {
  swatchColors_[n] = color;
  HWND swatch = control(swatchId(n));
  ::InvalidateRect(swatch, nullptr, FALSE);
  Annotations annotations;  // the colour in words follows the picture
  describeSwatch(annotations, swatch, n, color);
}

void SettingsWindow::showTrace(int n, const ChannelTrace* trace, int32_t color,
                               const std::string& words) {
  if (trace)
    traces_[n].emplace(*trace);
  else
    traces_[n].reset();
  traceColors_[n] = color;
  HWND picture = control(traceId(n));
  ::InvalidateRect(picture, nullptr, FALSE);
  // Before the notes exist (the rows are shown first), only the words are kept: addNotes
  // gives them to the tooltip.
  setNote(picture, traceWords_[n], words);
  // Tab through a row speaks its trace: the check box carries the trace's words.
  if (HWND box = control(checkBoxId(n))) {
    Annotations annotations;
    annotations.set(box, PROPID_ACC_DESCRIPTION, words);
  }
}

void SettingsWindow::startReading() {
  // As many buckets as the trace has pixel columns at this DPI.
  model_.startReading(static_cast<size_t>(scale(kTraceWidth)));
}

int32_t SettingsWindow::chooseColor(int32_t initial, const std::string& title) {
  return ui_.chooseColor(initial, title);
}

void SettingsWindow::showStatusName(const std::string& text, const std::string& logPath) {
  const bool changed = text != statusName_;
  statusName_ = text;
  statusPath_ = logPath;
  // A tab before the text centres it in its field.
  const std::wstring shown = L"\t" + elideMiddle(widen(text), font_, scale(kStatusFieldWidth - 8));
  ::SendMessageW(statusBar_, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(shown.c_str()));
  // The log's full path is the tooltip (which keeps a pointer to its text).
  pathText_ = widen(logPath);
  TTTOOLINFOW tool = {};
  tool.cbSize = sizeof tool;
  tool.hwnd = statusBar_;
  tool.uId = 1;
  tool.lpszText = pathText_.data();
  ::SendMessageW(pathTip_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
  // A screen reader hears the whole text as the status bar's name, the path as its
  // description, and is told when the name changes.
  Annotations annotations;
  annotations.set(statusBar_, PROPID_ACC_NAME, text);
  annotations.set(statusBar_, PROPID_ACC_DESCRIPTION, logPath);
  if (changed) ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, statusBar_, OBJID_CLIENT, CHILDID_SELF);
}

void SettingsWindow::showStatus(const std::string& text, const std::string& logPath,
                                int32_t progressMaximum) {
  showStatusName(text, logPath);
  progressMaximum_ = progressMaximum;
  ::SendMessageW(progress_, PBM_SETRANGE32, 0, progressRangeTop(progressMaximum_));
  ::SendMessageW(progress_, PBM_SETPOS, 0, 0);
  // The export runs inside the Convert handler: nothing else paints.
  ::UpdateWindow(statusBar_);
  ::UpdateWindow(progress_);
  lastPaint_ = ::GetTickCount64();
}

void SettingsWindow::setProgress(int32_t rows) {
  ::SendMessageW(progress_, PBM_SETPOS, static_cast<WPARAM>(rows), 0);
  // The export runs inside the Convert handler, so nothing paints meanwhile.
  const ULONGLONG now = ::GetTickCount64();
  if (paintProgressNow(static_cast<int64_t>(now - lastPaint_), rows, progressMaximum_)) {
    ::UpdateWindow(progress_);
    lastPaint_ = now;
  }
}

void SettingsWindow::showError(const std::string& text) { ui_.showError(text); }

std::string SettingsWindow::showErrorOfferingFolder(const std::string& text,
                                                    const std::string& startFolder) {
  return ui_.showErrorOfferingFolder(text, startFolder);
}

void SettingsWindow::showInputClosed(bool closed) {
  if (closed) {
    // The window itself keeps the focus, so that its keys (Alt+F4) still reach it.
    HWND focused = ::GetFocus();
    focusBeforeClosing_ = focused && ::IsChild(window_, focused) ? focused : nullptr;
    ::SetFocus(window_);
  }
  for (const ControlSpec& entry : windowControls(state_.log.fieldCount)) {
    HWND handle = control(entry.id);
    if (handle && takesFocus(entry.kind)) ::EnableWindow(handle, closed ? FALSE : TRUE);
  }
  if (!closed && focusBeforeClosing_) ::SetFocus(focusBeforeClosing_);
}

void SettingsWindow::nameProgress(const std::string& name) {
  Annotations annotations;
  annotations.set(progress_, PROPID_ACC_NAME, name);
}

void SettingsWindow::dropQueuedInput() {
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
  }
  while (::PeekMessageW(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
}

void SettingsWindow::requestClose() { ::PostMessageW(window_, WM_CLOSE, 0, 0); }

void SettingsWindow::requestCloseAfter(int milliseconds) {
  if (!::SetTimer(window_, kCloseTimer, static_cast<UINT>(milliseconds), nullptr)) requestClose();
}

bool SettingsWindow::notificationsShown() { return ui_.notificationsShown(); }

void SettingsWindow::wake() {
  if (!post_(window_, kWakeMessage, 0, 0)) wakeLost_.store(true);
}

}  // namespace quorvel
