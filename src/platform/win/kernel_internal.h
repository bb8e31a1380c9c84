// Shared helpers of the kernel part of the platform layer (not for callers
// outside src/platform/win).
#pragma once

#include <string>

#include "platform/win/types.h"

namespace win::detail {

// The Win32 code for an errno value. ENOENT becomes ERROR_PATH_NOT_FOUND when
// the parent directory of hostPath is missing, else ERROR_FILE_NOT_FOUND.
DWORD ErrorFromErrno(int error, const std::string& hostPath = std::string());
// SetLastError(ErrorFromErrno(error, hostPath)).
void SetErrorFromErrno(int error, const std::string& hostPath = std::string());

// True when the file at (device, inode) is open in this process without
// FILE_SHARE_DELETE (a delete or move of it must fail with a sharing violation).
bool OpenWithoutDeleteSharing(unsigned long long device, unsigned long long inode);

// The current directory as a host path ("/" when it cannot be read).
std::string CurrentHostDirectory();

// Copies text into a caller's buffer by the usual rules: when it fits (with its
// NUL) it is copied and its length returned; otherwise nothing is copied and
// the size needed (with the NUL) is returned.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size);

}  // namespace win::detail
