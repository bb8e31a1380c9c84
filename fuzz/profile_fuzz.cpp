// Fuzz target: INI files through the profile calls: the section list, each
// section's keys and every value, as the program reads its settings; then
// edits of the kept lines, written and read back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <filesystem>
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

// Whether two section names reach the same section (trimmed, without case).
bool SameName(std::string a, std::string b) {
    const char* const blanks = " \t\r\n\v\f\x1a";
    for (std::string* s : {&a, &b}) {
        s->erase(0, s->find_first_not_of(blanks));
        s->erase(s->find_last_not_of(blanks) + 1);
    }
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

std::string Value(const char* section, const char* key, const char* file) {
    char value[256];
    GetPrivateProfileStringA(section, key, "<none>", value, sizeof value, file);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::EnterWorkDir();
    // A full path: a bare name would be looked for in the Windows directory.
    static const std::string path = (std::filesystem::current_path() / "in.ini").string();
    const char* file = path.c_str();
    fuzz::WriteFile("in.ini", data, size);
    // Forget the kept lines: the new input may match the last one's size and time.
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);

    char list[4096];
    char value[256];
    const DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, file);
    const std::vector<std::string> sections = Split(list, n);
    for (const std::string& section : sections) {
        char keys[4096];
        const DWORD k = GetPrivateProfileStringA(section.c_str(), nullptr, "", keys, sizeof keys, file);
        for (const std::string& key : Split(keys, k)) {
            GetPrivateProfileStringA(section.c_str(), key.c_str(), "d", value, sizeof value, file);
            GetPrivateProfileStringA(section.c_str(), key.c_str(), "d", value, 3, file);
            GetPrivateProfileIntA(section.c_str(), key.c_str(), -1, file);
        }
    }
    GetPrivateProfileStringA("Settings", "Name", "", value, sizeof value, file);

    // Edits: a key set in the first section and in another, a third section
    // deleted. Each is seen by the next read, and again once the file is
    // written and read afresh.
    const std::string first = sections.empty() ? "Settings" : sections.front();
    WritePrivateProfileStringA(first.c_str(), "FuzzKey", "written", file);
    WritePrivateProfileStringA("FuzzNew", "k", "v", file);
    if (sections.size() > 1 && !SameName(sections.back(), first) && !SameName(sections.back(), "FuzzNew"))
        WritePrivateProfileStringA(sections.back().c_str(), nullptr, nullptr, file);
    for (int pass = 0; pass < 2; ++pass) {
        if (Value(first.c_str(), "FuzzKey", file) != "written" || Value("FuzzNew", "k", file) != "v") std::abort();
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, file);  // written, then forgotten
    }
    return 0;
}
