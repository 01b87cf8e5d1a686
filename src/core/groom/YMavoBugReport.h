#pragma once

// The bug tool's report lines: a header per report, one line per vertex inside the tool's circle, or
// one summary line per strand of its root and attribute data. Each line begins "BUGTOOL:" and ends with
// a line break; numbers are in C's printf forms.

#include <cstddef>
#include <string>

namespace YMavoBugReport {

/// "BUGTOOL: bugMode:<mode> " and 108 equal signs.
std::string header(int mode);

/// One vertex inside the circle, its world position to two decimals.
std::string vertexLine(std::size_t strand, std::size_t vertex, double x, double y, double z);

/// What the summary line of one strand reports.
struct StrandSummary {
    std::size_t index = 0;
    std::size_t numVertices = 0;
    unsigned int baseFace = 0;  ///< the level-1 root face shifted right by 4
    unsigned int subFace = 0;   ///< its low 4 bits
    float params[2] = {0.0f, 0.0f};
    float uv[2] = {0.0f, 0.0f};
    float densityScale = 0.0f;
    float length = 0.0f;
    int separated = 0;
    int rootEnabled = 0;
    int canDeform = 0;
    int clump = -1;  ///< the "ClumpID" attribute, -1 without one
};
std::string strandLine(const StrandSummary& s);

}  // namespace YMavoBugReport
