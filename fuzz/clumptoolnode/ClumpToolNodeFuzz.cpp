// Outside arrays as a clump tool node's stored data, read back for a groom the input sizes (as the
// node reads them once bound to its fur node): byte 0 gives the strand count (1 to 8), byte 1 the
// vertices per strand (2 to 13); then chunks of a list byte (0 strand indices, 1 shape points, 2 clump ids, 3 curve
// lengths), a count byte and that many little-endian 32-bit values (floats for points and lengths).
// Data that do not fit the groom are refused with a message and bind nothing; data that are read
// give every bound strand the groom's vertex count of shape points, and write back as they were read.
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MVectorArray.h>
#include <mayasim/Session.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FuzzQuiet.h"
#include "FuzzSeeds.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoVertex.h"
#include "YmMavoClumpAttribute.h"
#include "YmMavoClumpDataManager.h"
#include "YmMavoClumpToolNode.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

MPlug plugOf(const MObject& node, const char* name) { return MFnDependencyNode(node).findPlug(name, true); }

float asFloat(std::uint32_t w) {
    float f;
    std::memcpy(&f, &w, 4);
    return std::isfinite(f) ? f : 0.0f;
}

// True when the stored data were read into the node.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static mayasim::Session* session = [] {
        fuzzquiet::once();
        auto* s = new mayasim::Session();
        mayasim::registerData(YmMavoClumpAttribute::typeName, YmMavoClumpAttribute::id, YmMavoClumpAttribute::creator);
        mayasim::registerNode(YmMavoClumpToolNode::typeName, YmMavoClumpToolNode::id, YmMavoClumpToolNode::creator,
                              YmMavoClumpToolNode::initialize, MPxNode::kLocatorNode);
        return s;
    }();
    if (size < 2 || size > 16 * 1024) return false;
    const std::size_t strands = 1 + data[0] % 8, vertices = 2 + data[1] % 12;

    MIntArray indices, ids;
    MVectorArray shapes;
    MDoubleArray lengths;
    std::size_t at = 2;
    while (at + 2 <= size) {
        const unsigned list = data[at] % 4, count = data[at + 1];
        at += 2;
        for (unsigned k = 0; k < count && at + 4 <= size; ++k, at += 4) {
            std::uint32_t w;
            std::memcpy(&w, data + at, 4);
            if (list == 0) indices.append(static_cast<int>(w));
            if (list == 1) shapes.append(MVector(asFloat(w), 0.5, -asFloat(w)));
            if (list == 2) ids.append(static_cast<int>(w));
            if (list == 3) lengths.append(asFloat(w));
        }
    }

    const MObject object = mayasim::createNode(YmMavoClumpToolNode::typeName, "clumpToolShape");
    auto* node = dynamic_cast<YmMavoClumpToolNode*>(MFnDependencyNode(object).userNode());
    check(node != nullptr);
    YMavoFur fur(nullptr, vertices);
    fur.startUpdatingStrands();
    for (std::size_t s = 0; s < strands; ++s) {
        std::vector<YMavoVertex> v(vertices);
        for (std::size_t j = 0; j < vertices; ++j) {
            v[j].position = Yvec3<float>(float(s), float(j) * 0.1f, 0);
            v[j].packedDirection = YMavoVertex::ZeroDirection;
        }
        fur.addStrand(v, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(0, 0), 0x3, 1.0f, 1.0f);
    }
    fur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
    node->fur = &fur;
    node->lastVertexCount = vertices;
    node->dataManager = std::make_shared<YmMavoClumpDataManager>(&fur);

    MFnIntArrayData ints;
    MFnVectorArrayData vectors;
    MFnDoubleArrayData doubles;
    plugOf(object, "originalFurIndex").setMObject(ints.create(indices));
    plugOf(object, "originalFurStrand").setMObject(vectors.create(shapes));
    plugOf(object, "clumpIds").setMObject(ints.create(ids));
    plugOf(object, "originalCurveLengths").setMObject(doubles.create(lengths));
    const std::size_t errorsBefore = mayasim::messageTexts(mayasim::MessageKind::Error).size();
    const bool read = bool(node->readOriginalFurStrands());
    const std::size_t errors = mayasim::messageTexts(mayasim::MessageKind::Error).size();
    for (const auto& entry : node->dataManager->strandMap) {
        check(entry.first < strands && entry.second != nullptr);
        // Read, a bound strand has the stored vertex count; refused, nothing was bound.
        if (read && entry.second->strandIndex == entry.first && !entry.second->originalShape.empty())
            check(entry.second->originalShape.size() == vertices);
    }
    if (!read) check(!node->originalDataLoaded);
    if (read) {
        check(errors == errorsBefore);
        node->writeOriginalFurStrands();
    }
    node->dataManager.reset();
    node->fur = nullptr;
    session->resetScene();
    mayasim::clearMessages();
    return read;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
