#include "shell_notification.h"

#include <windows.h>
#include <shellapi.h>

#include <algorithm>

#include "windows_text.h"

namespace quorvel {
namespace {

constexpr UINT kIconMessage = WM_APP + 3;
constexpr wchar_t kClass[] = L"QuorvelNotification";

// Whether the shell said the notification is over (dismissed, clicked or timed out).
bool ended = false;

LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  if (message == kIconMessage) {
    const UINT event = LOWORD(l);
    if (event == NIN_BALLOONTIMEOUT || event == NIN_BALLOONUSERCLICK || event == NIN_BALLOONHIDE)
      ended = true;
    return 0;
  }
  return ::DefWindowProcW(window, message, w, l);
}

// text into a fixed field, cut to fit with its NUL.
template <size_t N>
void copyInto(wchar_t (&field)[N], const std::string& text) {
  const std::wstring wide = widen(text);
  const size_t length = std::min(wide.size(), N - 1);
  std::copy(wide.begin(), wide.begin() + static_cast<ptrdiff_t>(length), field);
  field[length] = L'\0';
}

}  // namespace

bool showShellNotification(const std::string& summary, const std::string& body, unsigned waitMs) {
  const ULONGLONG until = ::GetTickCount64() + waitMs;
  // Shell_NotifyIconW sends its message to the notification area and waits for the answer,
  // however long that takes: the area is first asked for nothing, with a bound. (Where none
  // is found, Shell_NotifyIconW finds none either, or has one started: Wine's shell.)
  HWND area = ::FindWindowW(L"Shell_TrayWnd", nullptr);
  DWORD_PTR answer = 0;
  if (area && !::SendMessageTimeoutW(area, WM_NULL, 0, 0, SMTO_ABORTIFHUNG | SMTO_BLOCK,
                                     std::max(1u, waitMs / 2), &answer))
    return false;
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  WNDCLASSW windowClass = {};
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kClass;
  ::RegisterClassW(&windowClass);  // fails harmlessly when already registered
  // A window of no size, never shown, to receive the icon's messages.
  HWND window = ::CreateWindowExW(0, kClass, L"Quorvel", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  instance, nullptr);
  if (!window) return false;
  NOTIFYICONDATAW icon = {};
  icon.cbSize = sizeof icon;
  icon.hWnd = window;
  icon.uID = 1;
  icon.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE | NIF_INFO;
  icon.uCallbackMessage = kIconMessage;
  icon.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (!icon.hIcon) icon.hIcon = ::LoadIconW(nullptr, MAKEINTRESOURCEW(32512));  // IDI_APPLICATION
  copyInto(icon.szTip, "Quorvel");
  copyInto(icon.szInfoTitle, summary);
  copyInto(icon.szInfo, body);
  icon.dwInfoFlags = NIIF_INFO | NIIF_RESPECT_QUIET_TIME;
  if (!::Shell_NotifyIconW(NIM_ADD, &icon)) {
    ::DestroyWindow(window);
    return false;
  }
  // The icon stays while the notification shows: taking it away would take the words too.
  ended = false;
  MSG msg;
  while (!ended && ::GetTickCount64() < until) {
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    while (::PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) ::DispatchMessageW(&msg);
  }
  ::Shell_NotifyIconW(NIM_DELETE, &icon);
  ::DestroyWindow(window);
  return true;
}

}  // namespace quorvel
