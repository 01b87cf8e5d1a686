// Reads an Alembic archive back with the read-back check the tests use, over whichever Alembic the
// build links: prints the number of curves objects and samples checked, then each fault; exits 1 on
// a fault (a file that does not read among them), 2 on a bad command line.
#include <cstdio>

#include "mavotest/ReadBack.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s ARCHIVE\n", argc > 0 ? argv[0] : "mavoReadBackArchive");
        return 2;
    }
    const mavotest::ReadBack read = mavotest::readBackAlembic(argv[1]);
    std::printf("%zu %zu\n", read.objects.size(), read.samples);
    for (const std::string& fault : read.faults) std::fprintf(stderr, "%s\n", fault.c_str());
    return read.faults.empty() ? 0 : 1;
}
