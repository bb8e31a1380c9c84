// The last error (per thread) and its translation from errno.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/win/kernel.h"
#include "platform/win/kernel_internal.h"

namespace win {

namespace {
// Each thread has its own copy, so a failure in one thread cannot overwrite a code that another
// has yet to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

// Trailing slashes go first, so "/a/b/" is tested through "/a". A bare name is tested through "."
// and "/x" through "/". stat follows links, so a link to a folder counts as a folder.
bool ParentIsDirectory(const std::string& hostPath) {
    std::string parent = hostPath;
    while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
    const auto slash = parent.rfind('/');
    if (slash == std::string::npos)
        parent = ".";
    else
        parent = slash == 0 ? "/" : parent.substr(0, slash);
    struct stat st {};
    return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}
}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD code) { t_lastError = code; }

namespace detail {

// ENOENT does not say which part of a path is missing, so the parent folder is looked up to tell a
// missing folder from a missing file. With an empty path that lookup is skipped and the answer is
// ERROR_FILE_NOT_FOUND.
DWORD ErrorFromErrno(int error, const std::string& hostPath) {
    switch (error) {
        case 0: return ERROR_SUCCESS;
        case ENOENT:
            if (!hostPath.empty() && !ParentIsDirectory(hostPath)) return ERROR_PATH_NOT_FOUND;
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EMFILE:
        case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ETXTBSY: return ERROR_ACCESS_DENIED;
        case EBADF: return ERROR_INVALID_HANDLE;
        case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
        case EEXIST: return ERROR_FILE_EXISTS;
        case ENOSPC: return ERROR_DISK_FULL;
        case EDQUOT:
        case EFBIG: return ERROR_HANDLE_DISK_FULL;
        case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
        case EINVAL: return ERROR_INVALID_PARAMETER;
        case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
        case EXDEV: return ERROR_NOT_SAME_DEVICE;
        case EBUSY: return ERROR_SHARING_VIOLATION;
        case EFAULT: return ERROR_NOACCESS;
        case ELOOP: return ERROR_PATH_NOT_FOUND;
        default: return ERROR_GEN_FAILURE;
    }
}

void SetErrorFromErrno(int error, const std::string& hostPath) {
    SetLastError(ErrorFromErrno(error, hostPath));
}

// The result has two meanings. For "abc" a size of 4 copies the text and its terminator and
// returns 3; a size of 3 writes nothing and returns 4, the size needed. A result below the size
// passed therefore means success.
DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
    const std::size_t length = text.size();
    if (buffer == nullptr || length + 1 > size) return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, text.c_str(), length + 1);
    return static_cast<DWORD>(length);
}

}  // namespace detail
}  // namespace win
