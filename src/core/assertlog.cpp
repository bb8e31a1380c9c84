/*
 * Counts the reports it accepts and appends them to a log file that is opened and closed for every
 * entry, so no text waits in the program's memory if the process dies. Report applies the flags,
 * builds the prefix and hands the text to WriteEntry; a fatal report then throws, asks the user or
 * ends the process. ReportNeverInstalled feeds the same logger one warning per name and keeps its
 * own locked list of names.
 */
#include "core/assertlog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/hooktable.h"
#include "platform/win/kernel.h"

AssertLog assertLog;

namespace {

char formatBuffer[AssertLog::FORMAT_SIZE];

void CopyCut(char* out, std::size_t outSize, const char* text) {
    std::snprintf(out, outSize, "%s", text ? text : "");
}

}  // namespace

AssertLog::AssertLog() {
    std::memset(separator, '=', 72);
    separator[72] = '\r';
    separator[73] = '\n';
    separator[74] = 0;
    // Leaves out the terminating zero, since WriteFile sends exactly this many bytes.
    separatorLength = 74;
    CapturePath();
}

void AssertLog::CapturePath() {
    char dir[241];
    win::DWORD n = win::GetCurrentDirectoryA(sizeof dir, dir);
    // 0 means failure, and 241 or more means the directory did not fit. With an empty path the
    // open in WriteEntry fails, so entries are dropped.
    if (n == 0 || n >= sizeof dir) {
        path[0] = 0;
        return;
    }
    std::snprintf(path, sizeof path, "%s\\assert.log", dir);
}

char* AssertLog::Format(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(formatBuffer, sizeof formatBuffer, format, args);
    va_end(args);
    return formatBuffer;
}

void AssertLog::WriteEntry(const char* prefix, const char* message) {
    if (flags & NO_LOG_FILE) return;
    // Share mode 0 makes the open fail while another handle to the file is in use; the entry is
    // then lost, though Report has already counted it.
    win::HANDLE file = win::CreateFileA(path, win::GENERIC_READ | win::GENERIC_WRITE, 0, nullptr, win::OPEN_ALWAYS,
                                        win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == win::INVALID_HANDLE_VALUE) return;
    win::SetFilePointer(file, 0, nullptr, win::FILE_END);
    win::DWORD written = 0;
    // Cleared only once the file is open, so the separator precedes the first entry that gets
    // through.
    if (headerPending) {
        win::WriteFile(file, separator, separatorLength, &written, nullptr);
        headerPending = 0;
    }
    if (prefix) win::WriteFile(file, prefix, static_cast<win::DWORD>(std::strlen(prefix)), &written, nullptr);
    if (message) win::WriteFile(file, message, static_cast<win::DWORD>(std::strlen(message)), &written, nullptr);
    win::WriteFile(file, "\r\n", 2, &written, nullptr);
    win::CloseHandle(file);
}

void AssertLog::Report(i32 level, const char* sourceFile, i32 line, const char* message) {
    char prefix[512];
    if (!sourceFile) sourceFile = "";
    if (level == NOTE) {
        // A dropped note is not counted either, unlike a fatal report, which counts whatever the
        // flags are.
        if (flags & (NO_LOG_FILE | DROP_NOTES)) return;
        ++notes;
        WriteEntry(nullptr, message);
        return;
    }
    if (level == WARNING) {
        if (flags & (NO_LOG_FILE | DROP_WARNINGS)) return;
        ++warnings;
        std::snprintf(prefix, sizeof prefix, "WARNING: %s @ %d\r\n  ", sourceFile, line);
        WriteEntry(prefix, message);
        return;
    }

    ++fatals;
    std::snprintf(prefix, sizeof prefix, "FATAL:   %s @ %d\r\n", sourceFile, line);
    // Runs before the log is written, even under NO_LOG_FILE, and gets message as passed in, which
    // may be null.
    if (callback) callback(prefix, message);
    WriteEntry(prefix, message);
    // Throw mode skips both the message box and the exit. The exception carries copies, cut to 199
    // characters, so it does not depend on the caller's buffers.
    if (throwMode) {
        AssertException e;
        CopyCut(e.file, sizeof e.file, sourceFile);
        e.line = line;
        CopyCut(e.message, sizeof e.message, message);
        throw e;
    }
    if (!(flags & NO_MESSAGE_BOX)) {
        char caption[512];
        std::snprintf(caption, sizeof caption, "FATAL:   %s @ %d\n\nRetry to Break", sourceFile, line);
        int answer = win::MessageBoxA(nullptr, message ? message : "", caption,
                                      win::MB_RETRYCANCEL | win::MB_ICONERROR | win::MB_TASKMODAL |
                                          win::MB_SETFOREGROUND);
        if (answer == win::IDRETRY) {
            win::DebugBreak();
            return;
        }
    }
    win::ExitProcess(1);
}

// A hook table's required entry called before the wiring replaced it.
namespace hooktable {

namespace {

std::mutex& ReportsLock() {
    // Built on first use, so a call made during another file's static initialization finds it
    // ready.
    static std::mutex lock;
    return lock;
}

std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
}

}  // namespace

void ReportNeverInstalled(std::string_view name) {
    std::string text = std::string(name) + " called but never installed";
    {
        std::lock_guard<std::mutex> hold(ReportsLock());
        for (const std::string& r : Reports())
            if (r == name) return;
        // The name is kept even if the flags make Report drop the warning, so a later call with it
        // stays silent too.
        Reports().emplace_back(name);
    }
    // The lock is already released here, so other threads need not wait for the file write.
    assertLog.Report(AssertLog::WARNING, __FILE__, __LINE__, text.c_str());
}

std::vector<std::string> NeverInstalledReports() {
    std::lock_guard<std::mutex> hold(ReportsLock());
    return Reports();
}

}  // namespace hooktable
