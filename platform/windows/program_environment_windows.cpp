// The running program's surroundings (program_environment.h), on Windows.
#include "program_environment.h"

#include "windows_files.h"  // windows.h, before the headers that need it

#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

namespace quorvel {

bool programPath(std::string* path, std::string* err) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) {
      setError(err, ::GetLastError());
      return false;
    }
    if (length < buffer.size()) {
      buffer.resize(length);
      *path = narrow(buffer);
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

std::string currentFolder() {
  const DWORD length = ::GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return {};
  std::wstring buffer(length, L'\0');
  const DWORD written = ::GetCurrentDirectoryW(length, buffer.data());
  if (written == 0 || written >= length) return {};
  buffer.resize(written);
  return narrow(buffer);
}

bool addressSpaceIsLimited() { return false; }  // a job's memory limit is not one of addresses

bool standardErrorIsTerminal() { return ::_isatty(_fileno(stderr)) != 0; }

bool writeStandardError(std::string_view text) {
  const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
    return std::fwrite(text.data(), 1, text.size(), stderr) == text.size();
  std::fflush(stderr);  // anything the stream still holds goes first
  // In pieces through a buffer on the stack, each ending on a whole character.
  constexpr size_t kPiece = 512;
  wchar_t wide[kPiece];
  while (!text.empty()) {
    size_t length = std::min(text.size(), kPiece);
    if (length < text.size())
      while (length > 1 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    const int count = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(length), wide,
                                            static_cast<int>(kPiece));
    DWORD written = 0;
    if (count <= 0 || !::WriteConsoleW(handle, wide, static_cast<DWORD>(count), &written, nullptr))
      return false;
    text.remove_prefix(length);
  }
  return true;
}

std::vector<std::string> commandLineArguments(int, char**) {
  // The narrow argv is in the ANSI code page; the wide command line holds every path exactly.
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(narrow(wide[i]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace quorvel
