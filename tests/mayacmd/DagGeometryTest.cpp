// The hierarchy and geometry commands, checked against the host's function sets and against scipy.
#include <mavotest/Process.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>
#include <mayasim/Arrays.h>

#include <cmath>
#include <sstream>

#include "CommandTestSupport.h"

namespace {

using mayacmdtest::SessionTest;

MDagPath pathOf(const std::string& name) {
    MSelectionList list;
    MDagPath path;
    EXPECT_TRUE(list.add(name.c_str())) << name;
    list.getDagPath(0, path);
    return path;
}

MPoint worldTranslation(const std::string& name) {
    const MMatrix m = pathOf(name).inclusiveMatrix();
    return MPoint(m(3, 0), m(3, 1), m(3, 2));
}

void expectNear(const MPoint& a, const MPoint& b, double tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class HierarchyTest : public SessionTest {
protected:
    void SetUp() override {
        run("createNode transform -n a; createNode transform -n b; setAttr a.translate 1 2 3; "
            "setAttr b.translate 10 0 0; setAttr b.rotate 0 90 0");
    }
};

TEST_F(HierarchyTest, ParentKeepsTheWorldPlacementUnlessRelative) {
    const MPoint before = worldTranslation("a");
    EXPECT_EQ(runStrings("select -r a b; parent"), std::vector<std::string>{"a"});
    EXPECT_EQ(pathOf("a").fullPathName(), MString("|b|a"));
    expectNear(worldTranslation("a"), before, 1e-9, "absolute parenting keeps the world position");
    EXPECT_EQ(runStrings("ls -assemblies"), (std::vector<std::string>{"persp", "top", "front", "side", "b"}))
        << "the default cameras are top-level too";
    mayasim::undo();
    EXPECT_EQ(pathOf("a").fullPathName(), MString("|a"));
    expectNear(worldTranslation("a"), before, 1e-9, "undo restores the local values");
    run("parent -r a b");
    expectNear(worldTranslation("a"), MPoint(13, 2, -1), 1e-9, "relative parenting keeps the local values");
    run("parent -w a");
    EXPECT_EQ(pathOf("a").fullPathName(), MString("|a"));
    EXPECT_EQ(runFailing("parent b b|a").size(), 1u);
}

TEST_F(HierarchyTest, GroupTakesTheObjectsAndBecomesTheSelection) {
    EXPECT_EQ(runString("select -r a b; group"), "group1");
    EXPECT_EQ(pathOf("b").fullPathName(), MString("|group1|b"));
    EXPECT_EQ(activeSelection(), std::vector<std::string>{"group1"});
    EXPECT_EQ(runString("group -n furGroup"), "furGroup") << "the selected group is grouped again";
    EXPECT_EQ(pathOf("a").fullPathName(), MString("|furGroup|group1|a"));
    run("createNode transform -n T; select -r furGroup T; parent");
    EXPECT_EQ(pathOf("b").fullPathName(), MString("|T|furGroup|group1|b"));
    EXPECT_EQ(runFailing("select -r T b; parent"),
              std::vector<std::string>{"line 1: parent: T is above its new parent."});
}

// A unit quad and a triangle beside it, with UVs.
MObject makeMesh() {
    MPointArray points;
    const double coords[][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}, {2, 0, 0}};
    for (const auto& c : coords) points.append(MPoint(c[0], c[1], c[2]));
    MIntArray counts, connects;
    for (int c : {4, 3}) counts.append(c);
    for (int v : {0, 1, 2, 3, 1, 4, 2}) connects.append(v);
    MFloatArray u, v;
    for (float x : {0.f, 0.5f, 0.5f, 0.f, 1.f}) u.append(x);
    for (float x : {0.f, 0.f, 1.f, 1.f, 0.f}) v.append(x);
    MFnMesh fn;
    MStatus s;
    const MObject transform = fn.create(5, 2, points, counts, connects, u, v, MObject::kNullObj, &s);
    EXPECT_TRUE(s);
    EXPECT_TRUE(fn.assignUVs(counts, connects));
    return transform;
}

class GeometryTest : public SessionTest {};

TEST_F(GeometryTest, DuplicateCopiesTheHierarchyAndItsGeometry) {
    const std::string original = MFnDagNode(makeMesh()).name().asChar();
    const std::vector<std::string> copies = runStrings("duplicate " + original);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(copies[0], original);
    MDagPath copy = pathOf(copies[0]);
    ASSERT_TRUE(copy.extendToShape());
    MFnMesh fn(copy);
    EXPECT_EQ(fn.numPolygons(), 2);
    MPoint p;
    fn.getPoint(4, p);
    expectNear(p, MPoint(2, 0, 0), 0, "the copy has the original's points");
    run("setAttr " + copies[0] + ".translate 0 5 0");
    expectNear(worldTranslation(original), MPoint(0, 0, 0), 0, "the original stays");
    mayasim::undo();
    mayasim::undo();
    EXPECT_EQ(runInt("objExists " + copies[0]), 0);
}

TEST_F(GeometryTest, PolyTriangulateKeepsTheTrianglesAndUVsAndUndoes) {
    const std::string name = MFnDagNode(makeMesh()).name().asChar();
    MDagPath shape = pathOf(name);
    shape.extendToShape();
    MIntArray triangleCounts, triangleVertices;
    MFnMesh(shape).getTriangles(triangleCounts, triangleVertices);
    run("polyTriangulate -ch 1 " + name + "; delete -ch " + name);
    MFnMesh fn(shape);
    ASSERT_EQ(fn.numPolygons(), 3);
    MIntArray counts, vertices;
    fn.getVertices(counts, vertices);
    EXPECT_EQ(mayasim::values(vertices), mayasim::values(triangleVertices))
        << "the faces are the triangles the mesh reported";
    MIntArray uvCounts, uvIds;
    ASSERT_TRUE(fn.getAssignedUVs(uvCounts, uvIds));
    EXPECT_EQ(mayasim::values(uvIds), mayasim::values(triangleVertices))
        << "each corner keeps its UV (here numbered like the vertices)";
    mayasim::undo();
    EXPECT_EQ(MFnMesh(shape).numPolygons(), 2);
}

class CurveTest : public SessionTest {
protected:
    std::string curve(const std::string& points, const std::string& extra = "") {
        return runString("curve -d 3 " + points + extra);
    }
    static MFnNurbsCurve fnOf(const std::string& name) {
        MDagPath p = pathOf(name);
        p.extendToShape();
        return MFnNurbsCurve(p);
    }
    static std::string knotsText(const MFnNurbsCurve& fn) {
        MDoubleArray k;
        fn.getKnots(k);
        std::ostringstream os;
        for (unsigned int i = 0; i < k.length(); ++i) os << (i ? " " : "") << k[i];
        return os.str();
    }
    static std::string cvsText(const MFnNurbsCurve& fn) {
        MPointArray cvs;
        fn.getCVs(cvs);
        std::ostringstream os;
        os.precision(17);
        for (const MPoint& p : cvs) os << p.x << " " << p.y << " " << p.z << " ";
        return os.str();
    }
};

TEST_F(CurveTest, CurveCreatesAndReplacesWithTheHostsKnotConvention) {
    const std::string c = curve("-p 0 0 0 -p 1 0 0 -p 2 1 0 -p 3 1 1 -p 4 0 1");
    MFnNurbsCurve fn = fnOf(c);
    EXPECT_EQ(fn.numCVs(), 5);
    EXPECT_EQ(knotsText(fn), "0 0 0 1 2 2 2") << "knots one apart when none are given";
    EXPECT_EQ(runFailing("curve -r -d 3 -p 0 0 0 -p 1 0 0 -p 2 0 0 -p 3 0 0 -k 0 -k 1 " + c),
              std::vector<std::string>{"line 1: curve: 4 points of degree 3 need 6 knots."});
    run("curve -r -d 1 -p 0 0 0 -p 5 0 0 -k 0 -k 1 \"" + std::string(pathOf(c).fullPathName().asChar()) +
        "\"");
    EXPECT_EQ(fnOf(c).degree(), 1);
    EXPECT_EQ(fnOf(c).numCVs(), 2);
    mayasim::undo();
    EXPECT_EQ(fnOf(c).numCVs(), 5) << "undo puts the old curve back";
}

TEST_F(CurveTest, RebuildFitsUniformKnotsAndKeepsTheOriginal) {
    const std::string c = curve("-p 0 0 0 -p 1 2 0 -p 3 2 1 -p 4 0 0");
    const std::string rebuilt = runStrings(
        "rebuildCurve -ch 1 -rpo 0 -rt 0 -end 1 -kr 0 -kcp 0 -kep 1 -kt 0 -s 4 "
        "-d 3 -tol 0.01 \"" +
        c + "\";")[0];
    ASSERT_NE(rebuilt, c);
    MFnNurbsCurve before = fnOf(c), after = fnOf(rebuilt);
    EXPECT_EQ(after.numCVs(), 7);
    EXPECT_EQ(knotsText(after), "0 0 0 0.25 0.5 0.75 1 1 1");
    EXPECT_EQ(before.numCVs(), 4) << "-rpo 0 leaves the original";
    // A single cubic span is exactly representable: the fit reproduces it.
    for (int k = 0; k <= 10; ++k) {
        MPoint p, q;
        before.getPointAtParam(k / 10.0, p);
        after.getPointAtParam(k / 10.0, q);
        expectNear(p, q, 1e-9, "parameter " + std::to_string(k));
    }
    EXPECT_EQ(runFailing("rebuildCurve -rt 1 -s 4 " + c),
              std::vector<std::string>{
                  "line 1: rebuildCurve: only uniform rebuilds (-rt 0 -end 1 -kr 0 -kcp 0 -kep 1 "
                  "-kt 0) are supported"});
}

TEST_F(CurveTest, ExtendContinuesTheLastSpanByTheDistanceAsScipyExtrapolates) {
    const std::string c = curve("-p 0 0 0 -p 1 1 0 -p 2 -1 0 -p 3 0 1 -p 4 1 1");
    const std::string before = cvsText(fnOf(c)), knotsBefore = knotsText(fnOf(c));
    run("select -r " + c +
        ";  extendCurve -cos 0 -ch 0 -em 0 -et 2 -d 0.75 -s 0 -jn true -rmk true -rpo on ");
    MFnNurbsCurve fn = fnOf(c);
    double start = 0, end = 0;
    fn.getKnotDomain(start, end);
    // scipy continues the original spline past its end; the extended curve must follow it, and the added arc
    // must be 0.75 long.
    std::ostringstream samples;
    samples.precision(17);
    for (int k = 0; k <= 40; ++k) {
        MPoint p;
        const double t = start + (end - start) * k / 40.0;
        fn.getPointAtParam(t, p);
        samples << t << " " << p.x << " " << p.y << " " << p.z << "\n";
    }
    const std::string script = R"(
import sys, numpy as np
from scipy.interpolate import BSpline
cvs = np.array([float(x) for x in sys.argv[1].split()]).reshape(-1, 3)
host = [float(x) for x in sys.argv[2].split()]
t = np.array([host[0]] + host + [host[-1]])
spline = BSpline(t, cvs, 3, extrapolate=True)
worst = 0.0
for line in sys.stdin:
    u, x, y, z = map(float, line.split())
    worst = max(worst, np.abs(spline(u) - np.array([x, y, z])).max())
end = host[-1]
new_end = max(float(line.split()[0]) for line in [sys.argv[3]])
u = np.linspace(end, new_end, 200001)
added = np.sum(np.linalg.norm(np.diff(spline(u), axis=0), axis=1))
print(worst, added)
)";
    const auto rows = mavotest::pythonRows(script, {before, knotsBefore, std::to_string(end)}, samples.str());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_LT(rows[0][0], 1e-9) << "the extended curve is the original continued";
    EXPECT_NEAR(rows[0][1], 0.75, 1e-5) << "the added arc has the asked length";
    EXPECT_EQ(fn.numCVs(), 5);
    mayasim::undo();
    EXPECT_EQ(cvsText(fnOf(c)), before) << "undo restores the curve";
}

TEST_F(CurveTest, MakeIdentityFreezesIntoTheGeometryAndKeepsTheWorldPlacement) {
    const std::string c = curve("-p 0 0 0 -p 1 1 0 -p 2 -1 0 -p 3 0 1");
    run("setAttr " + c + ".translate 1 2 3; setAttr " + c + ".rotate 30 45 60; setAttr " + c +
        ".scale 1 2 0.5; setAttr " + c + ".rotatePivot 0.5 0 0.5");
    MDagPath shape = pathOf(c);
    shape.extendToShape();
    MPointArray worldBefore;
    MFnNurbsCurve(shape).getCVs(worldBefore, MSpace::kWorld);
    const MPoint pivotBefore = MFnTransform(pathOf(c)).rotatePivot(MSpace::kWorld);
    run("makeIdentity -a 1 -t 1 -r 1 -s 1 " + c);
    MFnTransform t(pathOf(c));
    EXPECT_TRUE(t.transformationMatrix().isEquivalent(MMatrix(), 1e-9)) << "the transform is identity";
    MPointArray worldAfter;
    MFnNurbsCurve(shape).getCVs(worldAfter, MSpace::kWorld);
    for (unsigned int i = 0; i < worldBefore.length(); ++i)
        expectNear(worldAfter[i], worldBefore[i], 1e-9, "CV " + std::to_string(i));
    expectNear(t.rotatePivot(MSpace::kWorld), pivotBefore, 1e-9, "the pivot stays in place");
    mayasim::undo();
    EXPECT_DOUBLE_EQ(runDouble("getAttr " + c + ".translateY"), 2.0);
    run("makeIdentity -a 1 -t 1 -r 0 -s 0 " + c);
    EXPECT_DOUBLE_EQ(runDouble("getAttr " + c + ".translateY"), 0.0);
    EXPECT_DOUBLE_EQ(runDouble("getAttr " + c + ".scaleY"), 2.0) << "only translation was frozen";
    MFnNurbsCurve(shape).getCVs(worldAfter, MSpace::kWorld);
    for (unsigned int i = 0; i < worldBefore.length(); ++i)
        expectNear(worldAfter[i], worldBefore[i], 1e-9, "partial freeze, CV " + std::to_string(i));
}

}  // namespace
