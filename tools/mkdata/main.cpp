// mkdata: builds the sample game directory.
//   mkdata DIR
#include <cstdio>
#include <string>
#include <vector>

#include "common/cli.h"
#include "mkdata/mkdata.h"

int main(int argc, char** argv) {
    if (argc != 2) return cli::Usage("usage: mkdata DIR\n");
    std::vector<std::string> written;
    std::string error;
    if (!mkdata::BuildSampleGame(argv[1], &written, &error)) {
        std::fprintf(stderr, "mkdata: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& name : written) std::printf("%s\n", name.c_str());
    return 0;
}
