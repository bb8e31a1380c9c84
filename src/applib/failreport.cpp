// The library's failure report.
#include "applib/failreport.h"

#include <cstdarg>
#include <cstdio>

#include "base/hooktable.h"

// Turns a printf-style call into one finished string for a replaceable receiver.
GSFailureReportHooks gGSFailureReportHooks;
KV_HOOK_TABLE(GSFailureReportHooks, gGSFailureReportHooks, report);
KV_HOOK_OPTIONAL(GSFailureReportHooks, "the game shows none of the library's failure reports", report);

void FailureReport(const char* format, ...) {
    if (gGSFailureReportHooks.report == nullptr || format == nullptr) return;
    // Longer text is cut to 1023 characters, and a receiver must copy whatever it wants to keep.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gGSFailureReportHooks.report(text);
}
