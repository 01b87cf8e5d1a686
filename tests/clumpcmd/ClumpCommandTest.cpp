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

class ClumpCommandTest : public commandtest::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        ASSERT_TRUE(mayasim::registerCommand(YmMavoClumpCmd::cmdString, YmMavoClumpCmd::creator,
                                             YmMavoClumpCmd::syntaxCreator));
        mayasim::registerData(YmMavoClumpAttribute::typeName, YmMavoClumpAttribute::id,
                              YmMavoClumpAttribute::creator);
        ASSERT_TRUE(mayasim::registerNode(YmMavoClumpCurveSet::typeName, YmMavoClumpCurveSet::id,
                                          YmMavoClumpCurveSet::creator, YmMavoClumpCurveSet::initialize,
                                          MPxNode::kLocatorNode));
        ASSERT_TRUE(mayasim::registerNode(YmMavoClumpToolNode::typeName, YmMavoClumpToolNode::id,
                                          YmMavoClumpToolNode::creator, YmMavoClumpToolNode::initialize,
                                          MPxNode::kLocatorNode));
        mayasim::setScriptPath({std::string(MAVO_SOURCE_TREE) + "/src/maya/module/scripts"});
    }
    void TearDown() override {
        // Clump curves stay locked in their sets, and the host keeps locked nodes: unlock them so
        // that the next test starts from an empty scene.
        for (const std::string& t : ls("transform")) MFnDependencyNode(node(t)).setLocked(false);
        CommandTest::TearDown();
    }
    MStatus clump(const std::string& selection, const std::string& flags, MCommandResult& r) {
        return mel((selection.empty() ? std::string("select -cl") : "select -r " + selection) +
                       "; ymMavoClump " + flags,
                   r);
    }
    MStatus clump(const std::string& selection, const std::string& flags) {
        MCommandResult r;
        return clump(selection, flags, r);
    }
    std::vector<std::string> ls(const std::string& type) {
        MCommandResult r;
        EXPECT_TRUE(mayasim::executeMel("ls -type " + type, r));
        MStringArray names;
        r.getResult(names);
        std::vector<std::string> out;
        for (unsigned i = 0; i < names.length(); ++i) out.emplace_back(names[i].asChar());
        return out;
    }
    // A cubic curve of 4 CVs from `start` along +z, under a new transform; its transform's name.
    std::string addCurve(const MPoint& start, double length = 1.0) {
        MPointArray cvs;
        for (int i = 0; i < 4; ++i) cvs.append(start + MVector(0.0, 0.0, length * i / 3.0));
        MDoubleArray knots;
        for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
        MFnNurbsCurve fn;
        MStatus s;
        const MObject transform =
            fn.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &s);
        EXPECT_TRUE(s);
        return MFnDependencyNode(transform).name().asChar();
    }
    // The clump network ymMavoClump -cfw makes from the fur and the given curves, evaluated once so that
    // its tool node is bound: the tool node (null on failure) and its name.
    YmMavoClumpToolNode* clumpNetwork(const std::string& curves, std::string& name) {
        MCommandResult r;
        EXPECT_TRUE(clump(transformName() + " " + curves, "-cfw", r)) << errors();
        MString made;
        if (!r.getResult(made)) return nullptr;
        name = made.asChar();
        YmMavoClumpToolNode* tool = toolNode(name);
        if (!tool) return nullptr;
        pull();
        return tool->dataManager ? tool : nullptr;
    }
    static MObject node(const std::string& name) {
        MSelectionList list;
        MObject o;
        if (list.add(name.c_str())) list.getDependNode(0, o);
        return o;
    }
    static YmMavoClumpToolNode* toolNode(const std::string& name) {
        return dynamic_cast<YmMavoClumpToolNode*>(MFnDependencyNode(node(name)).userNode());
    }
    static MPlug plugOf(const std::string& nodeName, const char* attribute) {
        return MFnDependencyNode(node(nodeName)).findPlug(attribute, true);
    }
    std::vector<int> intArray(const char* attribute) {
        MObject data;
        EXPECT_TRUE(plug(attribute).getValue(data));
        return data.isNull() ? std::vector<int>() : ints(MFnIntArrayData(data).array());
    }
    void setInts(const char* attribute, const std::vector<int>& values) {
        MIntArray a;
        for (int v : values) a.append(v);
        MFnIntArrayData fn;
        ASSERT_TRUE(plug(attribute).setValue(fn.create(a)));
    }
    std::vector<int> clumpIds() {
        const int* ids = YMavoClump::GetClumpIdValues(groom(), "ClumpID");
        return ids ? std::vector<int>(ids, ids + groom().numStrands()) : std::vector<int>();
    }
    std::string helpStart() {
        const std::vector<std::string> infos = hostInfos();
        return infos.empty() ? std::string() : infos.back().substr(0, 13);
    }
    // A new scene, then the scene file at `path` opened, and the fixture's fur node found again by the name
    // `furName` it had. Locked nodes outlive a new scene here, as in TearDown: unlocked, the new scene is
    // empty.
    void reopen(const std::string& path, const std::string& furName) {
        for (const std::string& t : ls("transform")) MFnDependencyNode(node(t)).setLocked(false);
        ASSERT_TRUE(MFileIO::newFile(true));
        ASSERT_TRUE(ls(YmMavoClumpCurveSet::typeName.asChar()).empty());
        ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true)) << errors();
        m_node = mayasim::findNode(furName.c_str());
        m_fur = userNode(m_node);
        ASSERT_NE(m_fur, nullptr);
    }
};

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

// A clump network on one curve at strand 0's root, as the clumping tool makes it; the names of its
// tool node, set node and curve transform.
struct Network {
    std::string tool, set, curve;
};

class ClumpSetTest : public ClumpCommandTest {
protected:
    Network network() {
        const Yvec3<float> root = groom().strands()[0]->vertices()[0];
        Network n;
        n.curve = addCurve(MPoint(root.x, root.y, root.z));
        MCommandResult r;
        EXPECT_TRUE(clump(transformName() + " " + n.curve, "-cfw -frz", r)) << errors();
        MString name;
        EXPECT_TRUE(r.getResult(name));
        n.tool = name.asChar();
        const std::vector<std::string> sets = ls(YmMavoClumpCurveSet::typeName.asChar());
        EXPECT_FALSE(sets.empty());
        n.set = sets.empty() ? std::string() : sets.back();
        // The tool node binds the groom's strands when it evaluates and the fur node pulls it.
        bool changed = false;
        plugOf(n.tool, "clumpChanged").getValue(changed);
        pull();
        return n;
    }
    // The parameters the set node keeps for set `id`, once its evaluation stored the active set's;
    // the defaults where the node keeps none (which fails the test).
    YMavoClumpAttrData storedParameters(const Network& n, unsigned id) {
        MStatus evaluated;
        plugOf(n.set, "clumpAttributeChanged").asMObject(&evaluated);
        EXPECT_TRUE(evaluated);
        const MObject value = plugOf(n.set, "clumpAttributes").elementByLogicalIndex(id).asMObject();
        MStatus status;
        MFnPluginData fn(value, &status);
        const auto* data = status ? dynamic_cast<YmMavoClumpAttribute*>(fn.data()) : nullptr;
        EXPECT_NE(data, nullptr) << id;
        return data && data->data() ? *data->data() : YMavoClumpAttrData();
    }
    // The scene saved at `path` opened in place of this one, and the network's tool node evaluated, as
    // the scene's first redraw does.
    void reopenAndEvaluate(const Network& n, const std::string& path, const std::string& furName) {
        ASSERT_NO_FATAL_FAILURE(reopen(path, furName));
        bool changed = false;
        plugOf(n.tool, "clumpChanged").getValue(changed);
    }
    // A pelt mesh of one small square face about each root; the mesh's transform's name.
    std::string peltMesh(const std::vector<Yvec3<float>>& roots) {
        MPointArray points;
        MIntArray counts, connects;
        for (const Yvec3<float>& c : roots) {
            const int first = int(points.length());
            for (const auto& d : {std::pair{-1, -1}, std::pair{1, -1}, std::pair{1, 1}, std::pair{-1, 1}})
                points.append(MPoint(c.x + 0.002 * d.first, c.y + 0.002 * d.second, c.z));
            counts.append(4);
            for (int k = 0; k < 4; ++k) connects.append(first + k);
        }
        MFnMesh fn;
        return MFnDependencyNode(fn.create(points.length(), counts.length(), points, counts, connects))
            .name()
            .asChar();
    }
    // The set group of set `id` under the set node's transform.
    std::string setGroup(const std::string& setNode, int id) {
        MFnDagNode shape(node(setNode));
        MFnDagNode transform(shape.parent(0));
        for (unsigned i = 0; i < transform.childCount(); ++i) {
            MFnDependencyNode fn(transform.child(i));
            if (!fn.hasAttribute("setID")) continue;
            int v = -1;
            fn.findPlug("setID", true).getValue(v);
            if (v == id) return fn.name().asChar();
        }
        return std::string();
    }
};

TEST_F(ClumpSetTest, LockingAndUnlockingTheCurvesOfASetNode) {
    const Network n = network();
    ASSERT_TRUE(MFnDependencyNode(node(n.curve)).isLocked());
    ASSERT_TRUE(clump(n.set, "-unlockClumpCurves")) << errors();
    EXPECT_FALSE(MFnDependencyNode(node(n.curve)).isLocked());
    EXPECT_NE(
        warnings().find(" YmMavoClump: 1 number of clump curves under " + n.set + " have been unlocked"),
        std::string::npos);
    ASSERT_TRUE(clump(n.set, "-lockClumpCurves"));
    EXPECT_TRUE(MFnDependencyNode(node(n.curve)).isLocked());
    EXPECT_FALSE(clump(shapeName(), "-lockClumpCurves"));
    EXPECT_NE(errors().find("YmMavoClump: please select a YmMavoClumpCurveSet node"), std::string::npos);
}

TEST_F(ClumpSetTest, SwitchingSetsRefusesIdsNoSetHas) {
    const Network n = network();
    int active = -1;
    ASSERT_TRUE(plugOf(n.set, "activeIds").getValue(active));
    EXPECT_TRUE(clump(n.set, "-switchToClumpCurveSet " + std::to_string(active)));
    const unsigned sets = plugOf(n.set, "clumpAttributes").numElements();
    for (int bad : {-1, int(sets), int(sets) + 1}) {
        EXPECT_FALSE(clump(n.set, "-switchToClumpCurveSet " + std::to_string(bad))) << bad;
        EXPECT_NE(
            errors().find("YmMavoClump: -switchToClumpCurveSet " + std::to_string(bad) + " names no set"),
            std::string::npos);
    }
    EXPECT_FALSE(clump(shapeName(), "-switchToClumpCurveSet 0"));
    EXPECT_NE(errors().find("YmMavoClump: please select one YmMavoClumpCurveSet node"), std::string::npos);
    // A curve of no set.
    const std::string loose = addCurve(MPoint(0.5, 0.5, 0.0));
    EXPECT_FALSE(clump(loose, "-switchByClumpCurve"));
    EXPECT_NE(errors().find("YmMavoClump: please select a clump curve."), std::string::npos);
    // The clump curve of the active set: nothing to switch.
    EXPECT_TRUE(clump(n.curve, "-switchByClumpCurve")) << errors();
    ASSERT_TRUE(plugOf(n.set, "activeIds").getValue(active));
    EXPECT_EQ(active, 0);
}

TEST_F(ClumpSetTest, CurvesAndPeltMeshesAreAddedToASet) {
    const Network n = network();
    const std::string group = setGroup(n.set, 0);
    ASSERT_FALSE(group.empty());
    const Yvec3<float> other = groom().strands()[5]->vertices()[0];
    const std::string added = addCurve(MPoint(other.x, other.y, other.z));
    // No set group, then the set index -1: nothing added.
    EXPECT_FALSE(clump(added, "-addCurvesToClump 0"));
    EXPECT_NE(errors().find("YmMavoClump : please select a bunch of clump curves and a right set group"),
              std::string::npos);
    EXPECT_TRUE(clump(added + " " + group, "-addCurvesToClump -1"));
    EXPECT_EQ(plugOf(n.tool, "inputClumpCurve").numConnectedElements(), 1u);
    ASSERT_TRUE(clump(added + " " + group, "-addCurvesToClump 0")) << errors();
    EXPECT_EQ(plugOf(n.tool, "inputClumpCurve").numConnectedElements(), 2u);
    MFnDagNode addedFn(node(added));
    ASSERT_GT(addedFn.parentCount(), 0u);
    EXPECT_EQ(std::string(MFnDependencyNode(addedFn.parent(0)).name().asChar()), group);
    // A curve that already feeds the tool node is not added again.
    ASSERT_FALSE(clump(n.curve + " " + group, "-addCurvesToClump 0"));
    EXPECT_EQ(plugOf(n.tool, "inputClumpCurve").numConnectedElements(), 2u);

    // A pelt mesh of two faces on strands 7 and 9, and a third on 9 again: two curves more.
    std::vector<Yvec3<float>> roots = {groom().strands()[7]->vertices()[0],
                                       groom().strands()[9]->vertices()[0]};
    roots.push_back(roots[1]);
    const std::string pelt = peltMesh(roots);
    const std::size_t curves = ls("nurbsCurve").size();
    EXPECT_FALSE(clump(pelt + " " + group, "-addPeltToClump -1"));
    EXPECT_NE(errors().find("YmMavoClump: -addPeltToClump -1 names no set"), std::string::npos);
    EXPECT_FALSE(clump(group, "-addPeltToClump 0"));
    EXPECT_NE(errors().find("YmMavoClump: please select a pelt node or pelt mesh"), std::string::npos);
    EXPECT_EQ(ls("nurbsCurve").size(), curves);
    ASSERT_TRUE(clump(pelt + " " + group, "-addPeltToClump 0")) << errors();
    EXPECT_EQ(ls("nurbsCurve").size(), curves + 2) << "one curve per distinct root";
    EXPECT_EQ(plugOf(n.tool, "inputClumpCurve").numConnectedElements(), 4u);
}

// A set id typed with -switchToClumpCurveSet, -addCurvesToClump or -addPeltToClump that names no set of the
// node is refused by its flag, and nothing is made or moved: before, a switch said only " in valid curve set
// id ! ", and curves given to a set that is not there were made from the pelt and left outside every set, or
// not added, while the command said success.
TEST_F(ClumpSetTest, ASetIdThatNamesNoSetIsRefusedByItsFlagAndNothingIsMade) {
    const Network n = network();
    const std::string group = setGroup(n.set, 0);
    ASSERT_FALSE(group.empty());
    const Yvec3<float> other = groom().strands()[5]->vertices()[0];
    const std::string loose = addCurve(MPoint(other.x, other.y, other.z));
    const std::string pelt = peltMesh({groom().strands()[7]->vertices()[0]});
    const unsigned sets = plugOf(n.set, "clumpAttributes").numElements();
    ASSERT_EQ(sets, 1u);
    int active = -1;
    ASSERT_TRUE(plugOf(n.set, "activeIds").getValue(active));
    const std::size_t curves = ls("nurbsCurve").size();
    const unsigned inputs = plugOf(n.tool, "inputClumpCurve").numConnectedElements();
    struct Case {
        const char* flag;
        std::string selection;
    };
    const Case cases[] = {{"-switchToClumpCurveSet", n.set},
                          {"-addCurvesToClump", loose + " " + group},
                          {"-addPeltToClump", pelt + " " + group}};
    const auto parentOf = [&](const std::string& name) {
        MFnDagNode fn(node(name));
        return fn.parentCount() > 0 ? std::string(MFnDependencyNode(fn.parent(0)).name().asChar())
                                    : std::string();
    };
    const std::string looseParent = parentOf(loose);
    for (const Case& k : cases)
        for (const int id : {-2, int(sets), 4, 2147483647}) {
            const std::string typed = std::string(k.flag) + " " + std::to_string(id);
            EXPECT_FALSE(clump(k.selection, typed)) << typed;
            EXPECT_NE(
                errors().find("YmMavoClump: " + typed + " names no set of the clump curve set node " + n.set),
                std::string::npos)
                << typed << ": " << errors();
            EXPECT_EQ(ls("nurbsCurve").size(), curves) << typed;
            EXPECT_EQ(plugOf(n.tool, "inputClumpCurve").numConnectedElements(), inputs) << typed;
            EXPECT_EQ(parentOf(loose), looseParent) << typed;
            int now = -1;
            ASSERT_TRUE(plugOf(n.set, "activeIds").getValue(now));
            EXPECT_EQ(now, active) << typed;
        }
    // -1 refuses a pelt by its flag too; for curves it stays "nothing added", which succeeds.
    EXPECT_FALSE(clump(pelt + " " + group, "-addPeltToClump -1"));
    EXPECT_NE(errors().find("YmMavoClump: -addPeltToClump -1 names no set"), std::string::npos) << errors();
    EXPECT_TRUE(clump(loose + " " + group, "-addCurvesToClump -1")) << errors();
    EXPECT_EQ(ls("nurbsCurve").size(), curves);
}

// A script switches back to the first set right after making a second, with no redraw between the commands
// (the clump network made, a set made from its curve, the switch): the switch evaluates the network as the
// viewport would and succeeds. It failed without a word, the first set's parameters not yet stored.
TEST_F(ClumpSetTest, ASwitchRightAfterTheCommandsThatMadeTheSetsTakesTheSet) {
    const Yvec3<float> root = groom().strands()[0]->vertices()[0];
    const std::string curve = addCurve(MPoint(root.x, root.y, root.z));
    MCommandResult r;
    ASSERT_TRUE(clump(transformName() + " " + curve, "-cfw -frz", r)) << errors();
    const std::vector<std::string> sets = ls(YmMavoClumpCurveSet::typeName.asChar());
    ASSERT_EQ(sets.size(), 1u);
    ASSERT_TRUE(clump(curve, "-createClumpCurveSet")) << errors();
    int active = -1;
    ASSERT_TRUE(plugOf(sets[0], "activeIds").getValue(active));
    ASSERT_EQ(active, 1);
    ASSERT_TRUE(clump(sets[0], "-switchToClumpCurveSet 0")) << errors();
    ASSERT_TRUE(plugOf(sets[0], "activeIds").getValue(active));
    EXPECT_EQ(active, 0);
    EXPECT_EQ(errors(), "");
}

TEST_F(ClumpSetTest, ANewSetFromSelectedClumpCurves) {
    const Network n = network();
    EXPECT_TRUE(setGroup(n.set, 1).empty());
    ASSERT_TRUE(clump(n.curve, "-createClumpCurveSet")) << errors();
    EXPECT_FALSE(setGroup(n.set, 1).empty());
    int active = -1;
    ASSERT_TRUE(plugOf(n.set, "activeIds").getValue(active));
    EXPECT_EQ(active, 1);
}

// The set node's own parameters, as its evaluation stores them for the active set: every scalar (kind, value
// for one set, value for the other; several are kept in single precision, so every value is exact in it) and
// every ramp.
struct SetScalar {
    const char* name;
    char kind;  // 'd' double, 'i' int, 'b' bool
    double a, b;
};
const SetScalar kSetScalars[] = {
    {"clumpWeightSeed", 'i', 3, 8},           {"clumpWeightScaler", 'd', 2.5, 7.25},
    {"clumpRandomThreshold", 'd', 0.3125, 0.625}, {"trim", 'b', 1, 0},
    {"trimPercentage", 'd', 0.1875, 0.8125},        {"twist", 'd', 45, -120},
    {"mirrorTwist", 'b', 1, 0},               {"mirrorPerStrand", 'b', 0, 1},
    {"randomizeTwist", 'b', 1, 0},            {"randomTwistSeed", 'i', 11, 23},
    {"twistScaleMin", 'd', 0.25, 0.75},       {"twistScaleMax", 'd', 2, 6},
    {"overShootThreshold", 'd', 0.4375, 0.875},   {"useEccentricity", 'b', 1, 0},
    {"randomSeed", 'i', 5, 17},               {"mirror", 'b', 0, 1},
    {"randomizeWaveLength", 'b', 1, 0},       {"randomizeAmplitude", 'b', 0, 1},
    {"waveLengthMin", 'd', 1.5, 12},          {"waveLengthMax", 'd', 20, 40},
    {"amplitudeMin", 'd', 0.5, 3},            {"amplitudeMax", 'd', 8, 16},
    {"effect", 'd', 35, 80},                  {"compensateVolume", 'b', 0, 1},
    {"compensationMagnitude", 'd', 0.375, 0.6875}, {"compensationLength", 'd', 0.125, 0.5625},
    {"packingMagnitude", 'd', 0.625, 0.1875},      {"packingLength", 'd', 0.375, 0.875},
    {"numOctaves", 'i', 3, 6},                {"octaveRatio", 'd', 0.5, 0.125},
    {"rootPeriod", 'd', 4, 17},               {"angularMagnitude", 'd', 0.75, 2.5},
    {"radialMagnitude", 'd', 1.25, 0.5},      {"tangentialMagnitude", 'd', 0.3125, 1.125},
    {"maxRadialOvershoot", 'd', 0.1875, 0.875},    {"deformedStrandsRatio", 'd', 0.375, 0.9375},
    {"volNumOctaves", 'i', 2, 9},             {"volOctaveRatio", 'd', 0.625, 0.3125},
    {"volRootPeriod", 'd', 6, 13},            {"volStretchMagnitude", 'd', 0.5, 1.5},
    {"volTwistMagnitude", 'd', 0.75, 0.125},     {"useMap", 'b', 1, 0},
    {"adjustStrandLength", 'b', 0, 1},
};
const char* const kSetRamps[] = {"clumpWeights1",       "clumpWeights2",           "twistWeights",
                                 "splineWeights",       "EccentricityOpacity",     "StochasticDeformOpacity",
                                 "VolumeDeformOpacity"};

// Clump curve sets keep every parameter of their own: two sets given different values in all 50 (43 scalars
// and 7 ramps), switched back and forth, each shows its own again, also after the scene is saved and opened.
TEST_F(ClumpSetTest, SwitchingSetsKeepsEveryParameterOfEachSet) {
    const Network n = network();
    ASSERT_TRUE(clump(n.curve, "-createClumpCurveSet")) << errors();
    int active = -1;
    ASSERT_TRUE(plugOf(n.set, "activeIds").getValue(active));
    ASSERT_EQ(active, 1);
    const auto give = [&](bool first) {
        std::string script;
        for (const SetScalar& p : kSetScalars)
            script += "setAttr " + n.set + "." + p.name + " " + std::to_string(first ? p.a : p.b) + "; ";
        for (const char* r : kSetRamps) {
            const std::string entry = n.set + "." + r + "[0]." + r;
            script += "setAttr " + entry + "_Position " + (first ? "0.2" : "0.45") + "; ";
            script += "setAttr " + entry + "_FloatValue " + (first ? "0.7" : "0.15") + "; ";
            script += "setAttr " + entry + "_Interp " + (first ? "1" : "3") + "; ";
        }
        ASSERT_TRUE(mel(script)) << errors();
    };
    // What the node shows, after its evaluation stored it for the active set.
    const auto shown = [&] {
        MStatus stored;
        plugOf(n.set, "clumpAttributeChanged").asMObject(&stored);
        EXPECT_TRUE(stored);
        std::vector<double> out;
        for (const SetScalar& p : kSetScalars) out.push_back(plugOf(n.set, p.name).asDouble());
        for (const char* r : kSetRamps) {
            MRampAttribute ramp(node(n.set), MFnDependencyNode(node(n.set)).attribute(r));
            MIntArray indexes, interps;
            MFloatArray positions, values;
            ramp.getEntries(indexes, positions, values, interps);
            std::vector<std::array<double, 3>> keys;
            for (unsigned i = 0; i < positions.length(); ++i) keys.push_back({positions[i], values[i], double(interps[i])});
            std::sort(keys.begin(), keys.end());
            out.push_back(double(keys.size()));
            for (const auto& k : keys) out.insert(out.end(), k.begin(), k.end());
        }
        return out;
    };
    const auto switchTo = [&](int id) { ASSERT_TRUE(clump(n.set, "-switchToClumpCurveSet " + std::to_string(id))) << errors(); };
    give(true);
    const std::vector<double> first = shown();
    for (std::size_t i = 0; i < std::size(kSetScalars); ++i) EXPECT_EQ(first[i], kSetScalars[i].a) << kSetScalars[i].name;
    switchTo(0);
    give(false);
    const std::vector<double> second = shown();
    for (std::size_t i = 0; i < std::size(kSetScalars); ++i) EXPECT_EQ(second[i], kSetScalars[i].b) << kSetScalars[i].name;
    ASSERT_NE(first, second);
    for (int round = 0; round < 2; ++round) {
        switchTo(1);
        EXPECT_EQ(shown(), first) << "round " << round;
        switchTo(0);
        EXPECT_EQ(shown(), second) << "round " << round;
    }

    mavotest::TempDir dir;
    const std::string path = dir.file("sets.ma");
    const std::string furName = shapeName();
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    ASSERT_NO_FATAL_FAILURE(reopenAndEvaluate(n, path, furName));
    // The scene's first redraw evaluates the fur node, which pulls the clump tool node.
    pull();
    EXPECT_EQ(shown(), second);
    switchTo(1);
    EXPECT_EQ(shown(), first);
    switchTo(0);
    EXPECT_EQ(shown(), second);
}

// The parameters of a set that is not the active one come back from the scene as the session held them,
// to the last bit: a twist and a weight that need all of a double's digits and a ramp key that needs all of
// a float's.
TEST_F(ClumpSetTest, AnInactiveSetsParametersComeBackFromTheSceneToTheLastBit) {
    const Network n = network();
    ASSERT_TRUE(clump(n.curve, "-createClumpCurveSet")) << errors();
    const std::string key = n.set + ".clumpWeights1[0].clumpWeights1_";
    ASSERT_TRUE(mel("setAttr " + n.set + ".twist 33.333333333333336; setAttr " + n.set +
                    ".clumpWeightScaler 0.10000000000000002; setAttr " + key + "Position 0.123456789; setAttr " +
                    key + "FloatValue 0.987654321"))
        << errors();
    const auto stored = [&](int id) {
        const MObject value = plugOf(n.set, "clumpAttributes").elementByLogicalIndex(unsigned(id)).asMObject();
        MStatus status;
        MFnPluginData fn(value, &status);
        const auto* data = status ? dynamic_cast<YmMavoClumpAttribute*>(fn.data()) : nullptr;
        EXPECT_NE(data, nullptr) << id;
        return data && data->data() ? *data->data() : YMavoClumpAttrData();
    };
    MStatus evaluated;
    plugOf(n.set, "clumpAttributeChanged").asMObject(&evaluated);
    ASSERT_TRUE(evaluated);
    const YMavoClumpAttrData given = stored(1);
    ASSERT_EQ(given.twist, 33.333333333333336);
    ASSERT_EQ(given.clumpWeightScaler, 0.10000000000000002);
    ASSERT_EQ(given.clumpWeights1, (YMavoClumpAttrData::Ramp{{0.123456789f, {0.987654321f, YsplineAttr::Spline}}}));
    ASSERT_TRUE(clump(n.set, "-switchToClumpCurveSet 0")) << errors();
    plugOf(n.set, "clumpAttributeChanged").asMObject(&evaluated);

    mavotest::TempDir dir;
    const std::string path = dir.file("inactive.ma");
    const std::string furName = shapeName();
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    ASSERT_NO_FATAL_FAILURE(reopen(path, furName));
    EXPECT_TRUE(stored(1) == given) << "as the scene keeps it";
    ASSERT_TRUE(clump(n.set, "-switchToClumpCurveSet 1")) << errors();
    EXPECT_EQ(plugOf(n.set, "twist").asDouble(), 33.333333333333336);
    EXPECT_EQ(plugOf(n.set, "clumpWeightScaler").asDouble(), 0.10000000000000002);
    plugOf(n.set, "clumpAttributeChanged").asMObject(&evaluated);
    EXPECT_TRUE(stored(1) == given) << "switched to";
}

// A set whose first weight ramp holds only the host's default entry (position 0, value 0, linear) keeps a
// ramp without entries: switched to from a set whose ramp has two entries, it shows that default entry alone
// and keeps its own empty ramp, and switched back the other set shows its two entries again.
TEST_F(ClumpSetTest, SwitchingToASetWhoseRampHasNoEntriesKeepsNoEntryOfTheSetShownBefore) {
    const Network n = network();
    ASSERT_TRUE(clump(n.curve, "-createClumpCurveSet")) << errors();
    const std::string ramp = n.set + ".clumpWeights1";
    const auto entry = [&](int i, const char* position, const char* value, const char* interp) {
        const std::string e = ramp + "[" + std::to_string(i) + "].clumpWeights1_";
        return "setAttr " + e + "Position " + position + "; setAttr " + e + "FloatValue " + value +
               "; setAttr " + e + "Interp " + interp + "; ";
    };
    // The ramp's entries on the node, by position, after the node's evaluation stored them for the active
    // set.
    using Keys = std::vector<std::array<float, 3>>;
    const auto shown = [&] {
        MStatus evaluated;
        plugOf(n.set, "clumpAttributeChanged").asMObject(&evaluated);
        EXPECT_TRUE(evaluated);
        MRampAttribute fn(node(n.set), YmMavoClumpCurveSet::ia_clumpWeight);
        MIntArray indexes, interps;
        MFloatArray positions, values;
        fn.getEntries(indexes, positions, values, interps);
        Keys keys;
        for (unsigned i = 0; i < positions.length(); ++i)
            keys.push_back({positions[i], values[i], float(interps[i])});
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    const auto stored = [&](int id) { return storedParameters(n, unsigned(id)).clumpWeights1; };
    const auto switchTo = [&](int id) {
        ASSERT_TRUE(clump(n.set, "-switchToClumpCurveSet " + std::to_string(id))) << errors();
    };
    // Set 1 (active): two entries.
    ASSERT_TRUE(mel(entry(0, "0.2", "0.7", "1") + entry(1, "0.8", "0.3", "2"))) << errors();
    const Keys two = {{0.2f, 0.7f, float(MRampAttribute::kLinear)},
                      {0.8f, 0.3f, float(MRampAttribute::kSmooth)}};
    ASSERT_EQ(shown(), two);
    const YMavoClumpAttrData::Ramp twoStored = {{0.2f, {0.7f, YsplineAttr::interpType(0)}},
                                                {0.8f, {0.3f, YsplineAttr::interpType(3)}}};
    ASSERT_EQ(stored(1), twoStored);
    // Set 0: the host's default entry alone, a ramp without entries.
    switchTo(0);
    ASSERT_TRUE(mel(entry(0, "0", "0", "1"))) << errors();
    const Keys hostDefault = {{0.0f, 0.0f, float(MRampAttribute::kLinear)}};
    ASSERT_EQ(shown(), hostDefault);
    ASSERT_TRUE(stored(0).empty());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        switchTo(1);
        EXPECT_EQ(shown(), two);
        EXPECT_EQ(stored(1), twoStored);
        EXPECT_TRUE(stored(0).empty());
        switchTo(0);
        EXPECT_EQ(shown(), hostDefault) << "no entry of set 1 stays";
        EXPECT_TRUE(stored(0).empty()) << "nothing of set 1 is stored into set 0";
        EXPECT_EQ(stored(1), twoStored);
    }
}

// A setAttr that makes a ramp entry is one undo step whose undo gives the set its parameters back: the host
// leaves the entry it made at its defaults (position 0, value 0, linear) beside the entry at position 0, and
// an entry at those untouched defaults replaces none.
TEST_F(ClumpSetTest, UndoingTheSetAttrThatMadeARampEntryGivesTheSetsParametersBack) {
    const Network n = network();
    const auto stored = [&] { return storedParameters(n, 0); };
    const YMavoClumpAttrData before = stored();
    const YMavoClumpAttrData::Ramp one = {{0.0f, {1.0f, YsplineAttr::Spline}}};
    ASSERT_EQ(before.clumpWeights1, one);
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::executeMel("setAttr " + n.set + ".clumpWeights1[1].clumpWeights1_Position 1"))
        << errors();
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    const YMavoClumpAttrData made = stored();
    const YMavoClumpAttrData::Ramp two = {{0.0f, {1.0f, YsplineAttr::Spline}},
                                          {1.0f, {0.0f, YsplineAttr::Linear}}};
    EXPECT_EQ(made.clumpWeights1, two);
    ASSERT_TRUE(mayasim::undo());
    MRampAttribute ramp(node(n.set), YmMavoClumpCurveSet::ia_clumpWeight);
    EXPECT_EQ(ramp.getNumEntries(), 2u) << "the host keeps the entry the setAttr made";
    EXPECT_TRUE(stored() == before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(stored() == made);
}

// A key given the host's default values (0, linear) and dragged onto the root, where another key lies,
// replaces that key as a key placed there with other values does: what set the entry last, the user and not
// an undo, tells it from the entry an undo leaves at those values. Its undo gives both keys back, its redo
// the dragged key, and the undo of the setAttr that made the entry the one key at the root.
TEST_F(ClumpSetTest, ARampKeyDraggedOntoTheRootAtTheHostsDefaultValuesReplacesTheKeyThere) {
    const Network n = network();
    const auto stored = [&] { return storedParameters(n, 0).clumpWeights1; };
    const std::string entry = n.set + ".clumpWeights1[1].clumpWeights1_";
    const YMavoClumpAttrData::Ramp one = {{0.0f, {1.0f, YsplineAttr::Spline}}};
    ASSERT_EQ(stored(), one);
    const YMavoClumpAttrData::Ramp two = {{0.0f, {1.0f, YsplineAttr::Spline}},
                                          {1.0f, {0.0f, YsplineAttr::Linear}}};
    ASSERT_TRUE(mel("setAttr " + entry + "Position 1")) << errors();
    ASSERT_TRUE(mel("setAttr " + entry + "FloatValue 0")) << errors();
    EXPECT_EQ(stored(), two);
    ASSERT_TRUE(mel("setAttr " + entry + "Position 0")) << errors();
    const YMavoClumpAttrData::Ramp dragged = {{0.0f, {0.0f, YsplineAttr::Linear}}};
    EXPECT_EQ(stored(), dragged) << "the dragged key replaces the one at the root";
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(stored(), two);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(stored(), dragged);
    ASSERT_TRUE(mayasim::undo() && mayasim::undo() && mayasim::undo());
    EXPECT_EQ(stored(), one) << "the undo left the entry at the host's defaults, beside the one at the root";
    ASSERT_TRUE(mayasim::redo() && mayasim::redo() && mayasim::redo());
    EXPECT_EQ(stored(), dragged);
}

// A key placed on a position another key holds replaces it, by setAttr as a user places it; the undo of each
// setAttr gives the set its parameters and the groom its shapes back. A scene saved with the two entries at
// one position reads them the same way after it is opened: its first edit clumps as it did before saving.
TEST_F(ClumpSetTest, ARampKeyPlacedOnAnOccupiedPositionReplacesTheKeyThere) {
    const Network n = network();
    const auto stored = [&] { return storedParameters(n, 0).clumpWeights1; };
    const auto groomNow = [&] {
        pull();
        return positions();
    };
    const std::string entry = n.set + ".clumpWeights1";
    // A weight falling from 1 at the root to 0 at the tip.
    ASSERT_TRUE(mel("setAttr " + entry + "[0].clumpWeights1_FloatValue 1; setAttr " + entry +
                    "[1].clumpWeights1_Position 1; setAttr " + entry + "[1].clumpWeights1_FloatValue 0"))
        << errors();
    const YMavoClumpAttrData::Ramp falling = {{0.0f, {1.0f, YsplineAttr::Spline}},
                                              {1.0f, {0.0f, YsplineAttr::Linear}}};
    ASSERT_EQ(stored(), falling);
    const std::vector<Yvec3<float>> fallingGroom = groomNow();
    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel("setAttr " + entry + "[2].clumpWeights1_Position 1")) << errors();
    ASSERT_TRUE(mel("setAttr " + entry + "[2].clumpWeights1_FloatValue 1")) << errors();
    ASSERT_EQ(mayasim::undoQueuePosition(), steps + 2);
    const YMavoClumpAttrData::Ramp flat = {{0.0f, {1.0f, YsplineAttr::Spline}}, {1.0f, {1.0f, YsplineAttr::Linear}}};
    EXPECT_EQ(stored(), flat) << "the later entry at position 1 is read";
    const std::vector<Yvec3<float>> flatGroom = groomNow();
    EXPECT_FALSE(flatGroom == fallingGroom) << "the new key clumps the groom";
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(stored(), (YMavoClumpAttrData::Ramp{{0.0f, {1.0f, YsplineAttr::Spline}},
                                                  {1.0f, {0.0f, YsplineAttr::Linear}}}))
        << "the entry placed at 1 with its value at the default";
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(stored(), falling) << "the undo left the entry at the host's defaults, beside the one at 0";
    EXPECT_TRUE(groomNow() == fallingGroom);
    ASSERT_TRUE(mayasim::redo());
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(stored(), flat);
    EXPECT_TRUE(groomNow() == flatGroom);

    // The same edits before saving and after opening read the keys the same way and clump the groom the same.
    const std::vector<std::string> edits = {"setAttr " + entry + "[0].clumpWeights1_FloatValue 0.5",
                                            "setAttr " + n.set + ".twist 90"};
    const auto edit = [&](const std::string& command) {
        EXPECT_TRUE(mel(command)) << errors();
        return std::make_pair(stored(), groomNow());
    };
    mavotest::TempDir dir;
    const std::string path = dir.file("keys.ma");
    const std::string furName = shapeName();
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    std::vector<std::pair<YMavoClumpAttrData::Ramp, std::vector<Yvec3<float>>>> before;
    for (const std::string& e : edits) before.push_back(edit(e));
    EXPECT_EQ(before[0].first, (YMavoClumpAttrData::Ramp{{0.0f, {0.5f, YsplineAttr::Spline}},
                                                         {1.0f, {1.0f, YsplineAttr::Linear}}}));
    EXPECT_FALSE(before[1].second == before[0].second) << "the twist moves the clump";
    ASSERT_NO_FATAL_FAILURE(reopenAndEvaluate(n, path, furName));
    EXPECT_EQ(MRampAttribute(node(n.set), YmMavoClumpCurveSet::ia_clumpWeight).getNumEntries(), 3u);
    EXPECT_EQ(stored(), flat);
    EXPECT_TRUE(groomNow() == flatGroom) << "as saved";
    for (std::size_t i = 0; i < edits.size(); ++i) {
        const auto opened = edit(edits[i]);
        EXPECT_EQ(opened.first, before[i].first) << edits[i];
        ASSERT_EQ(opened.second.size(), before[i].second.size());
        float largest = 0;
        for (std::size_t v = 0; v < opened.second.size(); ++v)
            largest = std::max(largest, (opened.second[v] - before[i].second[v]).length());
        EXPECT_TRUE(opened.second == before[i].second) << edits[i] << " after opening, by up to " << largest;
    }
}

std::multiset<std::string> sortedLines(const std::string& text) {
    std::multiset<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.insert(line);
    return lines;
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

TEST_F(ClumpSetTest, EmptySetGroupsAreRemovedUndoablyAndGroupsInUseStay) {
    const Network n = network();
    // One clump curve in set 0: the group is in use.
    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_TRUE(clump(n.set, "-pruneClumpCurveSet"));
    EXPECT_FALSE(setGroup(n.set, 0).empty());
    EXPECT_EQ(mayasim::undoQueuePosition(), steps) << "nothing removed, nothing to undo";
    // The curve moves into a new set 1: group 0 is empty and goes, until undone.
    ASSERT_TRUE(clump(n.curve, "-createClumpCurveSet"));
    const std::string group0 = setGroup(n.set, 0);
    ASSERT_FALSE(group0.empty());
    const std::string before = sceneText();
    ASSERT_TRUE(clump(n.set, "-pruneClumpCurveSet"));
    EXPECT_NE(warnings().find(" YmMavoClump: remove empty clump set group: " + group0), std::string::npos);
    EXPECT_TRUE(setGroup(n.set, 0).empty());
    EXPECT_FALSE(setGroup(n.set, 1).empty());
    const std::string after = sceneText();
    // The same statements; the host lists restored connections last.
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(sortedLines(sceneText()), sortedLines(before));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(sortedLines(sceneText()), sortedLines(after));
    EXPECT_FALSE(clump(shapeName(), "-pruneClumpCurveSet"));
    EXPECT_NE(errors().find("YmMavoClump: please select a ymMavoClumpCurveSet node"), std::string::npos);
}

TEST_F(ClumpSetTest, CurvesMoveToAnotherSet) {
    const Network n = network();
    ASSERT_TRUE(clump(n.curve, "-createClumpCurveSet"));
    const std::string group0 = setGroup(n.set, 0);
    ASSERT_FALSE(group0.empty());
    ASSERT_TRUE(clump(n.curve + " " + group0, "-moveCurveToSet")) << errors();
    EXPECT_NE(
        warnings().find("YmMavoClump : move curves to Non-Active set 0, you won't see immediate results"),
        std::string::npos);
    MFnDagNode curve(node(n.curve));
    EXPECT_EQ(std::string(MFnDependencyNode(curve.parent(0)).name().asChar()), group0);
    EXPECT_TRUE(curve.isLocked());
    MSelectionList list;
    MDagPath shape;
    ASSERT_TRUE(list.add(n.curve.c_str()) && list.getDagPath(0, shape) && shape.extendToShape());
    int id = -1;
    ASSERT_TRUE(MFnDependencyNode(shape.node()).findPlug("setID", true).getValue(id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(clump(n.curve, "-moveCurveToSet"));
    EXPECT_NE(errors().find("YmMavoClump : please select a bunch of clump curves and a right set group"),
              std::string::npos);
}

TEST_F(ClumpSetTest, EnablingAndClearingClumpsMasksTheFur) {
    const Network n = network();
    bool changed = false;
    ASSERT_TRUE(plugOf(n.tool, "clumpChanged").getValue(changed));
    bool edited = false;
    ASSERT_TRUE(plugOf(n.tool, "clumpEdited").getValue(edited));
    ASSERT_TRUE(clump(n.curve, "-setEnabledByClumpCurves 7")) << errors();
    bool useMask = false;
    ASSERT_TRUE(plug("useMaskStrands").getValue(useMask));
    EXPECT_TRUE(useMask);
    const MIntArray members = maskStrands();
    EXPECT_GT(members.length(), 0u);
    bool after = edited;
    ASSERT_TRUE(plugOf(n.tool, "clumpEdited").getValue(after));
    EXPECT_NE(after, edited) << "the tool node evaluates again";
    // No set: no clump's members are shown, the mask stays on (the clump tool's mask keeps the
    // unclumped strands); set 0 shows its clump again.
    ASSERT_TRUE(clump(n.set, "-setEnabledClumps -1")) << errors();
    ASSERT_TRUE(plug("useMaskStrands").getValue(useMask));
    EXPECT_TRUE(useMask);
    const std::vector<int> none = ints(maskStrands());
    ASSERT_TRUE(clump(n.set, "-setEnabledClumps 0"));
    EXPECT_EQ(ints(maskStrands()), ints(members));
    const std::vector<int> all = ints(members);
    for (int strand : none) EXPECT_NE(std::find(all.begin(), all.end(), strand), all.end()) << strand;
    // Cleared through the set node's tool node.
    ASSERT_TRUE(clump(n.set, "-clearEnabledClumps")) << errors();
    ASSERT_TRUE(plug("useMaskStrands").getValue(useMask));
    EXPECT_FALSE(useMask);
    EXPECT_EQ(maskStrands().length(), 0u);
    EXPECT_FALSE(clump(shapeName(), "-clearEnabledClumps"));
    EXPECT_NE(
        errors().find("YmMavoClump: please select a ymMavoClumpToolNode or a ymMavoClumpCurveSet node."),
        std::string::npos);
    EXPECT_FALSE(clump(shapeName(), "-setEnabledClumps 0"));
    EXPECT_NE(errors().find("YmMavoClump: please select a YmMavoClumpCurveSet node"), std::string::npos);
    EXPECT_FALSE(clump(shapeName(), "-recalculateClumpMeshMembership"));
    EXPECT_NE(errors().find("YmMavoClump: please select a YmMavoClumpCurveSet node."), std::string::npos);
    ASSERT_TRUE(plugOf(n.tool, "clumpEdited").getValue(edited));
    ASSERT_TRUE(clump(n.set, "-recalculateClumpMeshMembership")) << errors();
    ASSERT_TRUE(plugOf(n.tool, "clumpEdited").getValue(after));
    EXPECT_NE(after, edited);
    // The clump curve operations run and make the node evaluate again.
    for (const char* op : {"-rebindMembershipForActiveSet", "-resetClumpStrandLength",
                           "-jitterClumpStrands 0.5 1.5", "-editClumpsWithinRadius 0.3"}) {
        ASSERT_TRUE(plugOf(n.tool, "clumpEdited").getValue(edited));
        EXPECT_TRUE(clump(n.curve, op)) << op << errors();
        ASSERT_TRUE(plugOf(n.tool, "clumpEdited").getValue(after));
        EXPECT_NE(after, edited) << op;
    }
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
