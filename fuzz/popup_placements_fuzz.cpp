// Fuzz target: the saved-game chunk of pop-up placements, read into the
// settings file (which must then hold only well-formed entries) and written
// back.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "app/popups.h"
#include "applib/settings.h"
#include "base/memory.h"
#include "core/stream.h"
#include "fuzz_util.h"
#include "platform/win/win_layer.h"

namespace {

// The settings file lives in the working directory.
bool Prepare() {
    // The empty Game.INI and the module name in the same directory are both in place before
    // ResetIniPath is called.
    fuzz::EnterWorkDir();
    char dir[PATH_MAX];
    if (getcwd(dir, sizeof dir) == nullptr) std::abort();
    win::layer::SetModuleFileName(std::string(dir) + "/Game.exe");
    fuzz::WriteFile("Game.INI", nullptr, 0);
    ResetIniPath();
    return true;
}

// strspn counts the leading characters found in the allowed set, so it equals n only when the
// whole text qualifies. An empty text or one longer than kPopupChunkStringMax fails too.
bool AllOf(const char* text, const char* allowed) {
    const std::size_t n = std::strlen(text);
    return n > 0 && n <= kPopupChunkStringMax && std::strspn(text, allowed) == n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The static's initializer runs Prepare once per process, so later inputs share the same
    // directory and settings file.
    static const bool ready = Prepare();
    (void)ready;
    // The settings file outlasts one input. Entries left from the last one would be counted below
    // and trip the check on a refused chunk.
    PutIniString(kPopupInfoSection, nullptr, nullptr, nullptr);
    std::vector<std::uint8_t> bytes = fuzz::Copy(data, size);
    MemRWStream stream(static_cast<u32>(bytes.size()), bytes.data());
    const bool ok = ReadPopupPlacements(&stream, static_cast<u32>(bytes.size()));

    static const char kKeyChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_.";
    static const char kValueChars[] = "0123456789-,";
    int entries = 0;
    if (char* keys = GetIniString(kPopupInfoSection, nullptr, nullptr, nullptr)) {
        // The keys lie end to end, each with its NUL, and an empty string closes the list:
        // "A\0B\0\0" gives two entries.
        for (const char* k = keys; *k != 0; k += std::strlen(k) + 1, ++entries) {
            if (!AllOf(k, kKeyChars)) std::abort();
            if (!AllOf(GetIniString(kPopupInfoSection, k, nullptr, nullptr), kValueChars)) std::abort();
        }
        MemFree(keys);
    }
    if (!ok && entries != 0) std::abort();  // a refused chunk writes nothing

    fuzz::NullSink sink;
    WritePopupPlacements(&sink);
    return 0;
}
