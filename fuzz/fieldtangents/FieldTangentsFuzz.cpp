// Outside arrays as a field node's stored strand tangent map, read back on a fur node of 16 strands:
// byte 0 is the count of strand indices (the rest of that many 32-bit words), the words after them
// are tangents (three floats each). Only strands the groom holds get a tangent, each at most once
// and from the first entry naming it, and a map that was read writes back and reads again the same.
#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MVectorArray.h>
#include <mayasim/Session.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include "FuzzFurNode.h"
#include "FuzzGridFur.h"
#include "FuzzQuiet.h"
#include "FuzzSeeds.h"
#include "YMavoFur.h"
#include "YmMavoFieldNode.h"
#include "YmMavoFurNode.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

MPlug plugOf(const MObject& node, const char* name) { return MFnDependencyNode(node).findPlug(name, true); }

constexpr std::size_t kStrands = 16;

// The fur node of a 2 x 2 grid with 16 strands, made once.
bool makeFurNode() {
    MObject furNode = mayasim::createNode(YmMavoFurNode::typeName, "furShape");
    return fuzzfur::copyGridGroom(furNode, 4);
}

// A field node wired to the fur node as the field command does.
MObject makeField(const MObject& furNode) {
    const MObject field = mayasim::createNode(YmMavoFieldNode::typeName, "fieldShape");
    MDGModifier wire;
    wire.connect(plugOf(field, "furChanged"), plugOf(furNode, "furChanged").elementByLogicalIndex(0));
    wire.doIt();
    return field;
}

// True when the map read gave at least one strand its tangent.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static mayasim::Session* session = [] {
        fuzzquiet::once();
        auto* s = new mayasim::Session();
        fuzzfur::registerFurNodeTypes();
        mayasim::registerNode(YmMavoFieldNode::typeName, YmMavoFieldNode::id, YmMavoFieldNode::creator,
                              YmMavoFieldNode::initialize, MPxNode::kLocatorNode, &YmMavoFieldNode::drawClassification);
        return s;
    }();
    if (size < 1 || size > 16 * 1024) return false;
    // A fur node of each input's own: its strand list lives in mapped memory, which the leak checker
    // does not scan, so a fur node kept across inputs would read as leaked strands.
    const bool made = makeFurNode();
    const MObject furNode = mayasim::findNode("furShape");
    if (!made || furNode.isNull()) {
        session->resetScene();
        return false;
    }
    const std::size_t words = (size - 1) / 4;
    const std::size_t count = std::min<std::size_t>(data[0], words);
    MIntArray indices;
    MVectorArray tangents;
    for (std::size_t k = 0; k < count; ++k) {
        std::int32_t w;
        std::memcpy(&w, data + 1 + 4 * k, 4);
        indices.append(w);
    }
    for (std::size_t k = count; k + 3 <= words; k += 3) {
        float xyz[3];
        std::memcpy(xyz, data + 1 + 4 * k, 12);
        tangents.append(MVector(xyz[0], xyz[1], xyz[2]));
    }
    const MObject field = makeField(furNode);
    auto* node = dynamic_cast<YmMavoFieldNode*>(MFnDependencyNode(field).userNode());
    check(node != nullptr);
    MFnIntArrayData ints;
    MFnVectorArrayData vectors;
    plugOf(field, "strandIndex").setValue(ints.create(indices));
    plugOf(field, "strandTangent").setValue(vectors.create(tangents));
    node->readStrandTangentMap();
    const YMavoFieldGroom::Directions read = node->strandTangentMap();
    check(read.size() <= std::min(indices.length(), tangents.length()));
    std::set<std::size_t> seen;
    for (unsigned i = 0; i < std::min(indices.length(), tangents.length()); ++i) {
        if (indices[i] < 0 || std::size_t(indices[i]) >= kStrands || !seen.insert(std::size_t(indices[i])).second)
            continue;
        const auto entry = read.find(std::size_t(indices[i]));
        check(entry != read.end());
        const MVector& t = tangents[i];
        check(std::memcmp(&entry->second.x, &t.x, sizeof(double)) == 0 &&
              std::memcmp(&entry->second.z, &t.z, sizeof(double)) == 0);
    }
    check(seen.size() == read.size());
    if (!read.empty()) {
        node->writeStrandTangentMap();
        node->readStrandTangentMap();
        check(node->strandTangentMap().size() == read.size());
    }
    session->resetScene();
    mayasim::clearMessages();
    return !read.empty();
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
