// Grooms through maya-usd in a batch session with ymMavo, ymMavoUsd and maya-usd loaded: a fur
// node exported with mayaUSDExport becomes a fur-node prim holding its settings, groom pose and
// clump regions, related to its mesh; mayaUSDImport of that file in an emptied scene gives a fur
// node with the same groom, fed by the imported mesh.
#include <maya/MAnimControl.h>
#include <maya/MCommandResult.h>
#include <maya/MDGMessage.h>
#include <maya/MDagPath.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFloatArray.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MTime.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayausdsim/Registries.h>

#include <pxr/base/gf/half.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/gf/vec3h.h>
#include <pxr/base/vt/array.h>
#include <pxr/base/plug/registry.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/xformable.h>

#include <gtest/gtest.h>
#include "UsdJobSession.h"
#include <mavotest/ReadBackCheck.h>
#include <mavotest/TempDir.h>
#include <mavotest/TinyUsdzStage.h>

#include <algorithm>
#include <array>
#include <map>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "MavoFurNodePrimWriter.h"
#include "MavoUsdFurAccess.h"
#include <mayaUsd/fileio/chaser/exportChaser.h>
#include <mayaUsd/fileio/chaser/exportChaserRegistry.h>
#include <mayaUsd/fileio/primWriterRegistry.h>
#include <maya/MPxCommand.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <fstream>
#include <sstream>
#include "MavoDebrisPrimWriter.h"
#include "MavoPrimWriterSupport.h"
#include "MavoSkinningPrimWriters.h"
#include "MavoStrandAttrExport.h"
#include "SampleScene.h"
#include "YMMapManager.h"
#include "schema/clumpRegion.h"
#include "schema/skinningCages.h"
#include "schema/skinningCurves.h"
#include "schema/skinningSurfaces.h"
#include "YMavoStrand.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "procedural/MavoProcedural.h"
#include "schema/furNode.h"
#include "YMavoStrandAttributes.h"
#include "YMavoVertexBuffer.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

using mainjob::nodeGroom;

bool mel(const std::string& text) { return bool(mayasim::executeMel(text, false)); }

bool mel(const std::string& text, MCommandResult& r) { return bool(mayasim::executeMel(text, r, false)); }

std::vector<int> ids(const VtArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

// The clump numbers of each clump region of a prim, by region name.
std::map<std::string, std::vector<int>> clumpRegionsOf(const UsdPrim& prim) {
    std::map<std::string, std::vector<int>> regions;
    for (const auto& region : jentra::MavoUsdClumpRegion::GetSchemaInstances(prim)) {
        VtArray<int> values;
        region.GetClumpIDsAttr().Get(&values);
        regions[region.GetName().GetString()] = ids(values);
    }
    return regions;
}

using usdjobs::joined;
using usdjobs::readText;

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
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(usdjobs::startSession(files.path())); }

    // The domed sheet as "pPlane1" and a fur node grown on it.
    void makeFurNode(double density, bool exact = false) {
        const MObject plane = exact ? makeExactMesh() : mainjob::makeSampleMesh(4);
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

    // Sets the int-array attribute `attribute` of the fur node to one clump per third of the sheet,
    // by the roots' coordinate `axis` (0 x, 2 z).
    void setClumpsByThirds(const std::string& attribute, int axis) {
        std::vector<std::vector<int>> clumps(3);
        for (const YMavoStrand* strand : nodeGroom(furShape)->strands()) {
            const float c = strand->vertices()[0][axis];
            clumps[c < -0.33f ? 0 : c < 0.33f ? 1 : 2].push_back(int(strand->index()));
        }
        std::string records;
        std::size_t entries = 0;
        for (const std::vector<int>& members : clumps) {
            ASSERT_FALSE(members.empty());
            records += " " + std::to_string(members.size());
            for (const int m : members) records += " " + std::to_string(m);
            entries += 1 + members.size();
        }
        const std::string fur = MFnDagNode(furShape).partialPathName().asChar();
        ASSERT_TRUE(mel("setAttr " + fur + "." + attribute + " -type Int32Array " + std::to_string(entries) + records));
    }

    // One clump per third of the sheet (by root x), each for the mesh of its index, and the meshes
    // m0, m1 and m2 of 4, 9 and 4 points.
    void clumpsByThirdsAndThreeMeshes() {
        ASSERT_NO_FATAL_FAILURE(setClumpsByThirds("clumpIndex", 0));
        const int sizes[] = {1, 2, 1};
        for (int k = 0; k < 3; ++k)
            MFnDependencyNode(mainjob::makeSampleMesh(sizes[k])).setName(("m" + std::to_string(k)).c_str());
    }

    // A domed sheet of 3 x 3 quads over [0.5, 3.5] x [-1.5, 1.5] whose 16 points, their mean
    // (2, 0.0625, 0) and the points less the mean are all exact in float, so that storing the mesh
    // recentred loses nothing to rounding.
    static MObject makeExactMesh() {
        MPointArray points;
        MFloatArray u, v;
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i) {
                const bool inner = i > 0 && i < 3 && j > 0 && j < 3;
                points.append(MPoint(0.5 + i, inner ? 0.25 : 0.0, j - 1.5));
                u.append(float(i) / 3.0f);
                v.append(float(j) / 3.0f);
            }
        MIntArray counts, connects;
        for (int j = 0; j < 3; ++j)
            for (int i = 0; i < 3; ++i) {
                const int a = j * 4 + i;
                counts.append(4);
                for (int k : {a, a + 4, a + 5, a + 1}) connects.append(k);
            }
        MFnMesh fn;
        const MObject made = fn.create(16, 9, points, counts, connects, u, v);
        fn.assignUVs(counts, connects);
        return made;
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

    // TinyUSDZ's stage loader (`loadFromBinary`) reads `file` and gives the mesh prim's points and
    // its transform, recentring included: the points are centred, and carried by the transform they
    // are the Maya mesh's points in world space.
    static void expectStageLoaderGivesMayaPoints(const std::string& file, const std::string& primPath,
                                                 const std::string& mayaName) {
        std::vector<mavotest::TinyUsdzMesh> loaded;
        ASSERT_NO_FATAL_FAILURE(mavotest::tinyUsdzStageMeshes(file, loaded, true));
        const mavotest::TinyUsdzMesh* mesh = mavotest::findMesh(loaded, primPath);
        ASSERT_NE(mesh, nullptr) << primPath;
        MSelectionList list;
        ASSERT_TRUE(list.add(mayaName.c_str()));
        MDagPath path;
        list.getDagPath(0, path);
        path.extendToShape();
        MPointArray maya;
        MFnMesh(path).getPoints(maya, MSpace::kWorld);
        ASSERT_EQ(mesh->points.size(), 3 * std::size_t(maya.length()));
        ASSERT_GT(maya.length(), 3u);
        const std::array<double, 16>& m = mesh->globalMatrix;
        double sum[3] = {0, 0, 0};
        for (unsigned i = 0; i < maya.length(); ++i) {
            const float* p = mesh->points.data() + 3 * std::size_t(i);
            for (int c = 0; c < 3; ++c) {
                sum[c] += p[c];
                const double world = p[0] * m[std::size_t(c)] + p[1] * m[std::size_t(4 + c)] + p[2] * m[std::size_t(8 + c)] +
                                     m[std::size_t(12 + c)];
                EXPECT_NEAR(world, maya[i][c], 1e-6) << i << " " << c;
            }
        }
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(sum[c] / double(maya.length()), 0.0, 1e-6) << "recentred, " << c;
    }

    // The prim path of the fur node's transform, which its only shape merges into.
    std::string furPrimPath() const {
        MDagPath path;
        MDagPath::getAPathTo(furShape, path);
        return "/" + std::string(MFnDagNode(path.transform()).name().asChar());
    }

    // A surfaces-mode skinning node "skin" on m0, m1 and m2, saved, and the scene written again as
    // `damaged` with the node's stored bindings cut short (so it opens unbound) and, when
    // `cutMesh`, m2's points cut to the first two (so its current points cannot all be read).
    void writeDamagedSkinningScene(const std::string& damaged, bool cutMesh) {
        ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0));
        ASSERT_NO_FATAL_FAILURE(clumpsByThirdsAndThreeMeshes());
        ASSERT_TRUE(mel("select -r " + furPrimPath().substr(1) +
                        " m0 m1 m2; ymMavoSkinning -cn -n skin -sm surfaces"))
            << joined(mayasim::MessageKind::Error);
        ASSERT_TRUE(MFileIO::save(true));
        const std::string scene = file("scene.ma");
        std::vector<std::string> lines;
        {
            std::istringstream in(readText(scene));
            for (std::string l; std::getline(in, l);) lines.push_back(l);
        }
        // The first `keep` values of a setAttr line's list, then the line ends.
        const auto cutAfter = [](std::string& line, std::size_t list, int keep) {
            std::size_t at = list;
            for (int k = 0; k <= keep && at != std::string::npos; ++k) at = line.find(' ', at + 1);
            ASSERT_NE(at, std::string::npos) << line;
            line = line.substr(0, at) + ";";
        };
        std::string owner;
        int cut = 0;
        for (std::string& l : lines) {
            if (l.rfind("createNode ", 0) == 0) owner = l;
            if (owner.find("-n \"skinShape\"") != std::string::npos &&
                l.find("\".serializedBindings\"") != std::string::npos) {
                ASSERT_NO_FATAL_FAILURE(cutAfter(l, l.find("\"Int32Array\""), 240));
                ++cut;
            }
            if (cutMesh && owner.find("-p \"m2\"") != std::string::npos &&
                l.find("\".vt[0:3]\"") != std::string::npos) {
                ASSERT_NO_FATAL_FAILURE(cutAfter(l, l.find("\".vt[0:3]\""), 5));
                ++cut;
            }
        }
        ASSERT_EQ(cut, cutMesh ? 2 : 1) << readText(scene);
        std::ofstream out(damaged);
        for (const std::string& l : lines) out << l << "\n";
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
    ASSERT_NO_FATAL_FAILURE(expectStageLoaderGivesMayaPoints(file("fur.usda"), "/pPlane1", "pPlane1"));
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
        if (a) {
            EXPECT_EQ(a.GetVariability(), SdfVariabilityUniform) << name;
        }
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
    for (const auto& attribute : before.attributes) {
        const std::string& name = attribute.first;
        const auto it = std::find_if(after.attributes.begin(), after.attributes.end(),
                                     [&](const auto& a) { return a.first == name; });
        ASSERT_NE(it, after.attributes.end()) << name;
        EXPECT_EQ(it->second, attribute.second) << name;
    }
    EXPECT_EQ(MFnDependencyNode(furShape).findPlug("width", true).asFloat(), 0.25f);
    EXPECT_EQ(MFnDependencyNode(furShape).findPlug("phase", true).asShort(), 0);
    EXPECT_EQ(MFnDependencyNode(furShape).findPlug("renderDensityScale", true).asFloat(), 1.0f);
}

// Linear curves rising from the sheet near (x, z), grouped under "hairCurves".
void makeCurves(const std::vector<std::pair<double, double>>& roots, int cvs) {
    ASSERT_TRUE(mel("group -em -n hairCurves"));
    int n = 0;
    for (const auto& [x, z] : roots) {
        MPointArray points;
        MDoubleArray knots;
        for (int i = 0; i < cvs; ++i) {
            points.append(MPoint(x, 0.3 * std::cos(0.5 * M_PI * x) * std::cos(0.5 * M_PI * z) + 0.1 * i, z));
            knots.append(double(i));
        }
        MFnNurbsCurve fn;
        MStatus status;
        const MObject transform = fn.create(points, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
        ASSERT_TRUE(status);
        const std::string name = "guide" + std::to_string(++n);
        MFnDependencyNode(transform).setName(name.c_str());
        MFnDependencyNode(fn.object()).setName((name + "Shape").c_str());
        ASSERT_TRUE(mel("parent " + name + " hairCurves"));
    }

}

// A debris node names its OBJ folder when it has no bake file, gets the payload that selects the
// debris format, and its settings: seed and added strands once, the ranges and the scale profile
// without time samples while they do not change.
// A fur node's input fed by a node outside the DAG names no prim: the export warns, naming the
// plug, and relates the fur-node prim to nothing for it.
TEST_F(GroomUsdTest, AnInputFedByANodeOutsideTheDagIsWarnedAboutAndLeftOut) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(20.0));
    const std::string fur = MFnDagNode(furShape).fullPathName().asChar();
    ASSERT_TRUE(mel("connectAttr time1.frozen " + fur + ".fromDebrisNodes[1]"));
    const MPlug element = MFnDependencyNode(furShape).findPlug("fromDebrisNodes", true).elementByLogicalIndex(1);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("dg.usda") + "\"")) << joined(mayasim::MessageKind::Error);
    MDagPath path;
    MDagPath::getAPathTo(furShape, path);
    const std::string want = "ymMavoUsd (" + std::string(path.partialPathName().asChar()) +
                             "): Connection on input plug '" + element.name().asChar() +
                             "' does not come from a DAG node.";
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning), std::vector<std::string>{want});
    UsdStageRefPtr stage = UsdStage::Open(file("dg.usda"), UsdStage::LoadNone);
    ASSERT_TRUE(stage);
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath(furPrimPath()));
    ASSERT_TRUE(prim);
    SdfPathVector targets;
    const UsdRelationship debris = prim.GetRelationship(TfToken("mavoFur:debrisNodes"));
    if (debris) debris.GetTargets(&targets);
    EXPECT_TRUE(targets.empty());
}

TEST_F(GroomUsdTest, ADebrisNodeNamesItsSourcesAndWritesItsRanges) {
    ASSERT_TRUE(mel("createNode transform -n debris; createNode ymMavoDebrisNode -n debrisShape -p debris;"
                    "setAttr debrisShape.objDirectoryPath -type \"string\" \"/site/objs\";"
                    "setAttr debrisShape.seed 7; setAttr debrisShape.xRotationLow -20; setAttr debrisShape.zScaleHigh 3;"
                    "setAttr debrisShape.addTweaks -type Int32Array 3 2 3 5"));
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("debris.usda") + "\" -frameRange 1 2"));
    UsdStageRefPtr stage = UsdStage::Open(file("debris.usda"), UsdStage::LoadNone);
    ASSERT_TRUE(stage);
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath("/debris"));
    ASSERT_TRUE(prim);
    EXPECT_EQ(prim.GetTypeName(), TfToken("JentraMavoDebrisNode"));
    SdfAssetPath bake, objs;
    ASSERT_TRUE(prim.GetMetadata(TfToken("mavoDebrisBakeFilePath"), &bake));
    EXPECT_EQ(bake.GetAssetPath(), "");
    ASSERT_TRUE(prim.GetMetadata(TfToken("mavoDebrisOBJsFolderPath"), &objs));
    EXPECT_EQ(objs.GetAssetPath(), "/site/objs");
    EXPECT_NE(readText(file("debris.usda")).find("prepend payload = @/tmp/default.mavoDebris@"), std::string::npos)
        << readText(file("debris.usda"));
    int seed = 0;
    ASSERT_TRUE(prim.GetAttribute(TfToken("instancing:seed")).Get(&seed));
    EXPECT_EQ(seed, 7);
    VtArray<int> strands;
    ASSERT_TRUE(prim.GetAttribute(TfToken("strandIDs")).Get(&strands));
    EXPECT_EQ(ids(strands), (std::vector<int>{2, 3, 5}));
    GfVec3f rotationMin, scaleMax;
    const UsdAttribute rotation = prim.GetAttribute(TfToken("instancing:rotationRangeMin"));
    ASSERT_TRUE(rotation.Get(&rotationMin));
    EXPECT_EQ(rotationMin[0], -20.0f);
    EXPECT_EQ(rotation.GetNumTimeSamples(), 0u);
    ASSERT_TRUE(prim.GetAttribute(TfToken("instancing:scaleRangeMax")).Get(&scaleMax));
    EXPECT_EQ(scaleMax[2], 3.0f);
    VtArray<GfVec3f> profile;
    ASSERT_TRUE(prim.GetAttribute(TfToken("instancing:scaleProfile")).Get(&profile));
    const std::string weights = MFnDependencyNode(shapeOf("debrisShape")).findPlug("arch_scaleWeights", true).asString().asChar();
    EXPECT_EQ(profile, MavoUsd::ParseScaleProfile(weights)) << weights;
    EXPECT_FALSE(profile.empty()) << weights;

    // With a bake file only the bake file is named, without the site's allocation prefix.
    ASSERT_TRUE(mel("setAttr debrisShape.bakeFilePath -type \"string\" \"/site/bake/debris.bake\""));
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("baked.usda") + "\"")) << joined(mayasim::MessageKind::Error);
    const UsdStageRefPtr bakedStage = UsdStage::Open(file("baked.usda"), UsdStage::LoadNone);
    const UsdPrim baked = bakedStage->GetPrimAtPath(SdfPath("/debris"));
    ASSERT_TRUE(baked.GetMetadata(TfToken("mavoDebrisBakeFilePath"), &bake));
    EXPECT_EQ(bake.GetAssetPath(), "/site/bake/debris.bake");
    EXPECT_FALSE(baked.HasAuthoredMetadata(TfToken("mavoDebrisOBJsFolderPath")));
}

// A guide-curve deformer becomes linear b-spline curves with the skinning-curves API: its curves'
// counts and indices, the bind pose (the identity fit without a groom file), degree 2, and the
// current pose with its extent; the fur-node prim lists it among its skinning nodes.
TEST_F(GroomUsdTest, AGuideCurveDeformerWritesItsCurvesAndBindPose) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0));
    ASSERT_NO_FATAL_FAILURE(makeCurves({{-0.5, -0.5}, {0.5, 0.5}, {0.0, 0.4}}, 5));
    MDagPath fur;
    MDagPath::getAPathTo(furShape, fur);
    const std::string furTransform = MFnDagNode(fur.transform()).name().asChar();
    // The deformer binds the strands of the region's clumps, clump k to guide k.
    const std::string shape = MFnDagNode(furShape).partialPathName().asChar();
    ASSERT_TRUE(mel("addAttr -ln clumpIndex_back -dt Int32Array " + shape + "; setAttr " + shape +
                    ".clumpIndex_back -type Int32Array 8 2 0 1 2 2 3 1 4"));
    MCommandResult r;
    ASSERT_TRUE(mel("select -r " + furTransform + " guide1 guide2 guide3; ymMavoDeformer -gcd -crn back", r))
        << joined(mayasim::MessageKind::Error);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("gcd.usda") + "\" -frameRange 1 2"));
    EXPECT_EQ(joined(mayasim::MessageKind::Error), "");
    UsdStageRefPtr stage = UsdStage::Open(file("gcd.usda"));
    ASSERT_TRUE(stage) << readText(file("gcd.usda"));
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath("/ymMavoGCDeformer"));
    ASSERT_TRUE(prim);
    EXPECT_EQ(prim.GetTypeName(), TfToken("BasisCurves"));
    EXPECT_TRUE(prim.HasAPI<jentra::MavoUsdSkinningCurves>());
    VtArray<int> counts, clumps;
    ASSERT_TRUE(prim.GetAttribute(TfToken("curveVertexCounts")).Get(&counts));
    EXPECT_EQ(ids(counts), (std::vector<int>{5, 5, 5}));
    ASSERT_TRUE(prim.GetAttribute(TfToken("mavoSkinning:bindings:guidePrimClumpIds")).Get(&clumps));
    EXPECT_EQ(ids(clumps), (std::vector<int>{0, 1, 2}));
    int degree = 0;
    ASSERT_TRUE(prim.GetAttribute(TfToken("mavoSkinning:bindings:degree")).Get(&degree));
    EXPECT_EQ(degree, 2);
    TfToken type, basis, purpose, region;
    prim.GetAttribute(TfToken("type")).Get(&type);
    prim.GetAttribute(TfToken("basis")).Get(&basis);
    prim.GetAttribute(TfToken("purpose")).Get(&purpose);
    EXPECT_EQ(type, TfToken("linear"));
    EXPECT_EQ(basis, TfToken("bspline"));
    EXPECT_EQ(purpose, TfToken("guide"));
    ASSERT_TRUE(prim.GetAttribute(TfToken("mavoSkinning:bindings:clumpRegion")).Get(&region));
    EXPECT_EQ(region, TfToken("back"));
    VtArray<GfVec3f> bind, points, extent;
    ASSERT_TRUE(prim.GetAttribute(TfToken("mavoSkinning:bindings:bindPosePoints")).Get(&bind));
    ASSERT_TRUE(prim.GetAttribute(TfToken("points")).Get(&points));
    ASSERT_EQ(bind.size(), 15u);
    ASSERT_EQ(points.size(), 15u);
    // The curves did not move: the current pose is where the curves are, as the bind pose.
    for (int c = 0; c < 3; ++c) {
        MFnNurbsCurve curve(shapeOf("guide" + std::to_string(c + 1)));
        MPointArray cvs;
        // The curves' transforms are the identity.
        curve.getCVs(cvs, MSpace::kObject);
        ASSERT_EQ(cvs.length(), 5u);
        for (int i = 0; i < 5; ++i)
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(points[std::size_t(5 * c + i)][k], cvs[unsigned(i)][k], 1e-5) << c << " " << i;
                EXPECT_NEAR(bind[std::size_t(5 * c + i)][k], cvs[unsigned(i)][k], 1e-5) << c << " " << i;
            }
    }
    EXPECT_EQ(prim.GetAttribute(TfToken("points")).GetNumTimeSamples(), 0u);
    ASSERT_TRUE(prim.GetAttribute(TfToken("extent")).Get(&extent));
    EXPECT_EQ(extent, MavoUsd::PointsExtent(points));
    float envelope = 0.0f;
    ASSERT_TRUE(prim.GetAttribute(TfToken("mavoSkinning:controls:envelope")).Get(&envelope));
    EXPECT_EQ(envelope, MFnDependencyNode(shapeOf("ymMavoGCDeformerShape")).findPlug("envelope", true).asFloat());
    SdfPathVector targets;
    ASSERT_TRUE(stage->GetPrimAtPath(SdfPath(furPrimPath())).GetRelationship(TfToken("mavoFur:skinningNodes")).GetTargets(&targets));
    EXPECT_EQ(targets, SdfPathVector{SdfPath("/ymMavoGCDeformer")});
}

// While it lives, guide2's tip rises by 0.05 (t - 1) at frame t, and at frame `broken` its x is not
// a number.
class GuideTipMove {
public:
    GuideTipMove(const MObject& guide, double broken) : m_guide(guide), m_broken(broken) {
        MFnNurbsCurve(m_guide).getCVs(m_rest, MSpace::kObject);
        m_id = MDGMessage::addTimeChangeCallback(Moved, this);
    }
    ~GuideTipMove() { MMessage::removeCallback(m_id); }

private:
    static void Moved(MTime& time, void* clientData) {
        auto* self = static_cast<GuideTipMove*>(clientData);
        const double t = time.as(MTime::uiUnit());
        MPointArray cvs = self->m_rest;
        MPoint& tip = cvs[cvs.length() - 1];
        tip.y += 0.05 * (t - 1.0);
        if (t == self->m_broken) tip.x = std::nan("");
        MFnNurbsCurve(self->m_guide).setCVs(cvs, MSpace::kObject);
    }
    MObject m_guide;
    double m_broken;
    MPointArray m_rest;
    MCallbackId m_id = 0;
};

// Guides that pose a guide-curve deformer and a fur skinning node at frames 1, 2 and 4 but hold a
// point that is not a number at frame 3: each one's prim leaves frame 3 out, with a warning naming
// the node, the time and why, and holds no point that is not finite; the layer reads back whole at
// every time it holds. Guides that hold at every frame give a pose for each.
TEST_F(GroomUsdTest, ADeformersFrameWhoseGuidesAreNotFiniteIsLeftOutAndNamed) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0));
    ASSERT_NO_FATAL_FAILURE(makeCurves({{-0.5, -0.5}, {0.5, 0.5}, {0.0, 0.4}}, 5));
    MDagPath fur;
    MDagPath::getAPathTo(furShape, fur);
    const std::string furTransform = MFnDagNode(fur.transform()).name().asChar();
    const std::string shape = MFnDagNode(furShape).partialPathName().asChar();
    ASSERT_TRUE(mel("addAttr -ln clumpIndex_back -dt Int32Array " + shape + "; setAttr " + shape +
                    ".clumpIndex_back -type Int32Array 8 2 0 1 2 2 3 1 4"));
    ASSERT_TRUE(mel("select -r " + furTransform + " guide1 guide2 guide3; ymMavoDeformer -gcd -crn back"))
        << joined(mayasim::MessageKind::Error);
    ASSERT_TRUE(mel("createNode transform -n skin; createNode ymMavoFurSkinningNode -n skinShape -p skin;"
                    "connectAttr guide1Shape.worldSpace[0] skinShape.currentPoseNurbs[0];"
                    "connectAttr guide2Shape.worldSpace[0] skinShape.currentPoseNurbs[1];"
                    "connectAttr skinShape.skinningNode " + shape + ".skinningNodes[0]"))
        << joined(mayasim::MessageKind::Error);
    // Each prim, its points (guide2's tip the last of them for the skinning node), and who warns.
    const struct {
        const char* prim;
        std::size_t points, tip;
        const char* warns;
    } deformers[] = {{"/ymMavoGCDeformer", 15, 9, "ymMavoUsd (ymMavoGCDeformerShape): [MavoGCDeformerPrimWriter] "},
                     {"/skin", 10, 9, "ymMavoUsd (skinShape): [MavoSkinningPrimWriter] "}};
    for (const double broken : {0.0, 3.0}) {
        SCOPED_TRACE("broken at frame " + std::to_string(broken));
        const GuideTipMove move(shapeOf("guide2"), broken);
        mayasim::clearMessages();
        const std::string path = file("gcdTimes" + std::to_string(int(broken)) + ".usda");
        ASSERT_TRUE(mel("mayaUSDExport -file \"" + path + "\" -frameRange 1 4 -chaser mavo"));
        EXPECT_EQ(joined(mayasim::MessageKind::Error), "");
        const std::string warnings = joined(mayasim::MessageKind::Warning);
        const mavotest::ReadBack read = mavotest::readBackUsd(path);
        EXPECT_TRUE(mavotest::readsBackConsistently(read, {"/ymMavoGCDeformer", "/skin"}));
        const UsdStageRefPtr stage = UsdStage::Open(path);
        ASSERT_TRUE(stage);
        for (const auto& d : deformers) {
            SCOPED_TRACE(d.prim);
            const UsdAttribute points = stage->GetPrimAtPath(SdfPath(d.prim)).GetAttribute(TfToken("points"));
            std::vector<double> times;
            points.GetTimeSamples(&times);
            if (broken == 0.0) {
                EXPECT_EQ(times, (std::vector<double>{1, 2, 3, 4}));
                EXPECT_EQ(warnings.find("left out"), std::string::npos) << warnings;
                continue;
            }
            EXPECT_EQ(times, (std::vector<double>{1, 2, 4}));
            EXPECT_NE(warnings.find(d.warns + ("point " + std::to_string(d.tip)) +
                                    " of the current pose at time 3 is not finite; that time is left out of the "
                                    "export."),
                      std::string::npos)
                << warnings;
            // Frame 4 is frame 4's pose, not a neighbour's: the tip 0.1 above the CV before it, and
            // 0.15 risen.
            VtArray<GfVec3f> at4;
            ASSERT_TRUE(points.Get(&at4, UsdTimeCode(4.0)));
            ASSERT_EQ(at4.size(), d.points);
            EXPECT_NEAR(at4[d.tip][1] - at4[d.tip - 1][1], 0.1 + 0.15, 1e-4);
        }
    }
}

// Clump regions: the node's own "clumpIndex" at its default gives the region "default" of -1 for
// every strand; an added "clumpIndex_back" gives the region "back" from its records.
TEST_F(GroomUsdTest, ClumpAttributesBecomeClumpRegions) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0));
    const std::size_t strands = nodeGroom(furShape)->numStrands();
    ASSERT_GT(strands, 5u);
    const std::string shape = MFnDagNode(furShape).partialPathName().asChar();
    ASSERT_TRUE(mel("addAttr -ln clumpIndex_back -dt Int32Array " + shape + "; setAttr " + shape +
                    ".clumpIndex_back -type Int32Array 6 2 0 3 0 1 4"));
    // A damaged record: the groom's strands bound the array, the index past them is left out.
    ASSERT_TRUE(mel("addAttr -ln clumpIndex_bad -dt Int32Array " + shape + "; setAttr " + shape +
                    ".clumpIndex_bad -type Int32Array 3 2 1 2147483647"));
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("clumps.usda") + "\"")) << joined(mayasim::MessageKind::Error);
    EXPECT_NE(joined(mayasim::MessageKind::Warning)
                  .find("[MavoFurNodePrimWriter] clump attribute 'clumpIndex_bad' names 1 strand indices outside "
                        "the groom's " +
                        std::to_string(strands) + " strands; they are left out."),
              std::string::npos)
        << joined(mayasim::MessageKind::Warning);
    const UsdStageRefPtr stage = UsdStage::Open(file("clumps.usda"));
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath(furPrimPath()));
    ASSERT_TRUE(prim);
    std::map<std::string, std::vector<int>> regions;
    for (const auto& region : jentra::MavoUsdClumpRegion::GetSchemaInstances(prim)) {
        VtArray<int> values;
        EXPECT_TRUE(region.GetClumpIDsAttr().Get(&values)) << region.GetName();
        regions[region.GetName().GetString()] = ids(values);
    }
    ASSERT_EQ(regions.size(), 3u);
    EXPECT_EQ(regions["default"], std::vector<int>(strands, -1));
    std::vector<int> bad(strands, -1);
    bad[1] = 0;
    EXPECT_EQ(regions["bad"], bad);
    std::vector<int> back(strands, -1);
    back[0] = 0;
    back[3] = 0;
    back[4] = 2;
    EXPECT_EQ(regions["back"], back);
}

// A node that reaches the fur-node writer with another type id gets no prim, and says so.
class ProbeNode : public MPxLocatorNode {
public:
    static void* creator() { return new ProbeNode; }
    static MStatus initialize() { return MStatus::kSuccess; }
};

TEST_F(GroomUsdTest, ANodeOfAnotherTypeGetsNoFurNodePrim) {
    ASSERT_TRUE(mayasim::registerNode("mavoUsdProbe", MTypeId(0x7F0B1), ProbeNode::creator, ProbeNode::initialize,
                                      MPxNode::kLocatorNode));
    UsdMayaPrimWriterRegistry::Register("mavoUsdProbe", [](const MFnDependencyNode& node, const SdfPath& path,
                                                           UsdMayaWriteJobContext& context) {
        return std::make_shared<MavoUsd::MavoFurNodePrimWriter>(node, path, context);
    });
    ASSERT_TRUE(mel("createNode transform -n probe; createNode mavoUsdProbe -n probeShape -p probe"));
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("probe.usda") + "\" -frameRange 1 2"));
    EXPECT_EQ(joined(mayasim::MessageKind::Error), "ymMavoUsd (probeShape): [MavoFurNodePrimWriter] invalid node type.\n");
    const UsdStageRefPtr stage = UsdStage::Open(file("probe.usda"));
    ASSERT_TRUE(stage);
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath("/probe"));
    EXPECT_FALSE(prim && prim.GetTypeName() == TfToken("JentraMavoFurNode"));
}

// A command that only counts its calls: a ";" in the chaser's argument must never reach it.
int g_probeRuns = 0;
class ProbeCommand : public MPxCommand {
public:
    static void* creator() { return new ProbeCommand; }
    MStatus doIt(const MArgList&) override {
        ++g_probeRuns;
        return MStatus::kSuccess;
    }
};

TEST_F(GroomUsdTest, TheImportChaserGrowsFurFromNamedCurvesAndRunsNothingElse) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(0.0));
    ASSERT_TRUE(mel("delete " + furPrimPath().substr(1)));
    ASSERT_NO_FATAL_FAILURE(makeCurves({{-0.5, -0.5}, {0.5, 0.5}}, 6));
    ASSERT_TRUE(mayasim::registerCommand("mavoUsdProbeCmd", ProbeCommand::creator));
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("empty.usda") + "\""));
    g_probeRuns = 0;
    mayasim::clearMessages();
    for (const std::string& value : {std::string("hairCurves;mavoUsdProbeCmd=pPlane1"),
                                     std::string("hairCurves=pPlane1;mavoUsdProbeCmd"),
                                     std::string("hairCurves=pPlane1\\\";mavoUsdProbeCmd;\\\"")}) {
        ASSERT_TRUE(mel("mayaUSDImport -file \"" + file("empty.usda") + "\" -chaser Mavo -chaserArgs Mavo "
                        "curves2MavoInput \"" + value + "\""));
    }
    EXPECT_EQ(g_probeRuns, 0);
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning).size(), 3u) << joined(mayasim::MessageKind::Warning);
    EXPECT_TRUE(onlyFurNode().isNull());
    EXPECT_FALSE(shapeOf("hairCurves").isNull());

    ASSERT_TRUE(mel("mayaUSDImport -file \"" + file("empty.usda") + "\" -chaser Mavo -chaserArgs Mavo "
                    "curves2MavoInput \" hairCurves=pPlane1 \""))
        << joined(mayasim::MessageKind::Error);
    furShape = onlyFurNode();
    ASSERT_FALSE(furShape.isNull()) << joined(mayasim::MessageKind::Error);
    EXPECT_EQ(nodeGroom(furShape)->numStrands(), 2u);
    MSelectionList gone;
    EXPECT_FALSE(gone.add("hairCurves")) << "converted curves are deleted";
}

// A quad mesh prim, as maya-usd writes one.
std::string meshPrim(const std::string& type, const std::string& name, const std::string& metadata) {
    return "def " + type + " \"" + name + "\"" + metadata +
           "\n{\n    int[] faceVertexCounts = [4]\n    int[] faceVertexIndices = [0, 1, 2, 3]\n"
           "    point3f[] points = [(0, 0, 0), (1, 0, 0), (1, 0, 1), (0, 0, 1)]\n}\n";
}

std::string furNodePrim(const std::string& name, const std::string& mesh) {
    return "def JentraMavoFurNode \"" + name + "\"\n{\n    rel mavoFur:furGeo = </" + mesh + ">\n}\n";
}

// The fur node of the transform named, or null.
MObject furNodeUnder(const std::string& transform) {
    MSelectionList list;
    MDagPath path;
    if (!list.add(transform.c_str()) || !list.getDagPath(0, path) || !path.extendToShape()) return MObject();
    return MFnDependencyNode(path.node()).typeName() == "ymMavoFurNode" ? path.node() : MObject();
}

// The mesh transform feeding a fur node's "inputMesh", or "".
std::string meshFeeding(const MObject& furNode) {
    MPlugArray sources;
    MFnDependencyNode(furNode).findPlug("inputMesh", true).connectedTo(sources, true, false);
    if (sources.length() != 1) return "";
    MDagPath path;
    MDagPath::getAPathTo(sources[0].node(), path);
    return MFnDagNode(path.transform()).name().asChar();
}

// Fur-node prims read before their plain mesh record themselves on it, and the mesh, re-typed,
// connects to all of them once read; a mesh read first is connected at once. A fur-geometry type
// that names itself is read as a mesh, not by itself without end.
TEST_F(GroomUsdTest, FurNodesAndTheirMeshesConnectInEitherOrder) {
    const std::string text = "#usda 1.0\n" + furNodePrim("furA", "skin") + furNodePrim("furB", "skin") +
                             meshPrim("Mesh", "skin", "") + meshPrim("Mesh", "early", "") + furNodePrim("furC", "early") +
                             meshPrim("JentraMavoFurGeo", "looped",
                                      " (\n    customData = {\n        token mavoFurGeoType = \"JentraMavoFurGeo\"\n    }\n)") +
                             furNodePrim("furD", "nothing");
    const std::string path = file("order.usda");
    mavotest::writeFile(path, text);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDImport -file \"" + path + "\"")) << joined(mayasim::MessageKind::Error);
    for (const char* fur : {"furA", "furB"}) {
        const MObject node = furNodeUnder(fur);
        ASSERT_FALSE(node.isNull()) << fur;
        EXPECT_EQ(meshFeeding(node), "skin") << fur;
    }
    ASSERT_FALSE(furNodeUnder("furC").isNull());
    EXPECT_EQ(meshFeeding(furNodeUnder("furC")), "early");
    MSelectionList looped;
    EXPECT_TRUE(looped.add("looped")) << "the self-naming fur geometry is read as a mesh";
    // No groom file and no fur geometry: nothing is made.
    EXPECT_TRUE(furNodeUnder("furD").isNull());
}

// A fur skinning node in curves mode becomes linear b-spline curves with the skinning-curves API:
// the current control points are the driving curves' points (in the prim's space, which is the
// world here), the topology and bind pose of the primitives the controller has, and the four
// controls; the skinning node is listed on the fur-node prim.
TEST_F(GroomUsdTest, AFurSkinningNodeWritesItsControlCurves) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0));
    ASSERT_NO_FATAL_FAILURE(makeCurves({{-0.5, -0.5}, {0.5, 0.5}}, 4));
    const std::string fur = MFnDagNode(furShape).partialPathName().asChar();
    ASSERT_TRUE(mel("createNode transform -n skin; createNode ymMavoFurSkinningNode -n skinShape -p skin;"
                    "connectAttr guide1Shape.worldSpace[0] skinShape.currentPoseNurbs[0];"
                    "connectAttr guide2Shape.worldSpace[0] skinShape.currentPoseNurbs[1];"
                    "setAttr skinShape.clingPower 0.5; setAttr skinShape.clumpRegionName -type \"string\" \"back\";"
                    "connectAttr skinShape.skinningNode " + fur + ".skinningNodes[0]"))
        << joined(mayasim::MessageKind::Error);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("skin.usda") + "\" -frameRange 1 2 -chaser mavo"));
    const UsdStageRefPtr stage = UsdStage::Open(file("skin.usda"));
    ASSERT_TRUE(stage);
    const UsdPrim prim = stage->GetPrimAtPath(SdfPath("/skin"));
    ASSERT_TRUE(prim) << readText(file("skin.usda"));
    EXPECT_EQ(prim.GetTypeName(), TfToken("BasisCurves"));
    EXPECT_TRUE(prim.HasAPI<jentra::MavoUsdSkinningCurves>());
    VtArray<GfVec3f> points;
    ASSERT_TRUE(prim.GetAttribute(TfToken("points")).Get(&points))
        << joined(mayasim::MessageKind::Error) << joined(mayasim::MessageKind::Warning);
    ASSERT_EQ(points.size(), 8u);
    for (int c = 0; c < 2; ++c) {
        MPointArray cvs;
        MFnNurbsCurve(shapeOf("guide" + std::to_string(c + 1))).getCVs(cvs, MSpace::kObject);
        ASSERT_EQ(cvs.length(), 4u);
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(points[std::size_t(4 * c + i)][k], cvs[unsigned(i)][k], 1e-5);
    }
    VtArray<int> counts, clumps;
    VtArray<GfVec3f> bind;
    ASSERT_TRUE(prim.GetAttribute(TfToken("curveVertexCounts")).Get(&counts));
    ASSERT_TRUE(prim.GetAttribute(TfToken("mavoSkinning:bindings:guidePrimClumpIds")).Get(&clumps));
    ASSERT_TRUE(prim.GetAttribute(TfToken("mavoSkinning:bindings:bindPosePoints")).Get(&bind));
    EXPECT_EQ(counts.size(), clumps.size());
    std::size_t total = 0;
    for (const int n : counts) total += std::size_t(n);
    EXPECT_EQ(bind.size(), total);
    float cling = 0.0f;
    ASSERT_TRUE(prim.GetAttribute(TfToken("mavoSkinning:controls:clingPower")).Get(&cling));
    EXPECT_EQ(cling, 0.5f);
    EXPECT_EQ(prim.GetAttribute(TfToken("mavoSkinning:controls:clingPower")).GetNumTimeSamples(), 0u);
    TfToken region;
    ASSERT_TRUE(prim.GetAttribute(TfToken("mavoSkinning:bindings:clumpRegion")).Get(&region));
    EXPECT_EQ(region, TfToken("back"));
    int degree = 0;
    ASSERT_TRUE(prim.GetAttribute(TfToken("mavoSkinning:bindings:degree")).Get(&degree));
    EXPECT_EQ(degree, MFnDependencyNode(shapeOf("skinShape")).findPlug("degree", true).asInt());
    SdfPathVector targets;
    ASSERT_TRUE(stage->GetPrimAtPath(SdfPath(furPrimPath())).GetRelationship(TfToken("mavoFur:skinningNodes")).GetTargets(&targets));
    EXPECT_EQ(targets, SdfPathVector{SdfPath("/skin")});

    // Without a region name of its own, the chaser links the prim to the clump region whose ids are
    // the controller's: no strand bound yet, so the default region of the node's own "clumpIndex".
    ASSERT_TRUE(mel("setAttr skinShape.clumpRegionName -type \"string\" \"\""));
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("linked.usda") + "\" -chaser mavo"));
    const UsdStageRefPtr linked = UsdStage::Open(file("linked.usda"));
    ASSERT_TRUE(linked->GetPrimAtPath(SdfPath("/skin")).GetAttribute(TfToken("mavoSkinning:bindings:clumpRegion")).Get(&region));
    EXPECT_EQ(region, TfToken("default"));
}

// A skinning node on three meshes of 4, 9 and 4 points, bound in surfaces mode and then in cages
// mode: the prim's faces are each mesh's own faces (quads, or the mesh's triangles for cages) with
// their indices after the points of the meshes before it, and the bind pose holds every point.
TEST_F(GroomUsdTest, ASkinningNodeOnSeveralMeshesNumbersEachMeshAfterThePointsBeforeIt) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0));
    ASSERT_NO_FATAL_FAILURE(clumpsByThirdsAndThreeMeshes());
    const std::string furTransform = furPrimPath().substr(1);
    for (const char* mode : {"surfaces", "cages"}) {
        SCOPED_TRACE(mode);
        const std::string name = std::string("skin_") + mode;
        mayasim::clearMessages();
        ASSERT_TRUE(mel("select -r " + furTransform + " m0 m1 m2; ymMavoSkinning -cn -n " + name + " -sm " + mode))
            << joined(mayasim::MessageKind::Error);
        const MFnDependencyNode skin(shapeOf(name + "Shape"));
        ASSERT_EQ(skin.findPlug("skinningMode", true).asInt(), std::string(mode) == "cages" ? 2 : 1);
        // The meshes in the controller's order: the sources of "currentPoseMeshes".
        std::vector<int> faceCounts, vertexCounts, indices;
        std::size_t points = 0;
        const MPlug meshes = skin.findPlug("currentPoseMeshes", true);
        ASSERT_EQ(meshes.numElements(), 3u);
        for (unsigned int e = 0; e < 3; ++e) {
            MPlugArray from;
            ASSERT_TRUE(meshes.elementByPhysicalIndex(e).connectedTo(from, true, false) && from.length() == 1);
            const MFnMesh mesh(from[0].node());
            MIntArray counts, connects;
            if (std::string(mode) == "cages") {
                ASSERT_TRUE(mesh.getTriangles(counts, connects));
                faceCounts.push_back(int(connects.length() / 3));
                for (unsigned int k = 0; k < connects.length() / 3; ++k) vertexCounts.push_back(3);
            } else {
                ASSERT_TRUE(mesh.getVertices(counts, connects));
                faceCounts.push_back(int(counts.length()));
                for (unsigned int k = 0; k < counts.length(); ++k) vertexCounts.push_back(counts[k]);
            }
            for (unsigned int k = 0; k < connects.length(); ++k) indices.push_back(connects[k] + int(points));
            points += std::size_t(mesh.numVertices());
        }
        ASSERT_EQ(points, 17u);
        const std::string path = file(name + ".usda");
        ASSERT_TRUE(mel("mayaUSDExport -file \"" + path + "\"")) << joined(mayasim::MessageKind::Error);
        const UsdStageRefPtr stage = UsdStage::Open(path);
        ASSERT_TRUE(stage);
        const UsdPrim prim = stage->GetPrimAtPath(SdfPath("/" + name));
        ASSERT_TRUE(prim) << readText(path);
        EXPECT_EQ(prim.GetTypeName(), TfToken("Mesh"));
        if (std::string(mode) == "cages")
            EXPECT_TRUE(prim.HasAPI<jentra::MavoUsdSkinningCages>());
        else
            EXPECT_TRUE(prim.HasAPI<jentra::MavoUsdSkinningSurfaces>());
        VtArray<int> gotFaceCounts, gotVertexCounts, gotIndices, clumpIds;
        VtArray<GfVec3f> bind;
        ASSERT_TRUE(prim.GetAttribute(TfToken("mavoSkinning:bindings:guidePrimFaceCounts")).Get(&gotFaceCounts));
        ASSERT_TRUE(prim.GetAttribute(TfToken("faceVertexCounts")).Get(&gotVertexCounts));
        ASSERT_TRUE(prim.GetAttribute(TfToken("faceVertexIndices")).Get(&gotIndices));
        ASSERT_TRUE(prim.GetAttribute(TfToken("mavoSkinning:bindings:guidePrimClumpIds")).Get(&clumpIds));
        ASSERT_TRUE(prim.GetAttribute(TfToken("mavoSkinning:bindings:bindPosePoints")).Get(&bind));
        EXPECT_EQ(ids(gotFaceCounts), faceCounts);
        EXPECT_EQ(ids(gotVertexCounts), vertexCounts);
        EXPECT_EQ(ids(gotIndices), indices);
        EXPECT_EQ(ids(clumpIds), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(bind.size(), points);
    }
}

// The bind pose is carried onto the saved groom by the fit: with the groom file's strands moved by
// (1, -2, 0.5), every exported bind-pose point moves by that much, the topology not at all.
TEST_F(GroomUsdTest, ASkinningNodesBindPoseFollowsTheSavedGroomByTheFit) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0));
    ASSERT_NO_FATAL_FAILURE(clumpsByThirdsAndThreeMeshes());
    ASSERT_TRUE(mel("select -r " + furPrimPath().substr(1) + " m0 m1 m2; ymMavoSkinning -cn -n skin -sm surfaces"))
        << joined(mayasim::MessageKind::Error);
    ASSERT_TRUE(MFileIO::save(true));
    const std::string named = MFnDependencyNode(furShape).findPlug("groomFilePath", true).asString().asChar();
    ASSERT_FALSE(named.empty());
    const std::string groomFile = named.front() == '/' ? named : file(named);
    auto bindPose = [&](const std::string& name) {
        VtArray<GfVec3f> bind;
        VtArray<int> indices;
        EXPECT_TRUE(mel("mayaUSDExport -file \"" + file(name) + "\"")) << joined(mayasim::MessageKind::Error);
        const UsdStageRefPtr stage = UsdStage::Open(file(name));
        const UsdPrim prim = stage ? stage->GetPrimAtPath(SdfPath("/skin")) : UsdPrim();
        EXPECT_TRUE(prim);
        if (prim) prim.GetAttribute(TfToken("mavoSkinning:bindings:bindPosePoints")).Get(&bind);
        if (prim) prim.GetAttribute(TfToken("faceVertexIndices")).Get(&indices);
        return std::make_pair(bind, indices);
    };
    const auto before = bindPose("fitBefore.usda");
    ASSERT_EQ(before.first.size(), 17u);

    YMavoFur saved(nullptr, 12);
    ASSERT_EQ(YMavoGroomFileIO::read(saved, groomFile, 1.0f), 0);
    const Yvec3<float> shift(1.0f, -2.0f, 0.5f);
    for (auto& p : saved.vertexBuffer().positions) p = p + shift;
    ASSERT_EQ(YMavoGroomFileIO::write(saved, groomFile, 6, 0), 0);
    const auto after = bindPose("fitAfter.usda");
    ASSERT_EQ(after.first.size(), before.first.size());
    EXPECT_EQ(ids(after.second), ids(before.second));
    double worst = 0;
    for (std::size_t k = 0; k < before.first.size(); ++k)
        worst = std::max(worst, double((after.first[k] - before.first[k] - GfVec3f(1.0f, -2.0f, 0.5f)).GetLength()));
    EXPECT_LT(worst, 1e-3) << "each point moves with the groom file's strands";
}

// A scene whose skinning node's stored bindings are cut short, and one of whose meshes has lost
// points, opens with the controller unbound and the meshes' faces but no control points: the
// export leaves the skinning prim out and says so, where it wrote a mesh whose faces reach points
// it did not hold. The rest of the scene is exported.
TEST_F(GroomUsdTest, ASkinningNodeWhoseFacesReachPastItsPointsIsLeftOutAndNamed) {
    const std::string damaged = file("damaged.ma");
    ASSERT_NO_FATAL_FAILURE(writeDamagedSkinningScene(damaged, true));
    const std::string furPath = furPrimPath();
    MFileIO::newFile(true);
    MFileIO::open(MString(damaged.c_str()), nullptr, true);
    ASSERT_FALSE(shapeOf("skinShape").isNull());
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("unbound.usda") + "\" -frameRange 1 2 -chaser mavo"))
        << joined(mayasim::MessageKind::Error);
    // The node's own evaluation names the mesh it could not read; the writer names the prim.
    EXPECT_NE(joined(mayasim::MessageKind::Error)
                  .find("ymMavoUsd (skinShape): [MavoSkinningPrimWriter] its faces reach point 8 but the controller "
                        "holds 0 current control points; /skin is left out of the export.\n"),
              std::string::npos)
        << joined(mayasim::MessageKind::Error);
    const UsdStageRefPtr stage = UsdStage::Open(file("unbound.usda"));
    ASSERT_TRUE(stage);
    const UsdPrim skin = stage->GetPrimAtPath(SdfPath("/skin"));
    if (skin) {
        VtArray<int> indices;
        VtArray<GfVec3f> points;
        skin.GetAttribute(TfToken("faceVertexIndices")).Get(&indices);
        skin.GetAttribute(TfToken("points")).Get(&points);
        for (const int i : indices) EXPECT_LT(std::size_t(i), points.size()) << "a face corner past the mesh's points";
    }
    EXPECT_FALSE(skin.IsA<UsdGeomMesh>()) << "the skinning prim is left out";
    // The skinning node is its transform's only shape: the transform's prim stays as its writer
    // made it, and neither the later frames nor the chaser write onto it.
    ASSERT_TRUE(skin) << readText(file("unbound.usda"));
    EXPECT_EQ(skin.GetTypeName(), TfToken("Xform"));
    EXPECT_TRUE(skin.GetAppliedSchemas().empty());
    for (const UsdAttribute& a : skin.GetAuthoredAttributes())
        EXPECT_EQ(a.GetName().GetString().rfind("xformOp", 0), 0u) << a.GetName().GetString();
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath(furPath)).GetTypeName(), TfToken("JentraMavoFurNode"));
}

// The same scene with only the stored bindings cut: the controller opens unbound, with no bind
// pose but every mesh's current points. The prim's faces index the points written beside them:
// each face corner of mesh k is that mesh's own point, after the points of the meshes before it.
TEST_F(GroomUsdTest, AnUnboundSkinningNodesFacesIndexThePointsWrittenBesideThem) {
    const std::string damaged = file("damaged.ma");
    ASSERT_NO_FATAL_FAILURE(writeDamagedSkinningScene(damaged, false));
    MFileIO::newFile(true);
    MFileIO::open(MString(damaged.c_str()), nullptr, true);
    ASSERT_FALSE(shapeOf("skinShape").isNull());
    // Each mesh's points, in the controller's order (the sources of "currentPoseMeshes"), and the
    // positions its faces' corners name.
    std::vector<MPoint> cornerPositions;
    std::vector<int> meshFaces;
    std::size_t points = 0;
    {
        const MPlug meshes = MFnDependencyNode(shapeOf("skinShape")).findPlug("currentPoseMeshes", true);
        ASSERT_EQ(meshes.numElements(), 3u);
        for (unsigned int e = 0; e < 3; ++e) {
            MPlugArray from;
            ASSERT_TRUE(meshes.elementByPhysicalIndex(e).connectedTo(from, true, false) &&
                        from.length() == 1);
            const MFnMesh mesh(from[0].node());
            MIntArray counts, connects;
            MPointArray at;
            ASSERT_TRUE(mesh.getVertices(counts, connects));
            ASSERT_TRUE(mesh.getPoints(at, MSpace::kObject));
            for (unsigned int k = 0; k < connects.length(); ++k)
                cornerPositions.push_back(at[unsigned(connects[k])]);
            meshFaces.push_back(int(counts.length()));
            points += at.length();
        }
    }
    ASSERT_EQ(points, 17u);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("unbound.usda") + "\" -chaser mavo"))
        << joined(mayasim::MessageKind::Error);
    EXPECT_EQ(joined(mayasim::MessageKind::Error).find("MavoSkinningPrimWriter"), std::string::npos)
        << joined(mayasim::MessageKind::Error);
    const UsdStageRefPtr stage = UsdStage::Open(file("unbound.usda"));
    ASSERT_TRUE(stage);
    const UsdPrim skin = stage->GetPrimAtPath(SdfPath("/skin"));
    ASSERT_TRUE(skin.IsA<UsdGeomMesh>()) << readText(file("unbound.usda"));
    VtArray<int> indices, faceCounts;
    VtArray<GfVec3f> written, bind;
    ASSERT_TRUE(skin.GetAttribute(TfToken("faceVertexIndices")).Get(&indices));
    ASSERT_TRUE(skin.GetAttribute(TfToken("points")).Get(&written));
    ASSERT_TRUE(skin.GetAttribute(TfToken("mavoSkinning:bindings:guidePrimFaceCounts")).Get(&faceCounts));
    skin.GetAttribute(TfToken("mavoSkinning:bindings:bindPosePoints")).Get(&bind);
    EXPECT_TRUE(bind.empty()) << "unbound: no bind pose";
    EXPECT_EQ(ids(faceCounts), meshFaces);
    ASSERT_EQ(written.size(), points);
    ASSERT_EQ(indices.size(), cornerPositions.size());
    for (std::size_t k = 0; k < indices.size(); ++k) {
        ASSERT_LT(std::size_t(indices[k]), written.size()) << k;
        const GfVec3f& p = written[std::size_t(indices[k])];
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], cornerPositions[k][c], 1e-5) << "corner " << k << ", " << c;
    }
}

// Several clump regions whose ids differ: a skinning prim without a region name of its own is
// linked to the region whose clump ids are its controller's, whichever region that is.
TEST_F(GroomUsdTest, TheChaserLinksEachSkinningPrimToTheRegionOfItsOwnClumps) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0));
    ASSERT_NO_FATAL_FAILURE(clumpsByThirdsAndThreeMeshes());
    const std::string fur = MFnDagNode(furShape).partialPathName().asChar();
    // The region "back": thirds of the sheet along z, so its ids differ from the default region's.
    ASSERT_TRUE(mel("addAttr -ln clumpIndex_back -dt Int32Array " + fur));
    ASSERT_NO_FATAL_FAILURE(setClumpsByThirds("clumpIndex_back", 2));
    const std::string furTransform = furPrimPath().substr(1);
    ASSERT_TRUE(mel("select -r " + furTransform + " m0 m1 m2; ymMavoSkinning -cn -n onBack -sm surfaces -crn back"))
        << joined(mayasim::MessageKind::Error);
    ASSERT_TRUE(mel("select -r " + furTransform + " m0 m1 m2; ymMavoSkinning -cn -n onDefault -sm surfaces"))
        << joined(mayasim::MessageKind::Error);
    for (const char* node : {"onBackShape", "onDefaultShape"})
        ASSERT_TRUE(mel(std::string("setAttr ") + node + ".clumpRegionName -type \"string\" \"\""));
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("regions.usda") + "\" -chaser mavo"))
        << joined(mayasim::MessageKind::Error);
    const UsdStageRefPtr stage = UsdStage::Open(file("regions.usda"));
    ASSERT_TRUE(stage);
    std::map<std::string, std::vector<int>> regions = clumpRegionsOf(stage->GetPrimAtPath(SdfPath(furPrimPath())));
    ASSERT_EQ(regions.size(), 2u);
    ASSERT_NE(regions["back"], regions["default"]);
    const std::pair<const char*, const char*> expected[] = {{"/onBack", "back"}, {"/onDefault", "default"}};
    for (const auto& [path, region] : expected) {
        TfToken linked;
        ASSERT_TRUE(stage->GetPrimAtPath(SdfPath(path)).GetAttribute(TfToken("mavoSkinning:bindings:clumpRegion")).Get(&linked))
            << path;
        EXPECT_EQ(linked, TfToken(region)) << path;
    }
}

// Stands in for ymMavo's "ymMavoInfo -version": the build this plug-in was made with, or another
// one while `g_otherBuild` holds.
bool g_otherBuild = false;
class BuildInfoCommand : public MPxCommand {
public:
    static void* creator() { return new BuildInfoCommand; }
    MStatus doIt(const MArgList&) override {
        setResult(g_otherBuild ? MString("another-build") : MString(MavoUsd::buildStamp()));
        return MStatus::kSuccess;
    }
};

// While the loaded ymMavo is of another build its objects cannot be read: the fur node's and the
// skinning node's prims are left out of the export with a message each, never written as nodes of
// defaults; the mesh is written as ever. Each shape is written at its transform's prim, so only
// what its writer wrote goes: the transform's prim keeps its ops and the prims of its other
// children, and the chaser links nothing to a prim left out. The same build reads them again.
TEST_F(GroomUsdTest, AnotherBuildOfYmMavoLeavesItsNodesPrimsOut) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0));
    ASSERT_NO_FATAL_FAILURE(clumpsByThirdsAndThreeMeshes());
    ASSERT_TRUE(mel("select -r " + furPrimPath().substr(1) + " m0 m1 m2; ymMavoSkinning -cn -n skin -sm surfaces"))
        << joined(mayasim::MessageKind::Error);
    MFnDependencyNode(mainjob::makeSampleMesh(1)).setName("child");
    // The fur node's transform is locked; the skinning node's moves.
    ASSERT_TRUE(
        mel("parent child " + furPrimPath().substr(1) +
            "; setAttr skin.translate 0 4 0; setAttr skinShape.clumpRegionName -type \"string\" \"\""))
        << joined(mayasim::MessageKind::Error);
    ASSERT_TRUE(mayasim::deregisterCommand("ymMavoInfo"));
    ASSERT_TRUE(mayasim::registerCommand("ymMavoInfo", BuildInfoCommand::creator));
    g_otherBuild = true;
    mayasim::clearMessages();
    const bool exported =
        mel("mayaUSDExport -file \"" + file("other.usda") + "\" -frameRange 1 2 -chaser mavo");
    g_otherBuild = false;
    ASSERT_TRUE(exported);
    const std::string errors = joined(mayasim::MessageKind::Error);
    const std::string why = std::string("ymMavoUsd is build ") + MavoUsd::buildStamp() +
                            " but the loaded ymMavo is build another-build; their objects do not match, so no "
                            "groom is read from ymMavo; ";
    EXPECT_NE(errors.find(why + furPrimPath() + " is left out of the export."), std::string::npos) << errors;
    EXPECT_NE(errors.find(why + "/skin is left out of the export."), std::string::npos) << errors;
    const UsdStageRefPtr other = UsdStage::Open(file("other.usda"));
    ASSERT_TRUE(other);
    const std::pair<std::string, GfVec3d> transforms[] = {{furPrimPath(), GfVec3d(0.0)},
                                                          {"/skin", GfVec3d(0, 4, 0)}};
    for (const auto& [path, translate] : transforms) {
        const UsdPrim prim = other->GetPrimAtPath(SdfPath(path));
        ASSERT_TRUE(prim) << path << "\n" << readText(file("other.usda"));
        EXPECT_EQ(prim.GetTypeName(), TfToken("Xform")) << path;
        EXPECT_TRUE(prim.GetAppliedSchemas().empty()) << path;
        std::vector<std::string> names;
        for (const UsdAttribute& a : prim.GetAuthoredAttributes()) names.push_back(a.GetName().GetString());
        for (const UsdRelationship& r : prim.GetAuthoredRelationships())
            names.push_back(r.GetName().GetString());
        if (translate == GfVec3d(0.0)) {
            EXPECT_EQ(names, std::vector<std::string>{}) << path;
            continue;
        }
        EXPECT_EQ(names, (std::vector<std::string>{"xformOp:translate", "xformOpOrder"})) << path;
        GfVec3d at;
        ASSERT_TRUE(prim.GetAttribute(TfToken("xformOp:translate")).Get(&at)) << path;
        EXPECT_EQ(at, translate) << path;
    }
    EXPECT_TRUE(other->GetPrimAtPath(SdfPath(furPrimPath() + "/child")).IsA<UsdGeomMesh>())
        << "the transform's other child stays";
    EXPECT_TRUE(other->GetPrimAtPath(SdfPath("/pPlane1")).IsValid());

    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("same.usda") + "\""));
    EXPECT_EQ(joined(mayasim::MessageKind::Error), "");
    const UsdStageRefPtr same = UsdStage::Open(file("same.usda"));
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->GetPrimAtPath(SdfPath(furPrimPath())).IsValid());
    EXPECT_TRUE(same->GetPrimAtPath(SdfPath("/skin")).HasAPI<jentra::MavoUsdSkinningSurfaces>());

    // The import alike: with another build loaded the fur-node prim is named and left out, and no
    // fur node of defaults is made; the meshes come in as ever. The same build makes the node.
    const std::string furPath = furPrimPath();
    const std::size_t strands = nodeGroom(furShape)->numStrands();
    ASSERT_GT(strands, 0u);
    for (const bool another : {true, false}) {
        SCOPED_TRACE(another ? "another build" : "the same build");
        MFileIO::newFile(true);
        mayasim::clearMessages();
        g_otherBuild = another;
        const bool imported = mel("mayaUSDImport -file \"" + file("same.usda") + "\" -chaser Mavo");
        g_otherBuild = false;
        ASSERT_TRUE(imported) << joined(mayasim::MessageKind::Error);
        const std::string said = joined(mayasim::MessageKind::Error);
        const std::string leftOut = why + furPath + " is left out of the import.";
        if (another) {
            EXPECT_NE(said.find(leftOut), std::string::npos) << said;
            EXPECT_TRUE(onlyFurNode().isNull()) << "no fur node of defaults";
        } else {
            EXPECT_EQ(said, "");
            ASSERT_FALSE(onlyFurNode().isNull());
            ASSERT_NE(nodeGroom(onlyFurNode()), nullptr);
            EXPECT_EQ(nodeGroom(onlyFurNode())->numStrands(), strands);
        }
        MSelectionList plane;
        EXPECT_TRUE(plane.add("pPlane1")) << "the growth mesh is imported";
    }
}

// While it lives, the mesh `driver` (which feeds another mesh's "inMesh") bends as the time moves:
// each point rises by 0.1 (t - 1) x^2 at frame t, so the growth mesh deforms, not only moves.
class MeshBend {
public:
    explicit MeshBend(const MObject& driver) : m_driver(driver) {
        MFnMesh(m_driver).getPoints(m_rest, MSpace::kObject);
        m_id = MDGMessage::addTimeChangeCallback(Moved, this);
    }
    ~MeshBend() { MMessage::removeCallback(m_id); }

private:
    static void Moved(MTime& time, void* clientData) {
        auto* self = static_cast<MeshBend*>(clientData);
        const double t = time.as(MTime::uiUnit());
        MPointArray points = self->m_rest;
        for (unsigned int i = 0; i < points.length(); ++i) points[i].y += 0.1 * (t - 1.0) * points[i].x * points[i].x;
        MFnMesh(self->m_driver).setPoints(points, MSpace::kObject);
    }
    MObject m_driver;
    MPointArray m_rest;
    MCallbackId m_id = 0;
};

// Drives pPlane1 from a sample mesh "driver" that `bend` bends more at every frame.
void bendThePlane(MObject (*shapeOf)(const std::string&), std::unique_ptr<MeshBend>& bend) {
    const MObject driver = mainjob::makeSampleMesh(4);
    MFnDependencyNode(driver).setName("driver");
    ASSERT_TRUE(mel(std::string("connectAttr ") + MFnDependencyNode(shapeOf("driver")).name().asChar() + ".outMesh " +
                    MFnDependencyNode(shapeOf("pPlane1")).name().asChar() + ".inMesh"));
    bend = std::make_unique<MeshBend>(shapeOf("driver"));
}

// The exported growth mesh /pPlane1 of `usda` and its recentring, the last op of its stack.
void openRecentredPlane(const std::string& usda, UsdStageRefPtr& stage, UsdGeomMesh& mesh, UsdGeomXformOp& recenter) {
    stage = UsdStage::Open(usda);
    ASSERT_TRUE(stage);
    mesh = UsdGeomMesh(stage->GetPrimAtPath(SdfPath("/pPlane1")));
    ASSERT_TRUE(mesh);
    bool resets = false;
    const std::vector<UsdGeomXformOp> ops = mesh.GetOrderedXformOps(&resets);
    ASSERT_FALSE(ops.empty());
    ASSERT_EQ(ops.back().GetName(), TfToken("xformOp:translate:recenter"));
    recenter = ops.back();
}

// A studio's own chaser, run ahead of the groom's, that edits the mesh's points as maya-usd just
// wrote them at each frame: it copies them half a frame back (motion-blur samples), or at frame 2
// appends one point (a mesh that no longer matches Maya's).
class MeshPointsChaser : public UsdMayaExportChaser {
public:
    MeshPointsChaser(const UsdStagePtr& stage, bool extraPoint) : m_stage(stage), m_extraPoint(extraPoint) {}
    bool ExportFrame(const UsdTimeCode& time) override {
        if (time.IsDefault()) return true;
        const UsdAttribute points = UsdGeomMesh(m_stage->GetPrimAtPath(SdfPath("/pPlane1"))).GetPointsAttr();
        VtArray<GfVec3f> p;
        if (!points || !points.Get(&p, time)) return true;
        if (!m_extraPoint) {
            points.Set(p, UsdTimeCode(time.GetValue() - 0.5));
        } else if (time.GetValue() == 2.0) {
            p.push_back(GfVec3f(0.0f));
            points.Set(p, time);
        }
        return true;
    }

private:
    UsdStagePtr m_stage;
    bool m_extraPoint;
};

void registerMeshPointsChasers() {
    static const bool registered = [] {
        auto& r = UsdMayaExportChaserRegistry::GetInstance();
        return r.RegisterFactory("halfFrame",
                                 [](const UsdMayaExportChaserRegistry::FactoryContext& c) -> UsdMayaExportChaser* {
                                     return new MeshPointsChaser(c.GetStage(), false);
                                 }) &&
               r.RegisterFactory("extraPoint",
                                 [](const UsdMayaExportChaserRegistry::FactoryContext& c) -> UsdMayaExportChaser* {
                                     return new MeshPointsChaser(c.GetStage(), true);
                                 });
    }();
    ASSERT_TRUE(registered);
}

// Points samples the recentring never saw (another chaser's, here half a frame before each
// frame) take the recentred points and the translation of the recentring before them, so the
// mesh sits where Maya had it at that frame instead of mixing raw points with a recentring.
TEST_F(GroomUsdTest, PointsSamplesWrittenBetweenFramesKeepThePreviousFramesRecentring) {
    ASSERT_NO_FATAL_FAILURE(registerMeshPointsChasers());
    ASSERT_NO_FATAL_FAILURE(makeFurNode(20.0));
    std::unique_ptr<MeshBend> bend;
    ASSERT_NO_FATAL_FAILURE(bendThePlane(&shapeOf, bend));
    const MObject plane = shapeOf("pPlane1");
    std::vector<MPointArray> maya(4);
    for (int t = 1; t <= 3; ++t) {
        MAnimControl::setCurrentTime(MTime(double(t), MTime::uiUnit()));
        MFnMesh(plane).getPoints(maya[std::size_t(t)], MSpace::kObject);
    }
    MAnimControl::setCurrentTime(MTime(1.0, MTime::uiUnit()));
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("half.usda") + "\" -frameRange 1 3 -chaser halfFrame -chaser mavo"))
        << joined(mayasim::MessageKind::Error);
    UsdStageRefPtr stage;
    UsdGeomMesh mesh;
    UsdGeomXformOp recenter;
    ASSERT_NO_FATAL_FAILURE(openRecentredPlane(file("half.usda"), stage, mesh, recenter));
    std::vector<double> times;
    mesh.GetPointsAttr().GetTimeSamples(&times);
    ASSERT_EQ(times, (std::vector<double>{0.5, 1.0, 1.5, 2.0, 2.5, 3.0}));
    // Maya's points of the frame in effect: frame 1 for 0.5 (before any recentring, with no
    // translation), the frame before for the others.
    double moved = 0.0;
    for (const double h : times) {
        const std::size_t frame = h < 1.0 ? 1 : std::size_t(h);
        VtArray<GfVec3f> points;
        GfVec3d centre(0.0);
        ASSERT_TRUE(mesh.GetPointsAttr().Get(&points, UsdTimeCode(h)));
        ASSERT_TRUE(recenter.Get(&centre, UsdTimeCode(h)));
        ASSERT_EQ(points.size(), maya[frame].length()) << h;
        for (std::size_t i = 0; i < points.size(); ++i)
            for (int k = 0; k < 3; ++k)
                ASSERT_NEAR(double(points[i][k]) + centre[k], maya[frame][unsigned(i)][k], 1e-5) << h << " " << i;
        moved = std::max(moved, centre.GetLength());
    }
    EXPECT_GT(moved, 0.01) << "the recentring moves the mesh, so raw points would show";
}

// A mesh prim whose points at a frame no longer match Maya's count is reported once and not
// recentred there; the final pass then gives that frame the recentred mesh of the frame before,
// as it does every points sample without a recentring of its own.
TEST_F(GroomUsdTest, AMeshWhosePointCountDiffersFromMayasAtAFrameIsReportedAndTakesTheFrameBefore) {
    ASSERT_NO_FATAL_FAILURE(registerMeshPointsChasers());
    ASSERT_NO_FATAL_FAILURE(makeFurNode(20.0));
    std::unique_ptr<MeshBend> bend;
    ASSERT_NO_FATAL_FAILURE(bendThePlane(&shapeOf, bend));
    const MObject plane = shapeOf("pPlane1");
    MAnimControl::setCurrentTime(MTime(1.0, MTime::uiUnit()));
    MPointArray first;
    MFnMesh(plane).getPoints(first, MSpace::kObject);
    mayasim::clearMessages();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("extra.usda") + "\" -frameRange 1 3 -chaser extraPoint -chaser mavo"));
    MDagPath path;
    MDagPath::getAPathTo(plane, path);
    std::vector<std::string> ours;
    for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Error))
        if (e.rfind("ymMavoUsd (", 0) == 0) ours.push_back(e);
    EXPECT_EQ(ours, std::vector<std::string>{"ymMavoUsd (" + std::string(path.partialPathName().asChar()) +
                                             "): [MavoExportChaser] unexpected discrepancy in furGeo point count "
                                             "between Usd prim and Maya node."});
    UsdStageRefPtr stage;
    UsdGeomMesh mesh;
    UsdGeomXformOp recenter;
    ASSERT_NO_FATAL_FAILURE(openRecentredPlane(file("extra.usda"), stage, mesh, recenter));
    // The written layer holds a mesh whose faces fit its points at every frame.
    const mavotest::ReadBack read = mavotest::readBackUsd(file("extra.usda"));
    EXPECT_TRUE(mavotest::readsBackConsistently(read, {mesh.GetPath().GetString()}));
    EXPECT_GE(read.samples, 3u);
    VtArray<GfVec3f> at2;
    GfVec3d centre(0.0);
    ASSERT_TRUE(mesh.GetPointsAttr().Get(&at2, UsdTimeCode(2.0)));
    ASSERT_TRUE(recenter.Get(&centre, UsdTimeCode(2.0)));
    ASSERT_EQ(at2.size(), first.length()) << "the point added at frame 2 is gone";
    for (std::size_t i = 0; i < at2.size(); ++i)
        for (int k = 0; k < 3; ++k) ASSERT_NEAR(double(at2[i][k]) + centre[k], first[unsigned(i)][k], 1e-5) << i;
}

// The fur-node prim of a fur node on a deforming mesh, evaluated by the groom procedural at each
// exported frame, gives the strands the fur node shows at that frame, in world space (the growth
// mesh is stored recentred, with its centre as the last op), to 1e-5 of the groom's size. The mesh
// is recentred at every frame: points plus the frame's translation are Maya's points there.
TEST_F(GroomUsdTest, TheExportedFurNodeEvaluatesToTheNodesStrandsAtEachFrame) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(30.0));
    // The groom is saved with the scene and played: the strands then follow their mesh.
    ASSERT_TRUE(MFileIO::save(true));
    ASSERT_TRUE(MFnDependencyNode(furShape).findPlug("phase", true).setValue(short(1)));
    const MObject driver = mainjob::makeSampleMesh(4);
    MFnDependencyNode(driver).setName("driver");
    const MObject plane = shapeOf("pPlane1");
    const MObject driverShape = shapeOf("driver");
    ASSERT_TRUE(mel(std::string("connectAttr ") + MFnDependencyNode(driverShape).name().asChar() + ".outMesh " +
                    MFnDependencyNode(plane).name().asChar() + ".inMesh"));
    const MeshBend bend(driverShape);
    std::vector<std::vector<float>> maya;
    for (int t = 1; t <= 3; ++t) {
        MAnimControl::setCurrentTime(MTime(double(t), MTime::uiUnit()));
        // While playing, the groom holds its strands in the frame of its surface.
        const YMavoFur& fur = *nodeGroom(furShape);
        const Yhmat3<double>& m = fur.surfaceMatrix();
        std::vector<float> world;
        for (const auto& p : fur.vertexBuffer().positions)
            for (int c = 0; c < 3; ++c)
                world.push_back(float(p[0] * m(0, c) + p[1] * m(1, c) + p[2] * m(2, c) + m(3, c)));
        maya.push_back(std::move(world));
    }
    ASSERT_GT(maya[0].size(), 300u);
    // The groom follows the mesh: the bend moves the strands.
    float moved = 0.0f;
    for (std::size_t i = 0; i < maya[0].size(); ++i) moved = std::max(moved, std::fabs(maya[2][i] - maya[0][i]));
    ASSERT_GT(moved, 0.01f);
    MAnimControl::setCurrentTime(MTime(1.0, MTime::uiUnit()));
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("bend.usda") + "\" -frameRange 1 3 -chaser mavo"))
        << joined(mayasim::MessageKind::Error);
    const UsdStageRefPtr stage = UsdStage::Open(file("bend.usda"));
    ASSERT_TRUE(stage);

    const UsdGeomMesh mesh(stage->GetPrimAtPath(SdfPath("/pPlane1")));
    ASSERT_TRUE(mesh);
    bool resets = false;
    const std::vector<UsdGeomXformOp> ops = mesh.GetOrderedXformOps(&resets);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops.back().GetName(), TfToken("xformOp:translate:recenter"));
    EXPECT_EQ(ops.back().GetNumTimeSamples(), 3u);
    EXPECT_EQ(mesh.GetPointsAttr().GetNumTimeSamples(), 3u);
    for (int t = 1; t <= 3; ++t) {
        MAnimControl::setCurrentTime(MTime(double(t), MTime::uiUnit()));
        MPointArray expected;
        MFnMesh(plane).getPoints(expected, MSpace::kObject);
        VtArray<GfVec3f> points;
        GfVec3d centre;
        ASSERT_TRUE(mesh.GetPointsAttr().Get(&points, double(t)));
        ASSERT_TRUE(ops.back().Get(&centre, double(t)));
        ASSERT_EQ(points.size(), expected.length());
        GfVec3d sum(0.0);
        for (std::size_t i = 0; i < points.size(); ++i) {
            sum += GfVec3d(points[i]);
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(double(points[i][k]) + centre[k], expected[unsigned(i)][k], 1e-6) << t;
        }
        EXPECT_NEAR(sum.GetLength() / double(points.size()), 0.0, 1e-6) << t;
    }
    // TinyUSDZ reads the mesh's samples and the fur-node prim as USD does.
    ASSERT_NO_FATAL_FAILURE(usdjobs::expectTinyUsdzReadsTheSame(file("bend.usda"), "/pPlane1"));
    ASSERT_NO_FATAL_FAILURE(usdjobs::expectTinyUsdzReadsTheSame(file("bend.usda"), furPrimPath()));

    const jentra::MavoUsdFurNode prim(stage->GetPrimAtPath(SdfPath(furPrimPath())));
    ASSERT_TRUE(prim);
    MavoProcedural procedural(prim, 0);
    procedural.updateTimeVaryingProperties();
    // The sheet is 2 units across.
    const float tolerance = 1e-5f * 2.0f;
    const std::size_t perStrand = copyOf(*nodeGroom(furShape)).vertices;
    for (int t = 1; t <= 3; ++t) {
        SCOPED_TRACE("frame " + std::to_string(t));
        ASSERT_TRUE(procedural.update(UsdTimeCode(double(t))));
        const std::vector<float>& expected = maya[std::size_t(t - 1)];
        ASSERT_EQ(procedural.renderedStrands.size() * perStrand * 3, expected.size());
        // The procedural's strands lie in the growth mesh's recentred space.
        const GfMatrix4d toWorld = mesh.ComputeLocalToWorldTransform(UsdTimeCode(double(t)));
        float worst = 0.0f;
        for (const YMavoStrand* strand : procedural.renderedStrands) {
            const Yvec3<float>* v = strand->vertices();
            for (std::size_t k = 0; k < perStrand; ++k) {
                const GfVec3d w = toWorld.Transform(GfVec3d(v[k][0], v[k][1], v[k][2]));
                for (int c = 0; c < 3; ++c)
                    worst = std::max(worst, std::fabs(float(w[c]) - expected[3 * (strand->index() * perStrand + k) + std::size_t(c)]));
            }
        }
        EXPECT_LE(worst, tolerance);
    }
}

// Without maya-usd: a fur node with no deformers saves its groom file with the scene and plays on a
// mesh that bends each frame; the test writes the mesh as a usda mesh with its points at frames 1
// to 3 and a fur-node prim that names the groom file and the mesh. The procedural evaluates that
// prim to the strands the fur node shows at each frame, in world space, to 1e-5 of the groom's
// size, with the strands carried rigidly by their roots and wrapped to the surface alike.
TEST_F(GroomUsdTest, AFurNodePrimOnTheSavedGroomFileAndTheWrittenMeshGrowsTheNodesStrands) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(30.0));
    const MObject plane = shapeOf("pPlane1");
    MFnDependencyNode node(furShape);
    ASSERT_TRUE(MFileIO::save(true));
    // The node names its groom file relative to the scene, whose folder the usda file shares: the
    // prim carries the same text, which USD resolves against the layer.
    const std::string groomFile = node.findPlug("groomFilePath", true).asString().asChar();
    ASSERT_FALSE(groomFile.empty());
    ASSERT_TRUE(std::ifstream(groomFile.front() == '/' ? groomFile : file(groomFile)).good()) << groomFile;
    const MObject driver = mainjob::makeSampleMesh(4);
    MFnDependencyNode(driver).setName("driver");
    const MObject driverShape = shapeOf("driver");
    ASSERT_TRUE(mel(std::string("connectAttr ") + MFnDependencyNode(driverShape).name().asChar() + ".outMesh " +
                    MFnDependencyNode(plane).name().asChar() + ".inMesh"));
    const MeshBend bend(driverShape);
    MDagPath planePath;
    ASSERT_TRUE(MDagPath::getAPathTo(plane, planePath));
    const MMatrix planeWorld = planePath.inclusiveMatrix();
    MIntArray faceCounts, faceIndices;
    ASSERT_TRUE(MFnMesh(plane).getVertices(faceCounts, faceIndices));
    const float tolerance = 1e-5f * 2.0f;  // the sheet is 2 units across

    struct Mode {
        bool wrap;
        const char* token;
    } modes[] = {{false, "rigid"}, {true, "wrap"}};
    std::vector<std::vector<float>> previousMode;
    for (const Mode& mode : modes) {
        SCOPED_TRACE(mode.token);
        // The node wraps its strands only while it keeps the groom positions in memory.
        MAnimControl::setCurrentTime(MTime(1.0, MTime::uiUnit()));
        ASSERT_TRUE(node.findPlug("phase", true).setValue(short(0)));
        ASSERT_TRUE(node.findPlug("wrapStrandsToSurface", true).setValue(mode.wrap));
        ASSERT_TRUE(node.findPlug("storeGroomPositionsInMemory", true).setValue(mode.wrap));
        ASSERT_TRUE(node.findPlug("phase", true).setValue(short(1)));

        // The node's strands in world space and the mesh's points at frames 1 to 3.
        const std::string usda = file(std::string("growth_") + mode.token + ".usda");
        UsdStageRefPtr written = UsdStage::CreateNew(usda);
        ASSERT_TRUE(written);
        const UsdGeomMesh mesh = UsdGeomMesh::Define(written, SdfPath("/growth"));
        VtArray<int> counts, indices;
        for (unsigned i = 0; i < faceCounts.length(); ++i) counts.push_back(faceCounts[i]);
        for (unsigned i = 0; i < faceIndices.length(); ++i) indices.push_back(faceIndices[i]);
        mesh.CreateFaceVertexCountsAttr().Set(counts);
        mesh.CreateFaceVertexIndicesAttr().Set(indices);
        GfMatrix4d world;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) world[r][c] = planeWorld(r, c);
        mesh.MakeMatrixXform().Set(world);
        const UsdAttribute points = mesh.CreatePointsAttr();
        std::vector<std::vector<float>> maya;
        for (int t = 1; t <= 3; ++t) {
            MAnimControl::setCurrentTime(MTime(double(t), MTime::uiUnit()));
            const YMavoFur& fur = *nodeGroom(furShape);
            const Yhmat3<double>& m = fur.surfaceMatrix();
            std::vector<float> strands;
            for (const auto& p : fur.vertexBuffer().positions)
                for (int c = 0; c < 3; ++c)
                    strands.push_back(float(p[0] * m(0, c) + p[1] * m(1, c) + p[2] * m(2, c) + m(3, c)));
            maya.push_back(std::move(strands));
            MPointArray meshPoints;
            MFnMesh(plane).getPoints(meshPoints, MSpace::kObject);
            VtArray<GfVec3f> sample;
            for (unsigned i = 0; i < meshPoints.length(); ++i)
                sample.push_back(GfVec3f(float(meshPoints[i].x), float(meshPoints[i].y), float(meshPoints[i].z)));
            points.Set(sample, double(t));
        }
        ASSERT_GT(maya[0].size(), 300u);
        float moved = 0.0f;
        for (std::size_t i = 0; i < maya[0].size(); ++i) moved = std::max(moved, std::fabs(maya[2][i] - maya[0][i]));
        ASSERT_GT(moved, 0.01f) << "the strands follow the bending mesh";
        if (!previousMode.empty()) {
            float apart = 0.0f;
            for (std::size_t i = 0; i < maya[2].size(); ++i)
                apart = std::max(apart, std::fabs(maya[2][i] - previousMode[2][i]));
            EXPECT_GT(apart, 10.0f * tolerance) << "wrapping moves the strands otherwise than the rigid roots";
        }
        previousMode = maya;

        jentra::MavoUsdFurNode furPrim = jentra::MavoUsdFurNode::Define(written, SdfPath("/fur"));
        furPrim.CreateGroomFilePathAttr().Set(SdfAssetPath(groomFile));
        furPrim.CreateFurGeoRel().SetTargets({SdfPath("/growth")});
        furPrim.CreateDeformationModeAttr().Set(TfToken(mode.token));
        // The strand settings the procedural reads with the groom, as the node holds them.
        furPrim.CreateWidthAttr().Set(node.findPlug("width", true).asFloat());
        furPrim.CreateTipScaleAttr().Set(node.findPlug("tipScale", true).asFloat());
        furPrim.CreateTipScaleOffsetAttr().Set(node.findPlug("tipScaleOffset", true).asFloat());
        furPrim.CreateRootExtLengthAttr().Set(node.findPlug("rootExtensionLength", true).asFloat());
        furPrim.CreateRootExtMinAngleAttr().Set(node.findPlug("rootExtensionMinSurfaceAngle", true).asFloat());
        ASSERT_TRUE(written->GetRootLayer()->Save());
        written = nullptr;
        ASSERT_NO_FATAL_FAILURE(usdjobs::expectTinyUsdzReadsTheSame(usda, "/growth"));
        ASSERT_NO_FATAL_FAILURE(usdjobs::expectTinyUsdzReadsTheSame(usda, "/fur"));

        const UsdStageRefPtr stage = UsdStage::Open(usda);
        ASSERT_TRUE(stage);
        MavoProcedural procedural(jentra::MavoUsdFurNode(stage->GetPrimAtPath(SdfPath("/fur"))), 0);
        procedural.updateTimeVaryingProperties();
        const UsdGeomMesh read(stage->GetPrimAtPath(SdfPath("/growth")));
        const std::size_t perStrand = nodeGroom(furShape)->numVerticesPerStrand();
        for (int t = 1; t <= 3; ++t) {
            SCOPED_TRACE("frame " + std::to_string(t));
            ASSERT_TRUE(procedural.update(UsdTimeCode(double(t))));
            const std::vector<float>& expected = maya[std::size_t(t - 1)];
            ASSERT_EQ(procedural.renderedStrands.size() * perStrand * 3, expected.size());
            const GfMatrix4d toWorld = read.ComputeLocalToWorldTransform(UsdTimeCode(double(t)));
            float worst = 0.0f;
            for (const YMavoStrand* strand : procedural.renderedStrands) {
                const Yvec3<float>* v = strand->vertices();
                for (std::size_t k = 0; k < perStrand; ++k) {
                    const GfVec3d w = toWorld.Transform(GfVec3d(v[k][0], v[k][1], v[k][2]));
                    for (int c = 0; c < 3; ++c)
                        worst = std::max(worst, std::fabs(float(w[c]) -
                                                          expected[3 * (strand->index() * perStrand + k) + std::size_t(c)]));
                }
            }
            EXPECT_LE(worst, tolerance);
        }
    }
}

// A growth mesh without points has no centre: the export leaves it unrecentred, with no translation
// op and no NaN anywhere in the file, and finishes.
TEST_F(GroomUsdTest, AGrowthMeshWithoutPointsIsNotRecentred) {
    MFnMesh fn;
    MStatus status;
    const MObject empty = fn.create(0, 0, MPointArray(), MIntArray(), MIntArray(), MObject::kNullObj, &status);
    ASSERT_TRUE(status);
    MFnDependencyNode(empty).setName("bare");
    const MObject shape = shapeOf("bare");
    ASSERT_FALSE(shape.isNull());
    ASSERT_TRUE(mel(std::string("createNode transform -n fur; createNode ymMavoFurNode -n furShape -p fur; connectAttr ") +
                    MFnDependencyNode(shape).name().asChar() + ".worldMesh[0] furShape.inputMesh"))
        << joined(mayasim::MessageKind::Error);
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("bare.usda") + "\" -frameRange 1 2 -chaser mavo"))
        << joined(mayasim::MessageKind::Error);
    const UsdStageRefPtr stage = UsdStage::Open(file("bare.usda"));
    ASSERT_TRUE(stage);
    const UsdGeomMesh mesh(stage->GetPrimAtPath(SdfPath("/bare")));
    ASSERT_TRUE(mesh);
    VtArray<GfVec3f> points;
    ASSERT_TRUE(mesh.GetPointsAttr().Get(&points));
    EXPECT_TRUE(points.empty());
    bool resets = false;
    for (const UsdGeomXformOp& op : mesh.GetOrderedXformOps(&resets))
        EXPECT_NE(op.GetName(), TfToken("xformOp:translate:recenter"));
    EXPECT_FALSE(mesh.GetPrim().GetAttribute(TfToken("xformOp:translate:recenter")));
    const std::string text = readText(file("bare.usda"));
    EXPECT_EQ(text.find("nan"), std::string::npos) << text;
    EXPECT_EQ(text.find("inf"), std::string::npos) << text;
    ASSERT_TRUE(stage->GetPrimAtPath(SdfPath("/fur")));
}

// A fur node on its saved groom file comes back from an export and import in the phase it was
// exported in: in the groom phase with the strands it had, bit for bit (the play phase would regrow
// them from the file onto the surface), and while playing, playing the same file. The groom phase
// is told by the groom pose the prim stores, which the writer writes only there.
TEST_F(GroomUsdTest, AnImportedFurNodeComesBackInThePhaseItWasExportedIn) {
    for (const short phase : {short(0), short(1)}) {
        SCOPED_TRACE(phase);
        session.resetScene();
        ASSERT_TRUE(MFileIO::setCurrentFile(MString(file("scene.ma").c_str())));
        ASSERT_NO_FATAL_FAILURE(makeFurNode(30.0, true));
        ASSERT_TRUE(MFileIO::save(true));
        const std::string fur = MFnDagNode(furShape).partialPathName().asChar();
        ASSERT_TRUE(mel("setAttr " + fur + ".phase " + std::to_string(phase))) << joined(mayasim::MessageKind::Error);
        const GroomCopy before = copyOf(*nodeGroom(furShape));
        ASSERT_GT(before.strands, 10u);
        const std::string usda = file("phase" + std::to_string(phase) + ".usda");
        ASSERT_TRUE(mel("mayaUSDExport -file \"" + usda + "\" -frameRange 1 1 -chaser mavo"))
            << joined(mayasim::MessageKind::Error);
        {
            const UsdStageRefPtr stage = UsdStage::Open(usda);
            ASSERT_TRUE(stage);
            const UsdPrim prim = stage->GetPrimAtPath(SdfPath(furPrimPath()));
            ASSERT_TRUE(prim);
            SdfAssetPath named;
            ASSERT_TRUE(prim.GetAttribute(TfToken("mavoFur:groomFilePath")).Get(&named));
            EXPECT_FALSE(named.GetResolvedPath().empty());
            EXPECT_EQ(prim.GetAttribute(TfToken("mavoFur:groomPose:points")).HasAuthoredValue(), phase == 0);
        }
        session.resetScene();
        ASSERT_TRUE(mel("mayaUSDImport -file \"" + usda + "\" -chaser Mavo")) << joined(mayasim::MessageKind::Error);
        furShape = onlyFurNode();
        ASSERT_FALSE(furShape.isNull());
        MFnDependencyNode node(furShape);
        EXPECT_EQ(node.findPlug("phase", true).asShort(), phase);
        EXPECT_FALSE(std::string(node.findPlug("groomFilePath", true).asString().asChar()).empty());
        const YMavoFur* imported = nodeGroom(furShape);
        ASSERT_NE(imported, nullptr);
        const GroomCopy after = copyOf(*imported);
        ASSERT_EQ(after.strands, before.strands);
        ASSERT_EQ(after.positions.size(), before.positions.size());
        if (phase == 0) {
            EXPECT_EQ(after.positions, before.positions);
        } else {
            for (std::size_t i = 0; i < after.positions.size(); ++i)
                ASSERT_NEAR(after.positions[i], before.positions[i], 1e-5f) << i;
        }
    }
}

// The plug of a node that feeds `node.attribute`, as "source.plug"; empty when none does.
std::string sourceOf(const MObject& node, const std::string& attribute) {
    MStatus status;
    const MPlug plug = MFnDependencyNode(node).findPlug(MString(attribute.c_str()), true, &status);
    if (!status) return std::string();
    MPlugArray sources;
    plug.connectedTo(sources, true, false);
    return sources.length() == 1 ? std::string(sources[0].name().asChar()) : std::string();
}

// A groomed scene through maya-usd and back into an emptied scene: a fur node with two clump
// regions, skinning nodes in surfaces and cages mode on three meshes, a painted skin map, a clump
// density map and a root paint mesh. The groom comes back bit for bit in its phase with its strand
// attributes; each painted map comes back on its mesh (the growth mesh, and the mesh named after the
// fur node with "_paintMesh") connected to the fur node and listed for the next export; the clump
// density map comes back on the skin unconnected, though the groom has a paintable attribute of its
// name; the skinning prims come back as the meshes they hold.
TEST_F(GroomUsdTest, AGroomWithSkinningPaintMapsAndClumpRegionsComesBackFromUsd) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0));
    ASSERT_NO_FATAL_FAILURE(clumpsByThirdsAndThreeMeshes());
    const std::string fur = MFnDagNode(furShape).partialPathName().asChar();
    const std::string furTransform = furPrimPath().substr(1);
    ASSERT_TRUE(mel("addAttr -ln clumpIndex_back -dt Int32Array " + fur));
    ASSERT_NO_FATAL_FAILURE(setClumpsByThirds("clumpIndex_back", 2));
    ASSERT_TRUE(mel("select -r " + furTransform + " m0 m1 m2; ymMavoSkinning -cn -n skin_surfaces -sm surfaces"))
        << joined(mayasim::MessageKind::Error);
    ASSERT_TRUE(mel("select -r " + furTransform + " m0 m1 m2; ymMavoSkinning -cn -n skin_cages -sm cages -crn back"))
        << joined(mayasim::MessageKind::Error);
    // A strand attribute of the clump density map's name, stored and paintable (flags 1 + 4).
    ASSERT_TRUE(mel("select -r " + furTransform + "; ymMavoStrandAttr -ap clumpDensityScales -t float; "
                    "ymMavoStrandAttr -spf clumpDensityScales 5"))
        << joined(mayasim::MessageKind::Error);
    ASSERT_TRUE(mel("select -r " + furTransform + "; ymMavoPaint -createSkinPaint -skinWetnessValues -skinClumpDensityScales"))
        << joined(mayasim::MessageKind::Error);
    const std::string skin = MFnDependencyNode(shapeOf("pPlane1")).name().asChar();
    ASSERT_EQ(sourceOf(furShape, "Wetness"), skin + ".Wetness");
    // A stroke on the skin: density scale rising along x from 0.5 to 1.
    {
        MPointArray points;
        MFnMesh(MDagPath::getAPathTo(shapeOf("pPlane1"))).getPoints(points);
        std::string values;
        for (unsigned int i = 0; i < points.length(); ++i) values += " " + std::to_string(0.75 + 0.25 * points[i].x);
        ASSERT_TRUE(mel("setAttr " + skin + ".DensityScale -type doubleArray " + std::to_string(points.length()) + values))
            << joined(mayasim::MessageKind::Error);
        // The viewport's draw brings painted maps into the strands; without a viewport, as asked.
        ASSERT_TRUE(mel("getAttr " + fur + ".paint")) << joined(mayasim::MessageKind::Error);
    }
    ASSERT_TRUE(mel("select -r " + furTransform + "; ymMavoPaint -rootPaintMesh 0.5 -paintStrandWidthScales"))
        << joined(mayasim::MessageKind::Error);
    const std::string paintMesh = furTransform + "_paintMesh";
    ASSERT_FALSE(shapeOf(paintMesh).isNull());
    ASSERT_EQ(sourceOf(furShape, "WidthScale").rfind(fur + "_paintMesh.WidthScale", 0), 0u) << sourceOf(furShape, "WidthScale");
    const GroomCopy before = copyOf(*nodeGroom(furShape));
    std::vector<double> density;
    for (const auto& [name, values] : before.attributes)
        if (name == "DensityScale") density = values;
    ASSERT_EQ(density.size(), before.strands);
    ASSERT_NE(*std::min_element(density.begin(), density.end()), *std::max_element(density.begin(), density.end()))
        << "the stroke reached the strands";

    // Saved, so the prim names the groom file, which keeps the strand attributes' flags.
    ASSERT_TRUE(MFileIO::save(true));
    const std::string usda = file("groomed.usda");
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + usda + "\" -frameRange 1 1 -chaser mavo"))
        << joined(mayasim::MessageKind::Error);
    std::map<std::string, std::vector<int>> exportedRegions;
    {
        const UsdStageRefPtr stage = UsdStage::Open(usda);
        ASSERT_TRUE(stage);
        for (const char* primvar : {"primvars:mavo:Wetness", "primvars:mavo:clumpDensityScales"})
            EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/pPlane1")).GetAttribute(TfToken(primvar))) << primvar;
        EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/" + paintMesh)).GetAttribute(TfToken("primvars:mavo:WidthScale")));
        EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/skin_surfaces")).HasAPI<jentra::MavoUsdSkinningSurfaces>());
        EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/skin_cages")).HasAPI<jentra::MavoUsdSkinningCages>());
        exportedRegions = clumpRegionsOf(stage->GetPrimAtPath(SdfPath(furPrimPath())));
        ASSERT_EQ(exportedRegions.size(), 2u);
        ASSERT_NE(exportedRegions["back"], exportedRegions["default"]);
    }

    session.resetScene();
    ASSERT_TRUE(mel("mayaUSDImport -file \"" + usda + "\" -chaser Mavo")) << joined(mayasim::MessageKind::Error);
    furShape = onlyFurNode();
    ASSERT_FALSE(furShape.isNull());
    EXPECT_EQ(MFnDependencyNode(furShape).findPlug("phase", true).asShort(), 0);
    const GroomCopy after = copyOf(*nodeGroom(furShape));
    EXPECT_EQ(after.positions, before.positions);
    ASSERT_EQ(after.attributes.size(), before.attributes.size());
    for (std::size_t a = 0; a < before.attributes.size(); ++a) {
        EXPECT_EQ(after.attributes[a].first, before.attributes[a].first);
        EXPECT_EQ(after.attributes[a].second, before.attributes[a].second) << before.attributes[a].first;
    }
    // The maps on their meshes, connected to the fur node; the clump density map is not.
    const MObject importedSkin = shapeOf("pPlane1");
    ASSERT_FALSE(importedSkin.isNull());
    const std::string skinName = MFnDependencyNode(importedSkin).name().asChar();
    EXPECT_EQ(sourceOf(furShape, "Wetness"), skinName + ".Wetness");
    EXPECT_EQ(sourceOf(furShape, "DensityScale"), skinName + ".DensityScale");
    ASSERT_FALSE(shapeOf(paintMesh).isNull());
    const std::string paintShape = MFnDependencyNode(shapeOf(paintMesh)).name().asChar();
    EXPECT_EQ(sourceOf(furShape, "WidthScale"), paintShape + ".WidthScale");
    EXPECT_TRUE(MFnDependencyNode(importedSkin).hasAttribute("clumpDensityScales"));
    bool paintable = false;
    for (const YMavoStrandAttributes::AttributeInterface* a : nodeGroom(furShape)->attributes().attributes())
        paintable = paintable || (a->name() == "clumpDensityScales" && (a->flags() & YMavoStrandAttributes::Paintable));
    ASSERT_TRUE(paintable) << "the groom offers a paintable attribute of the clump density map's name";
    EXPECT_EQ(sourceOf(furShape, "clumpDensityScales"), "");
    // The painted map holds one value a vertex, the stroke's rise kept.
    {
        MObject data;
        ASSERT_TRUE(MFnDependencyNode(importedSkin).findPlug("DensityScale", true).getValue(data));
        const MDoubleArray values = MFnDoubleArrayData(data).array();
        ASSERT_EQ(int(values.length()), MFnMesh(MDagPath::getAPathTo(importedSkin)).numVertices());
        double low = 2.0, high = -1.0;
        for (unsigned int i = 0; i < values.length(); ++i) low = std::min(low, values[i]), high = std::max(high, values[i]);
        EXPECT_GE(low, 0.5 - 1.0 / 255.0);
        EXPECT_LE(high, 1.0);
        EXPECT_GT(high - low, 0.25);
    }
    // The skinning prims' meshes: the three meshes' 17 points each.
    for (const char* name : {"skin_surfaces", "skin_cages"}) {
        const MObject mesh = shapeOf(name);
        ASSERT_FALSE(mesh.isNull()) << name;
        EXPECT_EQ(MFnMesh(MDagPath::getAPathTo(mesh)).numVertices(), 17) << name;
    }
    // A second export writes the maps again.
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("again.usda") + "\" -frameRange 1 1 -chaser mavo"))
        << joined(mayasim::MessageKind::Error);
    const UsdStageRefPtr again = UsdStage::Open(file("again.usda"));
    ASSERT_TRUE(again);
    for (const char* primvar : {"primvars:mavo:Wetness", "primvars:mavo:clumpDensityScales"})
        EXPECT_TRUE(again->GetPrimAtPath(SdfPath("/pPlane1")).GetAttribute(TfToken(primvar))) << primvar;
    EXPECT_TRUE(again->GetPrimAtPath(SdfPath("/" + paintMesh)).GetAttribute(TfToken("primvars:mavo:WidthScale")));
    // and both clump regions with the clump of every strand.
    EXPECT_EQ(clumpRegionsOf(again->GetPrimAtPath(SdfPath(furPrimPath()))), exportedRegions);
}

// The clump numbers of a region go back into the node's records only when they give each strand of
// the groom one number from -1 up to below the strand count; other regions are left out with a warning.
TEST_F(GroomUsdTest, AClumpRegionComesBackOnlyWithOneClumpNumberForEachStrand) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0));
    const std::size_t strands = nodeGroom(furShape)->numStrands();
    const std::string primPath = furPrimPath();
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("regions.usda") + "\" -frameRange 1 1 -chaser mavo"))
        << joined(mayasim::MessageKind::Error);
    struct Case {
        const char* name;
        std::vector<int> ids;
        bool kept;
    };
    std::vector<int> valid(strands, -1), big(strands, 0), low(strands, 0);
    valid[0] = 1, valid[1] = 0, valid[2] = 1;
    big[3] = 2147483647;
    low[4] = -2;
    const Case cases[] = {{"valid", valid, true},
                          {"short", std::vector<int>(strands - 1, 0), false},
                          {"long", std::vector<int>(strands + 1, 0), false},
                          {"past the strands", big, false},
                          {"below -1", low, false},
                          {"no clump", std::vector<int>(strands, -1), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.resetScene();
        {
            const UsdStageRefPtr stage = UsdStage::Open(file("regions.usda"));
            ASSERT_TRUE(stage);
            const UsdPrim prim = stage->GetPrimAtPath(SdfPath(primPath));
            ASSERT_TRUE(prim);
            ASSERT_EQ(prim.GetTypeName(), TfToken("JentraMavoFurNode"));
            VtArray<int> authored(c.ids.begin(), c.ids.end());
            jentra::MavoUsdClumpRegion::Apply(prim, TfToken("side")).CreateClumpIDsAttr().Set(authored);
            ASSERT_TRUE(stage->GetRootLayer()->Export(file("edited.usda")));
        }
        mayasim::clearMessages();
        ASSERT_TRUE(mel("mayaUSDImport -file \"" + file("edited.usda") + "\" -chaser Mavo")) << joined(mayasim::MessageKind::Error);
        const MObject imported = onlyFurNode();
        ASSERT_FALSE(imported.isNull());
        MFnDependencyNode node(imported);
        const bool warned = joined(mayasim::MessageKind::Warning).find("clump region 'side'") != std::string::npos;
        EXPECT_EQ(warned, !c.kept && std::string(c.name) != "no clump") << joined(mayasim::MessageKind::Warning);
        EXPECT_EQ(node.hasAttribute("clumpIndex_side"), c.kept);
        if (c.kept) {
            MObject data;
            ASSERT_TRUE(node.findPlug("clumpIndex_side", true).getValue(data));
            const MIntArray records = MFnIntArrayData(data).array();
            std::vector<int> got;
            for (unsigned int i = 0; i < records.length(); ++i) got.push_back(records[i]);
            EXPECT_EQ(got, (std::vector<int>{1, 1, 2, 0, 2}));
        }
    }
}

// Export, import in an empty scene, export again: the second file is the first, byte for byte. The
// growth mesh comes back with its own points and transform (not the recentred points with the
// centre in the transform), and the fur node with the deformation mode, zapped strands and display
// colours the writer wrote. The mesh's points are exact in float, so the recentring itself rounds
// nothing. The mesh comes first in the file, or, moved under a group made later, after the fur node.
TEST_F(GroomUsdTest, AReExportOfAnImportedFurNodeGivesTheSameText) {
    struct Case {
        const char* name;
        bool edited;  // the other deformation mode, two zapped strands, other colours
        bool furFirst;
    };
    for (const Case c : {Case{"defaults", false, false}, Case{"edited", true, false}, Case{"fur first", true, true}}) {
        SCOPED_TRACE(c.name);
        session.resetScene();
        ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0, true));
        MFnDependencyNode fur(furShape);
        if (c.edited) {
            fur.findPlug("wrapStrandsToSurface", true).setValue(!fur.findPlug("wrapStrandsToSurface", true).asBool());
            MIntArray zapped;
            zapped.append(1);
            zapped.append(3);
            MFnIntArrayData data;
            ASSERT_TRUE(fur.findPlug("zappedStrands", true).setValue(data.create(zapped)));
            for (const char* plug : {"displayRootColourG", "displayTipColourB"})
                ASSERT_TRUE(fur.findPlug(plug, true).setValue(0.375f));
        }
        if (c.furFirst) {
            // The transforms are written in DAG order: the mesh under a later group comes after the
            // fur node.
            ASSERT_TRUE(mel("group -em -n zGroup; parent pPlane1 zGroup"));
        }
        MPointArray original;
        MFnMesh(MDagPath::getAPathTo(shapeOf(c.furFirst ? "zGroup|pPlane1" : "pPlane1"))).getPoints(original, MSpace::kObject);
        const std::string first = file(std::string("first_") + c.name + ".usda");
        const std::string second = file(std::string("second_") + c.name + ".usda");
        ASSERT_TRUE(mel("mayaUSDExport -file \"" + first + "\" -chaser mavo"));
        const std::string text = readText(first);
        const std::size_t mesh = text.find("def Mesh \"pPlane1\""), node = text.find("def JentraMavoFurNode");
        ASSERT_NE(mesh, std::string::npos);
        ASSERT_NE(node, std::string::npos);
        EXPECT_EQ(node < mesh, c.furFirst);
        EXPECT_NE(text.find("xformOp:translate:recenter = (2, 0.0625, 0)"), std::string::npos);
        session.resetScene();
        ASSERT_TRUE(mel("mayaUSDImport -file \"" + first + "\" -chaser Mavo")) << joined(mayasim::MessageKind::Error);
        // The mesh as it was in Maya: its own points under an untransformed transform.
        const MObject imported = shapeOf(c.furFirst ? "zGroup|pPlane1" : "pPlane1");
        ASSERT_FALSE(imported.isNull());
        MDagPath meshPath = MDagPath::getAPathTo(imported);
        MPointArray back;
        MFnMesh(meshPath).getPoints(back, MSpace::kObject);
        ASSERT_EQ(back.length(), original.length());
        for (unsigned int i = 0; i < back.length(); ++i) EXPECT_EQ(back[i], original[i]) << i;
        EXPECT_TRUE(MFnTransform(meshPath.transform()).transformation().asMatrix().isEquivalent(MMatrix(), 0.0));
        ASSERT_TRUE(mel("mayaUSDExport -file \"" + second + "\" -chaser mavo"));
        const std::string again = readText(second);
        if (again != text) {
            std::size_t at = 0;
            while (at < text.size() && at < again.size() && text[at] == again[at]) ++at;
            const std::size_t from = at < 200 ? 0 : at - 200;
            ADD_FAILURE() << "the texts part at byte " << at << ":\n" << text.substr(from, 400) << "\n----\n"
                          << again.substr(from, 400);
        }
    }
}

// A recentred mesh shared by two fur nodes and read before both is restored by each fur node's
// reader: its points are its own, not moved twice by the centre.
TEST_F(GroomUsdTest, ASharedGrowthMeshIsRestoredOnce) {
    ASSERT_NO_FATAL_FAILURE(makeFurNode(40.0, true));
    const std::string meshShape = MFnDependencyNode(shapeOf("pPlane1")).name().asChar();
    ASSERT_TRUE(mel("createNode transform -n aFur; createNode ymMavoFurNode -n aFurShape -p aFur; "
                    "connectAttr " + meshShape + ".worldMesh[0] aFurShape.inputMesh"))
        << joined(mayasim::MessageKind::Error);
    MPointArray original;
    MFnMesh(MDagPath::getAPathTo(shapeOf("pPlane1"))).getPoints(original, MSpace::kObject);
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("shared.usda") + "\" -chaser mavo"));
    session.resetScene();
    ASSERT_TRUE(mel("mayaUSDImport -file \"" + file("shared.usda") + "\" -chaser Mavo"));
    const MObject imported = shapeOf("pPlane1");
    ASSERT_FALSE(imported.isNull());
    MPlugArray targets;
    MFnDependencyNode(imported).findPlug("worldMesh", true).elementByLogicalIndex(0).connectedTo(targets, false, true);
    EXPECT_EQ(targets.length(), 2u);
    MPointArray back;
    MFnMesh(MDagPath::getAPathTo(imported)).getPoints(back, MSpace::kObject);
    ASSERT_EQ(back.length(), original.length());
    for (unsigned int i = 0; i < back.length(); ++i) EXPECT_EQ(back[i], original[i]) << i;
}

}  // namespace
