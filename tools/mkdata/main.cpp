// mkdata: builds the sample game directory, or a sample data disc folder.
//   mkdata DIR
//   mkdata --disc DIR
#include <cstdio>
#include <string>
#include <vector>

#include "common/cli.h"
#include "mkdata/mkdata.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--disc") {
        std::string error;
        if (!mkdata::BuildSampleDisc(argv[2], &error)) {
            std::fprintf(stderr, "mkdata: %s\n", error.c_str());
            return 1;
        }
        std::printf("Files/AutoRun.gsv\n");
        return 0;
    }
    if (argc != 2) return cli::Usage("usage: mkdata DIR\n       mkdata --disc DIR\n");
    std::vector<std::string> written;
    std::string error;
    if (!mkdata::BuildSampleGame(argv[1], &written, &error)) {
        std::fprintf(stderr, "mkdata: %s\n", error.c_str());
        return 1;
    }
    for (const std::string& name : written) std::printf("%s\n", name.c_str());
    return 0;
}
