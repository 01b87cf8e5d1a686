// Curves from strands and the conditioning of curves for clumps and wires.
#include <gtest/gtest.h>

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <mayasim/Arrays.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "YMavoFur.h"
#include "YMavoMsgRouting.h"
#include "YMavoStrand.h"
#include "YmMavoHelpers.h"

#include <Eigen/Dense>

#include <string>
#include <vector>

namespace {

using namespace YmMavoHelpers;

class CurveHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        yMavoAttachMessageRouting();
        mayasim::clearMessages();
    }
    void TearDown() override { yMavoDetachMessageRouting(); }

    YMavoStrand& strand(const std::vector<Yvec3<float>>& points) {
        std::vector<YMavoVertex> vertices(points.size());
        for (std::size_t i = 0; i < points.size(); ++i) vertices[i].position = points[i];
        return *m_fur.addStrand(vertices, YSubdF1Index(0, 0), Yvec2<double>(0, 0), Yvec2<float>(0, 0), 0x1B, 1, 1);
    }
    static std::vector<Yvec3<float>> bent() {
        return {{0, 0, 0}, {0, 1, 0.2f}, {0.3f, 2, 0.5f}, {0.9f, 2.8f, 0.4f}, {1.6f, 3.2f, 0.1f}};
    }
    // A curve of degree `degree` through `points` as CVs, under a transform named `name`.
    static MDagPath curve(const std::vector<MPoint>& points, int degree, const char* name) {
        MPointArray cvs;
        for (const MPoint& p : points) cvs.append(p);
        MStatus status;
        MFnNurbsCurve fn;
        MObject transform = fn.create(cvs, uniformClampedKnots(int(points.size()), degree), unsigned(degree),
                                      MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
        EXPECT_TRUE(status);
        MFnDependencyNode(transform).setName(name);
        MDagPath path;
        MDagPath::getAPathTo(transform, path);
        path.extendToShape();
        return path;
    }
    static std::vector<MPoint> line(const MPoint& from, const MVector& step, int count) {
        std::vector<MPoint> out;
        for (int i = 0; i < count; ++i) out.push_back(from + double(i) * step);
        return out;
    }
    static std::vector<double> knots(const MDagPath& path) {
        MDoubleArray k;
        MFnNurbsCurve(path).getKnots(k);
        return std::vector<double>(k.begin(), k.end());
    }

    mayasim::Session m_session;
    YMavoFur m_fur{nullptr, 5};
};

TEST_F(CurveHelpersTest, KnotsAreUniformAndClamped) {
    EXPECT_EQ(mayasim::values(uniformClampedKnots(6, 3)), (std::vector<double>{0, 0, 0, 1, 2, 3, 3, 3}));
    EXPECT_EQ(mayasim::values(uniformClampedKnots(5, 3)), (std::vector<double>{0, 0, 0, 1, 2, 2, 2}));
    EXPECT_EQ(mayasim::values(uniformClampedKnots(5, 1)), (std::vector<double>{0, 1, 2, 3, 4}));
    EXPECT_EQ(uniformClampedKnots(3, 3).length(), 0u) << "too few points for the degree";
}

TEST_F(CurveHelpersTest, CurveFromAStrandThroughItsVerticesInWorldSpace) {
    const std::vector<Yvec3<float>> points = bent();
    const YMavoStrand& s = strand(points);
    // The fur's matrix: rows are images of x, y, z and the translation (row vectors).
    Eigen::Matrix4d m;
    m << 0, 1, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m_fur.surfaceMatrix()(r, c) = m(r, c);

    for (int degree : {3, 1}) {
        SCOPED_TRACE(degree);
        MObject transform, shape;
        ASSERT_TRUE(createNurbsCurveFromStrand(s, degree == 3 ? "guide" : "", transform, shape, degree, 0));
        MDagPath path;
        MDagPath::getAPathTo(shape, path);
        MFnNurbsCurve fn(path);
        ASSERT_EQ(fn.numCVs(), 5);
        EXPECT_EQ(fn.degree(), degree);
        const std::vector<double> expectedKnots =
            degree == 3 ? std::vector<double>{0, 0, 0, 1, 2, 2, 2} : std::vector<double>{0, 1, 2, 3, 4};
        EXPECT_EQ(knots(path), expectedKnots);
        MPointArray cvs;
        fn.getCVs(cvs, MSpace::kWorld);
        for (unsigned i = 0; i < 5; ++i) {
            const Eigen::RowVector4d expected = Eigen::RowVector4d(points[i].x, points[i].y, points[i].z, 1) * m;
            EXPECT_NEAR(cvs[i].x, expected[0], 1e-6);
            EXPECT_NEAR(cvs[i].y, expected[1], 1e-6);
            EXPECT_NEAR(cvs[i].z, expected[2], 1e-6);
        }
        MFnDependencyNode shapeFn(shape);
        EXPECT_TRUE(shapeFn.hasAttribute("lockLength"));
        MPlug lock = shapeFn.findPlug("ll", true);
        EXPECT_FALSE(lock.asBool());
        EXPECT_TRUE(MFnAttribute(lock.attribute()).isChannelBoxFlagSet());
        if (degree == 3) {
            EXPECT_STREQ(MFnDependencyNode(transform).name().asChar(), "guide");
        }
    }
}

TEST_F(CurveHelpersTest, SamplesRunFromRootToTipAlongTheSmoothCurve) {
    const std::vector<Yvec3<float>> points = bent();
    const YMavoStrand& s = strand(points);
    MPointArray samples;
    samples.append(MPoint(9, 9, 9));
    getSamplePointsOnStrand(s, 0, samples);
    EXPECT_EQ(samples.length(), 1u) << "nothing for no samples, and nothing cleared";
    getSamplePointsOnStrand(s, 2, samples);
    ASSERT_EQ(samples.length(), 3u);
    EXPECT_NEAR(samples[1].distanceTo(MPoint(0, 0, 0)), 0.0, 1e-6);
    EXPECT_NEAR(samples[2].distanceTo(MPoint(1.6, 3.2, 0.1)), 0.0, 1e-6);
    EXPECT_EQ(samples[2].w, 1.0);

    // A straight strand of equal steps: the samples lie on it, evenly spaced.
    const YMavoStrand& straight = strand({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 4, 0}});
    MPointArray even;
    getSamplePointsOnStrand(straight, 9, even);
    ASSERT_EQ(even.length(), 9u);
    for (unsigned i = 0; i < 9; ++i) EXPECT_NEAR(even[i].distanceTo(MPoint(0, 0.5 * i, 0)), 0.0, 1e-6) << i;

    // Through samples, the curve has as many CVs as samples asked for.
    MObject transform, shape;
    ASSERT_TRUE(createNurbsCurveFromStrand(s, "", transform, shape, 3, 12));
    EXPECT_EQ(MFnNurbsCurve(shape).numCVs(), 12);
}

TEST_F(CurveHelpersTest, ReshapeSetsObjectSpaceCVsToTheStrand) {
    MDagPath path = curve(line(MPoint(0, 0, 0), MVector(1, 0, 0), 5), 3, "target");
    ASSERT_TRUE(mayasim::executeMel("setAttr target.translate 10 0 0", false));
    const std::vector<Yvec3<float>> points = bent();
    MObject shape = path.node();
    ASSERT_TRUE(reshapeNurbsCurveFromStrand(strand(points), shape, 3));
    MPointArray cvs;
    MFnNurbsCurve(path).getCVs(cvs, MSpace::kObject);
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_NEAR(cvs[i].distanceTo(MPoint(points[i].x, points[i].y, points[i].z)), 0.0, 1e-6);
}

TEST_F(CurveHelpersTest, UsableCurvesAreLongEnoughWithEnoughCVsAndTheirOwnRoots) {
    MDagPathArray curves, accepted;
    curves.append(curve(line(MPoint(0, 0, 0), MVector(0, 1, 0), 5), 3, "good"));
    curves.append(curve(line(MPoint(0.005, 0, 0), MVector(0, 1, 0), 5), 3, "twin"));
    curves.append(curve(line(MPoint(1, 0, 0), MVector(0, 0.02, 0), 5), 3, "stubby"));
    curves.append(curve(line(MPoint(2, 0, 0), MVector(0, 1, 0), 3), 2, "sparse"));
    curves.append(curve(line(MPoint(3, 0, 0), MVector(0, 1, 0), 4), 3, "four"));
    curves.append(curve(line(MPoint(4, 0, 0), MVector(0, 0.1 / 3, 0), 4), 3, "tenth"));
    accepted.append(curves[0]);
    ASSERT_TRUE(checkNurbsCurves(curves, accepted));
    std::vector<std::string> names;
    for (unsigned i = 0; i < accepted.length(); ++i) {
        MDagPath p = accepted[i];
        p.pop();
        names.push_back(p.partialPathName().asChar());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"good", "four", "tenth"}));
    const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 3u);
    EXPECT_NE(warnings[0].find("has duplicated root positions with other curves"), std::string::npos);
    EXPECT_NE(warnings[1].find("is too short"), std::string::npos);
    EXPECT_NE(warnings[2].find("has not sufficient number of control points"), std::string::npos);
    EXPECT_EQ(warnings[1], " curve " + std::string(MFnDependencyNode(curves[2].node()).name().asChar()) +
                               " is too short ");

    MDagPathArray none;
    EXPECT_TRUE(checkNurbsCurves(none, accepted));
    EXPECT_EQ(accepted.length(), 0u);
}

TEST_F(CurveHelpersTest, TrimShortensAtTheEndAndRefusesMoreThanTheLength) {
    MDagPath path = curve(line(MPoint(0, 0, 0), MVector(0, 1, 0), 5), 3, "rod");
    ASSERT_TRUE(trimNurbsCurve(path, 1.0));
    MFnNurbsCurve fn(path);
    EXPECT_NEAR(fn.length(1e-4), 3.0, 1e-3);
    MPoint end;
    fn.getPointAtParam(fn.findParamFromLength(fn.length(1e-4)), end, MSpace::kWorld);
    EXPECT_NEAR(end.distanceTo(MPoint(0, 3, 0)), 0.0, 1e-3);

    testing::internal::CaptureStdout();
    EXPECT_FALSE(trimNurbsCurve(path, 5.0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " ymMavoHelpers error : trimming distance is longer than the length of the curve\n");
    EXPECT_NEAR(MFnNurbsCurve(path).length(1e-4), 3.0, 1e-3) << "unchanged";

    testing::internal::CaptureStdout();
    const MStatus whole = trimNurbsCurve(path, MFnNurbsCurve(path).length(0.001));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the whole length is not refused";
    // Edit points that all coincide make no curve; the shape then keeps a usable one.
    MFnNurbsCurve after(path);
    EXPECT_GE(after.numCVs(), 2);
    if (!whole) {
        EXPECT_NEAR(after.length(1e-4), 3.0, 1e-3) << "a curve that could not be rebuilt stays as it was";
    }
}

TEST_F(CurveHelpersTest, ExtendLengthensAndKeepsTheUsersSelection) {
    MDagPath path = curve(line(MPoint(0, 0, 0), MVector(0, 1, 0), 5), 3, "rod");
    curve(line(MPoint(5, 0, 0), MVector(0, 1, 0), 5), 3, "other");
    ASSERT_TRUE(mayasim::executeMel("select -r other", false));
    ASSERT_TRUE(extendNurbsCurve(path, 1.5));
    EXPECT_NEAR(MFnNurbsCurve(path).length(1e-4), 5.5, 1e-2);
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    MStringArray strings;
    selection.getSelectionStrings(strings);
    ASSERT_EQ(strings.length(), 1u);
    EXPECT_STREQ(strings[0].asChar(), "other");
}

TEST_F(CurveHelpersTest, PivotsGoToTheStartAndFreezeKeepsTheCurveInPlace) {
    // As after a curve's creation: an untransformed curve gets its pivots on its start point.
    MDagPath path = curve(line(MPoint(1, 2, 3), MVector(0, 1, 0), 5), 3, "rod");
    MObject transform = path.transform();
    ASSERT_TRUE(setCurvePivot(transform));
    MFnTransform xf(transform);
    EXPECT_NEAR(xf.rotatePivot(MSpace::kWorld).distanceTo(MPoint(1, 2, 3)), 0.0, 1e-6);
    EXPECT_NEAR(xf.scalePivot(MSpace::kWorld).distanceTo(MPoint(1, 2, 3)), 0.0, 1e-6);

    ASSERT_TRUE(mayasim::executeMel("setAttr rod.translate 1 0 0; setAttr rod.scale 2 2 2", false));
    MPointArray before;
    MFnNurbsCurve(path).getCVs(before, MSpace::kWorld);
    EXPECT_GT(before[4].distanceTo(MPoint(1, 6, 3)), 1.0) << "the transform moved the curve";
    ASSERT_TRUE(freezeCurveTransformation(path));
    MPointArray after;
    MFnNurbsCurve(path).getCVs(after, MSpace::kWorld);
    for (unsigned i = 0; i < before.length(); ++i) EXPECT_NEAR(after[i].distanceTo(before[i]), 0.0, 1e-6) << i;
    double scale[3];
    xf.getScale(scale);
    EXPECT_EQ(std::vector<double>(scale, scale + 3), (std::vector<double>{1, 1, 1}));
    EXPECT_NEAR(xf.getTranslation(MSpace::kTransform).length(), 0.0, 1e-9);
    EXPECT_NEAR(xf.rotatePivot(MSpace::kWorld).distanceTo(before[0]), 0.0, 1e-6) << "pivots follow the start";

    MDagPath meshless;
    MSelectionList list;
    list.add("rod");
    list.getDagPath(0, meshless);
    EXPECT_FALSE(freezeCurveTransformation(meshless)) << "a transform is no curve";
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning).back(),
              "YmMavoHelpers::freezeCurveTransformation() - an invalid curve object is passed ");
}

}  // namespace
