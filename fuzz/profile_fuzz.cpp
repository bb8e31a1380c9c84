// Fuzz target: INI files through the profile calls: the section list, each
// section's keys and every value, as the program reads its settings.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "platform/win/profile.h"

using namespace win;

namespace {

// The NUL-separated list a profile call returns.
std::vector<std::string> Split(const char* list, DWORD length) {
    std::vector<std::string> out;
    for (DWORD at = 0; at < length && list[at] != '\0';) {
        out.emplace_back(list + at);
        at += static_cast<DWORD>(out.back().size()) + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    fuzz::WriteFile("in.ini", data, size);
    char list[4096];
    char value[256];
    const DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, "in.ini");
    for (const std::string& section : Split(list, n)) {
        char keys[4096];
        const DWORD k = GetPrivateProfileStringA(section.c_str(), nullptr, "", keys, sizeof keys, "in.ini");
        for (const std::string& key : Split(keys, k)) {
            GetPrivateProfileStringA(section.c_str(), key.c_str(), "d", value, sizeof value, "in.ini");
            GetPrivateProfileStringA(section.c_str(), key.c_str(), "d", value, 3, "in.ini");
            GetPrivateProfileIntA(section.c_str(), key.c_str(), -1, "in.ini");
        }
    }
    GetPrivateProfileStringA("Settings", "Name", "", value, sizeof value, "in.ini");
    return 0;
}
