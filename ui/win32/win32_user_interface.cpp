#include "win32_user_interface.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>
#include <shobjidl.h>

#include "settings_window.h"
#include "shell_notification.h"
#include "text_box.h"
#include "windows_text.h"

namespace quorvel {

namespace {

// The chooser's custom colours: black at the start, kept from one opening to the next until
// the program ends, never saved.
COLORREF customColors[16] = {};

}  // namespace

Win32UserInterface::Win32UserInterface() {
  INITCOMMONCONTROLSEX controls = {sizeof controls,
                                   ICC_BAR_CLASSES | ICC_PROGRESS_CLASS | ICC_STANDARD_CLASSES};
  ::InitCommonControlsEx(&controls);
}

Win32UserInterface::~Win32UserInterface() = default;

std::vector<std::string> Win32UserInterface::chooseLogs() {
  // Room for many names: with several selected, the buffer holds the folder, then each name,
  // each ended by a NUL, the whole ended by another.
  std::wstring names(32768, L'\0');
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.lpstrFilter = L"CSV\0*.csv\0";
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = names.data();
  dialog.nMaxFile = static_cast<DWORD>(names.size());
  const std::wstring title = widen(kChooseLogTitle);
  dialog.lpstrTitle = title.c_str();
  // The folder must exist, the file need not (opening it then fails and says so).
  dialog.Flags =
      OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
  if (!::GetOpenFileNameW(&dialog)) return {};
  return splitChosenFiles(names);
}

std::vector<std::string> splitChosenFiles(const std::wstring& buffer) {
  std::vector<std::wstring> parts;
  for (size_t at = 0; at < buffer.size() && buffer[at] != L'\0';) {
    const size_t end = buffer.find(L'\0', at);
    parts.push_back(buffer.substr(at, end - at));
    if (end == std::wstring::npos) break;
    at = end + 1;
  }
  std::vector<std::string> logs;
  if (parts.size() == 1) {
    logs.push_back(narrow(parts[0]));  // one file: its full path
  } else {
    std::wstring folder = parts.empty() ? std::wstring() : parts[0];
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    for (size_t k = 1; k < parts.size(); ++k) logs.push_back(narrow(folder + parts[k]));
  }
  return logs;
}

namespace {

// Titles the colour chooser with whose colour it is (CHOOSECOLORW's lCustData), which its own
// title ("Color") does not say.
UINT_PTR CALLBACK titleColourChooser(HWND chooser, UINT message, WPARAM, LPARAM l) {
  if (message == WM_INITDIALOG) {
    const auto* dialog = reinterpret_cast<const CHOOSECOLORW*>(l);
    ::SetWindowTextW(chooser, reinterpret_cast<const wchar_t*>(dialog->lCustData));
  }
  return 0;  // the chooser's own handling goes on
}

}  // namespace

int32_t Win32UserInterface::chooseColor(int32_t initial, const std::string& title) {
  customColors[0] = static_cast<COLORREF>(initial);
  const std::wstring wideTitle = widen(title);
  CHOOSECOLORW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_ ? window_->window() : nullptr;
  dialog.rgbResult = static_cast<COLORREF>(initial);
  dialog.lpCustColors = customColors;
  dialog.Flags = CC_RGBINIT | CC_ENABLEHOOK;
  dialog.lpfnHook = titleColourChooser;
  dialog.lCustData = reinterpret_cast<LPARAM>(wideTitle.c_str());
  if (!::ChooseColorW(&dialog)) return -1;
  return static_cast<int32_t>(dialog.rgbResult & 0x00FFFFFF);
}

void Win32UserInterface::showError(const std::string& text) {
  ::MessageBoxW(window_ ? window_->window() : nullptr, widen(text).c_str(),
                widen(kMessageCaption).c_str(), MB_OK | MB_ICONWARNING);
}

namespace {

constexpr int kChooseButton = 100;

// The system's folder chooser (the Explorer dialog that picks a folder), titled kChooseFolderTitle
// and opened at startFolder, over owner: the folder chosen, or empty.
std::string chooseFolder(HWND owner, const std::string& startFolder) {
  const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::string chosen;
  IFileOpenDialog* dialog = nullptr;
  if (SUCCEEDED(::CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(&dialog)))) {
    FILEOPENDIALOGOPTIONS options = 0;
    dialog->GetOptions(&options);
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_PATHMUSTEXIST);
    dialog->SetTitle(widen(kChooseFolderTitle).c_str());
    IShellItem* start = nullptr;
    if (!startFolder.empty() && SUCCEEDED(::SHCreateItemFromParsingName(
                                    widen(startFolder).c_str(), nullptr, IID_PPV_ARGS(&start)))) {
      dialog->SetFolder(start);
      start->Release();
    }
    IShellItem* item = nullptr;
    wchar_t* path = nullptr;
    if (SUCCEEDED(dialog->Show(owner)) && SUCCEEDED(dialog->GetResult(&item))) {
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
        chosen = narrow(path);
        ::CoTaskMemFree(path);
      }
      item->Release();
    }
    dialog->Release();
  }
  if (SUCCEEDED(com)) ::CoUninitialize();
  return chosen;
}

}  // namespace

std::string Win32UserInterface::showErrorOfferingFolder(const std::string& text,
                                                        const std::string& startFolder) {
  const std::wstring caption = widen(kMessageCaption);
  const std::wstring content = widen(text);
  const std::wstring choose = widen(kChooseFolder);
  const TASKDIALOG_BUTTON buttons[] = {{kChooseButton, choose.c_str()}};
  TASKDIALOGCONFIG config = {};
  config.cbSize = sizeof config;
  config.hwndParent = window_ ? window_->window() : nullptr;
  config.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;  // Esc and the close box close it
  config.dwCommonButtons = TDCBF_OK_BUTTON;
  config.pszWindowTitle = caption.c_str();
  config.pszMainIcon = TD_WARNING_ICON;
  config.pszContent = content.c_str();
  config.cButtons = 1;
  config.pButtons = buttons;
  config.nDefaultButton = IDOK;
  int pressed = 0;
  if (FAILED(::TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) {
    showError(text);  // the message at least, where the task dialog cannot be shown
    return {};
  }
  if (pressed != kChooseButton) return {};
  return chooseFolder(config.hwndParent, startFolder);
}

void Win32UserInterface::showInformation(const std::string& text) {
  ::MessageBoxW(window_ ? window_->window() : nullptr, widen(text).c_str(),
                widen(kMessageCaption).c_str(), MB_OK | MB_ICONINFORMATION);
}

void Win32UserInterface::showColumns(const std::string& text) {
  HWND owner = window_ ? window_->window() : nullptr;
  // A message box at least, where the dialog cannot be made.
  if (!showTextBox(owner, kMessageCaption, text)) showInformation(text);
}

void Win32UserInterface::notify(const std::string& summary, const std::string& body) {
  // The window goes first: it no longer answers, and must not stay on screen meanwhile.
  window_.reset();
  showShellNotification(summary, body);
}

bool Win32UserInterface::notificationsShown() {
  return ::FindWindowW(L"Shell_TrayWnd", nullptr) != nullptr;
}

bool Win32UserInterface::runWindow(ProgramState& state) {
  window_ = std::make_unique<SettingsWindow>(state, *this);
  if (!window_->build()) return false;
  windowBuilt(*window_);
  window_->runEventLoop();
  return true;
}

}  // namespace quorvel
