#include "base/damage.h"

#include <cstdio>
#include <mutex>
#include <set>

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

}  // namespace

void ReportDamagedData(const char* path, const char* what) {
    const std::string file = path ? path : "";
    const std::string text = file + ": " + (what ? what : "damaged");
    DamageLog& log = Log();
    std::lock_guard<std::mutex> guard(log.lock);
    if (log.first.empty()) log.first = text;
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
