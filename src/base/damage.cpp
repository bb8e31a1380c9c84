/*
 * Keeps one process-wide record of damaged data: reports add to it and the queries read it, with
 * one mutex held around each access so that threads can share it. The earliest report stays as
 * text, while a set of names holds back repeated lines on stderr. Forgetting clears both together.
 */
#include "base/damage.h"

#include <cstdio>
#include <mutex>
#include <set>

#include "platform/win/win_layer.h"

namespace {

struct DamageLog {
    std::mutex lock;
    std::set<std::string> files;
    std::string first;
};

DamageLog& Log() {
    static DamageLog* log = new DamageLog;  // never destroyed: readers may run at exit
    return *log;
}

// The player looks for the file on this machine, not under a drive letter.
std::string MachinePath(const char* path) {
    if (path == nullptr || *path == '\0') return "a data file";
    const std::string host = win::layer::HostPath(path);
    return host.empty() ? std::string(path) : host;
}

}  // namespace

void ReportDamagedData(const char* path, const char* item, const char* what) {
    std::string file = MachinePath(path);
    if (item != nullptr && *item != '\0') file += std::string(", item ") + item;
    const std::string text = file + ": " + (what ? what : "damaged");
    DamageLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    if (log.first.empty()) log.first = text;
    // The set is keyed by file and item without the fault, so a second, different fault in the
    // same item prints nothing.
    if (log.files.insert(file).second) std::fprintf(stderr, "damaged data: %s\n", text.c_str());
}

bool DamagedDataSeen() {
    DamageLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    return !log.first.empty();
}

std::string FirstDamagedData() {
    DamageLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    return log.first;
}

void ForgetDamagedDataForTesting() {
    DamageLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    log.files.clear();
    log.first.clear();
}
