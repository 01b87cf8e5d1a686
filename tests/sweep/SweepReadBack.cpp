#include "SweepReadBack.h"

#include <fstream>

#include "mavotest/ReadBack.h"
#include "mavotest/ReadBackArchive.h"
#include "mavotest/ReadBackBraidArgs.h"

namespace sweep {
namespace {

// What the tests' read-back check found, one fault a line; a file the export did not write has nothing
// to check.
std::string joined(const mavotest::ReadBack& read) {
    std::string out;
    for (const std::string& fault : read.faults) out += (out.empty() ? "" : "\n") + fault;
    return out;
}
template <class Read>
std::string faultsOf(const std::string& path, Read read) {
    if (!std::ifstream(path).good()) return std::string();
    return joined(read(path));
}

}  // namespace

std::string readBackUsd(const std::string& path) {
    return faultsOf(path, mavotest::readBackUsd);
}

std::string readBackAlembic(const std::string& path) {
    return faultsOf(path, mavotest::readBackAlembic);
}

std::string readBackRib(const std::string& text) {
    return joined(mavotest::readBackRibText(text, "the RIB"));
}

std::string readBackArchive(const std::string& args) {
    // A node whose archive could not be gathered is exported without args, and says so.
    if (args.empty()) return std::string();
    return joined(mavotest::readBackArchiveText(args, "the procedural's args"));
}

std::string readBackBraidArguments(const AtNode* node) {
    return joined(mavotest::readBackBraidArguments(node));
}

std::string readBackBraidCurves(const AtNode* node) {
    return joined(mavotest::readBackArnoldCurves(node));
}

}  // namespace sweep
