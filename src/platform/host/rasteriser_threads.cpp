/*
 * Settles LP_NUM_THREADS in the process's environment; once it is set here, a later call finds it
 * and returns an empty string.
 */
#include "platform/host/rasteriser_threads.h"

#include <stdlib.h>

#include <cstdlib>

namespace win::host {

std::string ChooseRasteriserThreads() {
    if (const char* own = std::getenv("LP_NUM_THREADS"); own != nullptr && own[0] != '\0') return "";
    int threads = kDefaultRasteriserThreads;
    if (const char* setting = std::getenv("KOVRA3D_GL_THREADS"); setting != nullptr && setting[0] != '\0') {
        char* end = nullptr;
        const long value = std::strtol(setting, &end, 10);
        // Trailing text is refused: "4x" keeps the default, and so does 65.
        if (*end == '\0' && value >= 0 && value <= 64) threads = static_cast<int>(value);
    }
    const std::string text = std::to_string(threads);
    ::setenv("LP_NUM_THREADS", text.c_str(), 1);
    return text;
}

}  // namespace win::host
