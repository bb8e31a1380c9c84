// The fuzz targets' working directory and input files.
#include "fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <unistd.h>

#include "base/resource.h"

namespace fuzz {

namespace {

// Empty until EnterWorkDir succeeds, which makes later calls return at once.
std::string gDir;

void RemoveDir() {
    if (gDir.empty()) return;
    // With an error code, a failed removal is not thrown out of an exit handler, which would
    // terminate the process.
    std::error_code ignored;
    std::filesystem::remove_all(gDir, ignored);
}

}  // namespace

void EnterWorkDir() {
    if (!gDir.empty()) return;
    // An empty TMPDIR counts as unset, or the directory would land in the root.
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/kv_fuzz_XXXXXX";
    // mkdtemp fills in the X's in place, so chdir sees the real name.
    if (mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
        std::perror("fuzz: work directory");
        std::abort();
    }
    gDir = pattern;
    std::atexit(RemoveDir);
}

void WriteFile(const char* name, const std::uint8_t* data, std::size_t size) {
    if (FindResource(name) != nullptr) {
        std::fprintf(stderr, "fuzz: %s, loaded from an earlier input, is still loaded: this input would not be read\n",
                     name);
        std::abort();
    }
    // Mode "wb" truncates, so a shorter input keeps no tail of a longer one.
    std::FILE* f = std::fopen(name, "wb");
    // An empty input skips fwrite and leaves an empty file; fclose is checked because buffered
    // bytes may fail only when flushed.
    if (f == nullptr || (size > 0 && std::fwrite(data, 1, size, f) != size) || std::fclose(f) != 0) {
        std::perror("fuzz: input file");
        std::abort();
    }
}

}  // namespace fuzz
