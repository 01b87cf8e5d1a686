#include "SweepReadBack.h"

#include <fstream>

#include "mavotest/ReadBack.h"

namespace sweep {
namespace {

// What the tests' read-back check found, one fault a line; a file the export did not write has nothing
// to check.
template <class Read>
std::string faultsOf(const std::string& path, Read read) {
    if (!std::ifstream(path).good()) return std::string();
    std::string out;
    for (const std::string& fault : read(path).faults) out += (out.empty() ? "" : "\n") + fault;
    return out;
}

}  // namespace

std::string readBackUsd(const std::string& path) {
    return faultsOf(path, mavotest::readBackUsd);
}

std::string readBackAlembic(const std::string& path) {
    return faultsOf(path, mavotest::readBackAlembic);
}

}  // namespace sweep
