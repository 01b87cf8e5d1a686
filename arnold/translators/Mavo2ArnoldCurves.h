#pragma once
// The fur's enabled strands as an Arnold curves node: points with both ends repeated, one radius per
// strand vertex. Apart from the translator so that benchmarks time exactly what it writes.
#include <orvo/Yvec3.h>

#include <vector>

struct AtNode;
class YMavoFur;

/// Appends p, or the origin when p has a component that is not a finite number.
void append_vertex(std::vector<Yvec3<float>>& points, const Yvec3<float>& p);

namespace mavo2arnold {
/// The radius of every vertex of the enabled strands, strand by strand in strand order: the fur's width times the
/// strand's width scale times the tip taper of the vertex index (t = i / N).
std::vector<float> strandRadii(YMavoFur& fur);
/// Writes the enabled strands, in strand order, into a curves node (nothing for a fur without enabled strands);
/// `ribbons` picks the curve mode.
void writeCurves(AtNode* node, YMavoFur& fur, bool ribbons);
}  // namespace mavo2arnold
