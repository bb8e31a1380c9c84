// The library's failure report: diagnostics of library operations (a clip
// rectangle out of range, a file that is not what it claims, an allocation
// that failed). It shows nothing to the user and processing goes on; a hook
// receives each formatted text (tests and debugging tools install one).
#pragma once

using FailureReportHook = void (*)(const char* text);

// Formats the text (printf style) and hands it to the hook, when one is set.
void FailureReport(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Installs a hook (null removes it); returns the previous one.
FailureReportHook SetFailureReportHook(FailureReportHook hook);
