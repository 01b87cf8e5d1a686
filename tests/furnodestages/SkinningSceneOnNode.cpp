/*
 * Rebuilds a core-library skinning scene as Maya shapes and plug values, so that a skinning node
 * can be compared with the library fed directly. The node's mode decides which pose input is used:
 * `makeSkinningNodeForScene` sets it before wiring one curve or mesh per control primitive, and
 * `moveSkinningNodeShapes` reads it back to find those shapes through their connections. Nothing
 * is remembered here between calls. Control points travel as one packed xyz float array that is
 * walked with a running offset, so the primitives must keep the same order on both sides.
 */
#include "SkinningSceneOnNode.h"

#include "StagesTestSupport.h"
#include "YMavoGuideCurveDeformer.h"
#include "YmMavoFurSkinningNode.h"

#include <mayasim/Session.h>

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MRampAttribute.h>

#include <gtest/gtest.h>

namespace stagestest {

namespace {
constexpr unsigned kGrid = skintest::Scene::kGrid;
constexpr unsigned kCVs = 8;
}  // namespace

MObject makeSkinningSceneGrowthMesh() { return makeGridMesh(kGrid, double(kGrid), 0.0, 0.0); }

// Works clump by clump, so members come out in ascending strand order: ids {0, 1, 0} give {2, 0,
// 2, 1, 1}. A clump without members still writes its 0 count, which keeps a record's position
// equal to its clump id. Strands with an id of 2 or more appear in no record.
MIntArray skinningSceneClumpRecords(const std::vector<std::uint32_t>& clumpIds) {
    MIntArray records;
    for (std::uint32_t c = 0; c < 2; ++c) {
        std::vector<int> members;
        for (std::size_t s = 0; s < clumpIds.size(); ++s)
            if (clumpIds[s] == c) members.push_back(int(s));
        records.append(int(members.size()));
        for (int s : members) records.append(s);
    }
    return records;
}

void setSkinningSceneCurves(YMavoGuideCurveDeformer& deformer, float bend) {
    const float centres[2] = {2.5f, 5.5f};
    for (int c = 0; c < 2; ++c) {
        YMavoGCDCurve& curve = deformer.gcdCurvesEdit()[c];
        curve.index() = c;
        curve.numCVs(kCVs);
        for (unsigned j = 0; j < kCVs; ++j) {
            const float h = float(j) / float(kCVs - 1);
            // The bend grows with the square of the height, so the root stays put and the tip
            // takes the whole of it: with a bend of 0.49, CV 1 shifts by 0.01 and CV 7 by 0.49.
            curve.cv(YMavoGCD::kPose_Current, j) = Yvec3<float>(centres[c] + bend * h * h, 3.0f * h, 4.0f);
        }
    }
    deformer.currentPoseCurvesInFurSpace() = false;
}

namespace {

MPlug plugOf(const MObject& node, const char* name) { return MFnDependencyNode(node).findPlug(name, true); }

bool isCurves(const MObject& skinningNode) { return plugOf(skinningNode, "skinningMode").asShort() == 0; }

// The shapes on the node's pose input for its mode, by logical index.
std::vector<MObject> poseShapes(const MObject& skinningNode) {
    MPlug array = plugOf(skinningNode, isCurves(skinningNode) ? "currentPoseNurbs" : "currentPoseMeshes");
    std::vector<MObject> shapes;
    for (unsigned k = 0; k < array.numElements(); ++k) {
        MPlugArray sources;
        array.elementByPhysicalIndex(k).connectedTo(sources, true, false);
        // Elements without a source are skipped, so callers must supply points for the connected
        // shapes only.
        if (sources.length() == 1) shapes.push_back(sources[0].node());
    }
    return shapes;
}

// Reads 3 * count floats without a bounds check; the caller makes sure that they exist.
MPointArray pointsFrom(const float* packed, std::size_t count) {
    MPointArray points;
    for (std::size_t j = 0; j < count; ++j) points.append(MPoint(packed[3 * j], packed[3 * j + 1], packed[3 * j + 2]));
    return points;
}

}  // namespace

MObject makeSkinningNodeForScene(const skintest::Scene& scene, const char* name) {
    MStatus status;
    const MObject skin = mayasim::createNode(YmMavoFurSkinningNode::typeName, name, &status);
    EXPECT_TRUE(status);
    const bool curves = scene.kind == skintest::Kind::Curves;
    EXPECT_TRUE(plugOf(skin, "skinningMode").setValue(short(curves ? 0 : scene.kind == skintest::Kind::Surface ? 1 : 2)));
    const YMavoSkinning::ControllerInterface& ctrl = *scene.ctrl;
    std::size_t at = 0;
    for (std::size_t i = 0; i < ctrl.getNumGuidePrims(); ++i) {
        std::size_t count = 0;
        // Only the count is wanted from the controller. The positions come from the scene's packed
        // points, where `at` counts points, not floats: after a first primitive of 4 points the
        // next one starts at float 12.
        ctrl.getCurrentControlCVs(i, &count);
        const MPointArray points = pointsFrom(scene.controlPoints.data() + 3 * at, count);
        at += count;
        MObject shape;
        if (curves) {
            MDoubleArray knots;
            // An open curve needs CVs + degree - 1 knots, which for degree 1 is one knot per CV.
            for (std::size_t j = 0; j < count; ++j) knots.append(double(j));
            MFnNurbsCurve fn;
            fn.create(points, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
            EXPECT_TRUE(status);
            shape = fn.object();
        } else {
            std::vector<std::uint32_t> faceCounts;
            const std::uint32_t* indices = ctrl.getFaceIndices(i, &faceCounts);
            MIntArray counts, connects;
            std::size_t corners = 0;
            for (std::uint32_t c : faceCounts) {
                counts.append(int(c));
                corners += c;
            }
            // The index list comes without a length, so the sum of the face counts gives it: faces
            // of 4 and 3 corners mean 7 indices.
            for (std::size_t k = 0; k < corners; ++k) connects.append(int(indices[k]));
            MFnMesh fn;
            fn.create(int(count), int(counts.length()), points, counts, connects, MObject::kNullObj, &status);
            EXPECT_TRUE(status);
            shape = fn.object();
        }
        MDGModifier modifier;
        EXPECT_TRUE(modifier.connect(
            MFnDependencyNode(shape).findPlug(curves ? "worldSpace" : "worldMesh", true).elementByLogicalIndex(0),
            plugOf(skin, curves ? "currentPoseNurbs" : "currentPoseMeshes").elementByLogicalIndex(unsigned(i))));
        EXPECT_TRUE(modifier.doIt());
    }
    return skin;
}

void moveSkinningNodeShapes(const MObject& skinningNode, const std::vector<float>& points) {
    std::size_t at = 0;
    for (const MObject& shape : poseShapes(skinningNode)) {
        if (isCurves(skinningNode)) {
            MFnNurbsCurve fn(shape);
            const std::size_t count = std::size_t(fn.numCVs());
            // Checked before `pointsFrom` reads the range, so an array that is too short fails the
            // test instead of being overrun.
            ASSERT_LE(3 * (at + count), points.size());
            ASSERT_TRUE(fn.setCVs(pointsFrom(points.data() + 3 * at, count)));
            // Setting CVs does not by itself announce the change; this call marks the curve as
            // changed.
            ASSERT_TRUE(fn.updateCurve());
            at += count;
        } else {
            MFnMesh fn(shape);
            const std::size_t count = std::size_t(fn.numVertices());
            ASSERT_LE(3 * (at + count), points.size());
            MPointArray moved = pointsFrom(points.data() + 3 * at, count);
            ASSERT_TRUE(fn.setPoints(moved));
            at += count;
        }
    }
    // Points left over mean that the caller packed more primitives than the node has connected.
    EXPECT_EQ(3 * at, points.size());
}

void setSkinningNodeSettings(const MObject& skin, const YmMavoSkinningNodeSettings& s) {
    ASSERT_TRUE(plugOf(skin, "skinningMode").setValue(short(s.skinningMode)));
    ASSERT_TRUE(plugOf(skin, "degree").setValue(s.degree));
    ASSERT_TRUE(plugOf(skin, "clumpRegionName").setValue(s.clumpRegionName));
    ASSERT_TRUE(plugOf(skin, "envelope").setValue(s.envelope));
    ASSERT_TRUE(plugOf(skin, "clingPower").setValue(s.clingPower));
    ASSERT_TRUE(plugOf(skin, "wetnessBias").setValue(s.wetnessBias));
    ASSERT_TRUE(plugOf(skin, "guidesRerootRatio").setValue(s.guidesRerootRatio));
    // The new points first, then the old ones go: a ramp never loses its last entry.
    MRampAttribute ramp(plugOf(skin, "deformationProfile"));
    MIntArray old, interps;
    MFloatArray positions, values;
    // The old indices are taken before anything is added, so the deletion below cannot hit a new
    // entry. The other three arrays are filled only because the call requires them.
    ramp.getEntries(old, positions, values, interps);
    MFloatArray newPositions, newValues;
    MIntArray newInterps;
    for (const auto& p : s.deformationProfile) {
        newPositions.append(p.position);
        newValues.append(p.value);
        newInterps.append(p.interpolation);
    }
    MStatus status;
    ramp.addEntries(newPositions, newValues, newInterps, &status);
    ASSERT_TRUE(status);
    if (old.length() > 0) {
        ramp.deleteEntries(old, &status);
        ASSERT_TRUE(status);
    }
}

}  // namespace stagestest
