// The save folder's names and the temporary-file replacement.
#include "career/savefiles.h"

#include <cstdio>

#include "platform/win/win_layer.h"

namespace career {

std::string SaveGamesPath(const char* name) {
    std::string path = kSaveGamesDir;
    path += '\\';
    if (name != nullptr) path += name;
    return path;
}

std::string SafeFileName(const char* name) {
    std::string out = name != nullptr ? name : "";
    for (std::size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        const bool control = c < 32 || c == 127;
        // Breaking every ".." pair at its first dot keeps a name's own last
        // dot (its extension) in place.
        const bool dots = c == '.' && i + 1 < out.size() && out[i + 1] == '.';
        if (control || c == '/' || c == '\\' || c == ':' || dots) out[i] = '_';
    }
    return out;
}

bool ReplaceWithTemporary(const std::string& temporary, const std::string& target) {
    const std::string from = win::layer::HostPath(temporary.c_str());
    const std::string to = win::layer::HostPath(target.c_str());
    if (from.empty()) return false;
    if (!to.empty()) return win::layer::ReplaceFileDurably(from, to);
    std::remove(from.c_str());
    return false;
}

bool RemoveProgramFile(const std::string& path) {
    const std::string host = win::layer::HostPath(path.c_str());
    return !host.empty() && std::remove(host.c_str()) == 0;
}

}  // namespace career
