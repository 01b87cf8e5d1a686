#include "YMavoBugReport.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace YMavoBugReport {

namespace {

// printf into a string of whatever length the values need.
std::string format(const char* pattern, ...) {
    va_list args;
    va_start(args, pattern);
    va_list copy;
    va_copy(copy, args);
    const int needed = std::vsnprintf(nullptr, 0, pattern, copy);
    va_end(copy);
    std::string out;
    if (needed > 0) {
        std::vector<char> buffer(std::size_t(needed) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), pattern, args);
        out.assign(buffer.data(), std::size_t(needed));
    }
    va_end(args);
    return out;
}

}  // namespace

std::string header(int mode) { return format("BUGTOOL: bugMode:%d ", mode) + std::string(108, '=') + "\n"; }

std::string vertexLine(std::size_t strand, std::size_t vertex, double x, double y, double z) {
    return format("BUGTOOL:  index:%zu  vertex:%zu  position:(%.2f,%.2f,%.2f)\n", strand, vertex, x, y, z);
}

std::string strandLine(const StrandSummary& s) {
    return format("BUGTOOL: idx:%zu #v:%zu f:%d,%d f1p:%.2f,%.2f uv:%.2f,%.2f denscl:%.2f len:%.2f sep?%d rrt?%d "
                  "def?%d clump:%d \n",
                  s.index, s.numVertices, int(s.baseFace), int(s.subFace), double(s.params[0]), double(s.params[1]),
                  double(s.uv[0]), double(s.uv[1]), double(s.densityScale), double(s.length), s.separated,
                  s.rootEnabled, s.canDeform, s.clump);
}

}  // namespace YMavoBugReport
