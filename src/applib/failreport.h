// The library's failure report: diagnostics of library operations (a clip
// rectangle out of range, a file that is not what it claims, an allocation
// that failed). It shows nothing to the user and processing goes on; the
// table's entry receives each formatted text (tests and debugging tools put
// one in).
#pragma once

struct GSFailureReportHooks {
    // Takes a report's text; null (the game's): the report goes nowhere.
    void (*report)(const char* text) = nullptr;
};
extern GSFailureReportHooks gGSFailureReportHooks;

// Formats the text (printf style) and hands it to the table's entry, when one is set.
void FailureReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
