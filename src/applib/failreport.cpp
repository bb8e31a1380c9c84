// The library's failure report.
#include "applib/failreport.h"

#include <cstdarg>
#include <cstdio>

namespace {
FailureReportHook g_hook = nullptr;
}

void FailureReport(const char* format, ...) {
    if (g_hook == nullptr || format == nullptr) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_hook(text);
}

FailureReportHook SetFailureReportHook(FailureReportHook hook) {
    const FailureReportHook previous = g_hook;
    g_hook = hook;
    return previous;
}
