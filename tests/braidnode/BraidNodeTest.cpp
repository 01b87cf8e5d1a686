// The braid node on curves fed as the braid command wires them: outputs, refusals, the stretch lock
// and the evaluations a change costs.
#include <gtest/gtest.h>
#include <malloc.h>
#include <maya/MCommandResult.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MRampAttribute.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>

#include "BraidCurves.h"
#include "YMavoMsg.h"
#include "Ybraid.h"
#include "YbraidHull.h"
#include "YmMavoBraidNode.h"
#include "mavotest/AddressSpaceLimit.h"
#include "mavotest/TempDir.h"

#if defined(__SANITIZE_ADDRESS__)
#define BRAID_NODE_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BRAID_NODE_UNDER_ASAN 1
#endif
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;

// Collects the warning-level text of the message stream while it lives.
class WarningCapture {
public:
    WarningCapture() : m_old(yMavoWarn.streamBuffer) { yMavoWarn.streamBuffer = &m_text; }
    ~WarningCapture() {
        yMavoMsg.buffer(nullptr);
        yMavoWarn.streamBuffer = m_old;
    }
    std::string text() {
        yMavoMsg.flush();
        return m_text.str();
    }

private:
    std::stringbuf m_text;
    std::streambuf* m_old;
};

class BraidNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        const MString classification("drawdb/geometry/ymFurBraidNode");
        ASSERT_TRUE(mayasim::registerNode(YmMavoBraidNode::typeName, YmMavoBraidNode::id, YmMavoBraidNode::creator,
                                          YmMavoBraidNode::initialize, MPxNode::kLocatorNode, &classification));
        MStatus status;
        braidObj = mayasim::createNode(YmMavoBraidNode::typeName, "braidShape", &status);
        ASSERT_TRUE(status);
        node = YmMavoBraidNode::braidNode(braidObj);
        ASSERT_NE(node, nullptr);
    }

    MPlug plug(const char* name) const { return MFnDependencyNode(braidObj).findPlug(name, true); }

    // A cubic curve of four CVs along +x from the origin to `length`, fed to inCurve.
    MObject feedStraightCurve(double length) {
        curve = braidtest::feedCubic(MPoint(0, 0, 0), MPoint(length, 0, 0), plug("inCurve"), &curveTransform);
        return curve;
    }

    MObject output(const char* name) {
        MObject data;
        EXPECT_TRUE(plug(name).getValue(data)) << name;
        return data;
    }

    MObject braidObj, curve, curveTransform;
    YmMavoBraidNode* node = nullptr;
    mayasim::Session session;
};

TEST_F(BraidNodeTest, DefaultBraidMakesPathsProfilesSurfacesAndHull) {
    feedStraightCurve(10.0);
    // A fresh node's squeeze ramp: 1 to 1, linear.
    MRampAttribute ramp(braidObj, YmMavoBraidNode::ia_Squeeze);
    MIntArray idx, interps;
    MFloatArray pos, val;
    ramp.getEntries(idx, pos, val, interps);
    ASSERT_EQ(pos.length(), 2u);
    EXPECT_EQ(val[0], 1.0f);
    EXPECT_EQ(val[1], 1.0f);
    EXPECT_EQ(interps[0], int(MRampAttribute::kLinear));

    for (const char* name : {"outPath1", "outPath2", "outPath3"}) {
        MFnNurbsCurve path(output(name));
        EXPECT_EQ(path.degree(), 3) << name;
        // Edit points through all 101 samples of a length-10 braid: 101 + 2 CVs.
        EXPECT_EQ(path.numCVs(), 103) << name;
    }
    EXPECT_EQ(node->braid().sampleCount, 101);
    for (const char* name : {"outProfile1", "outProfile2", "outProfile3"}) {
        MFnNurbsCurve profile(output(name));
        EXPECT_EQ(profile.form(), MFnNurbsCurve::kPeriodic) << name;
        ASSERT_EQ(profile.numCVs(), 7) << name;
        MPoint a, b;
        profile.getCV(0, a);
        profile.getCV(4, b);
        EXPECT_LT(a.distanceTo(b), 1e-9) << "the last three CVs repeat the first three";
        // The profile sits at its strand's first point, e = half the strand scale from it.
        MPoint c0, c2;
        profile.getCV(0, c0);
        profile.getCV(2, c2);
        EXPECT_NEAR(c0.distanceTo(c2), 2.0 * std::sqrt(2.0) * 0.5 * node->braid().strandScale, 1e-5);
    }
    for (const char* name : {"outStrand1", "outStrand2", "outStrand3"}) {
        MObject data = output(name);
        ASSERT_FALSE(data.isNull()) << name;
        EXPECT_GT(MFnNurbsSurface(data).numCVsInV(), 0) << name;
    }
    MFnMesh hull(output("outHull"));
    EXPECT_EQ(hull.numVertices(), 36);
    EXPECT_EQ(hull.numPolygons(), 33);
    EXPECT_FALSE(node->refused());
    const MBoundingBox box = node->boundingBox();
    EXPECT_NEAR(box.min().x, 0.0, 0.5);
    EXPECT_NEAR(box.max().x, 10.0, 0.5);
}

TEST_F(BraidNodeTest, OutputsFollowTheCurveWhenItMoves) {
    feedStraightCurve(10.0);
    MPoint before;
    MFnNurbsCurve(output("outPath1")).getCV(0, before);
    ASSERT_TRUE(MFnTransform(curveTransform).setTranslation(MVector(0.0, 5.0, 0.0), MSpace::kTransform));
    MPoint after;
    MFnNurbsCurve(output("outPath1")).getCV(0, after);
    EXPECT_NEAR(after.y - before.y, 5.0, 1e-4);
    EXPECT_NEAR(after.x, before.x, 1e-4);
}

TEST_F(BraidNodeTest, SettingsWithoutABraidAreRefusedWithAMessage) {
    struct Case {
        const char* name;
        const char* attribute;
        double value;
        const char* says;
    };
    const Case cases[] = {
        {"negative portion", "braidPortion", -0.5, "braid length"},
        {"right angle", "strandAngle", 90.0, "strand angle"},
        {"past a right angle", "strandAngle", 120.0, "strand angle"},
        {"millions of samples", "braidPortion", 1e5, "samples"},
    };
    feedStraightCurve(10.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(plug(c.attribute).setDouble(c.value));
        WarningCapture warnings;
        EXPECT_TRUE(MFnNurbsCurve(output("outPath1")).object().isNull() ||
                    MFnNurbsCurve(output("outPath1")).numCVs() == 0);
        EXPECT_TRUE(node->refused());
        EXPECT_EQ(MFnMesh(output("outHull")).numVertices(), 0);
        EXPECT_TRUE(output("outStrand1").isNull());
        EXPECT_NE(warnings.text().find(c.says), std::string::npos) << warnings.text();
        ASSERT_TRUE(plug(c.attribute).setDouble(std::string(c.attribute) == "braidPortion" ? 1.0 : 30.0));
        MFnMesh(output("outHull"));
        EXPECT_FALSE(node->refused());
    }
}

TEST_F(BraidNodeTest, ZeroLengthCurveIsRefused) {
    braidtest::feedCubic(MPoint(1, 2, 3), MPoint(1, 2, 3), plug("inCurve"));
    WarningCapture warnings;
    EXPECT_EQ(MFnMesh(output("outHull")).numVertices(), 0);
    EXPECT_TRUE(node->refused());
    EXPECT_NE(warnings.text().find("no length"), std::string::npos) << warnings.text();
    const MBoundingBox box = node->boundingBox();
    EXPECT_TRUE(std::isfinite(box.min().x));
    EXPECT_EQ(box.width(), 0.0);
}

TEST_F(BraidNodeTest, NegativeStretchRevolutionsAreRefused) {
    feedStraightCurve(10.0);
    ASSERT_TRUE(plug("stretch").setBool(true));
    output("outHull");
    ASSERT_FALSE(node->refused());
    // The stored revolutions dirty nothing; the next evaluation reads them.
    ASSERT_TRUE(plug("stretchRevs").setDouble(-3.0));
    WarningCapture warnings;
    ASSERT_TRUE(plug("tailScale").setDouble(0.9));
    output("outHull");
    EXPECT_TRUE(node->refused());
    EXPECT_NE(warnings.text().find("stretch revolutions"), std::string::npos) << warnings.text();
    EXPECT_EQ(MFnMesh(output("outHull")).numVertices(), 0);
}

TEST_F(BraidNodeTest, StretchLockKeepsTheTurnsAndSettlesWithoutAnEvaluationLoop) {
    feedStraightCurve(10.0);
    ASSERT_TRUE(plug("stretch").setBool(true));
    output("outPath1");
    const double revs = plug("stretchRevs").asDouble();
    EXPECT_NEAR(revs, 10.0 / (std::tan((90.0 - 30.0) * kPi / 180.0) * 1.0), 1e-3);

    // Lengthening the curve steepens the strands and keeps the number of turns.
    MFnNurbsCurve fn(curve);
    for (unsigned i = 0; i < 4; ++i) ASSERT_TRUE(fn.setCV(i, MPoint(20.0 * i / 3.0, 0.0, 0.0)));
    ASSERT_TRUE(fn.updateCurve());
    const unsigned before = node->braidEvaluations();
    for (int pass = 0; pass < 5; ++pass) {
        output("outPath1");
        output("outHull");
    }
    const double angle = plug("strandAngle").asDouble();
    EXPECT_NEAR(angle, 90.0 - std::atan(20.0 / (revs * 1.0)) * 180.0 / kPi, 1e-3);
    EXPECT_NEAR(plug("stretchRevs").asDouble(), revs, 1e-9);
    // The written angle dirties the braid once more at most; repeated reads cost nothing after that.
    const unsigned used = node->braidEvaluations() - before;
    EXPECT_GE(used, 1u);
    EXPECT_LE(used, 2u);

    // Display-only settings dirty no output.
    const unsigned settled = node->braidEvaluations();
    ASSERT_TRUE(plug("showStrands").setBool(true));
    ASSERT_TRUE(plug("displayProxy").setBool(true));
    output("outPath1");
    output("outHull");
    EXPECT_EQ(node->braidEvaluations(), settled);
}

TEST_F(BraidNodeTest, SqueezeRampEntriesReachTheBraid) {
    feedStraightCurve(10.0);
    MRampAttribute ramp(braidObj, YmMavoBraidNode::ia_Squeeze);
    MIntArray idx, interps;
    MFloatArray pos, val;
    ramp.getEntries(idx, pos, val, interps);
    ASSERT_EQ(idx.length(), 2u);
    // 0.5 at the start, 1 at the end, linear; a held third entry from 0.8 on.
    ramp.setValueAtIndex(0.5f, unsigned(idx[0]));
    MFloatArray p, v;
    MIntArray i;
    p.append(0.8f);
    v.append(0.25f);
    i.append(MRampAttribute::kNone);
    ramp.addEntries(p, v, i);
    output("outHull");
    EXPECT_NEAR(node->braid().squeezeAt(0.0f), 0.5f, 1e-6);
    EXPECT_NEAR(node->braid().squeezeAt(0.4f), 0.375f, 1e-5) << "linear from 0.5 at 0 to 0.25 at 0.8";
    EXPECT_NEAR(node->braid().squeezeAt(0.9f), 0.25f, 1e-6) << "a held entry keeps its value up to the next";
}

// The tail scale tapers each strand from full size at its first sample to the tail scale times full at its last:
// on a straight curve along +x the paths' first points keep their distance from the curve, their last points
// come in by the tail scale, and the strand widths run linearly from full to the tail scale times full.
TEST_F(BraidNodeTest, TailScaleTapersFromTheFirstSampleToTheLast) {
    feedStraightCurve(10.0);
    auto ends = [&](const char* name) {
        MFnNurbsCurve path(output(name));
        MPoint first, last;
        path.getCV(0, first);
        path.getCV(path.numCVs() - 1, last);
        // The distance from the curve (the x axis).
        return std::make_pair(std::hypot(first.y, first.z), std::hypot(last.y, last.z));
    };
    const char* paths[] = {"outPath1", "outPath2", "outPath3"};
    std::pair<double, double> full[3];
    for (int k = 0; k < 3; ++k) full[k] = ends(paths[k]);
    const float scale = node->braid().strandScale;
    ASSERT_TRUE(plug("tailScale").setDouble(0.5));
    for (int k = 0; k < 3; ++k) {
        const std::pair<double, double> tapered = ends(paths[k]);
        ASSERT_GT(full[k].second, 1e-3) << paths[k];
        EXPECT_NEAR(tapered.first, full[k].first, 1e-5) << paths[k] << ": full size at the first sample";
        EXPECT_NEAR(tapered.second, 0.5 * full[k].second, 1e-5) << paths[k] << ": the tail scale at the last";
    }
    ASSERT_FALSE(node->refused());
    const int m = node->braid().sampleCount - 1;
    ASSERT_EQ(node->braid().strandScale, scale);
    std::vector<float> widths[3];
    ASSERT_EQ(node->braid().getStrandWidths(widths), 3);
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(int(widths[k].size()), m + 1);
        for (int j = 0; j <= m; j += 10)
            EXPECT_NEAR(widths[k][std::size_t(j)], scale * (1.0f - 0.5f * float(j) / float(m)), 1e-6f) << k << " " << j;
        EXPECT_NEAR(widths[k][std::size_t(m)], 0.5f * scale, 1e-6f) << k;
    }
}

TEST_F(BraidNodeTest, NoCurveGivesEmptyOutputsAndBox) {
    EXPECT_EQ(MFnMesh(output("outHull")).numVertices(), 0);
    EXPECT_TRUE(output("outStrand2").isNull());
    MFnNurbsCurve(output("outProfile1"));
    const MBoundingBox box = node->boundingBox();
    EXPECT_EQ(box.width(), 0.0);
    EXPECT_EQ(YmMavoBraidNode::braidNode(mayasim::createNode("network")), nullptr);
}

}  // namespace

namespace {

TEST_F(BraidNodeTest, AHullOfMoreSegmentsThanAMayaMeshHoldsIsRefusedAndSmallerOnesAreBuilt) {
    feedStraightCurve(10.0);
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("setAttr braidShape.showHull 1", r));
    const struct {
        int segments;
        int vertices;  // 0: refused
    } cases[] = {{2000000000, 0}, {kBraidHullMaxSegments + 1, 0}, {20, 84}, {8, 36}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.segments);
        ASSERT_TRUE(mayasim::executeMel("setAttr braidShape.hullSegments " + std::to_string(c.segments), r));
        WarningCapture warnings;
        EXPECT_EQ(MFnMesh(output("outHull")).numVertices(), c.vertices);
        if (c.vertices == 0)
            EXPECT_NE(warnings.text().find("hullSegments " + std::to_string(c.segments)), std::string::npos)
                << warnings.text();
        else
            EXPECT_EQ(warnings.text(), "");
        EXPECT_FALSE(node->refused()) << "the braid itself stands";
    }
}

}  // namespace

// The sanitizer's allocator maps its own regions and dies instead of failing an allocation when a
// limit refuses one of them: the sanitizer build leaves this test out, and the optimised build runs it.
#ifndef BRAID_NODE_UNDER_ASAN
namespace {

// Under an address-space limit a hull's bytes are weighed against what the process may still take
// before anything is allocated: 10,000,000 segments (about 11 GB) and 1,000,000 (about 1.1 GB) under
// a limit 1 GiB above what the process maps are refused with a warning naming the node, the
// segments, the bytes and the headroom, the braid itself standing; 100,000 segments (about 110 MB)
// are then built. Without the weighing the larger hulls run out of memory inside the compute.
TEST_F(BraidNodeTest, AHullPastWhatTheProcessMayStillTakeIsRefusedAndTheSessionLives) {
    feedStraightCurve(10.0);
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("setAttr braidShape.showHull 1", r));
    ASSERT_EQ(MFnMesh(output("outHull")).numVertices(), 36) << "evaluated once before the limit";
    const auto child = [&] {
        // Every allocation from the one heap that grows the mapped size.
        if (mallopt(M_ARENA_MAX, 1) != 1) std::_Exit(2);
        if (!mavotest::limitAddressSpace(std::uint64_t(1) << 30)) std::_Exit(3);
        const struct {
            int segments, vertices;  // vertices 0: refused
        } cases[] = {{10000000, 0}, {1000000, 0}, {100000, 400004}};
        int code = 10;
        for (const auto& c : cases) {
            if (!mayasim::executeMel("setAttr braidShape.hullSegments " + std::to_string(c.segments), false))
                std::_Exit(code);
            WarningCapture warnings;
            if (MFnMesh(output("outHull")).numVertices() != c.vertices) std::_Exit(code + 1);
            const std::string said = warnings.text();
            const std::string expected =
                "braidShape: no hull, hullSegments " + std::to_string(c.segments) + " would take ";
            if (c.vertices == 0 && (said.find(expected) == std::string::npos ||
                                    said.find(" bytes this process may still take") == std::string::npos)) {
                std::fprintf(stderr, "%s\n", said.c_str());
                std::_Exit(code + 2);
            }
            if (c.vertices != 0 && !said.empty()) std::_Exit(code + 3);
            if (node->refused()) std::_Exit(code + 4);
            code += 10;
        }
        std::_Exit(0);
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(child(), testing::ExitedWithCode(0), "");
}

}  // namespace
#endif
