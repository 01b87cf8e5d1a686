#include "StagesTestSupport.h"

#include "YmMavoDeformerData.h"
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
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>

#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YMavoUpdateFileIO.h"
#include "YmMavoFurNodeHelpers.h"

#include <mayasim/Scripting.h>

#include <maya/MAnimControl.h>
#include <maya/MTime.h>

namespace stagestest {
namespace {

// The clump attribute data type only has to exist for the fur node's attributes to be declared.
class ClumpDataStandIn : public MPxData {
public:
    static void* creator() { return new ClumpDataStandIn; }
    void copy(const MPxData&) override {}
    MTypeId typeId() const override { return YmMavoFurNode::clumpAttributeDataId; }
    MString name() const override { return "ymMavoClumpAttribute"; }
};

}  // namespace

MIntArray ints(std::initializer_list<int> list) {
    MIntArray out;
    for (int v : list) out.append(v);
    return out;
}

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

int& legacyDeformerUpdates() { return standin::guideCurveDeformerUpdates(); }

void StagesTest::SetUp() {
    m_errors = std::make_unique<mavotest::ErrorWatch>();
    m_session = std::make_unique<mayasim::Session>();
    ASSERT_TRUE(mayasim::registerData(YmMavoDeformerData::typeName, YmMavoDeformerData::id,
                                      YmMavoDeformerData::creator));
    ASSERT_TRUE(mayasim::registerData("ymMavoClumpAttribute", YmMavoFurNode::clumpAttributeDataId,
                                      ClumpDataStandIn::creator));
    const MString classification("drawdb/geometry/ymFurNode");
    ASSERT_TRUE(mayasim::registerNode(YmMavoFurNode::typeName, YmMavoFurNode::id, YmMavoFurNode::creator,
                                      YmMavoFurNode::initialize, MPxNode::kLocatorNode, &classification));
    ASSERT_TRUE(standin::registerNodeTypes());
    MStatus status;
    node = mayasim::createNode(YmMavoFurNode::typeName, "furShape", &status);
    ASSERT_TRUE(status);
    furNode = YmMavoFurNode::furNode(node);
    ASSERT_NE(furNode, nullptr);
}

void StagesTest::TearDown() {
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
    if (data.isNull()) return {};
    MFnIntArrayData fn(data);
    return values(fn.array());
}

void StagesTest::giveGroom(std::size_t n, std::size_t vertices) {
    YMavoFur source(nullptr, vertices);
    ASSERT_TRUE(source.resetNumStrands(n));
    for (std::size_t k = 0; k < n; ++k) {
        source.strand(k)->isRootEnabled(true);
        source.strand(k)->isMaskEnabled(true);
        source.strand(k)->canDeform(true);
    }
    MObject target = node;
    ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(target, source));
}

void StagesTest::saveGroomWithScene() {
    ASSERT_EQ(plug("phase").asShort(), 0) << "grooms are saved in the groom phase";
    const MString scene(m_sceneDir.file("scene.ma").c_str());
    ASSERT_TRUE(MFileIO::setCurrentFile(scene));
    ASSERT_TRUE(MFileIO::saveAs(scene));
    ASSERT_NE(plug("groomFilePath").asString().length(), 0u) << "the save wrote the groom file";
}

void StagesTest::recordUpdateFile() {
    ASSERT_TRUE(plug("updateFilePath").setValue(MString(m_sceneDir.file("fur.#.mvu").c_str())));
    ASSERT_TRUE(plug("phase").setValue(static_cast<short>(2)));
    evaluate();
}

std::unique_ptr<YMavoFur> StagesTest::groomFromFile() {
    auto fur = std::make_unique<YMavoFur>(nullptr, furNode->fur(false)->numVerticesPerStrand());
    const std::string groom =
        YmMavoFurNodeHelpers::getAbsoluteFilePath(plug("groomFilePath").asString().asChar());
    EXPECT_EQ(YMavoGroomFileIO::read(*fur, groom, 1.0f), 0) << groom;
    return fur;
}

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
    ASSERT_TRUE(changed.setValue(!changed.asBool()));
    furNode->fur(true);
}

void StagesTest::connect(const MPlug& source, const MPlug& destination) {
    MDGModifier modifier;
    ASSERT_TRUE(modifier.connect(source, destination));
    ASSERT_TRUE(modifier.doIt());
}

MObject StagesTest::createSelectNode(bool apply, const MIntArray& strands) {
    MObject n = mayasim::createNode(YmMavoStrandSelectNode::typeName);
    EXPECT_TRUE(plugOf(n, "applySelection").setValue(apply));
    setIntArray(plugOf(n, "selectedStrands"), strands);
    return n;
}

MObject StagesTest::createGCDeformerNode(const std::shared_ptr<YMavoGuideCurveDeformer>& deformer, bool isBound,
                                         bool mayaLive, const MString& regionName) {
    MObject n = mayasim::createNode(YmMavoGCDeformerNode::typeName);
    setDeformerData(n, deformer, isBound, mayaLive, regionName);
    return n;
}

void StagesTest::setDeformerData(const MObject& gcNode, const std::shared_ptr<YMavoGuideCurveDeformer>& deformer,
                                 bool isBound, bool mayaLive, const MString& regionName) {
    setDeformerData(gcNode, deformer, isBound, mayaLive, !mayaLive, regionName);
}

void StagesTest::setDeformerData(const MObject& gcNode, const std::shared_ptr<YMavoGuideCurveDeformer>& deformer,
                                 bool isBound, bool mayaLive, bool prmanLive, const MString& regionName) {
    MFnPluginData fn;
    MStatus status;
    MObject data = fn.create(YmMavoDeformerData::id, &status);
    ASSERT_TRUE(status);
    auto* value = dynamic_cast<YmMavoDeformerData*>(fn.data());
    ASSERT_NE(value, nullptr);
    value->deformer = deformer;
    value->isBound = isBound;
    value->mayaLive = mayaLive;
    value->prmanLive = prmanLive;
    value->regionName = regionName;
    ASSERT_TRUE(plugOf(gcNode, "deformer").setValue(data));
}

MObject StagesTest::createDebrisNode() { return mayasim::createNode(YmMavoDebrisNode::typeName); }

MObject StagesTest::createLegacyDeformerNode() { return mayasim::createNode(YmMavoGuideCurveDeformerNode::typeName); }

int StagesTest::pullsOf(const MObject& countingNode) {
    if (const auto* n = standin::userNodeOf<standin::GuideCurveDeformerNode>(countingNode)) return n->pulls;
    if (const auto* n = standin::userNodeOf<standin::DebrisNode>(countingNode)) return n->pulls;
    return -1;
}

void StagesTest::touchCountingNode(const MObject& countingNode) {
    MPlug trigger = plugOf(countingNode, "triggerUpdate");
    ASSERT_TRUE(trigger.setValue(!trigger.asBool()));
}

MObject StagesTest::createSkinningNode(const void* recordAddress) {
    MObject n = mayasim::createNode(YmMavoFurSkinningNodeType::typeName);
    MPlug p = plugOf(n, "skinningNode");
    MDataHandle handle = p.asMDataHandle();
    handle.setAddr(const_cast<void*>(recordAddress));
    EXPECT_TRUE(p.setMDataHandle(handle));
    p.destructHandle(handle);
    return n;
}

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
    MDagPath path;
    EXPECT_TRUE(MDagPath::getAPathTo(shape, path));
    MPointArray points;
    EXPECT_TRUE(MFnMesh(path).getPoints(points, MSpace::kWorld));
    std::vector<Yvec3<double>> out;
    for (unsigned i = 0; i < points.length(); ++i) out.emplace_back(points[i].x, points[i].y, points[i].z);
    return out;
}

}  // namespace stagestest
