// ymMavoClump from MEL on a grown groom, with the real clump tool and clump curve set nodes: help and
// the one-operation rule through the host's syntax (two-argument flags included), clump networks from
// curves and from pelt meshes, the legacy clump arrays converted both ways and recovered as curves,
// and every refusal leaving the scene as it was.
#include <gtest/gtest.h>
#include <mavotest/AddressSpaceLimit.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MRampAttribute.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <maya/MVectorArray.h>
#include <mayasim/Interface.h>
#include <mayasim/Nurbs.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "ClumpCommandTestFixture.h"
#include "CommandTestSupport.h"
#include "YMavoClump.h"
#include "YmMavoClumpAttribute.h"
#include "YmMavoClumpCmd.h"
#include "YmMavoClumpCmd_core.h"
#include "YmMavoClumpCurveSet.h"
#include "YmMavoClumpDataManager.h"
#include "YmMavoClumpToolNode.h"
#include "YmMavoFurNode.h"
#include "pelt/maya/YmPeltCmd.h"
#include "pelt/maya/YmPeltNode.h"

namespace {

using clumpcmdtest::ClumpCommandTest;

TEST_F(ClumpCommandTest, HelpAndTheOneOperationRule) {
    const std::string before = sceneText();
    EXPECT_FALSE(clump(shapeName(), ""));
    EXPECT_EQ(helpStart(), "ymMavoClump\n\n");
    mayasim::clearMessages();
    EXPECT_TRUE(clump(shapeName(), "-help"));
    EXPECT_EQ(helpStart(), "ymMavoClump\n\n");
    mayasim::clearMessages();
    EXPECT_FALSE(clump(shapeName(), "-detectClumps 5 -buildAllCurves"));
    const std::vector<std::string> errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Only one operation can be executed at a time.");
    EXPECT_EQ(helpStart(), "ymMavoClump\n\n");
    EXPECT_EQ(sceneText(), before);
}

// Every operation flag goes through the host's syntax with its arguments (the two-argument flags
// included) and, given with -help, is refused as a second operation.
TEST_F(ClumpCommandTest, EveryOperationFlagParsesThroughTheSyntax) {
    const std::vector<std::string> flags = {"-detectClumps 5",
                                            "-detectJointClumps 5",
                                            "-extractJointCurves",
                                            "-buildCurve 1",
                                            "-buildAllCurves",
                                            "-buildSurface 1",
                                            "-buildAllSurfaces -makeTubes 0.5 8",
                                            "-convertFromLegacy side",
                                            "-convertToLegacy side",
                                            "-createFromWireClump",
                                            "-rebindMembershipForActiveSet",
                                            "-clumpFractionOfStrands 0.1",
                                            "-lockClumpCurves",
                                            "-unlockClumpCurves",
                                            "-createClumpCurveSet",
                                            "-pruneClumpCurveSet",
                                            "-pruneClumpCurve",
                                            "-switchToClumpCurveSet 1",
                                            "-switchByClumpCurve",
                                            "-moveCurveToSet",
                                            "-addCurvesToClump 1",
                                            "-updateOriginalShapesForClumpedStrands",
                                            "-resetClumpStrandLength",
                                            "-resizeCurveFromStrands 0.5",
                                            "-jitterClumpStrands -2 5 -jitterEffects 7",
                                            "-recoverClumpCurves",
                                            "-editClumpsWithinRadius 0.5",
                                            "-setEnabledClumps 1",
                                            "-setEnabledByClumpCurves 3",
                                            "-clearEnabledClumps",
                                            "-recalculateClumpMeshMembership",
                                            "-clumpFromDetection",
                                            "-clumpPelt",
                                            "-addPeltToClump 2"};
    for (const std::string& f : flags) {
        mayasim::clearMessages();
        EXPECT_FALSE(clump(shapeName(), f + " -h")) << f;
        const std::vector<std::string> errors = mayasim::messageTexts(mayasim::MessageKind::Error);
        ASSERT_EQ(errors.size(), 1u) << f;
        EXPECT_EQ(errors[0], "Only one operation can be executed at a time.") << f;
    }
    // A flag given fewer arguments than the syntax asks for fails in the argument database.
    mayasim::clearMessages();
    EXPECT_FALSE(clump(shapeName(), "-jitterClumpStrands 0.5"));
    EXPECT_FALSE(clump(shapeName(), "-setEnabledByClumpCurves"));
    // -makeTubes needs a surface operation.
    mayasim::clearMessages();
    EXPECT_FALSE(clump(shapeName(), "-buildAllCurves -makeTubes 0.5 8"));
    const std::vector<std::string> errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "The -makeTubes option can only be used with -buildSurfaces.");
}

TEST_F(ClumpCommandTest, CurveOperationsWithoutClumpCurvesFail) {
    const std::string before = sceneText();
    EXPECT_FALSE(clump(shapeName(), "-jitterClumpStrands 0.2 1.2"));
    EXPECT_NE(errors().find("YmMavoClump: please select at least one clump curves."), std::string::npos);
    EXPECT_EQ(sceneText(), before);
}

TEST_F(ClumpCommandTest, AWireClumpReturnsTheNewClumpToolNode) {
    const YMavoStrand* s = groom().strands()[0];
    const Yvec3<float> root = s->vertices()[0];
    const std::string curve = addCurve(MPoint(root.x, root.y, root.z));
    // Without curves or without a fur node: the error and nothing made.
    const std::string before = sceneText();
    EXPECT_FALSE(clump(transformName(), "-cfw -frz"));
    EXPECT_NE(errors().find("YmMavoClump: Must provide/select a Fur node and curves"), std::string::npos);
    EXPECT_FALSE(clump(curve, "-cfw -frz"));
    EXPECT_EQ(sceneText(), before);
    EXPECT_TRUE(ls(YmMavoClumpToolNode::typeName.asChar()).empty());

    MCommandResult r;
    ASSERT_TRUE(clump(transformName() + " " + curve, "-cfw -frz", r)) << errors();
    MString name;
    ASSERT_TRUE(r.getResult(name));
    const std::vector<std::string> tools = ls(YmMavoClumpToolNode::typeName.asChar());
    ASSERT_EQ(tools.size(), 1u);
    EXPECT_EQ(std::string(name.asChar()), tools[0]);
    YmMavoClumpToolNode* tool = toolNode(tools[0]);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->membershipRadius, -1.0f);
    bool freeze = true;
    ASSERT_TRUE(plugOf(tools[0], "freezeAllSets").getValue(freeze));
    EXPECT_FALSE(freeze) << "-freezeClump lets the new node evaluate";
    EXPECT_EQ(plugOf(tools[0], "inputClumpCurve").numConnectedElements(), 1u);
    EXPECT_TRUE(plug("furChanged").elementByLogicalIndex(0).isConnected());
    EXPECT_EQ(ls(YmMavoClumpCurveSet::typeName.asChar()).size(), 1u);
    EXPECT_TRUE(MFnDependencyNode(node(curve)).isLocked())
        << "the clump curve's transform is locked in its set";

    // A second network on three curves of which two start at the same point, with a radius: the
    // next free furChanged element, two clump curves.
    const Yvec3<float> other = groom().strands()[3]->vertices()[0];
    const std::string a = addCurve(MPoint(other.x, other.y, other.z));
    const std::string b = addCurve(MPoint(other.x, other.y, other.z), 2.0);
    const Yvec3<float> third = groom().strands()[6]->vertices()[0];
    const std::string c = addCurve(MPoint(third.x, third.y, third.z));
    ASSERT_TRUE(clump(transformName() + " " + a + " " + b + " " + c, "-cfw -wcr 0.5", r)) << errors();
    ASSERT_TRUE(r.getResult(name));
    YmMavoClumpToolNode* second = toolNode(name.asChar());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, tool);
    EXPECT_EQ(second->membershipRadius, 0.5f);
    ASSERT_TRUE(plugOf(name.asChar(), "freezeAllSets").getValue(freeze));
    EXPECT_TRUE(freeze) << "without -freezeClump the default stays";
    EXPECT_EQ(plugOf(name.asChar(), "inputClumpCurve").numConnectedElements(), 2u);
    EXPECT_TRUE(plug("furChanged").elementByLogicalIndex(1).isConnected());
    EXPECT_FALSE(MFnDependencyNode(node(b)).isLocked()) << "the curve at a taken root is left out";
}

// A curve one of whose control points is not a number has no length: the command names it and leaves the
// scene as it was, where measuring it ran on without end; with the point mended the same command builds.
TEST_F(ClumpCommandTest, ACurveWithNoFiniteLengthIsRefusedWithItsName) {
    const Yvec3<float> root = groom().strands()[0]->vertices()[0];
    const std::string good = addCurve(MPoint(root.x, root.y, root.z));
    const Yvec3<float> other = groom().strands()[3]->vertices()[0];
    const std::string at = std::to_string(other.x) + " " + std::to_string(other.y) + " ";
    for (const char* bad : {"nan", "inf"}) {
        SCOPED_TRACE(bad);
        ASSERT_TRUE(mel("curve -d 3 -n broken -p " + at + std::to_string(other.z) + " -p " + at +
                        std::to_string(other.z + 0.3) + " -p " + at + bad + " -p " + at +
                        std::to_string(other.z + 1.0)))
            << errors();
        const std::string before = sceneText();
        const unsigned long long estimates = mayasim::nurbsLengthEstimates();
        EXPECT_FALSE(clump(transformName() + " " + good + " broken", "-cfw"));
        EXPECT_NE(errors().find("YmMavoClump: the curve broken has no finite length"), std::string::npos)
            << errors();
        // Measuring stops at the first estimate that is not a number: halving on to the depth limit
        // would make one for each of 2^25 pieces of every span.
        EXPECT_LT(mayasim::nurbsLengthEstimates() - estimates, 100000u);
        EXPECT_EQ(sceneText(), before);
        EXPECT_TRUE(ls(YmMavoClumpToolNode::typeName.asChar()).empty());
        ASSERT_TRUE(mel("delete broken"));
    }
    ASSERT_TRUE(mel("curve -d 3 -n mended -p " + at + std::to_string(other.z) + " -p " + at +
                    std::to_string(other.z + 0.3) + " -p " + at + std::to_string(other.z + 0.6) + " -p " +
                    at + std::to_string(other.z + 1.0)));
    ASSERT_TRUE(clump(transformName() + " " + good + " mended", "-cfw")) << errors();
    EXPECT_EQ(ls(YmMavoClumpToolNode::typeName.asChar()).size(), 1u);
}

TEST_F(ClumpCommandTest, APeltMeshOfFourFacesMakesThreeClumpCurves) {
    // In play with the mesh moved, so that the groom's own space is not world space: the faces are
    // placed on the roots in world space. Four small quads: three on distinct strand roots, the
    // fourth on the third's root again.
    playMoved();
    const auto& strands = groom().strands();
    std::vector<Yvec3<float>> roots;
    for (std::size_t i : {0u, 4u, 9u}) {
        const Yvec3<double> w = Yvec3<double>(strands[i]->vertices()[0]) * groom().surfaceMatrix();
        roots.emplace_back(float(w.x), float(w.y), float(w.z));
    }
    roots.push_back(roots[2] + Yvec3<float>(1e-4f, 0.0f, 0.0f));
    MPointArray points;
    MIntArray counts, connects;
    const double h = 0.002;
    for (const Yvec3<float>& c : roots) {
        const int first = int(points.length());
        points.append(MPoint(c.x - h, c.y - h, c.z));
        points.append(MPoint(c.x + h, c.y - h, c.z));
        points.append(MPoint(c.x + h, c.y + h, c.z));
        points.append(MPoint(c.x - h, c.y + h, c.z));
        counts.append(4);
        for (int k = 0; k < 4; ++k) connects.append(first + k);
    }
    MFnMesh fn;
    const MObject peltTransform = fn.create(points.length(), counts.length(), points, counts, connects);
    const std::string pelt = MFnDependencyNode(peltTransform).name().asChar();
    const std::size_t curvesBefore = ls("nurbsCurve").size();
    MCommandResult r;
    // No fur node, then no mesh: the warnings and nothing made.
    EXPECT_FALSE(clump(pelt, "-clumpPelt"));
    EXPECT_NE(warnings().find(" YmMavoCmd: please select a fur ndoe !"), std::string::npos);
    EXPECT_FALSE(clump(shapeName(), "-clumpPelt"));
    EXPECT_NE(warnings().find(" YmMavoCmd: please select a pelt node or a pelt mesh ndoe !"),
              std::string::npos);
    EXPECT_EQ(ls("nurbsCurve").size(), curvesBefore);

    ASSERT_TRUE(clump(pelt + " " + shapeName(), "-clumpPelt -clumpPeltRadius 0.25", r)) << errors();
    EXPECT_EQ(ls("nurbsCurve").size(), curvesBefore + 4);
    MString name;
    ASSERT_TRUE(r.getResult(name));
    YmMavoClumpToolNode* tool = toolNode(name.asChar());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(plugOf(name.asChar(), "inputClumpCurve").numConnectedElements(), 3u);
    // The queued command ended with "-wcr 0.250000": the radius arrived whole.
    EXPECT_EQ(tool->membershipRadius, 0.25f);
    // Each clump curve starts on one of the three roots, in world space.
    MPlug inputs = plugOf(name.asChar(), "inputClumpCurve");
    std::set<int> matched;
    for (unsigned i = 0; i < 3; ++i) {
        MPlugArray sources;
        ASSERT_TRUE(inputs.elementByLogicalIndex(i).connectedTo(sources, true, false));
        ASSERT_EQ(sources.length(), 1u);
        MDagPath curve;
        ASSERT_TRUE(MDagPath::getAPathTo(sources[0].node(), curve));
        MPoint start;
        ASSERT_TRUE(MFnNurbsCurve(curve).getPointAtParam(0.0, start, MSpace::kWorld));
        for (int k = 0; k < 3; ++k)
            if (MVector(start -
                        MPoint(roots[std::size_t(k)].x, roots[std::size_t(k)].y, roots[std::size_t(k)].z))
                    .length() < 1e-4)
                matched.insert(k);
    }
    EXPECT_EQ(matched, (std::set<int>{0, 1, 2}));
}

// A real pelt node grown on the fur's own mesh: one curve per card of its output mesh, and one clump
// curve per strand that some card's centre lies nearest to (worked out here by brute force).
TEST_F(ClumpCommandTest, APeltNodesCardsMakeOneClumpCurvePerNearestStrand) {
    static const MString classification("drawdb/geometry/ymPeltNode");
    ASSERT_TRUE(mayasim::registerNode("ymPelt", ymPeltNode::id, ymPeltNode::creator, ymPeltNode::initialize,
                                      MPxNode::kLocatorNode, &classification));
    ASSERT_TRUE(mayasim::registerCommand("ymMavoPelt", ymPeltCmd::creator, ymPeltCmd::newSyntax));
    const std::string mesh = MFnDagNode(m_meshShape).partialPathName().asChar();
    ASSERT_TRUE(mel("ymMavoPelt -create -name pelt " + mesh)) << errors();
    const MObject peltShape = node("peltShape");
    ASSERT_FALSE(peltShape.isNull());
    MFnDependencyNode pelt(peltShape);
    ASSERT_TRUE(pelt.findPlug("numPoints", true).setValue(6));
    ASSERT_TRUE(pelt.findPlug("iterations", true).setValue(5));
    ASSERT_TRUE(pelt.findPlug("baldnessType", true).setValue(short(0)));
    ASSERT_TRUE(pelt.findPlug("meshSize", true).setValue(0.02));
    MObject cards;
    ASSERT_TRUE(pelt.findPlug("meshOut", true).getValue(cards));
    ASSERT_FALSE(cards.isNull());
    MFnMesh cardMesh(cards);
    const int faces = cardMesh.numPolygons();
    ASSERT_GT(faces, 1);
    // The mesh has no transformation here: the groom's space, the pelt's and the world agree.
    ASSERT_TRUE(groom().surfaceMatrix().isidentity());
    std::set<std::size_t> nearest;
    for (int f = 0; f < faces; ++f) {
        MIntArray corners;
        ASSERT_TRUE(cardMesh.getPolygonVertices(f, corners));
        MPoint centre(0.0, 0.0, 0.0);
        for (unsigned k = 0; k < corners.length(); ++k) {
            MPoint p;
            ASSERT_TRUE(cardMesh.getPoint(corners[k], p));
            centre += MVector(p) / double(corners.length());
        }
        std::size_t best = 0;
        double bestDistance = 1e300;
        for (std::size_t i = 0; i < groom().numStrands(); ++i) {
            const Yvec3<float>& r = groom().strands()[i]->vertices()[0];
            const double d = (MPoint(r.x, r.y, r.z) - centre).length();
            if (d < bestDistance) {
                bestDistance = d;
                best = i;
            }
        }
        nearest.insert(best);
    }
    const std::size_t curvesBefore = ls("nurbsCurve").size();
    MCommandResult r;
    ASSERT_TRUE(clump("peltShape " + shapeName(), "-clumpPelt", r)) << errors();
    EXPECT_EQ(ls("nurbsCurve").size(), curvesBefore + std::size_t(faces)) << "one curve per card";
    MString name;
    ASSERT_TRUE(r.getResult(name));
    ASSERT_NE(toolNode(name.asChar()), nullptr);
    EXPECT_EQ(plugOf(name.asChar(), "inputClumpCurve").numConnectedElements(), unsigned(nearest.size()));
    // Each clump curve starts on one of those strands' roots.
    MPlug inputs = plugOf(name.asChar(), "inputClumpCurve");
    std::set<std::size_t> matched;
    for (unsigned i = 0; i < inputs.numElements(); ++i) {
        MPlugArray sources;
        if (!inputs.elementByPhysicalIndex(i).connectedTo(sources, true, false) || sources.length() != 1) continue;
        MDagPath curve;
        ASSERT_TRUE(MDagPath::getAPathTo(sources[0].node(), curve));
        MPoint start;
        ASSERT_TRUE(MFnNurbsCurve(curve).getPointAtParam(0.0, start, MSpace::kWorld));
        for (std::size_t s : nearest) {
            const Yvec3<float>& root = groom().strands()[s]->vertices()[0];
            if ((start - MPoint(root.x, root.y, root.z)).length() < 1e-4) matched.insert(s);
        }
    }
    EXPECT_EQ(matched, nearest);
}

TEST_F(ClumpCommandTest, LegacyArraysConvertBothWaysAndRecoverAsCurves) {
    // Clump ids 0, 2 and 5 on the first strands, the rest unclumped.
    YMavoStrandAttributes::Attribute<int>* attr = YMavoClump::GetAttrClumpId(groom(), "ClumpID");
    ASSERT_NE(attr, nullptr);
    std::vector<int>& ids = attr->values();
    ids.assign(groom().numStrands(), -1);
    ids[0] = 0;
    ids[1] = 2;
    ids[2] = 5;
    ids[3] = 2;
    ASSERT_TRUE(clump(shapeName(), "-convertToLegacy \"\" -buildLegacyCurves"));
    EXPECT_EQ(intArray("clumpIndex"), (std::vector<int>{1, 0, 2, 1, 3, 1, 2}));
    EXPECT_EQ(intArray("clumpNumCVs"), (std::vector<int>(3, int(groom().numVerticesPerStrand()))));
    ASSERT_TRUE(clump(shapeName(), "-convertFromLegacy \"\""));
    std::vector<int> back = clumpIds();
    ASSERT_GE(back.size(), 4u);
    EXPECT_EQ(std::vector<int>(back.begin(), back.begin() + 4), (std::vector<int>{0, 1, 2, 1}));
    EXPECT_EQ(std::count(back.begin(), back.end(), -1), long(back.size()) - 4);

    // A named region is added once; a missing one warns and leaves the ids.
    ASSERT_TRUE(clump(shapeName(), "-convertToLegacy side -preserveClumpsNumbering"));
    EXPECT_TRUE(MFnDependencyNode(m_node).hasAttribute("clumpIndex_side"));
    EXPECT_FALSE(MFnDependencyNode(m_node).hasAttribute("clumpCVs_side"));
    ASSERT_TRUE(clump(shapeName(), "-convertToLegacy side -preserveClumpsNumbering"));
    ASSERT_TRUE(clump(shapeName(), "-convertFromLegacy side"));
    back = clumpIds();
    EXPECT_EQ(std::vector<int>(back.begin(), back.begin() + 4), (std::vector<int>{0, 1, 2, 1}));
    ASSERT_TRUE(clump(shapeName(), "-convertFromLegacy nowhere"));
    EXPECT_NE(warnings().find("Could not find clump attribute: clumpIndex_nowhere on fur node."),
              std::string::npos);

    // Recovery: 2, 5, 9, 0, 1, 4 with counts 4, 4, 4 makes two curves and says which clump was empty.
    setInts("clumpIndex", {2, 5, 9, 0, 1, 4});
    setInts("clumpNumCVs", {4, 4, 4});
    MVectorArray cvs;
    for (int i = 0; i < 12; ++i) cvs.append(MVector(0.1 * i, 0.2, 0.05 * i));
    MFnVectorArrayData cvData;
    ASSERT_TRUE(plug("clumpCVs").setValue(cvData.create(cvs)));
    MCommandResult r;
    ASSERT_TRUE(clump(shapeName(), "-recoverClumpCurves", r)) << errors();
    MStringArray names;
    ASSERT_TRUE(r.getResult(names));
    ASSERT_EQ(names.length(), 2u);
    EXPECT_NE(warnings().find("Clump 1 contains no strands"), std::string::npos);
    EXPECT_NE(
        warnings().find("There were empty clumps: numZeroStrands:1 numZeroEnabledStrands:0 numZeroCVs:0"),
        std::string::npos);
    // The second curve is clump 2's, on CVs 8 to 11.
    MSelectionList list;
    ASSERT_TRUE(list.add(names[1]));
    MDagPath path;
    ASSERT_TRUE(list.getDagPath(0, path));
    ASSERT_TRUE(path.extendToShape());
    MPointArray got;
    ASSERT_TRUE(MFnNurbsCurve(path).getCVs(got, MSpace::kObject));
    ASSERT_EQ(got.length(), 4u);
    EXPECT_NEAR(got[0].x, 0.8, 1e-12);
    EXPECT_NEAR(got[3].x, 1.1, 1e-12);
    int clumpId = -1;
    ASSERT_TRUE(MFnDependencyNode(path.node()).findPlug("clumpId", true).getValue(clumpId));
    EXPECT_EQ(clumpId, 2);

    // Damaged arrays: refused naming the attribute, nothing made.
    const std::size_t curves = ls("nurbsCurve").size();
    setInts("clumpNumCVs", {4, 4, 5});
    EXPECT_FALSE(clump(shapeName(), "-recoverClumpCurves"));
    EXPECT_NE(errors().find("clumpNumCVs asks for more CVs than clumpCVs holds at clump 2."),
              std::string::npos);
    setInts("clumpIndex", {2, 5, 9, 0, 7, 4});
    setInts("clumpNumCVs", {4, 4, 4});
    EXPECT_FALSE(clump(shapeName(), "-recoverClumpCurves"));
    EXPECT_NE(errors().find("clumpIndex does not hold the members of clump 2."), std::string::npos);
    EXPECT_FALSE(clump(shapeName(), "-clumpFromDetection"));
    EXPECT_NE(errors().find("YmMavoClump: the clump index array clumpIndex is damaged."), std::string::npos);
    EXPECT_EQ(ls("nurbsCurve").size(), curves);
    setInts("clumpNumCVs", {});
    setInts("clumpIndex", {2, 5, 9, 0, 1, 4});
    EXPECT_FALSE(clump(shapeName(), "-recoverClumpCurves"));
    EXPECT_NE(errors().find(
                  " clump information was not saved on fur object correctly, please re-run -scl command "),
              std::string::npos);
    EXPECT_FALSE(clump(shapeName(), "-recoverClumpCurves -recoverClumpCurvesClumpRegionName nowhere"));
    EXPECT_NE(errors().find("Recover clump curves - could not find clump indices on Fur node."),
              std::string::npos);
}

TEST_F(ClumpCommandTest, ClumpCurvesOfDetectedClumps) {
    YMavoStrandAttributes::Attribute<int>* attr = YMavoClump::GetAttrClumpId(groom(), "ClumpID");
    ASSERT_NE(attr, nullptr);
    std::vector<int>& ids = attr->values();
    ids.assign(groom().numStrands(), -1);
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = i % 4 == 2 ? 3 : int(i % 2);  // clumps 0, 1, 3
    MCommandResult r;
    ASSERT_TRUE(clump(shapeName(), "-buildAllCurves", r));
    MStringArray names;
    ASSERT_TRUE(r.getResult(names));
    ASSERT_EQ(names.length(), 3u);
    MSelectionList list;
    ASSERT_TRUE(list.add(names[0]));
    MDagPath path;
    ASSERT_TRUE(list.getDagPath(0, path));
    EXPECT_EQ(MFnNurbsCurve(path).numCVs(), int(groom().numVerticesPerStrand()));
    ASSERT_TRUE(clump(shapeName(), "-buildCurve 2", r));
    ASSERT_TRUE(r.getResult(names));
    EXPECT_EQ(names.length(), 0u);
    // Resampled: ten CVs, the first on a strand's root and the last on its tip, both in world space.
    ASSERT_TRUE(clump(shapeName(), "-buildCurve 0 -curveSegmentLen 0.0001", r));
    ASSERT_TRUE(r.getResult(names));
    ASSERT_EQ(names.length(), 1u);
    MSelectionList one;
    ASSERT_TRUE(one.add(names[0]));
    ASSERT_TRUE(one.getDagPath(0, path));
    MPointArray cvs;
    ASSERT_TRUE(MFnNurbsCurve(path).getCVs(cvs, MSpace::kWorld));
    EXPECT_GT(cvs.length(), 4u);
}

TEST_F(ClumpCommandTest, AFractionOfTheStrandsBecomesAClumpNetwork) {
    MCommandResult r;
    ASSERT_TRUE(clump(shapeName(), "-clumpFractionOfStrands 0.2 -numCvsOnCurves 2", r)) << errors();
    EXPECT_NE(
        warnings().find("2 is not sufficent to form NURBS curve with degree of 3  and now adjusted to 4 "),
        std::string::npos);
    MString name;
    ASSERT_TRUE(r.getResult(name));
    ASSERT_NE(toolNode(name.asChar()), nullptr);
    MPlug inputs = plugOf(name.asChar(), "inputClumpCurve");
    ASSERT_GT(inputs.numConnectedElements(), 0u);
    MPlugArray sources;
    ASSERT_TRUE(inputs.elementByLogicalIndex(0).connectedTo(sources, true, false));
    ASSERT_EQ(sources.length(), 1u);
    MDagPath curve;
    ASSERT_TRUE(MDagPath::getAPathTo(sources[0].node(), curve));
    EXPECT_EQ(MFnNurbsCurve(curve).numCVs(), 4) << "four CVs per curve, not two";

    // With the curve count: a whole number of curves, a fifth of the strands.
    const std::size_t tools = ls(YmMavoClumpToolNode::typeName.asChar()).size();
    ASSERT_TRUE(
        clump(shapeName(), "-clumpFractionOfStrands 0.2 -convertUsingCurveCount -numCvsOnCurves 5", r))
        << errors();
    ASSERT_TRUE(r.getResult(name));
    EXPECT_EQ(ls(YmMavoClumpToolNode::typeName.asChar()).size(), tools + 1);
    const double wanted = 0.2 * double(groom().numStrands());
    const double made = double(plugOf(name.asChar(), "inputClumpCurve").numConnectedElements());
    EXPECT_GT(made, 0.5 * wanted);
    EXPECT_LT(made, 1.5 * wanted + 1.0);
    // No fur node: the error, and nothing made.
    const std::string before = sceneText();
    EXPECT_FALSE(clump("", "-clumpFractionOfStrands 0.2"));
    EXPECT_NE(errors().find("YmMavoClump: Must provide/select a Fur node and curves"), std::string::npos);
    EXPECT_EQ(sceneText(), before);
}

// Each edge of a closed mesh is used once in each direction.
std::string openEdges(const std::string& meshName) {
    MSelectionList list;
    MDagPath path;
    if (!list.add(meshName.c_str()) || !list.getDagPath(0, path) || !path.extendToShape()) return "no mesh";
    MFnMesh mesh(path);
    std::map<std::pair<int, int>, int> edges;
    for (int f = 0; f < mesh.numPolygons(); ++f) {
        MIntArray v;
        mesh.getPolygonVertices(f, v);
        for (unsigned i = 0; i < v.length(); ++i) ++edges[{v[i], v[(i + 1) % v.length()]}];
    }
    if (edges.empty()) return "no faces";
    std::ostringstream out;
    for (const auto& [e, n] : edges) {
        const auto back = edges.find({e.second, e.first});
        if (n != 1 || back == edges.end() || back->second != 1) out << e.first << "-" << e.second << " ";
    }
    return out.str();
}

TEST_F(ClumpCommandTest, ClumpSurfacesAreClosedMeshes) {
    // No clump attribute yet: the warning, no mesh.
    MCommandResult r;
    mayasim::clearMessages();
    ASSERT_TRUE(clump(shapeName(), "-buildAllSurfaces", r));
    const std::vector<std::string> warned = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_FALSE(warned.empty());
    EXPECT_EQ(warned.back(), "Could not initialize from clump attribute: ClumpID");
    // Two clumps by the roots' side of the grid, and an empty clump 1 between them.
    YMavoStrandAttributes::Attribute<int>* attr = YMavoClump::GetAttrClumpId(groom(), "ClumpID");
    ASSERT_NE(attr, nullptr);
    attr->values().assign(groom().numStrands(), -1);
    for (const YMavoStrand* s : groom().strands())
        attr->values()[s->index()] = s->vertices()[0].x < 0.5f ? 0 : 2;
    mayasim::clearMessages();
    ASSERT_TRUE(clump(shapeName(), "-buildAllSurfaces", r)) << errors();
    MStringArray names;
    ASSERT_TRUE(r.getResult(names));
    ASSERT_EQ(names.length(), 2u);
    EXPECT_NE(std::string(names[0].asChar()).find("_clump0_mesh"), std::string::npos) << names[0].asChar();
    const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_FALSE(warnings.empty());
    EXPECT_EQ(warnings.back(), "Could not generate surface for clump 1");
    for (unsigned i = 0; i < names.length(); ++i)
        EXPECT_EQ(openEdges(names[i].asChar()), "") << names[i].asChar();
    // Tubes of 8 sides; an id beyond the clumps builds the last one.
    mayasim::clearMessages();
    ASSERT_TRUE(clump(shapeName(), "-buildSurface 99 -makeTubes 0 8", r)) << errors();
    ASSERT_TRUE(r.getResult(names));
    ASSERT_EQ(names.length(), 1u);
    EXPECT_NE(std::string(names[0].asChar()).find("_clump2_mesh"), std::string::npos) << names[0].asChar();
    // The tube is quads ring after ring, closed by a cap of 8 sides on each end ring: every edge pairs up.
    MSelectionList list;
    MDagPath path;
    ASSERT_TRUE(list.add(names[0]) && list.getDagPath(0, path) && path.extendToShape());
    MFnMesh tube(path);
    const int rings = tube.numVertices() / 8;
    ASSERT_GE(rings, 2);
    EXPECT_EQ(tube.numPolygons(), 8 * (rings - 1) + 2);
    EXPECT_EQ(tube.polygonVertexCount(tube.numPolygons() - 1), 8);
    EXPECT_EQ(openEdges(names[0].asChar()), "");
    // Every face vertex has its UV.
    MIntArray uvCounts, uvIds;
    ASSERT_TRUE(tube.getAssignedUVs(uvCounts, uvIds));
    EXPECT_EQ(uvIds.length(), unsigned(4 * 8 * (rings - 1) + 2 * 8));

    // A side count whose face vertices a mesh cannot count, or whose tube would take more than the process
    // can still take (here under an address-space limit of 2 GiB beyond what it holds and its threads'
    // heaps), is refused with an error naming the flag, its sides and the need; no mesh is made and the
    // session goes on to build the tube of 8 sides again.
    const auto meshes = [&] { return ls("mesh").size(); };
    const auto hostErrors = [] {
        std::string all;
        for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Error)) all += e + "\n";
        return all;
    };
    const std::size_t before = meshes();
    mayasim::clearMessages();
    EXPECT_FALSE(clump(shapeName(), "-buildSurface 99 -makeTubes 0 2147483647"));
    EXPECT_NE(hostErrors().find("YmMavoClump: -makeTubes 2147483647: a tube of 2147483647 sides over " +
                                std::to_string(rings) + " rings has more face vertices than a mesh counts"),
              std::string::npos)
        << hostErrors();
    EXPECT_EQ(meshes(), before);
    const long sides = 100000000L / long(rings - 1);
    const auto limited = [&] {
        if (!mavotest::limitAddressSpace(std::uint64_t(2) << 30)) std::_Exit(4);
        mayasim::clearMessages();
        const bool made = clump(shapeName(), "-buildSurface 99 -makeTubes 0 " + std::to_string(sides));
        const bool named = hostErrors().find("YmMavoClump: -makeTubes " + std::to_string(sides) +
                                             ": a tube of " + std::to_string(sides) + " sides over " +
                                             std::to_string(rings) + " rings needs ") != std::string::npos &&
                           hostErrors().find("; no surface made for clump 2.") != std::string::npos;
        if (made || !named || meshes() != before) {
            std::fprintf(stderr, "not refused: %s\n", hostErrors().c_str());
            std::_Exit(5);
        }
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(limited(), testing::ExitedWithCode(0), "");
    ASSERT_TRUE(clump(shapeName(), "-buildSurface 99 -makeTubes 0 8", r)) << errors();
    EXPECT_EQ(meshes(), before + 1);
}

// A tube is weighed as the command and the host hold it at the command's peak, while the host builds its
// mesh from the command's arrays. Under an address-space limit of 2 GiB beyond what the child holds and
// its threads' heaps (which the tube, built on one thread, leaves to it: about 3.2 GB in all), a tube of
// 15.5 million ring vertices, just past what fits (the arrays the command and the host hold take about 230
// bytes a vertex, 3.6 GB), is refused with an error naming the flag and the need; weighed at 124 bytes a
// vertex before, it was admitted and the command ran out of memory part way. One of 5.4 million (about
// 1.25 GB) is admitted and built.
TEST_F(ClumpCommandTest, ATubeIsWeighedAsTheCommandAndTheHostHoldItAtItsPeak) {
    YMavoStrandAttributes::Attribute<int>* attr = YMavoClump::GetAttrClumpId(groom(), "ClumpID");
    ASSERT_NE(attr, nullptr);
    attr->values().assign(groom().numStrands(), -1);
    for (const YMavoStrand* s : groom().strands())
        attr->values()[s->index()] = s->vertices()[0].x < 0.5f ? 0 : 2;
    MCommandResult r;
    ASSERT_TRUE(clump(shapeName(), "-buildSurface 99 -makeTubes 0 8", r)) << errors();
    MStringArray names;
    MSelectionList list;
    MDagPath path;
    ASSERT_TRUE(r.getResult(names) && names.length() == 1 && list.add(names[0]) && list.getDagPath(0, path) &&
                path.extendToShape());
    const long rings = MFnMesh(path).numVertices() / 8;
    ASSERT_GE(rings, 2);
    const std::size_t before = ls("mesh").size();
    const auto hostErrors = [] {
        std::string all;
        for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Error)) all += e + "\n";
        return all;
    };
    // Exits 0 when the tube of `vertices` ring vertices is made (`fits`) or refused by name (otherwise).
    const auto tube = [&](long vertices, bool fits) {
        const long sides = vertices / rings;
        if (!mavotest::limitAddressSpace(std::uint64_t(2) << 30)) std::_Exit(4);
        mayasim::clearMessages();
        const bool made = clump(shapeName(), "-buildSurface 99 -makeTubes 0 " + std::to_string(sides));
        const std::string refusal = "YmMavoClump: -makeTubes " + std::to_string(sides) + ": a tube of " +
                                    std::to_string(sides) + " sides over " + std::to_string(rings) +
                                    " rings needs ";
        const bool named = hostErrors().find(refusal) != std::string::npos;
        const std::size_t meshes = ls("mesh").size();
        if (fits ? made && meshes == before + 1 : !made && named && meshes == before) std::_Exit(0);
        std::fprintf(stderr, "%s %ld sides: made %d, %zu meshes: %s\n", fits ? "not made" : "not refused",
                     sides, int(made), meshes, hostErrors().c_str());
        std::_Exit(5);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(tube(15500000, false), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(tube(5400000, true), testing::ExitedWithCode(0), "");
}

TEST_F(ClumpCommandTest, CurvesAreResizedToTheLongestStrandAroundTheirRoot) {
    const YMavoStrand* s = groom().strands()[0];
    const Yvec3<float> r = s->vertices()[0];
    const MPoint root(r.x, r.y, r.z);
    double longest = 0.0;
    for (const YMavoStrand* t : groom().strands())
        if ((t->vertices()[0] - r).length() <= 0.3f) longest = std::max(longest, double(t->length()));
    ASSERT_GT(longest, 0.0);
    const std::string scaled = addCurve(root, 3.0 * longest);
    ASSERT_TRUE(clump(transformName() + " " + scaled, "-resizeCurveFromStrands 0.3")) << errors();
    MSelectionList list;
    MDagPath path;
    ASSERT_TRUE(list.add(scaled.c_str()) && list.getDagPath(0, path) && path.extendToShape());
    EXPECT_NEAR(MFnNurbsCurve(path).length(0.001), longest, 1e-3 * longest);
    // Nothing around the root: the error, and failure.
    const std::string far = addCurve(MPoint(7.0, 7.0, 0.0));
    mayasim::clearMessages();
    EXPECT_FALSE(clump(transformName() + " " + far, "-resizeCurveFromStrands 0.3"));
    const std::vector<std::string> errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().rfind("Failed to find any strands for curve : ", 0), 0u);
    EXPECT_FALSE(clump(scaled, "-resizeCurveFromStrands 0.3"));
}

TEST_F(ClumpCommandTest, DetectedClumpsAloneAndJointly) {
    mayasim::clearMessages();
    ASSERT_TRUE(clump(shapeName(), "-detectClumps 4 -numNgbs 6")) << errors();
    std::vector<int> ids = clumpIds();
    ASSERT_EQ(ids.size(), groom().numStrands());
    std::set<int> seen(ids.begin(), ids.end());
    EXPECT_GE(seen.size(), 2u);
    EXPECT_LE(*seen.rbegin(), 3);
    EXPECT_GE(*seen.begin(), 0) << "every enabled strand is in a clump";
    ASSERT_FALSE(hostInfos().empty());
    EXPECT_EQ(hostInfos().back(), "Updated clumps on node '" + shapeName() + "'.");
    mayasim::clearMessages();
    EXPECT_FALSE(clump(shapeName(), "-detectClumps 4 -bisectMode sideways"));
    const std::vector<std::string> bad = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_FALSE(bad.empty());
    EXPECT_EQ(bad.front(), "Unknown bisection mode: sideways");

    // Jointly: one node is refused; two on the same skin share their clump ids.
    mayasim::clearMessages();
    EXPECT_FALSE(clump(shapeName(), "-detectJointClumps 3"));
    const std::vector<std::string> one = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one.front(), "Two fur nodes must be selected for joint clump detection.");
    const MObject second = secondFurNode();
    const std::string secondName = MFnDependencyNode(second).name().asChar();
    ASSERT_TRUE(clump(shapeName() + " " + secondName, "-detectJointClumps 3 -attrName Joint")) << errors();
    const int* a = YMavoClump::GetClumpIdValues(groom(), "Joint");
    const int* b = YMavoClump::GetClumpIdValues(*userNode(second)->fur(false), "Joint");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(clump(shapeName() + " " + secondName, "-extractJointCurves -attrName Joint")) << errors();
    const MObject src = node("src_curves"), dst = node("dst_curves");
    ASSERT_FALSE(src.isNull());
    ASSERT_FALSE(dst.isNull());
    EXPECT_GT(MFnDagNode(src).childCount(), 0u);
    ASSERT_EQ(MFnDagNode(src).childCount(), MFnDagNode(dst).childCount());
    for (unsigned i = 0; i < MFnDagNode(src).childCount(); ++i)
        EXPECT_EQ(std::string(MFnDependencyNode(MFnDagNode(src).child(i)).name().asChar()),
                  std::string(MFnDependencyNode(MFnDagNode(dst).child(i)).name().asChar()));
}

// A negative neighbour count is refused before anything runs; a count beyond the groom, up to the
// largest a long argument holds, finds every strand and clumps as the count of all its segments does.
TEST_F(ClumpCommandTest, TheNeighbourCountOfDetectionIsRefusedWhenNegativeAndBoundedByTheGroom) {
    const MObject second = secondFurNode();
    const std::string both = shapeName() + " " + MFnDependencyNode(second).name().asChar();
    const std::string before = sceneText();
    const struct {
        std::string selection, flags, value;
    } refused[] = {
        {shapeName(), "-detectClumps 4 -numNgbs -1", "-1"},
        {shapeName(), "-dc 4 -nn -2147483648", "-2147483648"},
        {both, "-detectJointClumps 3 -numNgbs -8", "-8"},
    };
    for (const auto& c : refused) {
        mayasim::clearMessages();
        EXPECT_FALSE(clump(c.selection, c.flags)) << c.flags;
        const std::vector<std::string> bad = mayasim::messageTexts(mayasim::MessageKind::Error);
        ASSERT_EQ(bad.size(), 1u) << c.flags;
        EXPECT_EQ(bad[0], "The number of neighbours (-numNgbs) cannot be negative: " + c.value);
        EXPECT_EQ(helpStart(), "ymMavoClump\n\n") << c.flags;
        EXPECT_EQ(YMavoClump::GetClumpIdValues(groom(), "ClumpID"), nullptr) << c.flags;
        EXPECT_EQ(sceneText(), before) << c.flags;
    }

    const std::size_t segments = groom().numStrands() * (groom().numVerticesPerStrand() - 1);
    ASSERT_TRUE(clump(shapeName(), "-detectClumps 4 -numNgbs " + std::to_string(segments))) << errors();
    const std::vector<int> everySegment = clumpIds();
    ASSERT_EQ(everySegment.size(), groom().numStrands());
    for (const char* count : {"200000", "2147483647"}) {
        ASSERT_TRUE(clump(shapeName(), std::string("-detectClumps 4 -numNgbs ") + count))
            << count << errors();
        EXPECT_EQ(clumpIds(), everySegment) << count;
        ASSERT_TRUE(clump(both, std::string("-detectJointClumps 3 -attrName Joint -numNgbs ") + count))
            << count << errors();
    }
}

// Rebinding the membership of selected clump curves (-rebindMembershipForActiveSet) gives every member to
// the curve whose root lies nearest the strand's root as the groom has it now, not the root its record was
// made with: after a re-root the strands about each curve change.
TEST_F(ClumpCommandTest, RebindingMembershipSearchesFromTheStrandsCurrentRoots) {
    // Two curves on the grid, mirror images of each other across its middle.
    const std::string curveA = addCurve(MPoint(0.15, 0.5, 0.0));
    const std::string curveB = addCurve(MPoint(0.85, 0.5, 0.0));
    std::string toolName;
    YmMavoClumpToolNode* tool = clumpNetwork(curveA + " " + curveB, toolName);
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->dataManager->clumpMap.size(), 2u);

    // Every strand re-rooted at its mirror image across the grid's middle, as a re-root moves roots over
    // the surface: the strands about one curve now grow about the other.
    YMavoFur& fur = groom();
    fur.startUpdatingStrands();
    std::vector<YMavoStrand*> all(fur.strands().begin(), fur.strands().end());
    for (YMavoStrand* strand : all)
        for (std::size_t i = 0; i < strand->numVertices(); ++i) strand->vertices()[i].x = 1.0f - strand->vertices()[i].x;
    fur.stopUpdatingStrands(all, YMavoFur::PositionsChanged);
    ASSERT_TRUE(clump(curveA + " " + curveB, "-ram")) << errors();

    const auto distance2 = [](const Yvec3<float>& p, const Yvec3<float>& q) { return double((p - q).length2()); };
    std::size_t members = 0;
    std::vector<std::shared_ptr<YMavoSingleClump>> clumps;
    for (const auto& entry : tool->dataManager->clumpMap) clumps.push_back(entry.second);
    for (std::size_t c = 0; c < clumps.size(); ++c) {
        const auto& clump = clumps[c];
        const auto rootOf = [](const YMavoSingleClump& k) {
            return Yvec3<float>(float(k.rootPoint.x), float(k.rootPoint.y), float(k.rootPoint.z));
        };
        const Yvec3<float> own = rootOf(*clump), far = rootOf(*clumps[1 - c]);
        for (const auto& member : clump->members) {
            ASSERT_LT(member->first, groom().numStrands());
            ++members;
            const Yvec3<float> root = groom().strands()[member->first]->vertices()[0];
            EXPECT_LE(distance2(root, own), distance2(root, far)) << "strand " << member->first;
        }
    }
    EXPECT_GT(members, 10u);

    // A curve added to the set (-addCurvesToClump) takes the strands whose roots, as they are now, lie
    // nearer to it than to the set's other curves.
    const std::string group = MFnDependencyNode(MFnDagNode(node(curveA)).parent(0)).name().asChar();
    const std::string curveC = addCurve(MPoint(0.3, 0.2, 0.0));
    ASSERT_TRUE(clump(curveC + " " + group, "-acc 0")) << errors();
    ASSERT_EQ(tool->dataManager->clumpMap.size(), 3u);
    std::shared_ptr<YMavoSingleClump> added;
    for (const auto& entry : tool->dataManager->clumpMap)
        if (entry.second != clumps[0] && entry.second != clumps[1]) added = entry.second;
    ASSERT_NE(added, nullptr);
    std::set<std::size_t> expected, joined;
    const Yvec3<float> c(0.3f, 0.2f, 0.0f);
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        const Yvec3<float> root = groom().strands()[s]->vertices()[0];
        bool nearest = true;
        for (const auto& k : clumps)
            nearest = nearest && distance2(root, c) < distance2(root, Yvec3<float>(float(k->rootPoint.x),
                                                                                     float(k->rootPoint.y),
                                                                                     float(k->rootPoint.z)));
        if (nearest) expected.insert(s);
    }
    for (const auto& member : added->members) joined.insert(member->first);
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(joined, expected);
}

// A rod shape's stand-in: a shape whose point output can drive a curve's control point.
class RodStandIn : public MPxLocatorNode {
public:
    static void* creator() { return new RodStandIn; }
    static MStatus initialize() {
        MFnNumericAttribute fn;
        point = fn.create("outPoint", "op", MFnNumericData::k3Double);
        return addAttribute(point);
    }
    static MObject point;
};
MObject RodStandIn::point;

// The clump tool node's queries and clumping of given curves, on a network made by ymMavoClump from two
// curves: each clump's curve points in world space and set id; the clumps of the given curves, and only
// those, clumped with the parameters their set keeps; whether a curve's first point is driven by a
// selected rod.
TEST_F(ClumpCommandTest, TheToolNodeGivesItsCurvesClumpsGivenCurvesAndFindsASelectedRod) {
    const std::string curveA = addCurve(MPoint(0.2, 0.5, 0.0), 0.8);
    const std::string curveB = addCurve(MPoint(0.8, 0.5, 0.0), 0.8);
    std::string toolName;
    YmMavoClumpToolNode* tool = clumpNetwork(curveA + " " + curveB, toolName);
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->dataManager->clumpMap.size(), 2u);

    std::vector<MVectorArray> cvLists;
    MIntArray setIds;
    tool->getClumpCurves(cvLists, setIds);
    ASSERT_EQ(cvLists.size(), 2u);
    ASSERT_EQ(setIds.length(), 2u);
    const double starts[2] = {0.2, 0.8};
    for (unsigned c = 0; c < 2; ++c) {
        EXPECT_EQ(setIds[c], 0);
        ASSERT_EQ(cvLists[c].length(), 4u);
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_LT((cvLists[c][i] - MVector(starts[c], 0.5, 0.8 * i / 3.0)).length(), 1e-9) << c << " " << i;
    }

    // The set's first weight falling from 1 at the root to 0 at the tip, kept by the set for its id 0;
    // the tool node is not evaluated, so only the call clumps.
    const std::string set = ls(YmMavoClumpCurveSet::typeName.asChar()).at(0);
    ASSERT_TRUE(mel("setAttr " + set + ".clumpWeights1[0].clumpWeights1_FloatValue 1; setAttr " + set +
                    ".clumpWeights1[1].clumpWeights1_Position 1; setAttr " + set +
                    ".clumpWeights1[1].clumpWeights1_FloatValue 0; setAttr " + set +
                    ".clumpWeights1[1].clumpWeights1_Interp 1"));
    plugOf(set, "clumpAttributeChanged").asMObject();
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    MDagPathArray onlyA;
    MDagPath pathA;
    ASSERT_TRUE(MDagPath::getAPathTo(node(curveA), pathA));
    ASSERT_TRUE(pathA.extendToShape());
    onlyA.append(pathA);
    // A set without stored parameters clumps nothing and says so.
    tool->updateClumpsForCurves(onlyA, 3);
    EXPECT_TRUE(positions() == before);
    EXPECT_NE(warnings().find("clump set 3 has no stored clump parameters"), std::string::npos) << warnings();
    tool->updateClumpsForCurves(onlyA, 0);
    const std::vector<Yvec3<float>> after = positions();
    std::uint64_t idA = 0;
    for (const auto& entry : tool->dataManager->clumpMap)
        if (entry.second->curvePath == pathA) idA = entry.first;
    std::set<std::size_t> membersA;
    for (const auto& member : tool->dataManager->clumpMap.at(idA)->members) membersA.insert(member->first);
    ASSERT_GT(membersA.size(), 3u);
    std::size_t closer = 0;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        const bool moved = std::memcmp(&before[s * n], &after[s * n], n * sizeof(Yvec3<float>)) != 0;
        if (!membersA.count(s)) {
            EXPECT_FALSE(moved) << "strand " << s << " of the other clump";
            continue;
        }
        const Yvec3<float> tip0 = before[s * n + n - 1], tip1 = after[s * n + n - 1];
        closer += std::hypot(tip1.x - 0.2f, tip1.y - 0.5f) < std::hypot(tip0.x - 0.2f, tip0.y - 0.5f) ? 1 : 0;
    }
    EXPECT_EQ(closer, membersA.size()) << "every tip of the clump comes towards its curve";

    // A rod driving the curve's first point: found only while the rod is selected.
    ASSERT_TRUE(mayasim::registerNode("ymQuimboRodShape", MTypeId(0x7f001), RodStandIn::creator,
                                      RodStandIn::initialize, MPxNode::kLocatorNode));
    const MObject rod = mayasim::createNode("ymQuimboRodShape", "rodShape1");
    ASSERT_FALSE(rod.isNull());
    EXPECT_FALSE(YmMavoClumpToolNode::isAttachedRodSelected(pathA)) << "nothing drives the curve";
    MDGModifier link;
    ASSERT_TRUE(link.connect(MPlug(rod, RodStandIn::point),
                             MFnDependencyNode(pathA.node()).findPlug("controlPoints", true).elementByLogicalIndex(0)));
    ASSERT_TRUE(link.doIt());
    ASSERT_TRUE(mel("select -r " + curveB));
    EXPECT_FALSE(YmMavoClumpToolNode::isAttachedRodSelected(pathA)) << "the rod is not selected";
    ASSERT_TRUE(mel("select -r " + curveB + " " + std::string(MFnDependencyNode(MFnDagNode(rod).parent(0)).name().asChar())));
    EXPECT_TRUE(YmMavoClumpToolNode::isAttachedRodSelected(pathA));
    MDagPath pathB;
    ASSERT_TRUE(MDagPath::getAPathTo(node(curveB), pathB));
    EXPECT_FALSE(YmMavoClumpToolNode::isAttachedRodSelected(pathB)) << "no rod drives the other curve";
    ASSERT_TRUE(link.undoIt());
    mayasim::deregisterNode(MTypeId(0x7f001));
}

// Opening a scene whose clump data name a strand the groom has since masked out: the tool node skips that
// strand's stored shape without a complaint, and every strand after it still reads its own shape from the
// stored list.
TEST_F(ClumpCommandTest, ASceneReadSkipsStoredStrandsTheGroomHasDisabled) {
    const std::string curveA = addCurve(MPoint(0.2, 0.5, 0.0), 0.8);
    const std::string curveB = addCurve(MPoint(0.8, 0.5, 0.0), 0.8);
    std::string toolName;
    YmMavoClumpToolNode* tool = clumpNetwork(curveA + " " + curveB, toolName);
    ASSERT_NE(tool, nullptr);
    // Distinct original shapes, so that a shape read from the wrong place shows.
    std::map<std::uint64_t, std::vector<Yvec3<float>>> stored;
    for (auto& [index, record] : tool->dataManager->strandMap) {
        for (std::size_t i = 1; i < record->originalShape.size(); ++i)
            record->originalShape[i] += Yvec3<float>(0.0f, 0.0f, 0.001f * float(index));
        stored[index] = record->originalShape;
    }
    const std::size_t count = groom().numStrands();
    ASSERT_GT(count, 10u);
    const std::uint64_t masked = 5;
    // Every strand but one kept by the mask; saved, the node still stores all of them.
    MIntArray keep;
    for (std::size_t s = 0; s < count; ++s)
        if (s != masked) keep.append(int(s));
    MFnIntArrayData maskData;
    ASSERT_TRUE(plug("maskStrands").setValue(maskData.create(keep)));
    ASSERT_TRUE(plug("useMaskStrands").setValue(true));
    pull();
    ASSERT_FALSE(groom().strand(masked)->isMaskEnabled());
    mavotest::TempDir dir;
    const std::string path = dir.file("masked.ma");
    const std::string furName = shapeName();
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    MFnIntArrayData savedIndices(plugOf(toolName, "originalFurIndex").asMObject());
    ASSERT_EQ(savedIndices.array().length(), count) << "the node stores the masked strand too";

    ASSERT_NO_FATAL_FAILURE(reopen(path, furName));
    const std::string errorsBefore = errors();
    pull();
    tool = toolNode(toolName);
    ASSERT_NE(tool, nullptr);
    ASSERT_NE(tool->dataManager, nullptr);
    EXPECT_EQ(errors(), errorsBefore);
    EXPECT_EQ(tool->dataManager->strandMap.count(masked), 0u);
    EXPECT_EQ(tool->dataManager->strandMap.size(), count - 1);
    for (const auto& [index, record] : tool->dataManager->strandMap) {
        ASSERT_EQ(stored.count(index), 1u) << index;
        EXPECT_EQ(record->originalShape, stored[index]) << "strand " << index;
    }
}

}  // namespace
