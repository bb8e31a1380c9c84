/*
 * Reads and writes disk files through Windows file handles, with one stream class for each
 * direction. A status field drives both: a successful Open sets it to STRM_OK, transfers and seeks
 * refuse to run in an error state, and Close brings it to STRM_CLOSED. The reader serves small
 * reads from a block cache, so its logical position can lag behind the handle's; the writer passes
 * each request straight to the handle. End of stream is the one state a seek clears, while other
 * errors last until the stream is closed or reopened.
 */
#include "core/filestream.h"

#include <cstring>

#include "core/assertlog.h"
#include "core/resmanager.h"
#include "platform/win/kernel.h"

namespace {

// The status for the operating system's last error: the errors a caller can
// do something about (missing file, too many open files, bad handle or
// access, sharing, full disk) are 1, anything else 3.
i32 StatusFromLastError() {
    // Must run right after the failing call, because a later Windows call may replace the thread's
    // last error.
    switch (win::GetLastError()) {
        case win::ERROR_FILE_NOT_FOUND:
        case win::ERROR_TOO_MANY_OPEN_FILES:
        case win::ERROR_INVALID_HANDLE:
        case win::ERROR_INVALID_ACCESS:
        case win::ERROR_SHARING_VIOLATION:
        case win::ERROR_HANDLE_DISK_FULL:
            return STRM_IO_ERROR;
        default:
            return STRM_FAILURE;
    }
}

// The handle's offset from the file's start, or 0 without a handle.
u32 HandlePosition(win::HANDLE handle) {
    if (handle == win::INVALID_HANDLE_VALUE) return 0;
    return win::SetFilePointer(handle, 0, nullptr, win::FILE_CURRENT);
}

// Moves the handle to pos from the file's start.
bool MoveHandle(win::HANDLE handle, i32 pos) {
    // 0xFFFFFFFF can be a real low offset as well as the failure value, so the last error is
    // cleared first and then decides between the two. Without the reset, a stale error could turn
    // a good seek into a failure.
    win::SetLastError(win::ERROR_SUCCESS);
    win::DWORD result = win::SetFilePointer(handle, pos, nullptr, win::FILE_BEGIN);
    return !(result == win::INVALID_SET_FILE_POINTER && win::GetLastError() != win::ERROR_SUCCESS);
}

}  // namespace

// ---- FileRStream ---------------------------------------------------------------

FileRStream::FileRStream() : handle(win::INVALID_HANDLE_VALUE) { status = STRM_CLOSED; }

// Delegating sets handle to the invalid value before Open, whose first step, Close, tests it.
FileRStream::FileRStream(const char* name) : FileRStream() { Open(name); }

FileRStream::~FileRStream() { FileRStream::Close(); }

bool FileRStream::Open(const char* name) {
    Close();
    // Other openers may read the file while this handle is open, but not write to it.
    handle = win::CreateFileA(name, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                              win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == win::INVALID_HANDLE_VALUE) {
        status = STRM_IO_ERROR;
        return false;
    }
    EmptyCache();
    ownsHandle = true;
    status = STRM_OK;
    return true;
}

u32 FileRStream::GetSize() {
    // Reaching the end leaves the file open, so the size is still available then; in any other
    // state it is 0.
    if (status != STRM_OK && status != STRM_EOS) return 0;
    return win::GetFileSize(handle, nullptr);
}

u32 FileRStream::GetPosition() {
    // While the cache holds data the handle already stands past the cached block, so the caller's
    // position is cachePos.
    if (CacheHoldsData()) return static_cast<u32>(cachePos);
    return HandlePosition(handle);
}

bool FileRStream::SetPosition(i32 pos) {
    if (status == STRM_EOS) status = STRM_OK;
    if (status != STRM_OK) return false;
    // cacheEnd is the offset of the last cached byte, inclusive. With bytes 100 to 149 cached, a
    // seek to 120 only changes cachePos, while 150 moves the handle and drops the cache.
    if (CacheHoldsData() && pos >= cacheStart && pos <= cacheEnd) {
        cachePos = pos;
        return true;
    }
    if (!MoveHandle(handle, pos)) {
        status = StatusFromLastError();
        return false;
    }
    EmptyCache();
    return true;
}

u32 FileRStream::GetCapability(i32 what) {
    switch (what) {
        case STRM_CAP_KIND: return STRM_KIND_FILE_READ;
        case STRM_CAP_READ:
        case STRM_CAP_POSITION: return 1;
        default: return 0;
    }
}

bool FileRStream::Flush() { return true; }

bool FileRStream::Write(u32, const void*) {
    // The illegal status sticks: later reads and seeks also fail until the stream is closed or
    // reopened.
    status = STRM_ILLEGAL;
    return false;
}

bool FileRStream::Read(u32 size, void* data) {
    if (status != STRM_OK) return false;
    if (size == 0) return true;
    u8* out = static_cast<u8*>(data);

    if (!CacheHoldsData() && size < CACHE_THRESHOLD) {
        // Taken before ReadFile, which advances the handle past the block. A fill of 50 bytes from
        // offset 100 gives cacheStart 100 and cacheEnd 149, and leaves the handle at 150.
        i64 position = HandlePosition(handle);
        win::DWORD count = 0;
        if (!win::ReadFile(handle, cache, CACHE_SIZE, &count, nullptr)) {
            EmptyCache();
            status = StatusFromLastError();
            return false;
        }
        lastCount = count;
        if (count > 0) {
            cacheStart = cachePos = position;
            cacheEnd = position + count - 1;
        }
    }

    // Cached bytes go out first, even for a large request. With cachePos 140 and cacheEnd 149, a
    // read of 16 copies 10 here and leaves 6 for the direct read below.
    if (CacheHoldsData()) {
        i64 available = cacheEnd - cachePos + 1;
        u32 n = available < size ? static_cast<u32>(available) : size;
        std::memcpy(out, cache + (cachePos - cacheStart), n);
        cachePos += n;
        out += n;
        size -= n;
        if (cachePos > cacheEnd) EmptyCache();
    }

    // Bytes are still wanted only once the cache is used up, and the handle then stands just after
    // the last cached byte, so the data joins without a gap. A short count means end of file: the
    // call returns false, though the bytes that were found are already in data.
    if (size > 0) {
        win::DWORD count = 0;
        if (!win::ReadFile(handle, out, size, &count, nullptr)) {
            status = StatusFromLastError();
            return false;
        }
        lastCount = count;
        if (count < size) {
            status = STRM_EOS;
            return false;
        }
    }
    return true;
}

u8* FileRStream::GetBuffer() { return nullptr; }

void FileRStream::Close() {
    // If closing fails, handle and ownsHandle stay as they were, so another Close can try again.
    if (ownsHandle && handle != win::INVALID_HANDLE_VALUE && !win::CloseHandle(handle)) {
        status = STRM_FAILURE;
        return;
    }
    handle = win::INVALID_HANDLE_VALUE;
    ownsHandle = false;
    EmptyCache();
    status = STRM_CLOSED;
}

// ---- FileWStream ---------------------------------------------------------------

FileWStream::FileWStream(u8 check) : handle(win::INVALID_HANDLE_VALUE), checkWritable(check) {
    status = STRM_CLOSED;
}

FileWStream::~FileWStream() { FileWStream::Close(); }

bool FileWStream::Open(const char* name) {
    const char* writable = ResourceManager::writableDirectories;
    // A path outside the writable directories is only reported; the open still goes ahead if
    // Report returns. A null directory list turns the check off.
    if (checkWritable && writable && !ResourceManager::IsWritablePath(writable, name)) {
        assertLog.Report(3, "Core\\code\\filwstrm", 119,
                         AssertLog::Format("Attempted write to file: %s.\nFile is not in a writable directory.",
                                           name));
    }
    Close();
    // CREATE_ALWAYS empties an existing file, and the share mode of 0 keeps others from opening it
    // until this handle is closed.
    handle = win::CreateFileA(name, win::GENERIC_WRITE, 0, nullptr, win::CREATE_ALWAYS, win::FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (handle == win::INVALID_HANDLE_VALUE) {
        status = StatusFromLastError();
        return false;
    }
    ownsHandle = true;
    status = STRM_OK;
    return true;
}

u32 FileWStream::GetPosition() { return HandlePosition(handle); }

bool FileWStream::SetPosition(i32 pos) {
    if (status == STRM_EOS) status = STRM_OK;
    if (status != STRM_OK) return false;
    if (!MoveHandle(handle, pos)) {
        status = StatusFromLastError();
        return false;
    }
    return true;
}

u32 FileWStream::GetCapability(i32 what) {
    switch (what) {
        case STRM_CAP_KIND: return STRM_KIND_FILE_WRITE;
        case STRM_CAP_WRITE:
        case STRM_CAP_POSITION: return 1;
        default: return 0;
    }
}

// Asks Windows to push its buffered data to the disk; a failure shows only in the result, as
// status stays unchanged.
bool FileWStream::Flush() { return win::FlushFileBuffers(handle) != 0; }

bool FileWStream::Write(u32 size, const void* data) {
    if (status != STRM_OK) return false;
    if (size == 0) return true;
    win::DWORD count = 0;
    bool ok = win::WriteFile(handle, data, size, &count, nullptr) != 0;
    // Stored before the failure check, so lastCount is updated for a failed write too.
    lastCount = count;
    if (!ok) {
        status = StatusFromLastError();
        return false;
    }
    return true;
}

bool FileWStream::Read(u32, void*) {
    status = STRM_ILLEGAL;
    return false;
}

u8* FileWStream::GetBuffer() { return nullptr; }

void FileWStream::Close() {
    if (ownsHandle && handle != win::INVALID_HANDLE_VALUE && !win::CloseHandle(handle)) {
        status = STRM_FAILURE;
        return;
    }
    handle = win::INVALID_HANDLE_VALUE;
    ownsHandle = false;
    status = STRM_CLOSED;
}
