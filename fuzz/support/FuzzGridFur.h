#pragma once
// For the fuzz targets that need a fur node holding a small groom (their targets add the groom test
// support, tests/groom_fur, to their sources and include paths).

#include <maya/MObject.h>

#include <cstddef>
#include <vector>

#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YMavoVertex.h"
#include "YmMavoFurNode.h"

namespace fuzzfur {

/// Gives the fur node a groom of 16 straight strands of `vertices` vertices on a 2 x 2 grid.
inline bool copyGridGroom(MObject& node, std::size_t vertices) {
    YMavoFur fur(nullptr, vertices);
    furtest::setGrid(fur, 2, 2);
    fur.startUpdatingStrands();
    for (unsigned s = 0; s < 16; ++s) {
        std::vector<YMavoVertex> v(vertices);
        const float x = 0.25f + 0.5f * float(s % 4), z = 0.25f + 0.5f * float(s / 4);
        for (std::size_t i = 0; i < v.size(); ++i) v[i].position = Yvec3<float>(x, 0.2f * float(i), z);
        fur.addStrand(v, 0x13, 1.0f, 1.0f);
    }
    fur.stopUpdatingStrands(0x3);
    fur.rebuildStrandFaces(false);
    return bool(YmMavoFurNode::CopyFurObjectToMayaNode(node, fur));
}

}  // namespace fuzzfur
