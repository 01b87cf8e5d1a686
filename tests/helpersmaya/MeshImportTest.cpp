// The mesh import: a Ysubd read from a Maya mesh equals the one the host-independent mesh entry builds
// from the same mesh; readers skip unchanged data, rebuild on changed topology (also when every count
// stays the same), and read positions, texture coordinates and matrices.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTransform.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MPxNode.h>
#include <maya/MString.h>
#include <mayasim/Arrays.h>
#include <mayasim/Session.h>
#include <ysubd/Ysubd.h>
#include <ysubd/Ysubd_mesh.h>
#include <ysubd/Ysubd_uv.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using Faces = std::vector<std::vector<int>>;

const Faces kCube = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};

MPoint cubePoint(int i) {
    return MPoint(i & 1, (i >> 1) & 1, (i >> 2) & 1);
}

// A Maya mesh with the faces, per-vertex UVs assigned on the listed faces (all when empty), and a
// crease on each listed vertex pair. Returns the shape.
MObject makeMesh(const Faces& faces, int numVertices, const std::vector<std::array<double, 3>>& creases = {},
                 const std::vector<bool>& withUVs = {}) {
    MPointArray pts;
    for (int i = 0; i < numVertices; ++i) pts.append(cubePoint(i));
    MIntArray counts, connects, uvCounts, uvIds;
    MFloatArray u, v;
    for (int i = 0; i < numVertices; ++i) {
        u.append(0.1f * i);
        v.append(1.0f - 0.05f * i);
    }
    for (size_t f = 0; f < faces.size(); ++f) {
        counts.append(static_cast<int>(faces[f].size()));
        const bool uv = withUVs.empty() || withUVs[f];
        uvCounts.append(uv ? static_cast<int>(faces[f].size()) : 0);
        for (int c : faces[f]) {
            connects.append(c);
            if (uv) uvIds.append(c);
        }
    }
    MFnMesh fn;
    fn.create(numVertices, static_cast<int>(faces.size()), pts, counts, connects, u, v, MObject::kNullObj);
    fn.assignUVs(uvCounts, uvIds);
    MUintArray ids;
    MDoubleArray values;
    for (const auto& c : creases)
        for (int e = 0; e < fn.numEdges(); ++e) {
            int2 ends;
            fn.getEdgeVertices(e, ends);
            if ((ends[0] == int(c[0]) && ends[1] == int(c[1])) ||
                (ends[0] == int(c[1]) && ends[1] == int(c[0]))) {
                ids.append(static_cast<unsigned int>(e));
                values.append(c[2]);
            }
        }
    fn.setCreaseEdges(ids, values);
    return fn.object();
}

// The same mesh for the host-independent entry.
Ysubd_mesh referenceMesh(const Faces& faces, const std::vector<std::array<double, 3>>& creases = {}) {
    Ysubd_mesh m;
    for (const auto& f : faces) m.addface(f.data(), static_cast<int>(f.size()));
    m.numberedges();
    for (const auto& c : creases) m.addcrease(int(c[0]), int(c[1]), c[2]);
    return m;
}

int indexOf(const Ysubd_v1* v) {
    return v ? v->index : -1;
}

int indexOf(const Ysubd_f1* f) {
    return f ? f->index : -1;
}

void expectSameSurface(const Ysubd& a, const Ysubd& b) {
    ASSERT_EQ(a.numf0, b.numf0);
    ASSERT_EQ(a.nume0, b.nume0);
    ASSERT_EQ(a.numv0, b.numv0);
    ASSERT_EQ(a.numf1(), b.numf1());
    ASSERT_EQ(a.numv1(), b.numv1());
    EXPECT_EQ(a.maxfvalence, b.maxfvalence);
    EXPECT_EQ(a.maxvvalence, b.maxvvalence);
    for (int i = 0; i < a.numv1(); ++i) {
        const Ysubd_v1 &p = a.v1array[i], &q = b.v1array[i];
        EXPECT_EQ(p.count, q.count) << "v1 " << i;
        EXPECT_EQ(p.flags, q.flags) << "v1 " << i;
        EXPECT_EQ(p.boundary, q.boundary) << "v1 " << i;
        EXPECT_EQ(indexOf(p.first), indexOf(q.first)) << "v1 " << i;
    }
    for (int i = 0; i < a.numf1(); ++i) {
        const Ysubd_f1 &p = a.f1array[i], &q = b.f1array[i];
        EXPECT_EQ(indexOf(p.fv1), indexOf(q.fv1)) << "f1 " << i;
        EXPECT_EQ(indexOf(p.ev1), indexOf(q.ev1)) << "f1 " << i;
        EXPECT_EQ(indexOf(p.vv1), indexOf(q.vv1)) << "f1 " << i;
        EXPECT_EQ(indexOf(p.vprev), indexOf(q.vprev)) << "f1 " << i;
        EXPECT_EQ(indexOf(p.vnext), indexOf(q.vnext)) << "f1 " << i;
        EXPECT_EQ(indexOf(p.fnext), indexOf(q.fnext)) << "f1 " << i;
        EXPECT_EQ(p.c01 != nullptr, q.c01 != nullptr) << "f1 " << i;
    }
    ASSERT_EQ(a.c01array.count, b.c01array.count);
    for (int i = 0; i < int(a.c01array.count); ++i) {
        EXPECT_EQ(a.c01array[i].valuec0, b.c01array[i].valuec0);
        EXPECT_EQ(a.c01array[i].valuec1[0], b.c01array[i].valuec1[0]);
        EXPECT_EQ(a.c01array[i].valuec1[1], b.c01array[i].valuec1[1]);
        EXPECT_EQ(indexOf(a.c01array[i].f1), indexOf(b.c01array[i].f1));
    }
}

MDagPath pathOf(const MObject& o) {
    MDagPath p;
    MDagPath::getAPathTo(o, p);
    return p;
}

class MeshImportTest : public ::testing::Test {
protected:
    mayasim::Session session;
};

}  // namespace

TEST_F(MeshImportTest, ImportGivesTheSurfaceOfTheHostIndependentEntry) {
    const std::vector<std::array<double, 3>> creases = {{0, 2, 2.5}, {5, 7, 0.75}};
    MObject shape = makeMesh(kCube, 8, creases);
    Ysubd imported(0), reference(0);
    MFnMesh fn;
    ASSERT_TRUE(imported.frommaya(fn, shape));
    const Ysubd_mesh ref = referenceMesh(kCube, creases);
    ASSERT_TRUE(reference.frommesh(ref.desc()));
    expectSameSurface(imported, reference);
    // Positions and texture coordinates equal the array entries' results.
    Ysvec<double> vh0(0, 3), vref(0, 3);
    Ysubd_tdvs s0, s1;
    ASSERT_TRUE(imported.vh0_frommaya(vh0, s0, fn, nullptr, false, false));
    std::vector<double> xyz;
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c) xyz.push_back(cubePoint(i)[c]);
    ASSERT_TRUE(reference.vh0_fromarray(vref, s1, xyz.data(), 8, nullptr, false, false));
    ASSERT_EQ(vh0.count, vref.count);
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(vh0[i][c], vref[i][c]);
    Ysubd_uv0 uv, uvref;
    ASSERT_TRUE(imported.uv0_frommaya(uv, fn, nullptr, false));
    std::vector<float> us, vs;
    for (int i = 0; i < 8; ++i) {
        us.push_back(0.1f * i);
        vs.push_back(1.0f - 0.05f * i);
    }
    std::vector<int> counts(6, 4), ids;
    for (const auto& f : kCube) ids.insert(ids.end(), f.begin(), f.end());
    ASSERT_TRUE(
        reference.uv0_fromarrays(uvref, us.data(), vs.data(), 8, counts.data(), ids.data(), 24, false));
    ASSERT_EQ(uv.uvcount, uvref.uvcount);
    for (uint32_t i = 0; i < uv.uvcount; ++i) EXPECT_EQ(uv.uvindex[i], uvref.uvindex[i]);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(uv.uvs[i][0], uvref.uvs[i][0]);
}

TEST_F(MeshImportTest, UnchangedTopologyIsNotRebuiltUnlessAskedOrCreasesChange) {
    MObject shape = makeMesh(kCube, 8, {{0, 2, 1.0}});
    Ysubd sd(0);
    MFnMesh fn;
    ASSERT_TRUE(sd.frommaya(fn, shape));
    const int32_t stamp = sd.tvs.value;
    EXPECT_FALSE(sd._frommaya(fn, shape));
    EXPECT_EQ(sd.tvs.value, stamp);
    sd.rules |= Ysubd::OPFLAG_REBUILD;
    EXPECT_TRUE(sd._frommaya(fn, shape));
    sd.rules &= uint16_t(~Ysubd::OPFLAG_REBUILD);
    // Only a crease value changes: the crease list no longer matches.
    MUintArray ids;
    MDoubleArray values;
    fn.getCreaseEdges(ids, values);
    values[0] = 2.0;
    fn.setCreaseEdges(ids, values);
    EXPECT_TRUE(sd._frommaya(fn, shape));
    EXPECT_FALSE(sd._frommaya(fn, shape));
}

TEST_F(MeshImportTest, TopologyChangeThatKeepsEveryCountStillRebuilds) {
    MObject shape = makeMesh(kCube, 8);
    Ysubd sd(0);
    MFnMesh fn;
    ASSERT_TRUE(sd.frommaya(fn, shape));
    // The same polygons with their corners started elsewhere: vertex, edge, face and face-vertex counts
    // all stay, the face-vertex lists do not.
    Faces turned = kCube;
    for (auto& f : turned) std::rotate(f.begin(), f.begin() + 1, f.end());
    MObject other = makeMesh(turned, 8);
    MFnMesh turnedFn(other);
    EXPECT_EQ(turnedFn.numEdges(), fn.numEdges());
    Ysubd countsOnly(0);
    ASSERT_TRUE(countsOnly.frommesh(referenceMesh(kCube).desc()));
    EXPECT_FALSE(countsOnly.frommesh(referenceMesh(turned).desc())) << "the counts alone see no change";
    EXPECT_TRUE(sd.frommaya(fn, other));
    Ysubd reference(0);
    ASSERT_TRUE(reference.frommesh(referenceMesh(turned).desc()));
    expectSameSurface(sd, reference);
    EXPECT_FALSE(sd.frommaya(fn, other)) << "and it is skipped again once read";
}

TEST_F(MeshImportTest, PositionsFollowTheStampsForceRereadAndMatrix) {
    MObject shape = makeMesh(kCube, 8);
    Ysubd sd(0);
    MFnMesh fn;
    ASSERT_TRUE(sd.frommaya(fn, shape));
    Ysvec<double> vh0(0, 3);
    Ysubd_tdvs stamps;
    ASSERT_TRUE(sd.vh0_frommaya(vh0, stamps, fn, nullptr, false, false));
    const int32_t dvs = stamps.dvs;
    EXPECT_FALSE(sd.vh0_frommaya(vh0, stamps, fn, nullptr, false, false)) << "current stamps";
    EXPECT_FALSE(sd.vh0_frommaya(vh0, stamps, fn, nullptr, false, true)) << "reread, nothing moved";
    EXPECT_EQ(stamps.dvs, dvs);
    EXPECT_TRUE(sd.vh0_frommaya(vh0, stamps, fn, nullptr, true, false));
    EXPECT_NE(stamps.dvs, dvs);
    fn.setPoint(7, MPoint(2, 2, 2));
    EXPECT_TRUE(sd.vh0_frommaya(vh0, stamps, fn, nullptr, false, true));
    EXPECT_EQ(vh0[7][0], 2.0);
    // A matrix moves the points; the identity is ignored.
    Yhmat3<double> m;
    m(3, 1) = 10;
    ASSERT_TRUE(sd.vh0_frommaya(vh0, stamps, fn, &m, false, true));
    EXPECT_EQ(vh0[7][1], 12.0);
    const Yhmat3<double> identity;
    ASSERT_TRUE(sd.vh0_frommaya(vh0, stamps, fn, &identity, false, true));
    EXPECT_EQ(vh0[7][1], 2.0);
    // A mesh with fewer vertices than the topology: the rest is zero, always a change.
    MFnMesh small(makeMesh({{0, 1, 3, 2}}, 4));
    EXPECT_TRUE(sd.vh0_frommaya(vh0, stamps, small, nullptr, false, true));
    EXPECT_EQ(vh0[3][0], 1.0);
    EXPECT_EQ(vh0[7][0], 0.0);
    EXPECT_TRUE(sd.vh0_frommaya(vh0, stamps, small, nullptr, false, true));
}

TEST_F(MeshImportTest, FacesWithoutCoordinatesAreUnassignedAndSetsAreNamed) {
    MObject shape = makeMesh(kCube, 8, {}, {true, false, true, true, true, true});
    Ysubd sd(0);
    MFnMesh fn;
    ASSERT_TRUE(sd.frommaya(fn, shape));
    Ysubd_uv0 uv;
    ASSERT_TRUE(sd.uv0_frommaya(uv, fn, nullptr, false));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(uv.uvindex[4 + k], Ysubd_uvnone) << "face 1 has no coordinates";
    EXPECT_EQ(uv.uvindex[0], 0u);
    EXPECT_FALSE(sd.uv0_frommaya(uv, fn, nullptr, false)) << "stamps and counts current";
    EXPECT_FALSE(sd.uv0_frommaya(uv, fn, nullptr, true)) << "reread, nothing differs";
    // A set of its own, read by name.
    const MString second = fn.createUVSetWithName("second");
    fn.setUVs(mayasim::array<MFloatArray>(std::vector<float>{0.f, 1.f}),
              mayasim::array<MFloatArray>(std::vector<float>{0.f, 1.f}), &second);
    MIntArray counts(6, 0);
    counts[2] = 4;
    fn.assignUVs(counts, mayasim::array<MIntArray>(std::vector<int>{1, 0, 0, 1}), &second);
    ASSERT_TRUE(sd.uv0_frommaya(uv, fn, &second, true));
    EXPECT_EQ(uv.numuvs(), 2);
    EXPECT_EQ(uv.uvindex[8], 1u);
    EXPECT_EQ(uv.uvindex[0], Ysubd_uvnone);
}

TEST_F(MeshImportTest, MatricesComeFromMeshDataMatrixDataAndPaths) {
    MObject shape = makeMesh(kCube, 8);
    MObject xf = MFnDagNode(shape).parent(0);
    MFnTransform(xf).setTranslation(MVector(3, 0, 0), MSpace::kTransform);
    Ysubd_mat m;
    EXPECT_TRUE(Ysubd::mat_frommaya(m, pathOf(shape)));
    EXPECT_EQ(m.lw(3, 0), 3.0);
    EXPECT_EQ(m.wl(3, 0), -3.0);
    EXPECT_FALSE(Ysubd::mat_frommaya(m, pathOf(shape))) << "unchanged";
    MFnTransform(xf).setTranslation(MVector(5, 0, 0), MSpace::kTransform);
    MPlug world = MFnDependencyNode(shape).findPlug("worldMesh", true).elementByLogicalIndex(0);
    MDataHandle h = world.asMDataHandle();
    EXPECT_TRUE(Ysubd::mat_frommaya(m, h));
    EXPECT_EQ(m.lw(3, 0), 5.0);
    world.destructHandle(h);
    MPlug matrix = MFnDependencyNode(xf).findPlug("worldMatrix", true).elementByLogicalIndex(0);
    MFnTransform(xf).setTranslation(MVector(6, 0, 0), MSpace::kTransform);
    h = matrix.asMDataHandle();
    EXPECT_TRUE(Ysubd::mat_frommaya(m, h));
    EXPECT_EQ(m.lw(3, 0), 6.0);
    matrix.destructHandle(h);
    // Other handles change nothing.
    MPlug visibility = MFnDependencyNode(xf).findPlug("visibility", true);
    h = visibility.asMDataHandle();
    EXPECT_FALSE(Ysubd::mat_frommaya(m, h));
    visibility.destructHandle(h);
}

namespace {

// A node that imports its input mesh on every evaluation, as a pelt node does.
class ImportNode : public MPxNode {
public:
    static void* creator() { return new ImportNode; }
    static MStatus initialize() {
        MFnTypedAttribute t;
        inMesh = t.create("inMesh", "im", MFnData::kMesh);
        MFnNumericAttribute n;
        out = n.create("faces", "fc", MFnNumericData::kInt, 0);
        n.setWritable(false);
        addAttribute(inMesh);
        addAttribute(out);
        attributeAffects(inMesh, out);
        return MStatus::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != out) return MStatus::kUnknownParameter;
        MFnMesh fn;
        MDataHandle h;
        results.push_back(surface.frommaya(fn, h, block, MPlug(thisMObject(), inMesh)));
        block.outputValue(out).set(static_cast<int>(surface.numf0));
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    Ysubd surface{0};
    std::vector<bool> results;
    static MTypeId id;
    static MObject inMesh, out;
};
MTypeId ImportNode::id(0x7F502);
MObject ImportNode::inMesh, ImportNode::out;

}  // namespace

TEST_F(MeshImportTest, DataBlockReaderSkipsCleanInputsAndEmptiesWithoutAMesh) {
    ASSERT_TRUE(
        mayasim::registerNode("simImport", ImportNode::id, ImportNode::creator, ImportNode::initialize));
    MObject shape = makeMesh(kCube, 8);
    MObject node = mayasim::createNode("simImport");
    auto* user = static_cast<ImportNode*>(MFnDependencyNode(node).userNode());
    MDGModifier mod;
    MPlug src = MFnDependencyNode(shape).findPlug("outMesh", true);
    mod.connect(src, MPlug(node, ImportNode::inMesh));
    ASSERT_TRUE(mod.doIt());
    MPlug out(node, ImportNode::out);
    EXPECT_EQ(out.asInt(), 6);
    // Evaluated again with the input untouched: the output is clean, nothing is read.
    MFnDependencyNode(node).findPlug("faces", true);
    EXPECT_EQ(out.asInt(), 6);
    ASSERT_EQ(user->results, (std::vector<bool>{true}));
    // An upstream change makes the input unclean: it is read again.
    MFnMesh(shape).setPoint(0, MPoint(-1, 0, 0));
    EXPECT_EQ(out.asInt(), 6);
    EXPECT_EQ(user->results, (std::vector<bool>{true, true}));
    // Without a mesh the surface empties and reports that it held one.
    mod.undoIt();
    ASSERT_TRUE(MPlug(node, ImportNode::inMesh).setValue(MObject::kNullObj));
    EXPECT_EQ(out.asInt(), 0);
    EXPECT_EQ(user->results.back(), true);
    Ysubd empty(0);
    MFnMesh fn;
    EXPECT_FALSE(empty.frommaya(fn, MObject::kNullObj)) << "nothing held, nothing emptied";
    EXPECT_FALSE(empty.frommaya(fn, mayasim::findNode("time1")));
}
