// Braid meshes loaded from bake files written by the library's own writer: which nodes become
// meshes, what each mesh receives (polygon and triangle forms), the grouping entries, animated
// points played at the first time, and files, names and mesh data that give failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BakeScene.h"
#include "Ybake/Scene.h"
#include "Ybake/StreamFile.h"
#include "Ybake/TrelixBakeMeshes.h"
#include "mavotest/FdCapture.h"
#include "mavotest/TempDir.h"

using namespace Ybake;
using orvo::trelix::SceneNode;
using orvo::trelix::SubdMesh;
namespace tb = orvo::trelix::bake;

namespace {

/// A quad, a triangle and a pentagon over eight points, with face-varying texture coordinates.
struct Polys {
    std::vector<int> counts = {4, 3, 5};
    std::vector<int> vertices = {0, 1, 2, 3, 1, 4, 2, 3, 2, 5, 6, 7};
    std::vector<Yvec3<float>> points = {{0, 0, 0},    {1, 0, 0},    {1, 1, 0},    {0, 1, 0},
                                        {2, 0, 0.5f}, {0.5f, 2, 0}, {0, 2.5f, 1}, {-1, 1.5f, 0}};
    std::vector<int> uvIndices = {0, 1, 2, 3, 1, 4, 2, 3, 2, 5, 6, 7};
    std::vector<Yvec2<float>> uvs = {{0, 0}, {0.5f, 0},  {0.5f, 0.5f}, {0, 0.5f},
                                     {1, 0}, {0.25f, 1}, {0, 1},       {0.75f, 0.75f}};
};

enum class Shape {
    Good,
    NoUVs,
    PerVertexUVs,  // one UV index per point instead of per corner
    NoFaces,       // points but no face lists
    CountsShort,   // counts add up to fewer corners than written
    NegativeCount,
    VertexOutOfRange,
    UVOutOfRange,
    Interleaved,  // points interleaved with normals in one packed record
    PackedAlone,  // points alone in a packed record: the stride is the element size
};

struct NodeLayout {
    std::string parent;  // empty: a root
    std::string name;
    bool mesh = false;
    Shape shape = Shape::Good;
    bool animated = false;
    float shift = 0.0f;
};

struct MeshWriter {
    Node* node;
    NodeLayout layout;
    TypedDataAttr<int>* counts = nullptr;
    TypedDataAttr<int>* vertices = nullptr;
    TypedDataAttr<Yvec3<float>>* points = nullptr;
    TypedDataAttr<Yvec3<float>>* normals = nullptr;
    TypedDataAttr<int>* uvIndices = nullptr;
    TypedDataAttr<Yvec2<float>>* uvs = nullptr;

    void describe() {
        const Polys p;
        MeshAttr* m = MeshAttr::create(node, "outMesh", "o", 0, nullptr);
        const std::uint32_t pointFlags = layout.animated ? AttrFlags::Animated : 0u;
        const auto np = std::uint32_t(p.points.size());
        if (layout.shape == Shape::Interleaved || layout.shape == Shape::PackedAlone) {
            // A vertex-buffer mesh: triangles only, points (and normals) in one packed record.
            PackedAttr* vbo = PackedAttr::create(m, "vbo", "vbo", 0, nullptr);
            points = TypedDataAttr<Yvec3<float>>::create(vbo, "vbo_P", "vbo_P", np, 0, nullptr);
            if (layout.shape == Shape::Interleaved)
                normals = TypedDataAttr<Yvec3<float>>::create(vbo, "vbo_N", "vbo_N", np, 0, nullptr);
            vertices = TypedDataAttr<int>::create(m, "vbo_ibo_tri", "vbo_ibo_tri", 6, 0, nullptr);
            return;
        }
        points = TypedDataAttr<Yvec3<float>>::create(m, "P", "P", np, pointFlags, nullptr);
        if (layout.shape == Shape::NoFaces) return;
        counts = TypedDataAttr<int>::create(m, "nvertices", "nvertices", std::uint32_t(p.counts.size()), 0,
                                            nullptr);
        vertices = TypedDataAttr<int>::create(m, "vertices", "vertices", std::uint32_t(p.vertices.size()), 0,
                                              nullptr);
        if (layout.shape == Shape::NoUVs) return;
        const std::uint32_t nIdx = layout.shape == Shape::PerVertexUVs ? np : std::uint32_t(p.uvIndices.size());
        uvs = TypedDataAttr<Yvec2<float>>::create(m, "uv_map1", "uv_map1", std::uint32_t(p.uvs.size()), 0,
                                                  nullptr);
        uvIndices = TypedDataAttr<int>::create(m, "uvSet_map1", "uvSet_map1", nIdx, 0, nullptr);
    }
    void fillStatic(Frame& f) const {
        Polys p;
        if (layout.shape == Shape::CountsShort) p.counts[2] = 4;
        if (layout.shape == Shape::NegativeCount) p.counts[0] = -4;
        if (layout.shape == Shape::VertexOutOfRange) p.vertices[6] = 8;
        if (layout.shape == Shape::UVOutOfRange) p.uvIndices[11] = 8;
        if (counts)
            for (std::uint32_t i = 0; i < p.counts.size(); ++i) counts->set(f, i, p.counts[i]);
        if (vertices)
            for (std::uint32_t i = 0; i < vertices->getCount(); ++i) vertices->set(f, i, p.vertices[i]);
        if (!layout.animated) fillPoints(f, 0.0f);
        if (normals)
            for (std::uint32_t i = 0; i < normals->getCount(); ++i) normals->set(f, i, Yvec3<float>(0, 0, 1));
        if (uvIndices)
            for (std::uint32_t i = 0; i < uvIndices->getCount(); ++i)
                uvIndices->set(f, i, layout.shape == Shape::PerVertexUVs ? int(i) : p.uvIndices[i]);
        if (uvs)
            for (std::uint32_t i = 0; i < p.uvs.size(); ++i) uvs->set(f, i, p.uvs[i]);
    }
    void fillPoints(Frame& f, float extra) const {
        const Polys p;
        for (std::uint32_t i = 0; i < p.points.size(); ++i)
            points->set(f, i, p.points[i] + Yvec3<float>(layout.shift + extra, 0, 0));
    }
};

/// Writes the scene "braidScene"; animated points get three frames at 24 fps from frame 5, the
/// x coordinates of frame i moved by 10 i.
void writeScene(const std::string& path, const std::vector<NodeLayout>& layouts) {
    Scene s("braidScene");
    s.beginDataDescription();
    std::vector<MeshWriter> meshes;
    bakescene::NamedNodes made;
    bool anyAnimated = false;
    for (const NodeLayout& sp : layouts) {
        Node* n = bakescene::addNamedNode(s, made, sp.parent, sp.name, sp.mesh);
        if (sp.mesh) {
            meshes.push_back(MeshWriter{n, sp});
            meshes.back().describe();
            anyAnimated = anyAnimated || sp.animated;
        }
    }
    s.endDataDescription();
    Take::createStaticTake(s);
    Take* take = anyAnimated
                     ? Take::createAnimTake(s, 0, MayaTime(5.0, MayaTime::FPS24),
                                            MayaTime(7.0, MayaTime::FPS24), MayaTime(1.0, MayaTime::FPS24))
                     : nullptr;
    Frame st;
    st.beginWrite(&s, AccessStatic);
    for (const MeshWriter& m : meshes) m.fillStatic(st);
    st.endWrite();
    StreamFile sf;
    ASSERT_TRUE(sf.writeBegin(path, &s, &st));
    for (std::uint32_t i = 0; take && i < 3; ++i) {
        Frame fr;
        fr.beginWrite(&s, AccessAnimated);
        for (const MeshWriter& m : meshes)
            if (m.layout.animated) m.fillPoints(fr, 10.0f * i);
        fr.endWrite();
        ASSERT_TRUE(sf.writeFrame(&fr, i, take));
    }
    ASSERT_TRUE(sf.writeEnd());
}

template <typename MeshT>
struct Loaded {
    std::vector<std::unique_ptr<MeshT>> meshes;
    std::vector<std::unique_ptr<SceneNode>> nodes;
    tb::LoadMeshesResult result = tb::LoadMeshesOk;
};

template <typename MeshT>
Loaded<MeshT> load(const std::string& path, const char* nodeName = nullptr, bool withNodes = true) {
    Loaded<MeshT> l;
    l.result = tb::LoadMeshes(l.meshes, withNodes ? &l.nodes : nullptr, path.c_str(), nodeName);
    return l;
}

std::vector<std::uint32_t> childrenOf(const SceneNode& n) {
    return std::vector<std::uint32_t>(n.children ? n.children + 1 : nullptr,
                                      n.children ? n.children + 1 + n.childCount() : nullptr);
}

constexpr std::uint32_t Bit31 = 0x80000000u;

}  // namespace

TEST(BakeBraidMeshes, PolygonMeshReceivesTheDataAsWritten) {
    mavotest::TempDir dir;
    const std::string path = dir.file("braid.bake");
    writeScene(path, {{"", "rock", true, Shape::Good, false, 1.5f}});
    auto l = load<SubdMesh>(path);
    ASSERT_EQ(l.result, tb::LoadMeshesOk);
    ASSERT_EQ(l.meshes.size(), 1u);
    const SubdMesh& m = *l.meshes[0];
    const Polys p;
    EXPECT_EQ(m.name, "rock");
    ASSERT_EQ(m.numFaces, 3u);
    ASSERT_EQ(m.numFaceVertexIndices, 12u);
    ASSERT_EQ(m.numPoints, 8u);
    ASSERT_EQ(m.numUVs, 8u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(m.faceVertexCounts[i], std::uint32_t(p.counts[i]));
    for (std::size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(m.faceVertexIndices[i], std::uint32_t(p.vertices[i]));
        EXPECT_EQ(m.uvIndices[i], std::uint32_t(p.uvIndices[i]));
    }
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(m.points[3 * i], p.points[i][0] + 1.5f);
        EXPECT_EQ(m.points[3 * i + 1], p.points[i][1]);
        EXPECT_EQ(m.points[3 * i + 2], p.points[i][2]);
        EXPECT_EQ(m.uvs[2 * i], p.uvs[i][0]);
        EXPECT_EQ(m.uvs[2 * i + 1], p.uvs[i][1]);
    }
    // One root entry named after the scene, holding the mesh.
    ASSERT_EQ(l.nodes.size(), 1u);
    EXPECT_EQ(l.nodes[0]->name, "braidScene");
    EXPECT_EQ(childrenOf(*l.nodes[0]), (std::vector<std::uint32_t>{0u | Bit31}));
}

TEST(BakeBraidMeshes, TriangleMeshIsTheTriangulatedPolygons) {
    mavotest::TempDir dir;
    const std::string path = dir.file("tri.bake");
    writeScene(path, {{"", "rock", true, Shape::Good, false, -2.0f}});
    auto l = load<orvo::trelix::Mesh>(path);
    ASSERT_EQ(l.result, tb::LoadMeshesOk);
    ASSERT_EQ(l.meshes.size(), 1u);
    const orvo::trelix::Mesh& m = *l.meshes[0];
    const Polys p;
    ASSERT_EQ(m.numVertices(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(m.vertices[3 * i], double(p.points[i][0] - 2.0f));
        EXPECT_EQ(m.vertices[3 * i + 1], double(p.points[i][1]));
        EXPECT_EQ(m.vertices[3 * i + 2], double(p.points[i][2]));
    }
    // The quad's two triangles first, then the pentagon's fan and the triangle from the back.
    EXPECT_EQ(m.triangles,
              (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 0, 3, 6, 7, 3, 5, 6, 3, 2, 5, 1, 4, 2}));
    EXPECT_FALSE(m.hasEdgeData());
}

TEST(BakeBraidMeshes, GroupsBecomeEntriesAndMeshChildrenAreNotVisited) {
    mavotest::TempDir dir;
    const std::string path = dir.file("groups.bake");
    writeScene(path, {{"", "empty"},
                      {"", "grp"},
                      {"grp", "a", true},
                      {"a", "hidden", true},
                      {"grp", "plain"},
                      {"plain", "deeper"},
                      {"grp", "sub"},
                      {"sub", "b", true, Shape::NoUVs, false, 3.0f},
                      {"grp", "flat", true, Shape::NoFaces},
                      {"flat", "c", true}});
    for (bool triangles : {false, true}) {
        std::vector<std::string> names;
        std::vector<std::unique_ptr<SceneNode>> nodes;
        if (triangles) {
            auto l = load<orvo::trelix::Mesh>(path);
            ASSERT_EQ(l.result, tb::LoadMeshesOk);
            ASSERT_EQ(l.meshes.size(), 3u);
            nodes = std::move(l.nodes);
        } else {
            auto l = load<SubdMesh>(path);
            ASSERT_EQ(l.result, tb::LoadMeshesOk);
            for (auto& m : l.meshes) names.push_back(m->name);
            // "hidden" lies below a mesh and is never looked at; "flat" has points but no faces,
            // so it is a group whose child "c" is a mesh.
            EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c"}));
            EXPECT_EQ(l.meshes[1]->numUVs, 0u);
            EXPECT_EQ(l.meshes[1]->uvs, nullptr);
            nodes = std::move(l.nodes);
        }
        // Entries: the scene, grp, sub, flat; the empty groups leave none behind.
        ASSERT_EQ(nodes.size(), 4u) << triangles;
        EXPECT_EQ(nodes[0]->name, "braidScene");
        EXPECT_EQ(childrenOf(*nodes[0]), (std::vector<std::uint32_t>{1}));
        EXPECT_EQ(nodes[1]->name, "grp");
        EXPECT_EQ(childrenOf(*nodes[1]), (std::vector<std::uint32_t>{0 | Bit31, 2, 3}));
        EXPECT_EQ(nodes[2]->name, "sub");
        EXPECT_EQ(childrenOf(*nodes[2]), (std::vector<std::uint32_t>{1 | Bit31}));
        EXPECT_EQ(nodes[3]->name, "flat");
        EXPECT_EQ(childrenOf(*nodes[3]), (std::vector<std::uint32_t>{2 | Bit31}));
    }
    // Without an entry list the same meshes come, in the same order.
    auto bare = load<SubdMesh>(path, nullptr, false);
    ASSERT_EQ(bare.result, tb::LoadMeshesOk);
    ASSERT_EQ(bare.meshes.size(), 3u);
    EXPECT_EQ(bare.meshes[2]->name, "c");
}

TEST(BakeBraidMeshes, NamedNodeLimitsTheLoadToItsSubtree) {
    mavotest::TempDir dir;
    const std::string path = dir.file("named.bake");
    writeScene(path, {{"", "root"},
                      {"root", "left", true},
                      {"root", "grp"},
                      {"grp", "right", true, Shape::Good, false, 4.0f}});
    auto g = load<SubdMesh>(path, "|root|grp");
    ASSERT_EQ(g.result, tb::LoadMeshesOk);
    ASSERT_EQ(g.meshes.size(), 1u);
    EXPECT_EQ(g.meshes[0]->name, "right");
    ASSERT_EQ(g.nodes.size(), 1u);  // the named group's own entry, with no scene entry above it
    EXPECT_EQ(g.nodes[0]->name, "grp");
    EXPECT_EQ(childrenOf(*g.nodes[0]), (std::vector<std::uint32_t>{0 | Bit31}));

    auto m = load<orvo::trelix::Mesh>(path, "|root|left");
    ASSERT_EQ(m.result, tb::LoadMeshesOk);
    ASSERT_EQ(m.meshes.size(), 1u);
    EXPECT_TRUE(m.nodes.empty());

    // A bare name is no path.
    auto bare = load<SubdMesh>(path, "left");
    EXPECT_EQ(bare.result, tb::LoadMeshesNoSuchNode);
    EXPECT_TRUE(bare.meshes.empty());
    EXPECT_EQ(load<SubdMesh>(path, "|root|nothere").result, tb::LoadMeshesNoSuchNode);
    // An empty name means every root.
    auto all = load<SubdMesh>(path, "");
    ASSERT_EQ(all.result, tb::LoadMeshesOk);
    EXPECT_EQ(all.meshes.size(), 2u);
}

TEST(BakeBraidMeshes, AnimatedPointsArePlayedAtTheFirstTime) {
    mavotest::TempDir dir;
    const std::string path = dir.file("anim.bake");
    writeScene(path, {{"", "still", true}, {"", "moving", true, Shape::Good, true, 0.25f}});
    auto l = load<SubdMesh>(path);
    ASSERT_EQ(l.result, tb::LoadMeshesOk);
    ASSERT_EQ(l.meshes.size(), 2u);
    const Polys p;
    const SubdMesh& moving = *l.meshes[1];
    ASSERT_EQ(moving.numPoints, 8u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(moving.points[3 * i], p.points[i][0] + 0.25f) << i;
    // The static faces come with them.
    EXPECT_EQ(moving.numFaces, 3u);
    auto t = load<orvo::trelix::Mesh>(path);
    ASSERT_EQ(t.result, tb::LoadMeshesOk);
    ASSERT_EQ(t.meshes.size(), 2u);
    EXPECT_EQ(t.meshes[1]->vertices[3], double(p.points[1][0] + 0.25f));
}

TEST(BakeBraidMeshes, PerVertexTextureIndicesGiveAMeshWithoutUVs) {
    mavotest::TempDir dir;
    const std::string path = dir.file("pervertex.bake");
    writeScene(path, {{"", "m", true, Shape::PerVertexUVs}});
    auto l = load<SubdMesh>(path);
    ASSERT_EQ(l.result, tb::LoadMeshesOk);
    ASSERT_EQ(l.meshes.size(), 1u);
    EXPECT_EQ(l.meshes[0]->numUVs, 0u);
    EXPECT_EQ(l.meshes[0]->uvIndices, nullptr);
    EXPECT_EQ(l.meshes[0]->uvs, nullptr);
    EXPECT_EQ(l.meshes[0]->numFaceVertexIndices, 12u);
}

TEST(BakeBraidMeshes, PackedPointsMustFillTheirRecord) {
    mavotest::TempDir dir;
    // Points alone in their record read like plain data; a vertex-buffer mesh has no face counts,
    // so the node is a group without meshes.
    const std::string alone = dir.file("alone.bake");
    writeScene(alone, {{"", "vbo", true, Shape::PackedAlone}});
    auto a = load<SubdMesh>(alone);
    EXPECT_EQ(a.result, tb::LoadMeshesOk);
    EXPECT_TRUE(a.meshes.empty());
    EXPECT_TRUE(a.nodes.empty());
    // Points interleaved with normals are refused; what came before stays with the caller.
    const std::string mixed = dir.file("mixed.bake");
    writeScene(mixed, {{"", "first", true}, {"", "vbo", true, Shape::Interleaved}});
    for (bool triangles : {false, true}) {
        mavotest::FdCapture out(1), err(2);
        if (triangles) {
            auto l = load<orvo::trelix::Mesh>(mixed);
            EXPECT_EQ(l.result, tb::LoadMeshesCollectFailed);
            EXPECT_EQ(l.meshes.size(), 1u);
        } else {
            auto l = load<SubdMesh>(mixed);
            EXPECT_EQ(l.result, tb::LoadMeshesCollectFailed);
            ASSERT_EQ(l.meshes.size(), 1u);
            EXPECT_EQ(l.meshes[0]->name, "first");
            // The root's placeholder entry stays as it was when the failure came.
            ASSERT_EQ(l.nodes.size(), 1u);
        }
        EXPECT_EQ(out.finish(), "");
        EXPECT_EQ(err.finish(), "");
    }
}

TEST(BakeBraidMeshes, DamagedMeshDataFailTheLoad) {
    // Counts and indices come from the file: a mesh built from them as they are would send its
    // users outside its own arrays.
    mavotest::TempDir dir;
    for (Shape shape :
         {Shape::CountsShort, Shape::NegativeCount, Shape::VertexOutOfRange, Shape::UVOutOfRange}) {
        const std::string path = dir.file("damaged.bake");
        writeScene(path, {{"", "m", true, shape}});
        auto s = load<SubdMesh>(path);
        EXPECT_EQ(s.result, tb::LoadMeshesCollectFailed) << int(shape);
        EXPECT_TRUE(s.meshes.empty());
        // Texture coordinates are not used by triangle meshes: only a damaged topology fails them.
        auto t = load<orvo::trelix::Mesh>(path);
        if (shape == Shape::UVOutOfRange) {
            EXPECT_EQ(t.result, tb::LoadMeshesOk);
            EXPECT_EQ(t.meshes.size(), 1u);
        } else {
            EXPECT_EQ(t.result, tb::LoadMeshesCollectFailed) << int(shape);
        }
    }
}

TEST(BakeBraidMeshes, FilesThatCannotBeReadLeaveTheListsAlone) {
    mavotest::TempDir dir;
    std::vector<std::unique_ptr<SubdMesh>> meshes;
    meshes.push_back(std::make_unique<SubdMesh>());
    std::vector<std::unique_ptr<SceneNode>> nodes;
    nodes.push_back(std::make_unique<SceneNode>());
    const std::string wrong = dir.file("wrong.bake");
    mavotest::writeFile(wrong, std::string("\x89NOTBAKE\r\n\x1a\n\x00\x00\x05\x03", 16));
    const std::string truncated = dir.file("truncated.bake");
    writeScene(truncated, {{"", "m", true}});
    const std::string whole = mavotest::readFile(truncated);
    mavotest::writeFile(truncated, whole.substr(0, whole.size() / 2));
    for (const char* path :
         {static_cast<const char*>(nullptr), "", "/no/such/file.bake", wrong.c_str(), truncated.c_str()}) {
        EXPECT_EQ(tb::LoadMeshes(meshes, &nodes, path, nullptr), tb::LoadMeshesCannotOpen)
            << (path ? path : "null");
        EXPECT_EQ(meshes.size(), 1u);
        EXPECT_EQ(nodes.size(), 1u);
    }
}

TEST(BakeBraidMeshes, DefaultMeshReplacesWhateverTheMeshHeld) {
    mavotest::TempDir dir;
    const std::string path = dir.file("one.bake");
    writeScene(path, {{"", "m", true}});
    auto l = load<SubdMesh>(path);
    ASSERT_EQ(l.meshes.size(), 1u);
    SubdMesh& m = *l.meshes[0];
    orvo::trelix::MakeDefaultMesh(m);
    EXPECT_EQ(m.name, "default");
    ASSERT_EQ(m.numFaces, 8u);
    ASSERT_EQ(m.numFaceVertexIndices, 24u);
    ASSERT_EQ(m.numPoints, 6u);
    ASSERT_EQ(m.numUVs, 1u);
    const std::vector<float> pts(m.points, m.points + 18);
    EXPECT_EQ(
        pts, (std::vector<float>{-0.1f, 0, 0, 0.1f, 0, 0, 0, -0.1f, 0, 0, 0.1f, 0, 0, 0, -0.1f, 0, 0, 0.1f}));
    EXPECT_EQ(
        std::vector<std::uint32_t>(m.faceVertexIndices, m.faceVertexIndices + 24),
        (std::vector<std::uint32_t>{0, 4, 2, 4, 1, 2, 1, 5, 2, 5, 0, 2, 4, 0, 3, 1, 4, 3, 5, 1, 3, 0, 5, 3}));
    for (int f = 0; f < 8; ++f) EXPECT_EQ(m.faceVertexCounts[f], 3u);
    for (int i = 0; i < 24; ++i) EXPECT_EQ(m.uvIndices[i], 0u);
    EXPECT_EQ(m.uvs[0], 0.0f);
    EXPECT_EQ(m.uvs[1], 0.0f);
    // The same octahedron as the triangle mesh's built-in one, face for face.
    orvo::trelix::Mesh t;
    orvo::trelix::MakeDefaultMesh(t);
    for (int v = 0; v < 18; ++v) EXPECT_EQ(double(m.points[v]), double(float(t.vertices[v])));
    // An empty mesh receives it just the same.
    SubdMesh fresh;
    orvo::trelix::MakeDefaultMesh(fresh);
    EXPECT_EQ(fresh.numFaces, 8u);
}
