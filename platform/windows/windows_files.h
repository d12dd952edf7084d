// What the Windows twins of the file layer share: error codes in words, handles, reading at
// an offset, and the record of the temporaries being written that the console's interrupt
// handler reads. For the file layer's own .cpp files only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "windows_text.h"

namespace quorvel {

// The reason for a Windows error code, in words a user understands: the words of the POSIX
// twin wherever the two mean the same (describeErrorCode), the system's own otherwise.
std::string describeError(DWORD error);
// *err = describeError(error), where err is given.
void setError(std::string* err, DWORD error);

inline HANDLE handleOf(intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// For reading or writing at offset on a handle opened for synchronous use.
OVERLAPPED overlappedAt(uint64_t offset);

// Whether a folder is at path.
bool isFolder(const std::wstring& path);

// Opens an existing file; a device (NUL, CON, a pipe) is refused as "not a regular file".
HANDLE openShared(const std::wstring& path, DWORD access, DWORD share, std::string* err = nullptr);

// The folder part of path ("." when it has none).
std::string folderOf(const std::string& path);

// The most one ReadFile or WriteFile call moves.
DWORD chunkOf(size_t size);

// Reads up to capacity bytes where the file's position is (at null) or at *at.
bool readChunk(intptr_t handle, char* buffer, size_t capacity, OVERLAPPED* at, size_t* got,
               std::string* err);

// The temporaries being written, for the console's interrupt handler (interrupts_windows.cpp):
// a slot for the open handle, or -1 when none is free; and the slot given back.
int registerTemporary(HANDLE handle);
void unregisterTemporary(int slot);

}  // namespace quorvel
