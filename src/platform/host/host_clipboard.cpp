// The text clipboard of the hosts: by default (and on the headless host) the
// text is kept in the process.
#include <mutex>
#include <string>

#include "platform/host/host.h"

namespace win::host {

namespace {

struct KeptText {
    std::mutex mutex;
    std::string text;
};

KeptText& Kept() {
    static KeptText* kept = new KeptText;  // never destroyed, like the headless host
    return *kept;
}

}  // namespace

std::string Host::ClipboardText() {
    std::lock_guard<std::mutex> lock(Kept().mutex);
    return Kept().text;
}

void Host::SetClipboardText(const std::string& text) {
    std::lock_guard<std::mutex> lock(Kept().mutex);
    Kept().text = text;
}

}  // namespace win::host
