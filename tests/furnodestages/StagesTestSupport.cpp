/*
 * Gives each test a fresh Maya session with the plug-in's types registered and one fur node in it,
 * and watches for errors until the session is gone. A groom goes onto the node with `giveGroom`,
 * into a file with `saveGroomWithScene`, and comes back through `groomFromFile` or `playedGroom`
 * as an independent fur to compare with. The guide curve helpers write a deformer description onto
 * a node's plugs and curve connections. Most changes take effect on the fur only when `evaluate`
 * dirties the node and pulls it. Helpers that return a value report failures with EXPECT, since
 * ASSERT works only in void functions.
 */
#include "StagesTestSupport.h"

#include <mavotest/DebrisPrototypes.h>

#include "YMavoGuideCurveDeformer.h"
#include "YmMavoDeformerData.h"
#include "YmMavoFurSkinningNode.h"
#include "YmMavoGCDeformerNode.h"
#include "YmMavoGuideCurveDeformerNode.h"
#include "StandInNodes.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFloatArray.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlugArray.h>
#include <maya/MRampAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPxData.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MPxNode.h>

#include "YMavoGroomFileIO.h"
#include "YmMavoClumpAttribute.h"
#include "YMavoStrand.h"
#include "YMavoUpdateFileIO.h"
#include "YmMavoFurNodeHelpers.h"

#include <mayasim/Scripting.h>

#include <maya/MAnimControl.h>
#include <maya/MTime.h>

namespace stagestest {
namespace {

// Any node with an address output can feed `skinningNodes`; this one publishes whatever address a test
// gives it, so that tests can hand the fur node records, foreign addresses and controllers of their own.
class RecordSourceNode : public MPxLocatorNode {
public:
    static const MTypeId id;
    static void* creator() { return new RecordSourceNode; }
    static MStatus initialize() {
        MFnNumericAttribute fn;
        const MObject record = fn.createAddr("skinningNode", "sn");
        // An address means nothing outside the running process, so it must not be written when a
        // test saves the scene.
        fn.setStorable(false);
        return addAttribute(record);
    }
};
const MTypeId RecordSourceNode::id(0x0007F0A1);

}  // namespace

MIntArray ints(std::initializer_list<int> list) {
    MIntArray out;
    for (int v : list) out.append(v);
    return out;
}

// Every face is a quad, so the vertex counts are all 4 and the connects hold four point indices
// per face, one face after another.
MObject makeMesh(const std::vector<std::array<double, 3>>& points, const std::vector<std::array<int, 4>>& faces) {
    MPointArray p;
    for (const auto& q : points) p.append(MPoint(q[0], q[1], q[2]));
    MIntArray counts, connects;
    for (const auto& f : faces) {
        counts.append(4);
        for (int v : f) connects.append(v);
    }
    MFnMesh fn;
    MStatus status;
    fn.create(static_cast<int>(points.size()), static_cast<int>(faces.size()), p, counts, connects,
              MObject::kNullObj, &status);
    EXPECT_TRUE(status);
    return fn.object();
}

std::vector<int> values(const MIntArray& array) {
    std::vector<int> out;
    for (unsigned int i = 0; i < array.length(); ++i) out.push_back(array[i]);
    return out;
}


void StagesTest::SetUp() {
    // The watch starts before the session so that errors raised while types are registered are
    // noted too.
    m_errors = std::make_unique<mavotest::ErrorWatch>();
    m_session = std::make_unique<mayasim::Session>();
    ASSERT_TRUE(mayasim::registerData(YmMavoDeformerData::typeName, YmMavoDeformerData::id,
                                      YmMavoDeformerData::creator));
    ASSERT_TRUE(mayasim::registerData(YmMavoClumpAttribute::typeName, YmMavoClumpAttribute::id,
                                      YmMavoClumpAttribute::creator));
    const MString classification("drawdb/geometry/ymFurNode");
    ASSERT_TRUE(mayasim::registerNode(YmMavoFurNode::typeName, YmMavoFurNode::id, YmMavoFurNode::creator,
                                      YmMavoFurNode::initialize, MPxNode::kLocatorNode, &classification));
    const MString gcClassification("drawdb/geometry/ymFurGCDeformerNode");
    ASSERT_TRUE(mayasim::registerNode(YmMavoGCDeformerNode::typeName, YmMavoGCDeformerNode::id,
                                      YmMavoGCDeformerNode::creator, YmMavoGCDeformerNode::initialize,
                                      MPxNode::kLocatorNode, &gcClassification));
    ASSERT_TRUE(mayasim::registerNode(YmMavoFurSkinningNode::typeName, YmMavoFurSkinningNode::id,
                                      YmMavoFurSkinningNode::creator, YmMavoFurSkinningNode::initialize,
                                      MPxNode::kLocatorNode));
    // `createRecordSource` creates its nodes by this type name, so the two strings must stay the
    // same.
    ASSERT_TRUE(mayasim::registerNode("testRecordSource", RecordSourceNode::id, RecordSourceNode::creator,
                                      RecordSourceNode::initialize, MPxNode::kLocatorNode));
    ASSERT_TRUE(mayasim::registerNode(YmMavoDebrisNode::typeName, YmMavoDebrisNode::id, YmMavoDebrisNode::creator,
                                      YmMavoDebrisNode::initialize, MPxNode::kLocatorNode));
    const MString olderClassification("drawdb/geometry/ymFurGuideCurveDeformerNode");
    ASSERT_TRUE(mayasim::registerNode(YmMavoGuideCurveDeformerNode::typeName, YmMavoGuideCurveDeformerNode::id,
                                      YmMavoGuideCurveDeformerNode::creator, YmMavoGuideCurveDeformerNode::initialize,
                                      MPxNode::kLocatorNode, &olderClassification));
    ASSERT_TRUE(standin::registerNodeTypes());
    MStatus status;
    // Tests address the node by this name in MEL commands, for example to add an attribute to
    // `furShape`.
    node = mayasim::createNode(YmMavoFurNode::typeName, "furShape", &status);
    ASSERT_TRUE(status);
    // A test may call TearDown and SetUp again to start over. Both `node` and `furNode` are then
    // replaced, and handles taken earlier must not be used any more.
    furNode = YmMavoFurNode::furNode(node);
    ASSERT_NE(furNode, nullptr);
}

void StagesTest::TearDown() {
    // The session closes first, so problems raised during its shutdown still reach the watch
    // before it is asked for them.
    m_session.reset();
    EXPECT_EQ(m_errors->problems(), "");
    m_errors.reset();
}

MPlug StagesTest::plug(const char* name) const { return plugOf(node, name); }

MPlug StagesTest::plugOf(const MObject& n, const char* name) const {
    MStatus status;
    MPlug p = MFnDependencyNode(n).findPlug(MString(name), true, &status);
    EXPECT_TRUE(status) << name;
    return p;
}

void StagesTest::setIntArray(const MPlug& p, const MIntArray& v) {
    MFnIntArrayData fn;
    MObject data = fn.create(v);
    // `setValue` is not a const method, so it is called on a copy of the plug; the copy refers to
    // the same attribute.
    ASSERT_TRUE(MPlug(p).setValue(data));
}

void StagesTest::setFloats(const MObject& n, const char* name, const std::vector<float>& values) {
    MFloatArray array;
    for (float v : values) array.append(v);
    MFnFloatArrayData fn;
    ASSERT_TRUE(plugOf(n, name).setValue(fn.create(array)));
}

std::vector<int> StagesTest::intArray(const MPlug& p) {
    MObject data;
    EXPECT_TRUE(p.getValue(data));
    // An attribute that was never set has no data object and reads as an empty list, just like one
    // that holds an empty array.
    if (data.isNull()) return {};
    MFnIntArrayData fn(data);
    return values(fn.array());
}

void StagesTest::giveGroom(std::size_t n, std::size_t vertices) {
    YMavoFur source(nullptr, vertices);
    ASSERT_TRUE(source.resetNumStrands(n));
    for (std::size_t k = 0; k < n; ++k) {
        // The three flags are set on each strand explicitly, so that tests do not depend on the
        // state a new strand starts in.
        source.strand(k)->isRootEnabled(true);
        source.strand(k)->isMaskEnabled(true);
        source.strand(k)->canDeform(true);
    }
    // The call receives a local handle, so whatever it does with its argument, `node` keeps naming
    // the fixture's fur node.
    MObject target = node;
    ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(target, source));
}

// Nothing here writes the groom file directly: it appears as a side effect of saving the scene,
// which is why the path is checked afterwards. `groomFromFile` depends on this having run.
void StagesTest::saveGroomWithScene() {
    ASSERT_EQ(plug("phase").asShort(), 0) << "grooms are saved in the groom phase";
    const MString scene(m_sceneDir.file("scene.ma").c_str());
    ASSERT_TRUE(MFileIO::setCurrentFile(scene));
    ASSERT_TRUE(MFileIO::saveAs(scene));
    ASSERT_NE(plug("groomFilePath").asString().length(), 0u) << "the save wrote the groom file";
}

// The path is set before the phase, so the evaluation already knows where to write. The node is
// left in phase 2; since `saveGroomWithScene` insists on phase 0, it has to come first.
void StagesTest::recordUpdateFile() {
    ASSERT_TRUE(plug("updateFilePath").setValue(MString(m_sceneDir.file("fur.#.mvu").c_str())));
    ASSERT_TRUE(plug("phase").setValue(static_cast<short>(2)));
    evaluate();
}

std::unique_ptr<YMavoFur> StagesTest::groomFromFile() {
    auto fur = std::make_unique<YMavoFur>(nullptr, furNode->fur(false)->numVerticesPerStrand());
    const std::string groom =
        YmMavoFurNodeHelpers::getAbsoluteFilePath(plug("groomFilePath").asString().asChar());
    // The reader answers 0 on success. On failure the test is marked as failed but the fur is
    // still returned.
    EXPECT_EQ(YMavoGroomFileIO::read(*fur, groom, 1.0f), 0) << groom;
    return fur;
}

// Repeats playback with library calls alone: read the groom, re-root it, and then, only when the
// strands are not transformed, take the update file at the current time. That last case needs an
// update file on the path in `updateFilePath`.
std::unique_ptr<YMavoFur> StagesTest::playedGroom(bool transformStrands, bool forDeformers) {
    std::unique_ptr<YMavoFur> fur = groomFromFile();
    fur->rerootStrands(1.0f, false, false, forDeformers);
    if (!transformStrands) {
        const float time = static_cast<float>(MAnimControl::currentTime().value());
        EXPECT_EQ(YMavoUpdateFileIO::read(*fur, plug("updateFilePath").asString().asChar(), true, time), 0);
    }
    return fur;
}

void StagesTest::evaluate() {
    MPlug changed = plug("internalFurDataHasChanged");
    // Flipping the value guarantees a real change on every call. Writing a fixed value would dirty
    // the node once and could leave later calls with nothing to recompute.
    ASSERT_TRUE(changed.setValue(!changed.asBool()));
    furNode->fur(true);
}

void StagesTest::connect(const MPlug& source, const MPlug& destination) {
    MDGModifier modifier;
    ASSERT_TRUE(modifier.connect(source, destination));
    // `connect` only queues the connection; it is made here.
    ASSERT_TRUE(modifier.doIt());
}

MObject StagesTest::createSelectNode(bool apply, const MIntArray& strands) {
    MObject n = mayasim::createNode(YmMavoStrandSelectNode::typeName);
    EXPECT_TRUE(plugOf(n, "applySelection").setValue(apply));
    setIntArray(plugOf(n, "selectedStrands"), strands);
    return n;
}

MObject StagesTest::createGCDeformerNode(const YMavoGuideCurveDeformer& inputs, bool isBound, bool mayaLive,
                                         const MString& regionName) {
    const MString name(inputs.name().empty() ? "gcDeformer" : inputs.name().c_str());
    MObject n = mayasim::createNode(YmMavoGCDeformerNode::typeName, name);
    setGCInputs(n, inputs, isBound, mayaLive, regionName);
    return n;
}

void StagesTest::setGCInputs(const MObject& gcNode, const YMavoGuideCurveDeformer& inputs, bool isBound,
                             bool mayaLive, const MString& regionName) {
    // Without an explicit choice the two live flags are opposites: `mayaLive` true sets
    // `prmanLive` false, and the other way round.
    setGCInputs(gcNode, inputs, isBound, mayaLive, !mayaLive, regionName);
}

void StagesTest::setGCInputs(const MObject& gcNode, const YMavoGuideCurveDeformer& inputs, bool isBound,
                             bool mayaLive, bool prmanLive, const MString& regionName) {
    setGCCurves(gcNode, inputs);
    auto setFloat = [&](const char* name, float v) { EXPECT_TRUE(plugOf(gcNode, name).setValue(v)) << name; };
    auto setInt = [&](const char* name, int v) { EXPECT_TRUE(plugOf(gcNode, name).setValue(v)) << name; };
    // The cast only makes the setting accessors callable on a const description; the values are
    // read and never changed here.
    YMavoGuideCurveDeformer& d = const_cast<YMavoGuideCurveDeformer&>(inputs);
    setFloat("envelope", d.envelope());
    setFloat("wetnessBias", d.wetnessBias());
    setFloat("wetnessPower", d.wetnessPower());
    setFloat("wetnessShortLength", d.wetnessShortLength());
    setFloat("wetnessLongLength", d.wetnessLongLength());
    setFloat("wetnessScragglePower", d.wetnessScragglePower());
    setFloat("expandedBindingRadius", d.expandedBindingRadius());
    setInt("expandedBindingCount", int(d.expandedBindingCount()));
    setFloat("expandedBindingPower", d.expandedBindingPower());
    EXPECT_TRUE(plugOf(gcNode, "expandedBindingKey").setValue(short(d.expandedBindingKey())));
    setFloat("smoothingRadius", d.smoothingRadius());
    setInt("smoothingCount", int(d.smoothingCount()));
    setFloat("smoothingPower", d.smoothingPower());
    EXPECT_TRUE(plugOf(gcNode, "smoothingKey").setValue(short(d.smoothingKey())));
    // The descriptions here keep one clump preservation value along the whole strand: every ramp entry
    // takes it.
    const std::vector<float>& table = inputs.clumpPreservationCurveTable();
    // The table must hold at least one value, because its front is also what the ramp entries
    // receive below. A table that varies along the strand fails here, since a single value could
    // not represent it.
    for (float v : table) EXPECT_EQ(v, table.front()) << "a uniform clump preservation table";
    MRampAttribute ramp(gcNode, YmMavoGCDeformerNode::ia_clumpPreservation);
    for (unsigned int k = 0; k < ramp.getNumEntries(); ++k) ramp.setValueAtIndex(table.front(), k);
    EXPECT_TRUE(plugOf(gcNode, "bindFileName").setValue(MString(inputs.bindFileName().c_str())));
    EXPECT_TRUE(plugOf(gcNode, "isBound").setValue(isBound));
    EXPECT_TRUE(plugOf(gcNode, "mayaLive").setValue(mayaLive));
    EXPECT_TRUE(plugOf(gcNode, "prmanLive").setValue(prmanLive));
    EXPECT_TRUE(plugOf(gcNode, "clumpRegionName").setValue(regionName));
}

// Brings the node's curve inputs in line with the description in three ways: a curve that is gone
// is disconnected, one with an unchanged CV count is moved in place, and any other gets a new
// shape. It can therefore be called repeatedly on the same node.
void StagesTest::setGCCurves(const MObject& gcNode, const YMavoGuideCurveDeformer& inputs) {
    MPlug array = plugOf(gcNode, "currentPoseNurbs");
    // Curves the description no longer has are disconnected.
    MIntArray indices;
    array.getExistingArrayAttributeIndices(indices);
    // Curve indices may have gaps, so the loop goes over the logical indices in use instead of
    // counting from 0.
    for (unsigned int k = 0; k < indices.length(); ++k) {
        if (inputs.gcdCurveExists(indices[k])) continue;
        MPlug element = array.elementByLogicalIndex(unsigned(indices[k]));
        MPlugArray sources;
        element.connectedTo(sources, true, false);
        MDGModifier modifier;
        for (unsigned int c = 0; c < sources.length(); ++c) modifier.disconnect(sources[c], element);
        ASSERT_TRUE(modifier.doIt());
    }
    for (const auto& [index, curve] : inputs.gcdCurves()) {
        MPointArray points;
        MDoubleArray knots;
        for (unsigned long c = 0; c < curve.numCVs(); ++c) {
            const Yvec3<float>& p = curve.cv(YMavoGCD::kPose_Current, c);
            points.append(MPoint(p.x, p.y, p.z));
            // One knot per CV, as a degree 1 curve needs: 8 CVs get the knots 0 to 7.
            knots.append(double(c));
        }
        MPlug element = array.elementByLogicalIndex(unsigned(index));
        MPlugArray sources;
        element.connectedTo(sources, true, false);
        if (sources.length() == 1) {
            MFnNurbsCurve shape(sources[0].node());
            // Reusing the shape keeps its connection. With a different CV count the code falls
            // through and replaces the curve.
            if (shape.numCVs() == int(points.length())) {
                ASSERT_TRUE(shape.setCVs(points));
                ASSERT_TRUE(shape.updateCurve());
                continue;
            }
            MDGModifier modifier;
            // An input plug accepts a single source, so the old curve has to be taken off before
            // the new one can be connected. The old shape itself stays in the scene.
            ASSERT_TRUE(modifier.disconnect(sources[0], element));
            ASSERT_TRUE(modifier.doIt());
        }
        MFnNurbsCurve fn;
        MStatus status;
        fn.create(points, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
        ASSERT_TRUE(status);
        connect(MFnDependencyNode(fn.object()).findPlug("worldSpace", true).elementByLogicalIndex(0), element);
    }
}

YMavoGuideCurveDeformer& StagesTest::gcDeformerOf(const MObject& gcNode) {
    YmMavoGCDeformerNode* gc = YmMavoGCDeformerNode::gcDeformerNode(gcNode);
    EXPECT_NE(gc, nullptr);
    // The value is thrown away; asking for it makes the node compute, so that the deformer
    // returned below reflects the current inputs. The reference is to the node's own deformer and
    // not a copy.
    plugOf(gcNode, "deformer").asMObject();
    return *gc->deformer();
}

MObject StagesTest::createDebrisNode() { return mayasim::createNode(YmMavoDebrisNode::typeName); }

std::string StagesTest::debrisPrototypeFolder() {
    return mavotest::writeDebrisPrototypeFolder(m_sceneDir.file("debrisPrototypes"));
}

MObject StagesTest::createLegacyDeformerNode() { return mayasim::createNode(YmMavoGuideCurveDeformerNode::typeName); }

int StagesTest::pullsOf(const MObject& countingNode) {
    if (const auto* n = YmMavoGuideCurveDeformerNode::guideCurveDeformerNode(countingNode))
        return static_cast<int>(n->computeCount());
    if (const auto* n = dynamic_cast<const YmMavoDebrisNode*>(MFnDependencyNode(countingNode).userNode()))
        return static_cast<int>(n->computeCount());
    // Neither kind of counting node: -1 cannot be confused with a node that has not computed yet,
    // which gives 0.
    return -1;
}

void StagesTest::touchCountingNode(const MObject& countingNode) {
    // A debris node evaluates again whenever one of its placement inputs changes.
    if (MFnDependencyNode(countingNode).typeId() == YmMavoDebrisNode::id) {
        MPlug density = plugOf(countingNode, "renderDensity");
        // The new value always differs from the old one: 1.0 becomes 0.5, and anything else
        // becomes 1.0.
        ASSERT_TRUE(density.setValue(density.asDouble() == 1.0 ? 0.5 : 1.0));
        return;
    }
    MPlug trigger = plugOf(countingNode, "triggerUpdate");
    ASSERT_TRUE(trigger.setValue(!trigger.asBool()));
}

// The node publishes the bare address and does not keep the record alive. The caller owns the
// record and decides how long it lives, which lets a test leave an address behind after its record
// is gone.
MObject StagesTest::createRecordSource(const void* recordAddress) {
    MObject n = mayasim::createNode("testRecordSource");
    MPlug p = plugOf(n, "skinningNode");
    MDataHandle handle = p.asMDataHandle();
    handle.setAddr(const_cast<void*>(recordAddress));
    EXPECT_TRUE(p.setMDataHandle(handle));
    // A handle obtained with `asMDataHandle` must be released by the caller, and only after its
    // last use.
    p.destructHandle(handle);
    return n;
}

// Points run along x within a row and the rows follow z, which makes (cells + 1) squared points.
// The offset moves the points back and the transform forward by the same amount, so the world
// shape stays put: size 8 with offset 3 gives local x from -3 to 5, and a translation of 3 brings
// it back to 0 to 8.
MObject makeGridMesh(unsigned cells, double size, double y, double offset) {
    MPointArray points;
    for (unsigned z = 0; z <= cells; ++z)
        for (unsigned x = 0; x <= cells; ++x)
            points.append(MPoint(size * x / cells - offset, y, size * z / cells));
    MIntArray counts, connects;
    for (unsigned z = 0; z < cells; ++z)
        for (unsigned x = 0; x < cells; ++x) {
            const int a = int(z * (cells + 1) + x);
            counts.append(4);
            // The corners go along z first and then x, which makes the face normals point up. With
            // 2 cells a row has 3 points, so the first quad is 0, 3, 4, 1.
            for (int v : {a, a + int(cells) + 1, a + int(cells) + 2, a + 1}) connects.append(v);
        }
    MFnMesh fn;
    MStatus status;
    fn.create(int(points.length()), int(counts.length()), points, counts, connects, MObject::kNullObj, &status);
    EXPECT_TRUE(status);
    const MObject shape = fn.object();
    if (offset != 0.0) {
        const std::string parent = MFnDagNode(MFnDagNode(shape).parent(0)).name().asChar();
        EXPECT_TRUE(mayasim::executeMel("setAttr " + parent + ".translateX " + std::to_string(offset)));
    }
    return shape;
}

std::vector<Yvec3<double>> worldPointsOf(const MObject& shape) {
    // World-space points need a DAG path: a function set attached to a plain object does not know
    // which transforms lie above the shape.
    MDagPath path;
    EXPECT_TRUE(MDagPath::getAPathTo(shape, path));
    MPointArray points;
    EXPECT_TRUE(MFnMesh(path).getPoints(points, MSpace::kWorld));
    std::vector<Yvec3<double>> out;
    for (unsigned i = 0; i < points.length(); ++i) out.emplace_back(points[i].x, points[i].y, points[i].z);
    return out;
}

}  // namespace stagestest
