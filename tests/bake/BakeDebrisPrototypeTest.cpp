// Debris prototypes loaded from a written bake file: which nodes become prototypes, what each
// prototype receives, the grouping tree, and files or meshes that give nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "YMavoDebrisSubdKit.h"
#include "BakeScene.h"
#include "Ybake/Scene.h"
#include "Ybake/StreamFile.h"
#include "Ybake/YMavoBakeFileIO.h"
#include "mavotest/TempDir.h"

using namespace Ybake;
using YMavoBakeFileIO::SceneNode;

namespace {

/// A unit cube of six quads with a texture atlas of 14 coordinates (the usual unfolded cross).
struct Cube {
    // Six faces of four corners give 24 entries in both index lists. A corner's position and its
    // texture coordinate are looked up separately, so a point on a seam can have several
    // coordinates: point 0 reads coordinate 0 in the first face but 8 in the fourth.
    std::vector<int> counts = {4, 4, 4, 4, 4, 4};
    std::vector<int> vertices = {0, 1, 3, 2, 2, 3, 5, 4, 4, 5, 7, 6, 6, 7, 1, 0, 1, 7, 5, 3, 6, 0, 2, 4};
    std::vector<Yvec3<float>> points = {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},
                                        {0.5f, 0.5f, 0.5f},   {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
                                        {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}};
    std::vector<int> uvIndices = {0, 1, 3, 2, 2, 3, 5, 4, 4, 5, 7, 6, 6, 7, 9, 8, 1, 10, 11, 3, 12, 0, 2, 13};
    std::vector<Yvec2<float>> uvs = {{0.375f, 0.0f},  {0.625f, 0.0f}, {0.375f, 0.25f}, {0.625f, 0.25f},
                                     {0.375f, 0.5f},  {0.625f, 0.5f}, {0.375f, 0.75f}, {0.625f, 0.75f},
                                     {0.375f, 1.0f},  {0.625f, 1.0f}, {0.875f, 0.0f},  {0.875f, 0.25f},
                                     {0.125f, 0.0f},  {0.125f, 0.25f}};
};

// NoMapUDim, PerVertexUVs and NoUVValues change which attributes describe() creates or how long
// they are. VertexOutOfRange, UVOutOfRange and CountsTooMany keep the good layout and spoil one
// value in fill().
enum class Shape { Good, NoMapUDim, PerVertexUVs, VertexOutOfRange, UVOutOfRange, CountsTooMany, NoUVValues };

/// Writers of one node's attributes, run once while describing and once while filling the static frame.
struct MeshNode {
    Node* node;
    Shape shape;
    int mapUDim;
    bool cref;
    float shift;
    TypedDataAttr<int>* counts = nullptr;
    TypedDataAttr<int>* vertices = nullptr;
    TypedDataAttr<Yvec3<float>>* points = nullptr;
    TypedDataAttr<int>* uvIndices = nullptr;
    // uvs, udim and crefAttr stay null when describe() leaves the attribute out, and fill() tests
    // them before writing. The other attribute pointers are set for every shape.
    TypedDataAttr<Yvec2<float>>* uvs = nullptr;
    TypedDataAttr<int>* udim = nullptr;
    TypedDataAttr<Yvec3<float>>* crefAttr = nullptr;

    void describe() {
        const Cube c;
        MeshAttr* m = MeshAttr::create(node, "outMesh", "o", 0, nullptr);
        counts = TypedDataAttr<int>::create(m, "nvertices", "nvertices", std::uint32_t(c.counts.size()), 0, nullptr);
        vertices = TypedDataAttr<int>::create(m, "vertices", "vertices", std::uint32_t(c.vertices.size()), 0, nullptr);
        points = TypedDataAttr<Yvec3<float>>::create(m, "P", "P", std::uint32_t(c.points.size()), 0, nullptr);
        // Attribute lengths are fixed here, so the per-vertex case has to ask for 8 indices now
        // instead of 24; fill() can only write as many as were described.
        const std::uint32_t nIdx = shape == Shape::PerVertexUVs ? 8u : std::uint32_t(c.uvIndices.size());
        uvIndices = TypedDataAttr<int>::create(m, "uvSet_map1", "uvSet_map1", nIdx, 0, nullptr);
        if (shape != Shape::NoUVValues)
            uvs = TypedDataAttr<Yvec2<float>>::create(m, "uv_map1", "uv_map1", std::uint32_t(c.uvs.size()), 0,
                                                      nullptr);
        // The map U dimension and the reference positions belong to the node itself, while the
        // topology, points and texture data above belong to its mesh attribute.
        if (shape != Shape::NoMapUDim) udim = TypedDataAttr<int>::create(node, "rmanF__mapUDim", "mud", 1, 0, nullptr);
        if (cref)
            crefAttr = TypedDataAttr<Yvec3<float>>::create(node, "rmanC__Cref", "cref",
                                                           std::uint32_t(c.points.size()), 0, nullptr);
    }
    void fill(Frame& f) const {
        // This is a modifiable copy, so a bad value reaches only this node's frame data and not
        // the cube that the tests compare against.
        Cube c;
        // Each index is one past the last valid one: points run from 0 to 7 and coordinates from 0
        // to 13.
        if (shape == Shape::VertexOutOfRange) c.vertices[5] = 8;
        if (shape == Shape::UVOutOfRange) c.uvIndices[7] = 14;
        // The sizes now add up to 25 while 24 corners are written.
        if (shape == Shape::CountsTooMany) c.counts[2] = 5;
        for (std::uint32_t i = 0; i < c.counts.size(); ++i) counts->set(f, i, c.counts[i]);
        for (std::uint32_t i = 0; i < c.vertices.size(); ++i) vertices->set(f, i, c.vertices[i]);
        for (std::uint32_t i = 0; i < c.points.size(); ++i) points->set(f, i, c.points[i] + Yvec3<float>(shift, 0, 0));
        // The loop runs to the described length, 8 or 24. The per-vertex indices 0 to 7 are all
        // valid among the 14 coordinates, so their number is the only thing wrong with them.
        for (std::uint32_t i = 0; i < uvIndices->getCount(); ++i)
            uvIndices->set(f, i, shape == Shape::PerVertexUVs ? int(i) : c.uvIndices[i]);
        if (uvs)
            for (std::uint32_t i = 0; i < c.uvs.size(); ++i) uvs->set(f, i, c.uvs[i]);
        if (udim) udim->set(f, 0, mapUDim);
        // Reference positions are the unshifted points doubled, so a test can tell them from the
        // mesh's own points: point 6 has z -0.5 in the mesh and -1.0 here.
        if (crefAttr)
            for (std::uint32_t i = 0; i < c.points.size(); ++i) crefAttr->set(f, i, c.points[i] * 2.0f);
    }
};

// One line of a test scene. The defaults describe a usable mesh with map U dimension 7, so a test
// spells out only what it varies; writeScene ignores shape and the fields after it when mesh is
// false.
struct NodeLayout {
    std::string parent;  // empty: a root node
    std::string name;
    bool mesh;
    Shape shape = Shape::Good;
    int mapUDim = 7;
    bool cref = false;
    float shift = 0.0f;
};

// Writes the layouts as one static-only bake file. The function returns void because gtest's fatal
// assertions need that, and such a failure leaves this function but not the test that called it.
void writeScene(const std::string& path, const std::vector<NodeLayout>& layouts) {
    Scene s("debrisScene");
    s.beginDataDescription();
    std::vector<MeshNode> meshes;
    bakescene::NamedNodes made;
    for (const NodeLayout& sp : layouts) {
        Node* n = bakescene::addNamedNode(s, made, sp.parent, sp.name, sp.mesh);
        if (sp.mesh) {
            meshes.push_back(MeshNode{n, sp.shape, sp.mapUDim, sp.cref, sp.shift});
            // describe() runs on the element already in the vector, so the attribute pointers it
            // stores are still there when fill() runs below; a later growth of the vector carries
            // them along.
            meshes.back().describe();
        }
    }
    // The order matters: every attribute is created before the description ends, then the static
    // take is made, and only then are values written into a frame opened for static access.
    s.endDataDescription();
    Take::createStaticTake(s);
    Frame st;
    st.beginWrite(&s, AccessStatic);
    for (const MeshNode& m : meshes) m.fill(st);
    st.endWrite();
    StreamFile sf;
    ASSERT_TRUE(sf.writeBegin(path, &s, &st));
    ASSERT_TRUE(sf.writeEnd());
}

// Holds the result of one load and owns the prototypes. The destructor deletes all of them,
// including those a test put in beforehand, so these must come from new. The entries in nodes
// refer to prototypes only by tag and own none.
struct Loaded {
    std::vector<YMavoDebrisSubdKit*> prototypes;
    std::vector<SceneNode> nodes;
    bool ok = false;
    ~Loaded() {
        for (YMavoDebrisSubdKit* k : prototypes) delete k;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (auto* k : prototypes) out.push_back(k->sourceName);
        return out;
    }
};

// A child entry is an address kept as an integer. The lowest bit, free because of alignment, is
// set for a prototype and clear for another node entry, so the two kinds cannot be mixed up.
std::uint64_t tagOf(const YMavoDebrisSubdKit* k) { return reinterpret_cast<std::uint64_t>(k) | 1u; }
// The address is that of the element inside the loaded vector, so the reference must be to
// l.nodes[i] itself; a copy of the entry would give another tag.
std::uint64_t tagOf(const SceneNode& n) { return reinterpret_cast<std::uint64_t>(&n); }

}  // namespace

TEST(BakeDebrisPrototypes, PrototypeReceivesTheMeshAsWritten) {
    mavotest::TempDir dir;
    const std::string path = dir.file("debris.bake");
    writeScene(path, {{"", "rock", true, Shape::Good, 3, true, 0.0f}});
    Loaded l;
    l.ok = YMavoBakeFileIO::LoadPrototypesFromFile(l.prototypes, &l.nodes, path.c_str());
    ASSERT_TRUE(l.ok);
    ASSERT_EQ(l.prototypes.size(), 1u);
    const YMavoDebrisSubdKit& k = *l.prototypes[0];
    const Cube c;
    EXPECT_EQ(k.sourceName, "rock");
    EXPECT_EQ(k.mapUDim, 3u);
    const YMavoSubd& s = k.surface;
    ASSERT_TRUE(s.hasPositions());
    ASSERT_EQ(s.numFaces(), 6u);
    // Faces and corners as written, hull positions without any origin shift.
    for (std::uint32_t f = 0, corner = 0; f < 6; ++f) {
        ASSERT_EQ(s.faceCornerCount(f), 4u);
        // corner keeps counting across faces, so face f, corner j is compared with written corner
        // 4f + j. Face 1, corner 2 is entry 6, which is point 5.
        for (std::uint32_t j = 0; j < 4; ++j, ++corner)
            EXPECT_EQ(s.faceVertices[s.faceFirstCorner(f) + j], std::uint32_t(c.vertices[corner]));
    }
    ASSERT_EQ(s.numHullVertices(), 8u);
    for (std::uint32_t i = 0; i < 8; ++i)
        for (int a = 0; a < 3; ++a) EXPECT_EQ(s.vh0()[i][a], c.points[i][a]);
    // Face-varying texture coordinates: corner j of the surface reads the written coordinate.
    ASSERT_EQ(s.faceUVIndices.size(), c.uvIndices.size());
    for (std::size_t j = 0; j < c.uvIndices.size(); ++j) {
        ASSERT_LT(s.faceUVIndices[j], s.uvs.size());
        // Coordinates are compared by value and not by index, which leaves the loader free to
        // store them in another order. Corner 15 must give (0.375, 1.0), written coordinate 8,
        // although its point 0 has (0.375, 0.0) in the first face.
        EXPECT_EQ(s.uvs[s.faceUVIndices[j]][0], c.uvs[c.uvIndices[j]][0]) << j;
        EXPECT_EQ(s.uvs[s.faceUVIndices[j]][1], c.uvs[c.uvIndices[j]][1]) << j;
    }
    // Reference positions, the level-1 limit block beside them, and the hull's box.
    ASSERT_EQ(k.referencePositions.size(), 8u);
    EXPECT_EQ(k.referencePositions[6][2], -1.0f);
    ASSERT_EQ(k.secondPositions.size(), std::size_t(s.numLevel1Points()));
    // One subdivision step has a point for each vertex, face and edge; the cube's 24 corners make
    // 12 edges because two faces share each one, giving 26 points.
    EXPECT_EQ(s.numLevel1Points(), 8u + 6u + 12u);
    for (std::uint32_t i = 0; i < s.numLevel1Points(); ++i)
        for (int a = 0; a < 3; ++a) EXPECT_EQ(k.secondPositions[i][a], s.vl1()[i][a]);
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(k.boundingBoxMin[a], -0.5f);
        EXPECT_EQ(k.boundingBoxMax[a], 0.5f);
    }
    // One root entry named after the scene holding the prototype.
    ASSERT_EQ(l.nodes.size(), 1u);
    EXPECT_EQ(l.nodes[0].name, "debrisScene");
    ASSERT_EQ(l.nodes[0].childCount(), 1u);
    // Children are counted from index 1, so a single child sits at children[1] and not at
    // children[0].
    EXPECT_EQ(l.nodes[0].children[1], tagOf(l.prototypes[0]));
}

TEST(BakeDebrisPrototypes, GroupsBecomeEntriesAndPrototypeChildrenAreNotVisited) {
    mavotest::TempDir dir;
    const std::string path = dir.file("groups.bake");
    // The node "hidden" is a good mesh, so only its place below the prototype "a" keeps it out.
    // "empty" and "plain" lead to no prototype and must leave no entry in the tree.
    writeScene(path, {{"", "empty", false},
                      {"", "grp", false},
                      {"grp", "a", true, Shape::Good, 7, false, 0.0f},
                      {"a", "hidden", true},
                      {"grp", "plain", false},
                      {"grp", "b", true, Shape::Good, 9, false, 2.0f}});
    Loaded l;
    ASSERT_TRUE(YMavoBakeFileIO::LoadPrototypesFromFile(l.prototypes, &l.nodes, path.c_str()));
    EXPECT_EQ(l.names(), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(l.prototypes[0]->referencePositions.empty());
    // The level-1 copy comes only together with reference positions; "a" was written without them,
    // so both arrays are empty.
    EXPECT_TRUE(l.prototypes[0]->secondPositions.empty());
    // The shift of 2 moves the cube's lowest x from -0.5 to 1.5, which shows that "b" got its own
    // points and not those of "a".
    EXPECT_EQ(l.prototypes[1]->boundingBoxMin[0], 1.5f);
    EXPECT_EQ(l.prototypes[1]->mapUDim, 9u);
    ASSERT_EQ(l.nodes.size(), 2u);
    EXPECT_EQ(l.nodes[0].name, "debrisScene");
    ASSERT_EQ(l.nodes[0].childCount(), 1u);
    // The scene entry points at the group entry in the same vector, so the tag has to match the
    // element's final address.
    EXPECT_EQ(l.nodes[0].children[1], tagOf(l.nodes[1]));
    EXPECT_EQ(l.nodes[1].name, "grp");
    ASSERT_EQ(l.nodes[1].childCount(), 2u);
    EXPECT_EQ(l.nodes[1].children[1], tagOf(l.prototypes[0]));
    EXPECT_EQ(l.nodes[1].children[2], tagOf(l.prototypes[1]));

    // Without a node list the same prototypes come, appended after what the caller had.
    Loaded again;
    again.prototypes.push_back(new YMavoDebrisSubdKit("mine"));
    ASSERT_TRUE(YMavoBakeFileIO::LoadPrototypesFromFile(again.prototypes, nullptr, path.c_str()));
    EXPECT_EQ(again.names(), (std::vector<std::string>{"mine", "a", "b"}));
}

TEST(BakeDebrisPrototypes, NodesThatAreNoPrototype) {
    // Each mesh is unusable in one way; a good one beside it still loads.
    const struct {
        Shape shape;
        const char* why;
    } cases[] = {
        {Shape::NoMapUDim, "no map U dimension"},
        {Shape::PerVertexUVs, "one texture index per vertex instead of per corner"},
        {Shape::NoUVValues, "an index set without its coordinates"},
        {Shape::VertexOutOfRange, "a corner naming a point the mesh does not hold"},
        {Shape::UVOutOfRange, "a corner naming a coordinate the set does not hold"},
        {Shape::CountsTooMany, "face sizes adding up to more corners than written"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        mavotest::TempDir dir;
        const std::string path = dir.file("bad.bake");
        // The bad mesh comes first, so finding "good" shows that the loader passes over an
        // unusable node and goes on, still reporting success.
        writeScene(path, {{"", "bad", true, c.shape}, {"", "good", true}});
        Loaded l;
        ASSERT_TRUE(YMavoBakeFileIO::LoadPrototypesFromFile(l.prototypes, &l.nodes, path.c_str()));
        EXPECT_EQ(l.names(), (std::vector<std::string>{"good"}));
    }
    mavotest::TempDir dir;
    const std::string path = dir.file("none.bake");
    writeScene(path, {{"", "grp", false}, {"grp", "bad", true, Shape::NoMapUDim}});
    Loaded l;
    EXPECT_TRUE(YMavoBakeFileIO::LoadPrototypesFromFile(l.prototypes, &l.nodes, path.c_str()));
    EXPECT_TRUE(l.prototypes.empty());
    // With no prototype anywhere, even the root entry named after the scene is left out, yet the
    // load counts as successful.
    EXPECT_TRUE(l.nodes.empty());
}

TEST(BakeDebrisPrototypes, FilesThatGiveNothing) {
    mavotest::TempDir dir;
    Loaded l;
    l.prototypes.push_back(new YMavoDebrisSubdKit("kept"));
    EXPECT_TRUE(YMavoBakeFileIO::LoadPrototypesFromFile(l.prototypes, &l.nodes, ""));
    EXPECT_TRUE(l.nodes.empty());
    EXPECT_FALSE(YMavoBakeFileIO::LoadPrototypesFromFile(l.prototypes, &l.nodes, nullptr));
    const std::string wrong = dir.file("wrong.bake");
    std::FILE* f = std::fopen(wrong.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("not a bake file at all", f);
    std::fclose(f);
    // This file opens but does not hold bake data, whereas the missing one below cannot be opened
    // at all; both must return false.
    EXPECT_FALSE(YMavoBakeFileIO::LoadPrototypesFromFile(l.prototypes, &l.nodes, wrong.c_str()));
    EXPECT_FALSE(YMavoBakeFileIO::LoadPrototypesFromFile(l.prototypes, nullptr, dir.file("missing.bake").c_str()));
    // A good file cut short fails too, and nothing half-read is handed out.
    const std::string good = dir.file("good.bake");
    writeScene(good, {{"", "rock", true}});
    std::FILE* in = std::fopen(good.c_str(), "rb");
    ASSERT_NE(in, nullptr);
    std::vector<char> bytes(1 << 16);
    // The buffer takes up to 65536 bytes and is then shrunk to what fread returned, so the half
    // written below is half of the bytes really read. Binary mode keeps them unchanged on every
    // platform.
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), in));
    std::fclose(in);
    const std::string cut = dir.file("cut.bake");
    std::FILE* out = std::fopen(cut.c_str(), "wb");
    ASSERT_NE(out, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size() / 2, out);
    std::fclose(out);
    EXPECT_FALSE(YMavoBakeFileIO::LoadPrototypesFromFile(l.prototypes, nullptr, cut.c_str()));
    // After all the calls above, the caller's own prototype is still the only one in the list:
    // failed loads neither remove nor add anything.
    EXPECT_EQ(l.names(), (std::vector<std::string>{"kept"}));
}
