#pragma once

#include <orvo/Yhmat3.h>

#include <cstddef>
#include <string>
#include <vector>

#include "YMavoDebris.h"
#include "YMavoFur.h"

namespace debristest {

/// A fur on a grid with `count` curved strands of 12 vertices, all enabled.
void makeCurvedFur(YMavoFur& fur, std::size_t count);
/// Moves every vertex of every strand by `shift` and closes the batch with `flags`.
void shiftStrands(YMavoFur& fur, const Yvec3<float>& shift, unsigned int flags);
/// A prototype whose surface is the planar grid x in [-1, 1], y in [-2, 2], z = 0 (2 x 4 quads),
/// with its bounding box.
YMavoDebrisSubdKit* makePlaneKit(const std::string& name);
/// `count` prototypes without geometry.
void addEmptyKits(YMavoDebris& debris, int count);
/// Every instance's transform, flexible buffer and record, strand by strand, for comparisons.
std::vector<float> snapshot(const YMavoDebris& debris);
/// The 4 x 4 matrix as sixteen floats.
std::vector<float> values(const Yhmat3<float>& m);

/// Python scripts of this folder run by the system interpreter under a time limit; stdout.
std::string runScript(const std::string& script, const std::vector<std::string>& args);
/// The folder of this test's sources.
std::string sourceFolder();

}  // namespace debristest
