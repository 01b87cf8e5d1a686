// Reads a written file back with the read-back check the tests use, over whichever Alembic and USD
// the build links: an Alembic archive, or with --usd a USD layer. Prints the number of objects
// (transforms and curves objects; curves, mesh, points and instancer prims) and samples checked on
// the first line, then one line for each object read, by its full name (an Alembic object's
// "/transform/braid0Shape", a USD prim's path) in the order read, and each fault to standard error;
// exits 1 on a fault (a file that does not read among them), 2 on a bad command line.
#include <cstdio>
#include <cstring>

#include "mavotest/ReadBack.h"

int main(int argc, char** argv) {
    const bool usd = argc == 3 && std::strcmp(argv[1], "--usd") == 0;
    if (argc != 2 && !usd) {
        std::fprintf(stderr, "usage: %s [--usd] FILE\n", argc > 0 ? argv[0] : "mavoReadBackArchive");
        return 2;
    }
    const mavotest::ReadBack read = usd ? mavotest::readBackUsd(argv[2]) : mavotest::readBackAlembic(argv[1]);
    std::printf("%zu %zu\n", read.objects.size(), read.samples);
    for (const std::string& name : read.objects) std::printf("%s\n", name.c_str());
    for (const std::string& fault : read.faults) std::fprintf(stderr, "%s\n", fault.c_str());
    return read.faults.empty() ? 0 : 1;
}
