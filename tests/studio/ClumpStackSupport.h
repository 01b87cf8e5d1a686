#pragma once
// What the clump stack sessions ask of the clump nodes on the head's fur: a node's set, the curve it
// clumps to, and how far the strands it holds lie from that curve.
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <string>
#include <vector>

#include "CubeSphereSession.h"

namespace studio {

// The set node of a clump tool node: the node feeding its `attrChanged`.
inline std::string setOf(const std::string& tool) {
    const MObject node = nodeNamed(tool);
    if (node.isNull()) return std::string();
    MPlugArray src;
    MFnDependencyNode(node).findPlug("attrChanged", true).connectedTo(src, true, false);
    return src.length() ? std::string(MFnDependencyNode(src[0].node()).name().asChar()) : std::string();
}

// The transform of a shape, its name.
inline std::string transformOf(const std::string& shape) {
    return MFnDagNode(MFnDagNode(nodeNamed(shape)).parent(0)).name().asChar();
}

// The control polygon of the only curve a tool node clumps to, in world space.
inline MPointArray curveOf(const std::string& tool) {
    MPointArray cvs;
    const MPlug inputs = MFnDependencyNode(nodeNamed(tool)).findPlug("inputClumpCurve", true);
    EXPECT_EQ(inputs.numElements(), 1u) << tool;
    if (inputs.numElements() != 1) return cvs;
    MPlugArray src;
    inputs.elementByPhysicalIndex(0).connectedTo(src, true, false);
    MDagPath path;
    if (src.length() == 1 && MDagPath::getAPathTo(src[0].node(), path)) {
        EXPECT_TRUE(MFnNurbsCurve(path).getCVs(cvs, MSpace::kWorld));
    }
    return cvs;
}

// The strands two grooms hold differently.
inline std::vector<std::size_t> differing(const Groom& a, const Groom& b) {
    std::vector<std::size_t> out;
    for (std::size_t s = 0; s < std::min(a.size(), b.size()); ++s)
        if (!a.sameStrand(b, s)) out.push_back(s);
    return out;
}

// The strands' mean tip distance from a control polygon.
inline double meanTipDistance(const Groom& g, const std::vector<std::size_t>& strands,
                              const MPointArray& cvs) {
    double sum = 0.0;
    for (std::size_t s : strands) sum += fromPolygon(cvs, g.tip(s));
    return strands.empty() ? 0.0 : sum / double(strands.size());
}

}  // namespace studio
