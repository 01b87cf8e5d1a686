// The vertex-copy command run from MEL as a user runs it: its own argument parsing, help, bind
// with its node, history copy, connections and control attributes, the queries, selection and node
// state, and undo that leaves the scene as it was.

#include <gtest/gtest.h>
#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnSingleIndexedComponent.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "mavotest/TempDir.h"
#include "vertcopy/YmVertCopyOptions.h"
#include "vertcopy/maya/YmVertCopyCmd.h"
#include "vertcopy/maya/YmVertCopyNode.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Node = ymVertCopy::ymVertCopyNode;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<int> toVector(const MIntArray& a) {
    std::vector<int> out;
    for (unsigned k = 0; k < a.length(); ++k) out.push_back(a[k]);
    return out;
}

struct VertCopyCmd : ::testing::Test {
    mayasim::Session session;

    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("ymVertCopy", Node::id, Node::creator, Node::initialize));
        ASSERT_TRUE(mayasim::registerCommand("ymVertCopy", ymVertCopy::ymVertCopyCmd::creator));
        mayasim::clearMessages();
    }

    // A mesh strip of n vertices (two rows) named <name> with shape <name>Shape, moved by offset.
    MDagPath strip(const char* name, int n, double offset) {
        MPointArray pts;
        for (int i = 0; i < n; ++i) pts.append(MPoint(i / 2 + offset, i % 2, 0));
        MIntArray counts, connects;
        for (int q = 0; q + 1 < (n + 1) / 2; ++q) {
            counts.append(4);
            for (int v : {2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1}) connects.append(v);
        }
        MFnMesh fn;
        MObject xf = fn.create(n, int(counts.length()), pts, counts, connects, MObject::kNullObj);
        MFnDagNode(xf).setName(name);
        MFnDependencyNode(fn.object()).setName(MString(name) + "Shape");
        MDagPath path;
        MDagPath::getAPathTo(fn.object(), path);
        return path;
    }

    // Texture coordinates (x / 10, y) at every vertex of a strip made by strip().
    void stripUVs(const MDagPath& shape) {
        MFnMesh fn(shape);
        MPointArray pts;
        fn.getPoints(pts);
        MFloatArray us, vs;
        for (unsigned k = 0; k < pts.length(); ++k) {
            us.append(float(k / 2) / 10.0f);
            vs.append(float(k % 2));
        }
        ASSERT_TRUE(fn.setUVs(us, vs));
        MIntArray counts, ids;
        for (int q = 0; q + 1 < int(pts.length() + 1) / 2; ++q) {
            counts.append(4);
            for (int v : {2 * q, 2 * q + 2, 2 * q + 3, 2 * q + 1}) ids.append(v);
        }
        ASSERT_TRUE(fn.assignUVs(counts, ids));
    }
    std::vector<int> storedInts(const char* nodeName, const char* attr, unsigned i) {
        MObject d = plug(nodeName, attr).elementByLogicalIndex(i).asMObject();
        if (d.isNull()) return {};
        return toVector(MFnIntArrayData(d).array());
    }

    MStatus mel(const std::string& text, MCommandResult* result = nullptr) {
        MCommandResult r;
        return mayasim::executeMel(text, result ? *result : r);
    }
    std::vector<std::string> errors() { return mayasim::messageTexts(mayasim::MessageKind::Error); }
    std::vector<std::string> warnings() { return mayasim::messageTexts(mayasim::MessageKind::Warning); }

    MPointArray points(const MDagPath& shape) {
        MPointArray pts;
        MFnMesh(shape).getPoints(pts);
        return pts;
    }
    std::vector<int> ints(const std::string& text) {
        MCommandResult r;
        EXPECT_TRUE(mel(text, &r)) << text;
        MIntArray a;
        r.getResult(a);
        return toVector(a);
    }
    int intResult(const std::string& text) {
        MCommandResult r;
        EXPECT_TRUE(mel(text, &r)) << text;
        int v = -1;
        EXPECT_TRUE(r.getResult(v)) << text;
        return v;
    }
    std::string sceneText(const std::string& path) {
        EXPECT_TRUE(MFileIO::saveAs(MString(path.c_str()), "mayaAscii", true));
        std::string text = readFile(path);
        // The writer stamps its run; the rest of the text is the scene.
        std::string out;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);)
            if (line.rfind("//Name:", 0) != 0 && line.rfind("// End of", 0) != 0 &&
                line.rfind("//Last modified", 0) != 0 && line.find("fileInfo") == std::string::npos)
                out += line + "\n";
        return out;
    }
    MObject node(const char* name) { return mayasim::findNode(name); }
    MPlug plug(const char* nodeName, const char* attr) {
        return MFnDependencyNode(node(nodeName)).findPlug(attr, true);
    }
    std::string sourceOf(const MPlug& p) {
        MPlugArray in;
        if (!p.connectedTo(in, true, false) || in.length() == 0) return "";
        return in[0].name().asChar();
    }
};

// Every option with the value it needs, long names first so the second of a pair can be short.
std::string withValue(int opt, bool shortName) {
    std::string s = std::string("-") + (shortName ? ymVertCopy::have_t::_shortname[opt] : ymVertCopy::have_t::_name[opt]);
    switch (opt) {
    case ymVertCopy::have_t::maxdist: return s + " 0.5";
    case ymVertCopy::have_t::relative: return s + " 0.25";
    case ymVertCopy::have_t::sourcemat:
    case ymVertCopy::have_t::drivenmat: return s + " someTransform";
    case ymVertCopy::have_t::sourceuvset:
    case ymVertCopy::have_t::drivenuvset: return s + " map1";
    case ymVertCopy::have_t::nodestate: return s + " Normal";
    default: return s;
    }
}

TEST_F(VertCopyCmd, EveryOptionPairIsAcceptedOrRefusedAndAllProblemsAreShownFirst) {
    using ymVertCopy::have_t;
    for (int a = 0; a < have_t::NOPT; ++a) {
        for (int b = 0; b < have_t::NOPT; ++b) {
            mayasim::clearMessages();
            const std::string cmd = "ymVertCopy " + withValue(a, false) + " " + withValue(b, true);
            const MStatus st = mel(cmd);
            const std::vector<std::string> errs = errors();
            const std::string an = have_t::_name[a], bn = have_t::_name[b];
            const std::string conflict =
                a == b ? "Only specify -" + bn + " once" : "Using -" + an + " conflicts with using -" + bn;
            bool reported = false;
            for (const std::string& e : errs) reported = reported || e.find(conflict) != std::string::npos;
            if (have_t::compatible(have_t::OPT(a), have_t::OPT(b))) {
                EXPECT_FALSE(reported) << cmd;
            } else {
                EXPECT_TRUE(reported) << cmd;
                EXPECT_FALSE(st) << cmd;
            }
        }
    }
}

TEST_F(VertCopyCmd, ParsingGoesOnToTheEndAndReportsEveryProblem) {
    strip("A", 4, 0);
    const MStatus st = mel("ymVertCopy -maxdist abc -bogus -nodestate wait nosuch -relative -bind -b A");
    EXPECT_FALSE(st);
    const std::vector<std::string> want = {
        "Need maximum distance for coincidence after -maxdist", "Cannot find abc", "Unrecognized option: -bogus",
        "Need 0, Normal, 1, HasNoEffect, 2, or Blocking after -nodestate", "Cannot find nosuch",
        "Need relative mode value after -relative"};
    const std::vector<std::string> errs = errors();
    ASSERT_EQ(errs.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k) EXPECT_NE(errs[k].find(want[k]), std::string::npos) << errs[k];

    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymVertCopy"));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("Specify operation or use -help"), std::string::npos);

    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymVertCopy -maxdist 0.5 -maxdist 1 -nuv -h -Help"));
    const std::vector<std::string> more = {"Only specify -maxdist once", "Unrecognized option: -nuv",
                                           "Unrecognized option: -h", "Unrecognized option: -Help"};
    ASSERT_EQ(errors().size(), more.size());
    for (size_t k = 0; k < more.size(); ++k) EXPECT_NE(errors()[k].find(more[k]), std::string::npos);
}

TEST_F(VertCopyCmd, HelpIsTheDocumentedTextByteForByteAndWinsOverOtherProblems) {
    const char* src = std::getenv("MAVO_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    const std::string expected = readFile(std::string(src) + "/tests/vertcopymaya/data/vertcopy-help.txt");
    ASSERT_GT(expected.size(), 10000u);
    MCommandResult r;
    ASSERT_TRUE(mel("ymVertCopy -help -bogus", &r));
    MString text;
    ASSERT_TRUE(r.getResult(text));
    EXPECT_EQ(std::string(text.asChar()), expected);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("Unrecognized option: -bogus"), std::string::npos);
    // Help is no scene edit: nothing to undo.
    EXPECT_EQ(mayasim::undoQueueLength(), 0u);
}

TEST_F(VertCopyCmd, BindMakesNodeHistoryCopyConnectionsAndAttributesAndOneUndoRestoresTheScene) {
    mavotest::TempDir dir;
    const MDagPath a = strip("A", 8, 0), b = strip("B", 8, 0);
    mel("select -cl");
    const std::string before = sceneText(dir.file("before.ma"));

    MCommandResult r;
    ASSERT_TRUE(mel("ymVertCopy -bind A B", &r));
    MString drivenName;
    r.getResult(drivenName);
    EXPECT_EQ(std::string(drivenName.asChar()), "|B|BShape");

    ASSERT_FALSE(node("ymVertCopy1").isNull());
    MObject copy = node("BShape_before_vertcopy1_");
    ASSERT_FALSE(copy.isNull());
    EXPECT_TRUE(MFnDagNode(copy).isIntermediateObject());
    EXPECT_EQ(sourceOf(plug("BShape", "inMesh")), "ymVertCopy1.oDrivenGeo");
    EXPECT_EQ(sourceOf(plug("ymVertCopy1", "iDrivenGeo")), "BShape_before_vertcopy1_.outMesh");
    EXPECT_EQ(sourceOf(plug("ymVertCopy1", "iSourceGeo").elementByLogicalIndex(0)), "AShape.outMesh");
    EXPECT_EQ(sourceOf(plug("ymVertCopy1", "iSourceMat").elementByLogicalIndex(0)), "A.worldMatrix[0]");
    EXPECT_EQ(sourceOf(plug("ymVertCopy1", "iSourceInv").elementByLogicalIndex(0)), "B.worldInverseMatrix[0]");
    EXPECT_EQ(sourceOf(plug("ymVertCopy1", "iSourceW0").elementByLogicalIndex(0)), "AShape.ymVertCopySrc0");
    EXPECT_EQ(sourceOf(plug("ymVertCopy1", "iSourceW1").elementByLogicalIndex(0)), "AShape.ymVertCopySrc1");
    EXPECT_EQ(sourceOf(plug("ymVertCopy1", "iDrivenW0")), "BShape.ymVertCopyDrv0");
    EXPECT_EQ(sourceOf(plug("ymVertCopy1", "iDrivenW1")), "BShape.ymVertCopyDrv1");
    EXPECT_TRUE(plug("AShape", "ymVertCopyRel").isNull()) << "only -relative adds it";
    EXPECT_EQ(plug("ymVertCopy1", "numSource").asInt(), 1);
    // The driven shape ends up selected.
    MSelectionList sel;
    MGlobal::getActiveSelectionList(sel);
    ASSERT_EQ(sel.length(), 1u);

    // The correspondence of identical shapes is the identity, indexed by the source.
    const std::vector<int> pairs = ints("ymVertCopy -getpairs A B");
    ASSERT_EQ(pairs.size(), 16u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(pairs[size_t(2 * k)], k);
        EXPECT_EQ(pairs[size_t(2 * k + 1)], k);
    }
    EXPECT_EQ(intResult("ymVertCopy -numundriven B"), 0);

    // Moving a source vertex moves its driven partner.
    MPointArray pa = points(a);
    pa[3] = MPoint(5, 6, 7);
    MFnMesh(a).setPoints(pa);
    EXPECT_EQ(points(b)[3], MPoint(5, 6, 7));

    pa[3] = MPoint(1, 1, 0);
    MFnMesh(a).setPoints(pa);

    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(node("ymVertCopy1").isNull());
    EXPECT_TRUE(node("BShape_before_vertcopy1_").isNull());
    EXPECT_TRUE(plug("AShape", "ymVertCopySrc0").isNull());
    EXPECT_EQ(sceneText(dir.file("after.ma")), before);
}

TEST_F(VertCopyCmd, TwoHalfWeightSourcesLeaveThreeQuartersAndADrivenWeightOfZeroPutsItBack) {
    strip("A", 4, 0);
    strip("C", 4, 0);
    const MDagPath b = strip("B", 4, 0);
    ASSERT_TRUE(mel("ymVertCopy -bind A C B"));
    EXPECT_EQ(plug("ymVertCopy1", "numSource").asInt(), 2);
    ASSERT_TRUE(mel("setAttr AShape.ymVertCopySrc1 0.5; setAttr CShape.ymVertCopySrc1 0.5;"));
    ASSERT_TRUE(mel("setAttr A.tz 4; setAttr C.tz 4;"));
    for (unsigned k = 0; k < 4; ++k) EXPECT_NEAR(points(b)[k].z, 3.0, 1e-9) << k;
    ASSERT_TRUE(mel("setAttr BShape.ymVertCopyDrv1 0"));
    for (unsigned k = 0; k < 4; ++k) EXPECT_NEAR(points(b)[k].z, 0.0, 1e-9) << k;
}

TEST_F(VertCopyCmd, MatchPairsByIndexUpToTheSmallerShape) {
    strip("S", 10, 3);
    strip("D", 8, 0);
    ASSERT_TRUE(mel("ymVertCopy -bind -match S D"));
    EXPECT_EQ(plug("ymVertCopy1", "iSourceTopo").elementByLogicalIndex(0).asShort(), 1);
    const std::vector<int> pairs = ints("ymVertCopy -getpairs S D");
    ASSERT_EQ(pairs.size(), 16u);
    for (int k = 0; k < 8; ++k) EXPECT_EQ(pairs[size_t(2 * k)], k);
    EXPECT_EQ(intResult("ymVertCopy -nud D"), 0);
    EXPECT_TRUE(warnings().empty());
}

TEST_F(VertCopyCmd, PositionMapsAreIndexedByTheSmallerSideAndUndrivenVerticesAreCounted) {
    // The source covers the driven strip's first six vertices only.
    strip("S", 6, 0);
    strip("D", 10, 0);
    ASSERT_TRUE(mel("ymVertCopy -bind S D"));
    const std::vector<int> pairs = ints("ymVertCopy -gp S D");
    ASSERT_EQ(pairs.size(), 12u);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(pairs[size_t(2 * k)], k);
        EXPECT_EQ(pairs[size_t(2 * k + 1)], k);
    }
    mayasim::clearMessages();
    EXPECT_EQ(intResult("ymVertCopy -numundriven D"), 4);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("Note that 4 vertices of DShape are undriven via ymVertCopy node ymVertCopy1"),
              std::string::npos)
        << warnings()[0];

    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymVertCopy -getpairs D"));
    EXPECT_NE(errors()[0].find("Select or specify one source and one driven geometry shape"), std::string::npos);
    strip("X", 4, 0);
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymVertCopy -getpairs X D"));
    EXPECT_NE(errors()[0].find("The ymVertCopy node driving DShape is not connected from XShape"), std::string::npos)
        << errors()[0];
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymVertCopy -numundriven X"));
    EXPECT_NE(errors()[0].find("Could not find a ymVertCopy node driving XShape"), std::string::npos);
}

// numSource lowered below a connected source takes that source out of the node's work: the count of undriven
// vertices counts only the sources below numSource, as the node drives only from them (the source at index
// numSource itself too).
TEST_F(VertCopyCmd, UndrivenVerticesCountOnlyTheSourcesBelowNumSource) {
    strip("S", 6, 0);
    const MDagPath t = strip("T", 10, 0), d = strip("D", 10, 0);
    ASSERT_TRUE(mel("ymVertCopy -bind S D"));
    ASSERT_TRUE(mel("ymVertCopy -bind -match T D"));
    ASSERT_EQ(plug("ymVertCopy1", "numSource").asInt(), 2);
    EXPECT_EQ(intResult("ymVertCopy -numundriven D"), 0);
    ASSERT_TRUE(mel("setAttr ymVertCopy1.numSource 1"));
    MPointArray pt = points(t);
    pt[8] = MPoint(-4, -5, -6);
    MFnMesh(t).setPoints(pt);
    EXPECT_NE(points(d)[8], MPoint(-4, -5, -6)) << "the node no longer drives from T";
    mayasim::clearMessages();
    EXPECT_EQ(intResult("ymVertCopy -numundriven D"), 4);
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("Note that 4 vertices of DShape are undriven"), std::string::npos)
        << warnings()[0];
}

// The sources' map lengths pulled whole before any element (a getAttr of the array, a count of its
// elements, a connection of the whole array), after two binds and after the source count is lowered: each
// length read after it is the source's map length as its own pull gives it (0 past the count), not 0 or the
// length before the edit.
TEST_F(VertCopyCmd, TheMapLengthsPulledWholeAreEachSourcesAsItsElementsOwnPull) {
    strip("S", 6, 0);
    strip("T", 8, 0);
    strip("D", 10, 0);
    ASSERT_TRUE(mel("ymVertCopy -bind S D"));
    ASSERT_TRUE(mel("ymVertCopy -bind T D"));
    const auto mapLength = [&](unsigned i) {
        const MObject d = plug("ymVertCopy1", "vertMap").elementByLogicalIndex(i).asMObject();
        return d.isNull() ? 0 : int(MFnIntArrayData(d).array().length());
    };
    const int lengths[] = {mapLength(0), mapLength(1)};
    ASSERT_GT(lengths[0], 0);
    ASSERT_GT(lengths[1], 0);
    ASSERT_NE(lengths[0], lengths[1]);
    for (const int sources : {2, 1}) {
        SCOPED_TRACE(sources);
        ASSERT_TRUE(mel("setAttr ymVertCopy1.numSource " + std::to_string(sources)));
        plug("ymVertCopy1", "vertMapLen").evaluateNumElements();
        for (unsigned i = 0; i < 2; ++i)
            EXPECT_EQ(plug("ymVertCopy1", "vertMapLen").elementByLogicalIndex(i).asInt(),
                      int(i) < sources ? lengths[i] : 0)
                << i;
    }
}

TEST_F(VertCopyCmd, SelectAndNodeStateWorkOnTheChosenNodesAndUndo) {
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymVertCopy -select -all"));
    EXPECT_NE(errors()[0].find("There are no ymVertCopy nodes"), std::string::npos);

    strip("A", 4, 0);
    const MDagPath b = strip("B", 4, 0);
    ASSERT_TRUE(mel("ymVertCopy -bind A B"));
    ASSERT_TRUE(mel("select -cl"));
    MCommandResult r;
    ASSERT_TRUE(mel("ymVertCopy -select", &r));
    MStringArray names;
    r.getResult(names);
    ASSERT_EQ(names.length(), 1u);
    EXPECT_EQ(std::string(names[0].asChar()), "ymVertCopy1");
    MSelectionList sel;
    MGlobal::getActiveSelectionList(sel);
    EXPECT_EQ(sel.length(), 1u);
    ASSERT_TRUE(mayasim::undo());
    MGlobal::getActiveSelectionList(sel);
    EXPECT_EQ(sel.length(), 0u);

    // Node state 1 passes the driven input through; the name forms and 10 behave as documented.
    ASSERT_TRUE(mel("setAttr A.tz 2"));
    EXPECT_NEAR(points(b)[0].z, 2.0, 1e-9);
    ASSERT_TRUE(mel("ymVertCopy -nodestate HasNoEffect B"));
    EXPECT_EQ(plug("ymVertCopy1", "nodeState").asShort(), 1);
    EXPECT_NEAR(points(b)[0].z, 0.0, 1e-9);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(plug("ymVertCopy1", "nodeState").asShort(), 0);
    EXPECT_NEAR(points(b)[0].z, 2.0, 1e-9);
    ASSERT_TRUE(mel("ymVertCopy -nds b -all"));
    EXPECT_EQ(plug("ymVertCopy1", "nodeState").asShort(), 2);
    EXPECT_FALSE(mel("ymVertCopy -nds 10 -all"));
    ASSERT_TRUE(mel("ymVertCopy -nds waiting-blocking ymVertCopy1"));
    EXPECT_EQ(plug("ymVertCopy1", "nodeState").asShort(), 10);
}

TEST_F(VertCopyCmd, ControlAttributesAreAddedConnectedAndWarnedAboutWithoutGeometry) {
    mel("select -cl");
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymVertCopy -addsourcemap -adddrivenmap -relative 0.5"));
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_NE(warnings()[0].find("Select or specify geometry for -addsourcemap, -adddrivenmap, and -relative"),
              std::string::npos)
        << warnings()[0];
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymVertCopy -adddrivenmap"));
    EXPECT_NE(warnings()[0].find("Select or specify geometry for -adddrivenmap"), std::string::npos);

    strip("A", 6, 0);
    strip("B", 6, 0);
    ASSERT_TRUE(mel("ymVertCopy -bind A B"));
    ASSERT_TRUE(mel("ymVertCopy -addsourcemap -relative 1.5 A"));
    EXPECT_EQ(sourceOf(plug("ymVertCopy1", "iSourceW").elementByLogicalIndex(0)), "AShape.ymVertCopySrc");
    EXPECT_EQ(sourceOf(plug("ymVertCopy1", "iSourceRel").elementByLogicalIndex(0)), "AShape.ymVertCopyRel");
    EXPECT_DOUBLE_EQ(plug("AShape", "ymVertCopyRel").asDouble(), 1.0);
    MCommandResult r;
    ASSERT_TRUE(mel("getAttr AShape.ymVertCopySrc", &r));
    MDoubleArray map;
    r.getResult(map);
    ASSERT_EQ(map.length(), 6u);
    for (unsigned k = 0; k < 6; ++k) EXPECT_EQ(map[k], 1.0);
    ASSERT_TRUE(mel("ymVertCopy -adddrivenmap B"));
    EXPECT_EQ(sourceOf(plug("ymVertCopy1", "iDrivenW")), "BShape.ymVertCopyDrv");
}

TEST_F(VertCopyCmd, BindingAShapeWithHistoryMovesThatHistoryToTheCopy) {
    const MDagPath up = strip("Up", 4, 0);
    strip("A", 4, 0);
    strip("B", 4, 0);
    ASSERT_TRUE(mel("connectAttr UpShape.outMesh BShape.inMesh"));
    ASSERT_TRUE(mel("ymVertCopy -bind A B"));
    EXPECT_EQ(sourceOf(plug("BShape_before_vertcopy1_", "inMesh")), "UpShape.outMesh");
    EXPECT_EQ(sourceOf(plug("BShape", "inMesh")), "ymVertCopy1.oDrivenGeo");
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(sourceOf(plug("BShape", "inMesh")), "UpShape.outMesh");
}

TEST_F(VertCopyCmd, ASecondBindAddsASourceAndRebindingTheSameSourceReusesItsElement) {
    strip("A", 4, 0);
    strip("C", 4, 0);
    strip("B", 4, 0);
    ASSERT_TRUE(mel("ymVertCopy -bind A B"));
    ASSERT_TRUE(mel("ymVertCopy -bind C B"));
    EXPECT_EQ(plug("ymVertCopy1", "numSource").asInt(), 2);
    EXPECT_EQ(sourceOf(plug("ymVertCopy1", "iSourceGeo").elementByLogicalIndex(1)), "CShape.outMesh");
    ASSERT_TRUE(mel("ymVertCopy -bind A A B"));
    EXPECT_EQ(plug("ymVertCopy1", "numSource").asInt(), 2);
    ASSERT_TRUE(mel("ymVertCopy -rebind -maxdist 0.01 -all"));
    EXPECT_EQ(ints("ymVertCopy -gp C B").size(), 8u);

    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymVertCopy -bind B"));
    EXPECT_NE(errors()[0].find("Select or specify source and driven geometry"), std::string::npos);
}

TEST_F(VertCopyCmd, VertexComponentsRestrictTheBindingAndAreStoredAsVertexSets) {
    strip("A", 10, 0);
    strip("B", 10, 0);
    ASSERT_TRUE(mel("ymVertCopy -bind A.vtx[3] A.vtx[5] A.vtx[7] A.vtx[9] B"));
    EXPECT_EQ(storedInts("ymVertCopy1", "iSourceComp", 0), (std::vector<int>{3, -9, -2}));
    EXPECT_TRUE(storedInts("ymVertCopy1", "iDrivenComp", 0).empty());
    const std::vector<int> pairs = ints("ymVertCopy -getpairs A B");
    ASSERT_EQ(pairs.size(), 8u);
    for (size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(pairs[2 * k], int(3 + 2 * k));
        EXPECT_EQ(pairs[2 * k + 1], int(3 + 2 * k));
    }
    EXPECT_EQ(intResult("ymVertCopy -numundriven B"), 6);

    // -match with a vertex set pairs by index only inside the set, and says so in its kind.
    strip("C", 10, 7);
    ASSERT_TRUE(mel("ymVertCopy -bind -match C BShape.vtx[0] BShape.vtx[1] BShape.vtx[2] BShape.vtx[3]")) << ::testing::PrintToString(errors());
    EXPECT_EQ(plug("ymVertCopy1", "iSourceTopo").elementByLogicalIndex(1).asShort(), 2);
    EXPECT_EQ(storedInts("ymVertCopy1", "iDrivenComp", 1), (std::vector<int>{-3}));
    EXPECT_EQ(ints("ymVertCopy -gp C B").size(), 8u);
}

TEST_F(VertCopyCmd, ByUVPairsMeshesWhosePositionsDifferAndLocalSpacesDropTheMatrices) {
    const MDagPath a = strip("A", 8, 20);
    const MDagPath b = strip("B", 8, 0);
    stripUVs(a);
    stripUVs(b);
    ASSERT_TRUE(mel("ymVertCopy -bind -byuv -sourceuvset map1 A B"));
    EXPECT_EQ(plug("ymVertCopy1", "iSourceTopo").elementByLogicalIndex(0).asShort(), 3);
    EXPECT_EQ(std::string(plug("ymVertCopy1", "iSourceUVSet").elementByLogicalIndex(0).asString().asChar()), "map1");
    const std::vector<int> pairs = ints("ymVertCopy -getpairs A B");
    ASSERT_EQ(pairs.size(), 16u);
    for (size_t k = 0; k < 8; ++k) EXPECT_EQ(pairs[2 * k], pairs[2 * k + 1]);
    // The driven strip now sits where the source is.
    EXPECT_NEAR(points(b)[0].x, 20.0, 1e-9);

    strip("S", 4, 0);
    strip("D", 4, 0);
    ASSERT_TRUE(mel("setAttr S.tx 5"));
    EXPECT_FALSE(mel("ymVertCopy -bind -sourcelocal -drivenlocal -uvset map1 S D"));
    ASSERT_TRUE(mel("ymVertCopy -bind -sourcelocal -drivenlocal S D"));
    EXPECT_EQ(sourceOf(plug("ymVertCopy2", "iSourceMat").elementByLogicalIndex(0)), "");
    EXPECT_EQ(sourceOf(plug("ymVertCopy2", "iSourceInv").elementByLogicalIndex(0)), "");
    // In object space the shapes coincide, so every vertex pairs with itself.
    EXPECT_EQ(ints("ymVertCopy -gp S D").size(), 8u);
}

}  // namespace

// Vertex ranges as a user types them: on the shape or on its transform, also once the transform
// holds the bind's intermediate copy; ranges past the last vertex are cut, and a range that names
// no vertex of the shape, or a number an int cannot hold, is not found.
TEST_F(VertCopyCmd, VertexRangesNameTheirVerticesOnTheShapeOrItsTransform) {
    strip("A", 10, 0);
    strip("B", 10, 0);
    ASSERT_TRUE(mel("ymVertCopy -bind A.vtx[3:5] AShape.vtx[7:99] B")) << ::testing::PrintToString(errors());
    std::vector<int> pairs = ints("ymVertCopy -getpairs A B");
    std::vector<int> sources;
    for (size_t k = 0; k < pairs.size(); k += 2) {
        EXPECT_EQ(pairs[k], pairs[k + 1]);
        sources.push_back(pairs[k]);
    }
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(sources, (std::vector<int>{3, 4, 5, 7, 8, 9}));
    EXPECT_EQ(intResult("ymVertCopy -numundriven B"), 4);

    // B now holds its history copy, an intermediate shape, beside BShape: B.vtx still names BShape.
    strip("C", 10, 7);
    ASSERT_TRUE(mel("ymVertCopy -bind -match C B.vtx[0:3]")) << ::testing::PrintToString(errors());
    EXPECT_EQ(plug("ymVertCopy1", "iSourceTopo").elementByLogicalIndex(1).asShort(), 2);
    EXPECT_EQ(storedInts("ymVertCopy1", "iDrivenComp", 1), (std::vector<int>{-3}));
    EXPECT_EQ(ints("ymVertCopy -gp C B").size(), 8u);

    MSelectionList whole;
    ASSERT_TRUE(whole.add("B.vtx[*]"));
    MDagPath path;
    MObject comp;
    ASSERT_TRUE(whole.getDagPath(0, path, comp));
    EXPECT_EQ(std::string(MFnDependencyNode(path.node()).name().asChar()), "BShape");
    MIntArray all;
    ASSERT_TRUE(MFnSingleIndexedComponent(comp).getElements(all));
    EXPECT_EQ(all.length(), 10u);

    for (const char* bad : {"A.vtx[10:12]", "A.vtx[5:3]", "A.vtx[0:2147483648]", "A.vtx[99999999999]", "A.vtx[-1]",
                            "A.vtx[1:]"}) {
        SCOPED_TRACE(bad);
        MSelectionList l;
        EXPECT_FALSE(l.add(bad));
        mayasim::clearMessages();
        EXPECT_FALSE(mel(std::string("ymVertCopy -numundriven ") + bad));
        ASSERT_FALSE(errors().empty());
        EXPECT_NE(errors()[0].find(std::string("Cannot find ") + bad), std::string::npos) << errors()[0];
    }
    // The largest index an int holds is taken and cut at the shape's last vertex, at once.
    MSelectionList big;
    ASSERT_TRUE(big.add("A.vtx[8:2147483647]"));
    ASSERT_TRUE(big.getDagPath(0, path, comp));
    EXPECT_EQ(MFnSingleIndexedComponent(comp).elementCount(), 2);
}

// A plug-in shape names the attribute that carries its geometry; the vertex-copy command finds it
// there, binds a mesh to it as a source and follows it when the plug-in's geometry changes. A
// plug-in shape takes no history, so it cannot be the driven shape.
TEST_F(VertCopyCmd, APluginShapeIsASourceThroughItsLocalOutput) {
    std::string pluginName;
    ASSERT_TRUE(mayasim::loadPlugin(VERTCOPY_SHAPE_PLUGIN, &pluginName));
    const MObject stripShape = mayasim::createNode("vcStripShape", "stripShape");
    const MObject numberShape = mayasim::createNode("vcNumberShape", "numberShape");
    ASSERT_FALSE(stripShape.isNull());
    ASSERT_FALSE(numberShape.isNull());
    MDagPath sp, np;
    ASSERT_TRUE(MDagPath::getAPathTo(stripShape, sp));
    ASSERT_TRUE(MDagPath::getAPathTo(numberShape, np));
    ASSERT_EQ(sp.apiType(), MFn::kPluginShape);

    ymVertCopy::geoinfo_t info;
    info.deriveinfo(sp, false);
    EXPECT_EQ(info.type, MFn::kMesh);
    EXPECT_STREQ(info.nodetype, "mesh");
    EXPECT_TRUE(info.plugin);
    EXPECT_FALSE(info.osplug);
    EXPECT_TRUE(info.inplug.isNull());
    EXPECT_EQ(info.attrs, nullptr);
    EXPECT_EQ(std::string(info.outplug.name().asChar()), "stripShape.outGeometry");
    info.deriveinfo(sp, true);
    EXPECT_EQ(info.type, MFn::kInvalid);
    EXPECT_TRUE(info.outplug.isNull());
    info.deriveinfo(np, false);
    EXPECT_EQ(info.type, MFn::kInvalid) << "a numeric attribute is no geometry";
    EXPECT_TRUE(info.outplug.isNull());
    EXPECT_FALSE(info.plugin);

    const MDagPath b = strip("B", 10, 0);
    ASSERT_TRUE(mel("ymVertCopy -bind stripShape B")) << ::testing::PrintToString(errors());
    EXPECT_EQ(sourceOf(plug("ymVertCopy1", "iSourceGeo").elementByLogicalIndex(0)), "stripShape.outGeometry");
    EXPECT_FALSE(sourceOf(plug("ymVertCopy1", "iSourceMat").elementByLogicalIndex(0)).empty());
    std::vector<int> pairs = ints("ymVertCopy -getpairs stripShape B");
    ASSERT_EQ(pairs.size(), 20u);
    for (size_t k = 0; k < pairs.size(); k += 2) EXPECT_EQ(pairs[k], pairs[k + 1]);

    // The plug-in recomputes its geometry; the driven mesh follows it vertex for vertex.
    ASSERT_TRUE(plug("stripShape", "offset").setDouble(1.5));
    MPointArray moved = points(b);
    ASSERT_EQ(moved.length(), 10u);
    for (unsigned k = 0; k < moved.length(); ++k) {
        EXPECT_NEAR(moved[k].x, k / 2 + 1.5, 1e-9) << k;
        EXPECT_NEAR(moved[k].y, k % 2, 1e-9) << k;
    }

    // Neither plug-in shape can be driven; the number shape is no geometry at all.
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymVertCopy -bind B stripShape"));
    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors()[0].find("Select a standard Maya geomtry shape for the driven shape"), std::string::npos);
    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymVertCopy -bind numberShape B"));
    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors()[0].find("Select or specify source and driven geometry"), std::string::npos);

    session.resetScene();
    EXPECT_TRUE(mayasim::unloadPlugin(pluginName));
}

// The remove script the help names, sourced from the plug-in's scripts as Maya finds it: a driven
// shape without history keeps the geometry the node gave it last, one with history takes that
// history back; the node and its history copy go, the selection stays, and one undo puts it all
// back.
TEST_F(VertCopyCmd, TheRemoveScriptTakesTheNodeAndItsCopyAwayAndOneUndoPutsThemBack) {
    const char* root = std::getenv("MAVO_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(mel(std::string("source \"") + root + "/src/maya/module/scripts/ymVertCopyRemove.mel\""))
        << ::testing::PrintToString(errors());

    strip("A", 6, 0);
    const MDagPath b = strip("B", 6, 0);
    ASSERT_TRUE(mel("ymVertCopy -bind A B"));
    ASSERT_TRUE(mel("setAttr A.tz 3"));
    for (unsigned k = 0; k < 6; ++k) ASSERT_NEAR(points(b)[k].z, 3.0, 1e-9) << k;

    // History before the second driven shape: its copy takes that history, and the removal gives
    // it back.
    const MDagPath up = strip("Up", 6, 5);
    strip("C", 6, 0);
    const MDagPath d = strip("D", 6, 0);
    ASSERT_TRUE(mel("connectAttr UpShape.outMesh DShape.inMesh"));
    ASSERT_TRUE(mel("ymVertCopy -bind C D"));
    ASSERT_EQ(sourceOf(plug("DShape_before_vertcopy2_", "inMesh")), "UpShape.outMesh");

    ASSERT_TRUE(mel("select -r B D"));
    ASSERT_TRUE(mel("ymVertCopyRemove")) << ::testing::PrintToString(errors());
    EXPECT_TRUE(node("ymVertCopy1").isNull());
    EXPECT_TRUE(node("ymVertCopy2").isNull());
    EXPECT_TRUE(node("BShape_before_vertcopy1_").isNull());
    EXPECT_TRUE(node("DShape_before_vertcopy2_").isNull());
    EXPECT_EQ(sourceOf(plug("BShape", "inMesh")), "");
    EXPECT_EQ(sourceOf(plug("DShape", "inMesh")), "UpShape.outMesh");
    for (unsigned k = 0; k < 6; ++k) EXPECT_NEAR(points(b)[k].z, 3.0, 1e-9) << "B keeps what it was given";
    ASSERT_TRUE(mel("setAttr A.tz 0"));
    for (unsigned k = 0; k < 6; ++k) EXPECT_NEAR(points(b)[k].z, 3.0, 1e-9) << "A no longer drives B";
    EXPECT_NEAR(points(d)[0].x, 5.0, 1e-9) << "D shows its history again";
    MSelectionList sel;
    MGlobal::getActiveSelectionList(sel);
    EXPECT_EQ(sel.length(), 2u);

    // setAttr A.tz 0 is one step, the removal the one before it.
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_FALSE(node("ymVertCopy1").isNull());
    EXPECT_FALSE(node("BShape_before_vertcopy1_").isNull());
    EXPECT_EQ(sourceOf(plug("BShape", "inMesh")), "ymVertCopy1.oDrivenGeo");
    EXPECT_EQ(sourceOf(plug("DShape", "inMesh")), "ymVertCopy2.oDrivenGeo");
    EXPECT_EQ(sourceOf(plug("DShape_before_vertcopy2_", "inMesh")), "UpShape.outMesh");

    // A selection no node relates to: the command says so and nothing changes.
    mayasim::clearMessages();
    EXPECT_FALSE(mel("select -r Up; ymVertCopyRemove"));
    ASSERT_FALSE(errors().empty());
    EXPECT_NE(errors()[0].find("No ymVertCopy nodes associated with selected/specified nodes"), std::string::npos);
    EXPECT_FALSE(node("ymVertCopy1").isNull());
    // Nothing selected means every node, as for the command's own -select.
    ASSERT_TRUE(mel("select -cl; ymVertCopyRemove"));
    EXPECT_TRUE(node("ymVertCopy1").isNull());
    EXPECT_TRUE(node("ymVertCopy2").isNull());
}

TEST_F(VertCopyCmd, ANumSourceFarAboveTheConnectedSourcesCostsNothingAndChangesNothing) {
    // numSource is keyable and takes any int; only the sources that are connected count.
    const MDagPath a = strip("A", 8, 0), b = strip("B", 8, 0), c = strip("C", 8, 0);
    ASSERT_TRUE(mel("ymVertCopy -bind A B"));
    ASSERT_TRUE(mel("setAttr ymVertCopy1.numSource 2000000000"));
    EXPECT_TRUE(mel("ymVertCopy -rebind B"));
    EXPECT_EQ(intResult("ymVertCopy -numundriven B"), 0);
    EXPECT_EQ(ints("ymVertCopy -getpairs A B").size(), 16u);

    MPointArray pa = points(a);
    pa[3] = MPoint(5, 6, 7);
    MFnMesh(a).setPoints(pa);
    EXPECT_EQ(points(b)[3], MPoint(5, 6, 7)) << "the node still follows its source";

    // A second source goes after numSource, and both drive B.
    EXPECT_TRUE(mel("ymVertCopy -bind C B"));
    EXPECT_TRUE(errors().empty());
    MPointArray pc = points(c);
    pc[5] = MPoint(-1, -2, -3);
    MFnMesh(c).setPoints(pc);
    EXPECT_EQ(points(b)[5], MPoint(-1, -2, -3));
    EXPECT_EQ(points(b)[3], points(c)[3]) << "the later source acts last";
}
