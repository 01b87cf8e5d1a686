// The pelt node on a live mesh: its attributes and defaults, the outputs (positions, texture
// positions, cards), the staged evaluation that re-places points without a new layout when the mesh
// moves, and the parameters and topology changes the layout cannot take.

#include <maya/MFnMeshData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MDataHandle.h>
#include <maya/MPlugArray.h>

#include <ymsRibGen.h>

#include <cmath>
#include <cstdint>

#include "PeltScene.h"

namespace {

using pelttest::PeltScene;

struct PeltNode : PeltScene {
    // A pelt of `points` points and `iterations` repulsion steps on a fresh 4 x 4 grid of side 4.
    std::string makePelt(int points = 40, int iterations = 5) {
        grid("plane", 4, 4.0);
        MCommandResult r;
        EXPECT_TRUE(mel("ymMavoPelt -create -name fur planeShape", &r));
        EXPECT_TRUE(plug("furShape", "numPoints").setValue(points));
        EXPECT_TRUE(plug("furShape", "iterations").setValue(iterations));
        return "furShape";
    }
    int nonBald(const std::string& shape) {
        int n = 0;
        for (const YpeltPoint& p : peltNode(shape)->GetPelt()->points) n += p.bald ? 0 : 1;
        return n;
    }
};

TEST_F(PeltNode, ANewNodeHasItsDefaultsFlagsAndCrossedShortNames) {
    MObject shape = mayasim::createNode("ymPelt");
    ASSERT_FALSE(shape.isNull());
    MFnDependencyNode fn(shape);
    EXPECT_EQ(fn.typeId().id(), 0x101A71u);
    const struct {
        const char* name;
        double value;
    } numbers[] = {{"numPoints", 1000}, {"iterations", 100}, {"randomSeed", 0},     {"bucketSize", 6},
                   {"kmove", 0.15},     {"kden", 2},         {"baldnessTolerance", 0}, {"ignoreTolerance", 0},
                   {"meshSize", 0.5},   {"uvSize", 0.02},    {"densityType", 5},  {"densityMin", 0.5},
                   {"densityMax", 1},   {"baldnessType", 5}, {"ignoreType", 0},   {"drawPoints", 1},
                   {"perVertex", 0},    {"ribGenOn", 0},     {"minU", 0},         {"maxV", 0}};
    for (const auto& c : numbers) {
        double v = -1;
        ASSERT_TRUE(fn.findPlug(c.name, true).getValue(v)) << c.name;
        EXPECT_NEAR(v, c.value, 1e-12) << c.name;
    }
    // peltU answers to "pv" and peltV to "pu", as stored scenes name them.
    EXPECT_EQ(MFnAttribute(fn.attribute("pv")).name(), MString("peltU"));
    EXPECT_EQ(MFnAttribute(fn.attribute("pu")).name(), MString("peltV"));
    for (const char* stage : {"computeAttrs", "computeMaps", "computeMeshS0", "computeMeshR0", "computeBound",
                              "computePelt", "computePeltRib"}) {
        MFnAttribute a(fn.attribute(stage));
        EXPECT_TRUE(a.isHidden()) << stage;
        EXPECT_FALSE(a.isStorable()) << stage;
        EXPECT_FALSE(a.isConnectable()) << stage;
    }
    EXPECT_FALSE(MFnAttribute(fn.attribute("ignoreTolerance")).isKeyable());
    EXPECT_TRUE(MFnAttribute(fn.attribute("kden")).isKeyable());
    // The RIB generator offer: the creator's address and its check value.
    const auto address = [&](const char* name) {
        MPlug p = fn.findPlug(name, true);
        MDataHandle h = p.asMDataHandle();
        const auto a = reinterpret_cast<std::uintptr_t>(h.asAddr());
        p.destructHandle(h);
        return a;
    };
    const std::uintptr_t func = address("ribGenFunc");
    EXPECT_EQ(func, reinterpret_cast<std::uintptr_t>(&ymPeltNode::ymsRibGenCreate));
    EXPECT_EQ(address("ribGenCheck"), func ^ std::uintptr_t(kYmsRibGenCheckConstant));
    EXPECT_FALSE(MFnAttribute(fn.attribute("ribGenFunc")).isWritable());
}

TEST_F(PeltNode, OutputsOnePositionAndUVPerPointAndOneCardPerNonBaldPoint) {
    const std::string shape = makePelt(40, 5);
    const std::vector<MPoint> pts = positions(shape);
    ASSERT_EQ(pts.size(), 40u);
    const Ypelt& pelt = *peltNode(shape)->GetPelt();
    ASSERT_EQ(pelt.points.size(), 40u);
    for (size_t i = 0; i < pts.size(); ++i) {
        EXPECT_NEAR(pts[i].x, pelt.points[i].position.x, 1e-6);
        EXPECT_NEAR(pts[i].y, pelt.points[i].position.y, 1e-6);
        // On the flat grid every point lies on its plane, inside the square.
        EXPECT_NEAR(pts[i].z, 0.0, 1e-6);
        EXPECT_GE(pts[i].x, -1e-6);
        EXPECT_LE(pts[i].x, 4 + 1e-6);
    }
    // The texture positions of the points: the grid's texture is (x / 4, y / 4).
    MPlug uvs = plug(shape, "peltUVs");
    double u0 = 0;
    uvs.elementByLogicalIndex(0).child(0).getValue(u0);
    ASSERT_EQ(uvs.numElements(), 40u);
    for (unsigned i = 0; i < 40; ++i) {
        double u = 0, v = 0;
        uvs.elementByLogicalIndex(i).child(0).getValue(u);
        uvs.elementByLogicalIndex(i).child(1).getValue(v);
        EXPECT_NEAR(u, pts[i].x / 4, 1e-4) << i;
        EXPECT_NEAR(v, pts[i].y / 4, 1e-4) << i;
    }

    // Cards: 4 vertices and 1 quad per point that is not bald, of side meshSize around the point.
    ASSERT_TRUE(plug(shape, "baldnessType").setValue(short(0)));  // min value 0: nobody bald
    ASSERT_TRUE(plug(shape, "meshSize").setValue(0.2));
    MObject data;
    ASSERT_TRUE(plug(shape, "meshOut").getValue(data));
    ASSERT_FALSE(data.isNull());
    MFnMesh cards(data);
    const int k = nonBald(shape);
    ASSERT_GT(k, 0);
    EXPECT_EQ(cards.numVertices(), 4 * k);
    EXPECT_EQ(cards.numPolygons(), k);
    MPointArray corners;
    cards.getPoints(corners);
    int c = 0;
    for (const YpeltPoint& p : peltNode(shape)->GetPelt()->points) {
        if (p.bald) continue;
        for (int j = 0; j < 4; ++j) {
            const MPoint& q = corners[unsigned(4 * c + j)];
            EXPECT_NEAR(std::fabs(q.x - p.position.x), 0.1, 1e-5);
            EXPECT_NEAR(std::fabs(q.y - p.position.y), 0.1, 1e-5);
        }
        ++c;
    }
    MFloatArray us, vs;
    cards.getUVs(us, vs);
    EXPECT_EQ(us.length(), unsigned(4 * k));

    // A size of 0 or less falls back to cards of side 0.5.
    ASSERT_TRUE(plug(shape, "meshSize").setValue(-1.0));
    ASSERT_TRUE(plug(shape, "meshOut").getValue(data));
    MPointArray wide;
    MFnMesh(data).getPoints(wide);
    const YpeltPoint* first = nullptr;
    for (const YpeltPoint& p : peltNode(shape)->GetPelt()->points)
        if (!p.bald && !first) first = &p;
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(std::fabs(wide[0].x - first->position.x), 0.25, 1e-5);
}

TEST_F(PeltNode, MovingTheMeshCarriesThePointsWithoutANewLayoutAndAParameterLaysThemOutAgain) {
    const std::string shape = makePelt(30, 5);
    const std::vector<MPoint> before = positions(shape);
    ASSERT_EQ(before.size(), 30u);
    std::vector<std::pair<int, Yvec2<double>>> params;
    for (const YpeltPoint& p : peltNode(shape)->GetPelt()->points) params.emplace_back(p.f1, p.param);

    // Lift the mesh by 2: every point follows, on the same face parameters.
    MObject planeShape = mayasim::findNode("planeShape");
    MFnMesh plane(planeShape);
    MPointArray pts;
    plane.getPoints(pts);
    for (unsigned k = 0; k < pts.length(); ++k) pts[k].z += 2;
    ASSERT_TRUE(plane.setPoints(pts));
    const std::vector<MPoint> lifted = positions(shape);
    ASSERT_EQ(lifted.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(lifted[i].x, before[i].x, 1e-5);
        EXPECT_NEAR(lifted[i].y, before[i].y, 1e-5);
        EXPECT_NEAR(lifted[i].z, before[i].z + 2, 1e-5);
        EXPECT_EQ(peltNode(shape)->GetPelt()->points[i].f1, params[i].first);
        EXPECT_EQ(peltNode(shape)->GetPelt()->points[i].param.x, params[i].second.x);
    }
    // The reference mesh was not followed: the layout is the one made on the mesh at creation.
    ASSERT_TRUE(plug(shape, "randomSeed").setValue(7));
    const std::vector<MPoint> reseeded = positions(shape);
    ASSERT_EQ(reseeded.size(), before.size());
    int moved = 0;
    for (size_t i = 0; i < before.size(); ++i)
        moved += std::fabs(reseeded[i].x - before[i].x) + std::fabs(reseeded[i].y - before[i].y) > 1e-4 ? 1 : 0;
    EXPECT_GT(moved, 0);
    for (const MPoint& p : reseeded) EXPECT_NEAR(p.z, 2.0, 1e-5);
}

TEST_F(PeltNode, ParametersTheArithmeticCannotTakeAreRefusedWithAMessageAndThePointsStay) {
    const std::string shape = makePelt(25, 3);
    const std::vector<MPoint> before = positions(shape);
    ASSERT_EQ(before.size(), 25u);
    mayasim::clearMessages();
    ASSERT_TRUE(plug(shape, "kden").setValue(0.0));
    const std::vector<MPoint> after = positions(shape);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].x, before[i].x);
        EXPECT_EQ(after[i].y, before[i].y);
    }
    const std::vector<std::string> w = warnings();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_NE(w[0].find("furShape"), std::string::npos) << w[0];
    EXPECT_NE(w[0].find("kden"), std::string::npos) << w[0];
    // The same refusal is not repeated at every pull.
    (void)positions(shape);
    bool b = false;
    plug(shape, "computeBound").getValue(b);
    EXPECT_EQ(warnings().size(), 1u);
    // A value it can take lays the points out again.
    ASSERT_TRUE(plug(shape, "kden").setValue(3.0));
    EXPECT_EQ(positions(shape).size(), 25u);
    EXPECT_TRUE(peltNode(shape)->GetPelt()->GetError().empty());

    // A point count the attribute allows but the memory cannot take (a scene value near 1e9) is
    // refused the same way, before anything is allocated for it.
    const std::vector<MPoint> laidOut = positions(shape);
    mayasim::clearMessages();
    ASSERT_TRUE(plug(shape, "numPoints").setValue(1000000000));
    const std::vector<MPoint> kept = positions(shape);
    ASSERT_EQ(kept.size(), laidOut.size());
    for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].x, laidOut[i].x);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("numPoints 1000000000"), std::string::npos) << warnings()[0];
}

TEST_F(PeltNode, ATopologyChangeOfTheMeshNeverPlacesPointsThroughTheOldFaces) {
    const std::string shape = makePelt(20, 3);
    ASSERT_EQ(positions(shape).size(), 20u);
    // Feed the pelt a mesh of another topology: the reference no longer matches it, so there is
    // no layout to place, and no point refers to a face of the old surface.
    MDagPath other = grid("other", 3, 4.0);
    MPlug source = MFnDependencyNode(other.node()).findPlug("worldMesh", true).elementByLogicalIndex(0);
    MPlug input = plug(shape, "mesh");
    MDGModifier mod;
    MPlugArray from;
    input.connectedTo(from, true, false);
    ASSERT_EQ(from.length(), 1u);
    mod.disconnect(from[0], input);
    mod.connect(source, input);
    ASSERT_TRUE(mod.doIt());
    const Ypelt& pelt = *peltNode(shape)->GetPelt();
    (void)positions(shape);
    for (const YpeltPoint& p : pelt.points) EXPECT_LT(p.f1, pelt.numf1());
    EXPECT_TRUE(pelt.points.empty());
    // A reference of the same topology lays the points out on the new surface.
    MPlug ref = plug(shape, "meshRef");
    MDGModifier mod2;
    mod2.connect(source, ref);
    ASSERT_TRUE(mod2.doIt());
    const std::vector<MPoint> pts = positions(shape);
    EXPECT_EQ(pts.size(), 20u);
    for (const YpeltPoint& p : pelt.points) EXPECT_LT(p.f1, pelt.numf1());
}

TEST_F(PeltNode, TheBoundingBoxCoversTheNonBaldPointsAndIsEmptyWithoutAMesh) {
    const std::string shape = makePelt(30, 3);
    ymPeltNode* node = peltNode(shape);
    const MBoundingBox box = node->boundingBox();
    const Ypelt& pelt = *node->GetPelt();
    for (const YpeltPoint& p : pelt.points)
        if (!p.bald) { EXPECT_TRUE(box.contains(MPoint(p.position.x, p.position.y, p.position.z))); }
    EXPECT_LE(box.max().x, 4 + 1e-6);

    // A pelt with no mesh at all: the untouched bounds, ordered into a box over every value.
    MObject lone = mayasim::createNode("ymPelt");
    auto* empty = dynamic_cast<ymPeltNode*>(MFnDependencyNode(lone).userNode());
    ASSERT_NE(empty, nullptr);
    const MBoundingBox none = empty->boundingBox();
    EXPECT_TRUE(empty->GetPelt()->points.empty());
    EXPECT_LE(none.min().x, -1e37);
    EXPECT_GE(none.max().x, 1e37);
}

}  // namespace
