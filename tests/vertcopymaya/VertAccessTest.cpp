// Points of meshes, curves and surfaces through one accessor, and the UV table of a mesh's
// vertices, on geometry made through the Maya host layer.

#include <gtest/gtest.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MDoubleArray.h>
#include <maya/MFloatArray.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnNurbsSurfaceData.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>
#include <yfrange/Yfrange.h>

#include "vertcopy/maya/YmVertAccess.h"

#include <functional>
#include <string>
#include <vector>

namespace {

// A node that hands the data block of one evaluation to the test: accessors on data handles exist
// only inside a compute.
class HandleNode : public MPxNode {
public:
    static void* creator() { return new HandleNode; }
    static MStatus initialize() {
        MFnTypedAttribute t;
        curve = t.create("inCurve", "ic", MFnData::kNurbsCurve);
        surface = t.create("inSurface", "is", MFnData::kNurbsSurface);
        MFnNumericAttribute n;
        out = n.create("done", "dn", MFnNumericData::kInt, 0);
        n.setWritable(false);
        addAttribute(curve);
        addAttribute(surface);
        addAttribute(out);
        attributeAffects(curve, out);
        attributeAffects(surface, out);
        return MStatus::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != out) return MStatus::kUnknownParameter;
        if (hook) hook(block);
        block.outputValue(out).set(1);
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    static std::function<void(MDataBlock&)> hook;
    static MTypeId id;
    static MObject curve, surface, out;
};
std::function<void(MDataBlock&)> HandleNode::hook;
MTypeId HandleNode::id(0x7F503);
MObject HandleNode::curve, HandleNode::surface, HandleNode::out;

// Runs `body` inside an evaluation of a node whose attribute `attr` holds `data`.
void withHandles(MObject& attr, const MObject& data, const std::function<void(MDataBlock&)>& body) {
    MObject node = mayasim::createNode("simVertHandles");
    ASSERT_FALSE(node.isNull());
    ASSERT_TRUE(MPlug(node, attr).setMObject(data));
    HandleNode::hook = body;
    MPlug(node, HandleNode::out).asInt();
    HandleNode::hook = nullptr;
}

using ymVertCopy::auvva_t;
using ymVertCopy::vertacc_t;

struct VertAccess : ::testing::Test {
    mayasim::Session session;
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("simVertHandles", HandleNode::id, HandleNode::creator,
                                          HandleNode::initialize));
    }

    // Two quads side by side (vertices 0-5) and a lone vertex 6 on no face; the right quad has
    // its own copies of the coordinates on the shared edge (a seam), so vertices 1 and 4 have two
    // each.
    MObject twoQuads(MObject& data) {
        MFnMeshData d;
        data = d.create();
        MPointArray pts;
        for (int i = 0; i < 7; ++i) pts.append(MPoint(i % 3, i / 3, 0));
        MIntArray counts, connects, uvCounts, uvIds;
        counts.append(4);
        counts.append(4);
        for (int v : {0, 1, 4, 3}) connects.append(v);
        for (int v : {1, 2, 5, 4}) connects.append(v);
        MFloatArray u, v;
        // 0..5 per vertex, then the seam copies of 1 and 4 as 6 and 7.
        for (int i = 0; i < 6; ++i) {
            u.append(0.1f * i);
            v.append(0.5f);
        }
        u.append(0.9f);
        v.append(0.9f);
        u.append(0.8f);
        v.append(0.8f);
        uvCounts.append(4);
        uvCounts.append(4);
        for (int i : {0, 1, 4, 3}) uvIds.append(i);
        for (int i : {6, 2, 5, 7}) uvIds.append(i);
        MFnMesh fn;
        MObject mesh = fn.create(7, 2, pts, counts, connects, u, v, data);
        fn.assignUVs(uvCounts, uvIds);
        return mesh;
    }
};

TEST_F(VertAccess, MeshPointsAndUVTable) {
    MObject data;
    MObject mesh = twoQuads(data);
    vertacc_t acc(mesh);
    ASSERT_TRUE(acc.isvalid());
    EXPECT_EQ(acc.nvert, 7);
    EXPECT_EQ(acc.nvcv, 1);
    Yvec3<double> p(9, 9, 9);
    acc.getvertex(p, 5);
    EXPECT_EQ(p, Yvec3<double>(2, 1, 0));
    // The object accessor reads only.
    acc.setvertex(Yvec3<double>(7, 7, 7), 5);
    acc.getvertex(p, 5);
    EXPECT_EQ(p, Yvec3<double>(2, 1, 0));

    auvva_t table;
    acc.builduvtable(table, MString(), Yfrange_bv());
    ASSERT_EQ(table.numverts(), 7);
    // 0, 2, 3, 5 one each; 1 and 4 two each (corner order: the left quad first); 6 none.
    ASSERT_EQ(table.numuvs(), 8);
    EXPECT_EQ(table.uv(1).vert, table.vert(1));
    EXPECT_FLOAT_EQ(table.uv(1).u, 0.1f);
    EXPECT_EQ(table.uv(2).vert, table.vert(1));
    EXPECT_FLOAT_EQ(table.uv(2).u, 0.9f);
    EXPECT_EQ(table.vert(6)->best, auvva_t::kUnused);
    EXPECT_EQ(table.vert(0)->best, auvva_t::kFree);

    // A vertex set that marks 1 and 5 visits only those.
    Yfrange_bv set;
    set.mark(1);
    set.mark(5);
    auvva_t some;
    acc.builduvtable(some, MString(), set);
    EXPECT_EQ(some.numuvs(), 3);
    EXPECT_EQ(some.vert(0)->best, auvva_t::kUnused);
    EXPECT_EQ(some.vert(5)->best, auvva_t::kFree);
}

TEST_F(VertAccess, RationalCurveCVsKeepTheirWeight) {
    MFnNurbsCurveData d;
    MObject data = d.create();
    MPointArray cvs;
    cvs.append(MPoint(0, 0, 0, 1));
    cvs.append(MPoint(2, 2, 0, 2));
    cvs.append(MPoint(4, 0, 0, 1));
    cvs.append(MPoint(6, 0, 0, 1));
    MDoubleArray knots;
    for (double k : {0.0, 0.0, 1.0, 2.0, 2.0}) knots.append(k);
    MFnNurbsCurve fn;
    MObject curve = fn.create(cvs, knots, 2, MFnNurbsCurve::kOpen, false, true, data);
    ASSERT_FALSE(curve.isNull());
    bool ran = false;
    withHandles(HandleNode::curve, data, [&](MDataBlock& block) {
        ran = true;
        MDataHandle h = block.outputValue(HandleNode::curve);
        vertacc_t acc(h);
        ASSERT_TRUE(acc.isvalid());
        EXPECT_EQ(acc.nvert, 4);
        acc.setvertex(Yvec3<double>(1, 2, 3), 1);
        MPoint stored;
        MFnNurbsCurve(h.asNurbsCurve()).getCV(1, stored);
        EXPECT_EQ(stored.w, 2.0);
        EXPECT_EQ(stored.x, 2.0);
        EXPECT_EQ(stored.z, 6.0);
        Yvec3<double> back;
        acc.getvertex(back, 1);
        EXPECT_EQ(back, Yvec3<double>(1, 2, 3));
        // A read-only handle reads but does not write.
        const MDataHandle in = block.inputValue(HandleNode::curve);
        vertacc_t reader(in);
        ASSERT_TRUE(reader.isvalid());
        reader.setvertex(Yvec3<double>(5, 5, 5), 1);
        reader.getvertex(back, 1);
        EXPECT_EQ(back, Yvec3<double>(1, 2, 3));
    });
    EXPECT_TRUE(ran);

    // Curves have no UV table: a warning, the table untouched.
    vertacc_t obj(curve);
    auvva_t table;
    mayasim::clearMessages();
    obj.builduvtable(table, MString(), Yfrange_bv());
    EXPECT_EQ(table.numverts(), 0);
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning),
              std::vector<std::string>{
                  "Version ymMavo 1.0.0-beta.1 of ymVertCopy does not support matching nurbs curves by UV"});
}

TEST_F(VertAccess, SurfaceCVsInUAndV) {
    MFnNurbsSurfaceData d;
    MObject data = d.create();
    MPointArray cvs;
    for (int u = 0; u < 4; ++u)
        for (int v = 0; v < 3; ++v) cvs.append(MPoint(u, v, u * 10 + v));
    MDoubleArray uk, vk;
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) uk.append(k);
    for (double k : {0.0, 1.0, 2.0}) vk.append(k);
    MFnNurbsSurface fn;
    MObject surf = fn.create(cvs, uk, vk, 3, 1, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen, false, data);
    ASSERT_FALSE(surf.isNull());
    vertacc_t acc(surf);
    ASSERT_TRUE(acc.isvalid());
    EXPECT_EQ(acc.nvert, 12);
    EXPECT_EQ(acc.nvcv, 3);
    Yvec3<double> p;
    acc.getvertex(p, 7);
    EXPECT_EQ(p, Yvec3<double>(2, 1, 21));
    bool ran = false;
    withHandles(HandleNode::surface, data, [&](MDataBlock& block) {
        ran = true;
        MDataHandle h = block.outputValue(HandleNode::surface);
        vertacc_t writer(h);
        ASSERT_EQ(writer.nvcv, 3);
        writer.setvertex(Yvec3<double>(-1, -2, -3), 7);
        MPoint q;
        MFnNurbsSurface(h.asNurbsSurface()).getCV(2, 1, q);
        EXPECT_EQ(q.x, -1.0);
        EXPECT_EQ(q.z, -3.0);
    });
    EXPECT_TRUE(ran);
    mayasim::clearMessages();
    auvva_t table;
    acc.builduvtable(table, MString(), Yfrange_bv());
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning).size(), 1u);
}

TEST_F(VertAccess, NothingToAccess) {
    MObject none;
    vertacc_t acc(none);
    EXPECT_FALSE(acc.isvalid());
    EXPECT_EQ(acc.nvert, 0);
    MDataHandle empty;
    const MDataHandle& ro = empty;
    EXPECT_FALSE(vertacc_t(ro).isvalid());
    EXPECT_FALSE(vertacc_t(empty).isvalid());
    // A mesh without vertices leaves the accessor without functions.
    MFnMeshData d;
    MObject data = d.create();
    MFnMesh fn;
    MPointArray pts;
    MIntArray counts, connects;
    MObject mesh = fn.create(0, 0, pts, counts, connects, data);
    vertacc_t zero(mesh);
    EXPECT_FALSE(zero.isvalid());
}

}  // namespace
