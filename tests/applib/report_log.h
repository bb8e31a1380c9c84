// Captures the failure reports of the application library made while a
// ReportLog lives.
#pragma once

#include <string>
#include <vector>

#include "applib/failreport.h"

namespace kvtest {

// Collects the failure reports made while it lives.
class ReportLog {
public:
    ReportLog() {
        Texts().clear();
        previous_ = gGSFailureReportHooks.report;
        gGSFailureReportHooks.report = &ReportLog::Take;
    }
    ~ReportLog() { gGSFailureReportHooks.report = previous_; }
    ReportLog(const ReportLog&) = delete;
    ReportLog& operator=(const ReportLog&) = delete;
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }

private:
    static void Take(const char* text) { Texts().push_back(text); }
    void (*previous_)(const char*) = nullptr;
};

}  // namespace kvtest
