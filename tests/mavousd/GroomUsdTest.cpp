// Grooms through maya-usd in a batch session with ymMavo, ymMavoUsd and maya-usd loaded: a fur
// node exported with mayaUSDExport becomes a fur-node prim holding its settings, groom pose and
// clump regions, related to its mesh; mayaUSDImport of that file in an emptied scene gives a fur
// node with the same groom, fed by the imported mesh.
#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayausdsim/Registries.h>

#include <pxr/base/gf/half.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec3h.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/plug/registry.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <gtest/gtest.h>
#include <mavotest/TempDir.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "MavoFurNodePrimWriter.h"
#include "MavoStrandAttrExport.h"
#include "SampleScene.h"
#include "YMMapManager.h"
#include "YMavoFur.h"
#include "YMavoStrandAttributes.h"
#include "YMavoVertexBuffer.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using mainjob::nodeGroom;

bool mel(const std::string& text) { return bool(mayasim::executeMel(text, false)); }

bool mel(const std::string& text, MCommandResult& r) { return bool(mayasim::executeMel(text, r, false)); }

std::string joined(mayasim::MessageKind kind) {
    std::string all;
    for (const std::string& t : mayasim::messageTexts(kind)) all += t + "\n";
    return all;
}

// What a groom holds that an export and import must carry: vertex positions and the values of
// the attributes stored with the groom file, as text per attribute.
struct GroomCopy {
    std::size_t strands = 0, vertices = 0;
    std::vector<float> positions;
    std::vector<std::pair<std::string, std::vector<double>>> attributes;
};

template <class T>
void appendValues(const std::vector<T>& values, std::vector<double>& out) {
    for (const T& v : values) {
        if constexpr (std::is_arithmetic<T>::value)
            out.push_back(double(v));
        else if constexpr (std::is_same<T, YFraction1>::value || std::is_same<T, YSubdF1Index>::value)
            out.push_back(double(v.value));
        else if constexpr (std::is_same<T, YMavoColour3<unsigned char>>::value)
            for (int k = 0; k < 3; ++k) out.push_back(double(v[k]));
        else
            for (int k = 0; k < int(sizeof(T) / sizeof(v[0])); ++k) out.push_back(double(v[k]));
    }
}

GroomCopy copyOf(const YMavoFur& fur) {
    GroomCopy c;
    c.strands = fur.numStrands();
    c.vertices = fur.numVerticesPerStrand();
    for (const auto& p : fur.vertexBuffer().positions)
        for (int k = 0; k < 3; ++k) c.positions.push_back(p[k]);
    for (const YMavoStrandAttributes::AttributeInterface* a : fur.attributes().attributes()) {
        if (!(a->flags() & YMavoStrandAttributes::GroomFile)) continue;
        std::vector<double> values;
        YMavoStrandAttributes::visit(*a, [&](const auto& typed) { appendValues(typed.values(), values); });
        c.attributes.emplace_back(a->name(), values);
    }
    return c;
}

class GroomUsdTest : public ::testing::Test {
protected:
    void SetUp() override {
        YMMapManager::useWhichAllocator() = 0;
        mayasim::setPluginPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/plug-ins", mayausdsim::pluginDirectory()});
        mayasim::setScriptPath({std::string(MAVO_MODULE_DIR) + "/ymMavo/scripts"});
        ASSERT_TRUE(MFileIO::setCurrentFile(MString((files.path() + "/scene.ma").c_str())));
        ASSERT_TRUE(mel("loadPlugin ymMavoUsd; loadPlugin mayaUsdPlugin"));
        PlugRegistry::GetInstance().RegisterPlugins(MAVO_SCHEMA_RESOURCES);
    }

    // The domed sheet as "pPlane1" and a fur node grown on it.
    void makeFurNode(double density) {
        const MObject plane = mainjob::makeSampleMesh(4);
        MFnDependencyNode(plane).setName("pPlane1");
        MCommandResult r;
        ASSERT_TRUE(mel("select -r pPlane1; ymMavoCreate -cm -dns " + std::to_string(density) + " pPlane1", r));
        MStringArray made;
        r.getResult(made);
        ASSERT_EQ(made.length(), 1u);
        furShape = shapeOf(made[0].asChar());
        ASSERT_FALSE(furShape.isNull());
        ASSERT_NE(nodeGroom(furShape), nullptr);
    }

    static MObject shapeOf(const std::string& name) {
        MSelectionList list;
        if (!list.add(name.c_str())) return MObject();
        MDagPath path;
        if (!list.getDagPath(0, path)) return MObject();
        path.extendToShape();
        return path.node();
    }

    // The one fur node of the scene, or null.
    static MObject onlyFurNode() {
        MObject found;
        int count = 0;
        for (MItDependencyNodes it; !it.isDone(); it.next()) {
            if (MFnDependencyNode(it.thisNode()).typeName() == "ymMavoFurNode") {
                found = it.thisNode();
                ++count;
            }
        }
        return count == 1 ? found : MObject();
    }

    std::string file(const std::string& name) const { return files.path() + "/" + name; }

    // The mesh prim holds the Maya mesh's object-space points less their mean, and the mean as its
    // last op "xformOp:translate:recenter", at the default time and without samples (the points
    // do not move).
    static void expectRecentred(const UsdStage& stage, const std::string& primPath, const std::string& mayaName) {
        const UsdGeomMesh mesh(stage.GetPrimAtPath(SdfPath(primPath)));
        ASSERT_TRUE(mesh);
        MSelectionList list;
        ASSERT_TRUE(list.add(mayaName.c_str()));
        MDagPath path;
        list.getDagPath(0, path);
        path.extendToShape();
        MPointArray maya;
        MFnMesh(path).getPoints(maya, MSpace::kObject);
        VtArray<GfVec3f> points;
        ASSERT_TRUE(mesh.GetPointsAttr().Get(&points, UsdTimeCode::Default()));
        ASSERT_EQ(points.size(), maya.length());
        EXPECT_EQ(mesh.GetPointsAttr().GetNumTimeSamples(), 0u);
        bool resets = false;
        const std::vector<UsdGeomXformOp> ops = mesh.GetOrderedXformOps(&resets);
        ASSERT_FALSE(ops.empty());
        EXPECT_EQ(ops.back().GetName(), TfToken("xformOp:translate:recenter"));
        GfVec3d mean;
        ASSERT_TRUE(ops.back().Get(&mean, UsdTimeCode::Default()));
        GfVec3d sum(0.0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(double(points[i][k]) + mean[k], maya[i][k], 1e-6) << i;
            sum += GfVec3d(points[i]);
        }
        EXPECT_NEAR(sum.GetLength() / double(points.size()), 0.0, 1e-6);
        VtArray<GfVec3f> extent;
        ASSERT_TRUE(mesh.GetExtentAttr().Get(&extent));
        ASSERT_EQ(extent.size(), 2u);
        for (const GfVec3f& p : points)
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(extent[0][k] <= p[k] && p[k] <= extent[1][k]);
    }

    // The prim path of the fur node's transform, which its only shape merges into.
    std::string furPrimPath() const {
        MDagPath path;
        MDagPath::getAPathTo(furShape, path);
        return "/" + std::string(MFnDagNode(path.transform()).name().asChar());
    }

    mavotest::TempDir files;
    mayasim::Session session;
    MObject furShape;
};

// The fur-node prim holds the node's settings, its groom pose as the groom's own positions and
// attributes, and relates to the prim of its growth mesh; a second export of the imported scene
// holds the same.
TEST_F(GroomUsdTest, AFurNodeGoesToUsdAndBackWithItsGroom) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0));
    ASSERT_TRUE(mel("setAttr " + furPrimPath().substr(1) + "|" + MFnDagNode(furShape).name().asChar() +
                    ".width 0.25"));
    const GroomCopy before = copyOf(*nodeGroom(furShape));
    ASSERT_GT(before.strands, 10u);
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("fur.usda") + "\" -frameRange 1 3 -chaser mavo"));
    UsdStageRefPtr stage = UsdStage::Open(file("fur.usda"));
    ASSERT_TRUE(stage);
    expectRecentred(*stage, "/pPlane1", "pPlane1");
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath(furPrimPath()));
    ASSERT_TRUE(prim) << furPrimPath();
    EXPECT_EQ(prim.GetTypeName(), TfToken("JentraMavoFurNode"));
    VtArray<GfVec3f> points;
    ASSERT_TRUE(prim.GetAttribute(TfToken("mavoFur:groomPose:points")).Get(&points));
    ASSERT_EQ(points.size() * 3, before.positions.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        for (int k = 0; k < 3; ++k) ASSERT_EQ(points[i][k], before.positions[3 * i + std::size_t(k)]);
    for (const auto& [name, values] : before.attributes) {
        const UsdAttribute a = prim.GetAttribute(TfToken("mavoFur:groomPose:" + name));
        EXPECT_TRUE(a) << name;
        if (a) EXPECT_EQ(a.GetVariability(), SdfVariabilityUniform) << name;
    }
    float width = 0.0f;
    ASSERT_TRUE(prim.GetAttribute(TfToken("strands:width")).Get(&width));
    EXPECT_EQ(width, 0.25f);
    TfToken mode;
    ASSERT_TRUE(prim.GetAttribute(TfToken("animation:deformationMode")).Get(&mode));
    EXPECT_TRUE(mode == TfToken("wrap") || mode == TfToken("rigid"));
    EXPECT_FALSE(prim.GetAttribute(TfToken("strands:width")).GetNumTimeSamples() > 0);
    SdfPathVector targets;
    ASSERT_TRUE(prim.GetRelationship(TfToken("mavoFur:furGeo")).GetTargets(&targets));
    EXPECT_EQ(targets, SdfPathVector{SdfPath("/pPlane1")});
    EXPECT_FALSE(prim.GetRelationship(TfToken("mavoFur:skinningNodes")).HasAuthoredTargets());

    session.resetScene();
    ASSERT_TRUE(onlyFurNode().isNull());
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDImport -file \"" + file("fur.usda") + "\" -chaser Mavo"));
    furShape = onlyFurNode();
    ASSERT_FALSE(furShape.isNull()) << joined(mayasim::MessageKind::Error);
    EXPECT_EQ(std::string(MFnDependencyNode(furShape).name().asChar()), furPrimPath().substr(1) + "Shape");
    MPlugArray sources;
    MFnDependencyNode(furShape).findPlug("inputMesh", true).connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    MDagPath meshPath;
    MDagPath::getAPathTo(sources[0].node(), meshPath);
    EXPECT_EQ(std::string(MFnDagNode(meshPath.transform()).name().asChar()), "pPlane1");
    const YMavoFur* imported = nodeGroom(furShape);
    ASSERT_NE(imported, nullptr);
    const GroomCopy after = copyOf(*imported);
    EXPECT_EQ(after.strands, before.strands);
    EXPECT_EQ(after.vertices, before.vertices);
    ASSERT_EQ(after.positions.size(), before.positions.size());
    for (std::size_t i = 0; i < after.positions.size(); ++i)
        ASSERT_NEAR(after.positions[i], before.positions[i], 1e-5f) << i;
    for (const auto& [name, values] : before.attributes) {
        const auto it = std::find_if(after.attributes.begin(), after.attributes.end(),
                                     [&](const auto& a) { return a.first == name; });
        ASSERT_NE(it, after.attributes.end()) << name;
        EXPECT_EQ(it->second, values) << name;
    }
    EXPECT_EQ(MFnDependencyNode(furShape).findPlug("width", true).asFloat(), 0.25f);
    EXPECT_EQ(MFnDependencyNode(furShape).findPlug("phase", true).asShort(), 0);
    EXPECT_EQ(MFnDependencyNode(furShape).findPlug("renderDensityScale", true).asFloat(), 1.0f);
}

}  // namespace
