// The engine's assertion log: notes, warnings and fatal assertions appended to
// "assert.log" in the directory that was current when the program started. A
// fatal assertion offers "Retry to Break" and otherwise ends the process.
#pragma once

#include "platform/basetypes.h"

// What a fatal assertion throws in throw mode.
struct AssertException {
    char file[200];
    i32 line;
    char message[200];
};

class AssertLog {
public:
    enum Level : i32 { NOTE = 1, WARNING = 2, FATAL = 3 };

    // Bits of flags.
    static constexpr u32 NO_LOG_FILE = 1;
    static constexpr u32 NO_MESSAGE_BOX = 2;
    static constexpr u32 DROP_WARNINGS = 4;
    static constexpr u32 DROP_NOTES = 8;

    using Callback = void (*)(const char* prefix, const char* message);

    AssertLog();
    AssertLog(const AssertLog&) = delete;
    AssertLog& operator=(const AssertLog&) = delete;

    // printf-style formatting into the logger's one static buffer (longer
    // texts are cut to fit). Each call overwrites the previous text.
    static char* Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Level 1 note, 2 warning, anything else fatal. A fatal report returns only
    // after Retry was chosen; in throw mode it throws an AssertException.
    void Report(i32 level, const char* sourceFile, i32 line, const char* message);

    // Takes the log's path from the current directory; the constructor does
    // this once, before the program's main code runs.
    void CapturePath();

    static constexpr u32 PATH_SIZE = 240 + sizeof "\\assert.log";
    static constexpr u32 FORMAT_SIZE = 2048;

    Callback callback = nullptr;
    u32 flags = 0;
    u8 headerPending = 1;
    char path[PATH_SIZE] = {};
    char separator[75] = {};
    u32 separatorLength = 0;
    u32 notes = 0;
    u32 warnings = 0;
    u32 fatals = 0;
    u8 throwMode = 0;

private:
    void WriteEntry(const char* prefix, const char* message);
};

// The process-wide logger.
extern AssertLog assertLog;
