// mklake: writes a lake record from its text description.
//   mklake DESCRIPTION.txt OUT.LAK
#include <cstdio>
#include <string>
#include <vector>

#include "common/cli.h"
#include "mklake/mklake_writer.h"

// Turns one text description into a lake record on disk. The whole text is read and BuildLake
// makes the record bytes in memory before the output path is opened, so a rejected description
// leaves an existing output file as it was.
int main(int argc, char** argv) {
    if (argc != 3) return cli::Usage("usage: mklake DESCRIPTION.txt OUT.LAK\n");
    std::vector<u8> text;
    if (!cli::ReadHostFile(argv[1], &text)) {
        std::fprintf(stderr, "mklake: cannot read %s\n", argv[1]);
        return 1;
    }
    std::vector<u8> record;
    std::string name, error;
    if (!mklake::BuildLake(std::string(text.begin(), text.end()), &record, &name, &error)) {
        std::fprintf(stderr, "mklake: %s: %s\n", argv[1], error.c_str());
        return 1;
    }
    if (!cli::WriteHostFile(argv[2], record)) {
        std::fprintf(stderr, "mklake: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
