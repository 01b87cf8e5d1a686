// Debris sources presented as layers of prototype meshes: bake files and OBJ folders reached
// through a debris-node prim's fields and payload, the placeholder file and what the format
// refuses.
#include <YMavoDebrisSubdKit.h>
#include <Ybake/Scene.h>
#include <Ybake/StreamFile.h>
#include <Ybake/YMavoBakeFileIO.h>
#include <fileformats/MavoSdfDebrisFileFormat.h>
#include <gtest/gtest.h>
#include <mavotest/BakeMeshFile.h>
#include <mavotest/ReadBackCheck.h>
#include <mavotest/ReadBackUsd.h>
#include <mavotest/TempDir.h>
#include <procedural/MavoDebrisQuery.h>
#include <pxr/base/plug/registry.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <schema/debrisNode.h>
#include <schema/furNode.h>
#include <sys/stat.h>
#include <unistd.h>
#include <usdsim/DiagnosticCapture.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "../usdschema/SchemaTestSupport.h"

#include "AuthorTestSupport.h"

// Each test writes small sources into temporary directories and checks what a layer of the debris
// format makes of them. CubeNode and writeBakeFile produce the bake input, while DebrisStage
// builds a stage whose debris prim carries a source path as metadata and a placeholder file as
// payload. Composing that payload brings in the meshes and the "prototypes" relationship, which
// the tests read through targets(). Tests that need the format call registerFormats() before
// anything looks it up or composes a payload. The last test calls the placeholder functions
// directly and needs no stage.
PXR_NAMESPACE_USING_DIRECTIVE
using namespace Ybake;

namespace {

// A unit cube of six quads with a texture atlas and a map U dimension: what makes a bake mesh node
// a debris prototype.
struct CubeNode {
    // Only `node` and `shift` are given when a cube is made. The attribute pointers stay null
    // until describe() sets them, so fill() needs describe() to have run on the same object.
    Node* node;
    // Offset along x, added to each point by fill(). It gives every cube of a scene its own
    // coordinates, so a mesh composed from the wrong node fails the point comparison.
    float shift;
    TypedDataAttr<int>* counts = nullptr;
    TypedDataAttr<int>* vertices = nullptr;
    TypedDataAttr<Yvec3<float>>* points = nullptr;
    TypedDataAttr<int>* uvIndices = nullptr;
    TypedDataAttr<Yvec2<float>>* uvs = nullptr;
    TypedDataAttr<int>* udim = nullptr;
    static const std::vector<int>& faceCounts() { static const std::vector<int> c{4, 4, 4, 4, 4, 4}; return c; }
    static const std::vector<int>& faceVertices() {
        // Four indices per face into cubePoints(), 24 in all to match six counts of 4. The first
        // face, 0 1 3 2, walks round the side at z = 0.5, and the last, 6 0 2 4, round the side at
        // x = -0.5.
        static const std::vector<int> v{0, 1, 3, 2, 2, 3, 5, 4, 4, 5, 7, 6, 6, 7, 1, 0, 1, 7, 5, 3, 6, 0, 2, 4};
        return v;
    }
    static std::vector<Yvec3<float>> cubePoints() {
        // Even indices lie at x = -0.5 and odd ones at x = 0.5. faceVertices() depends on this
        // order, so the two must change together.
        return {{-0.5f, -0.5f, 0.5f}, {0.5f, -0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, 0.5f, 0.5f},
                {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f}, {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}};
    }
    void describe() {
        MeshAttr* m = MeshAttr::create(node, "outMesh", "o", 0, nullptr);
        // The sizes given here (6, 24, 8, 24, 24, 1) are the element counts that the loops in
        // fill() write.
        counts = TypedDataAttr<int>::create(m, "nvertices", "nvertices", 6, 0, nullptr);
        vertices = TypedDataAttr<int>::create(m, "vertices", "vertices", 24, 0, nullptr);
        points = TypedDataAttr<Yvec3<float>>::create(m, "P", "P", 8, 0, nullptr);
        uvIndices = TypedDataAttr<int>::create(m, "uvSet_map1", "uvSet_map1", 24, 0, nullptr);
        uvs = TypedDataAttr<Yvec2<float>>::create(m, "uv_map1", "uv_map1", 24, 0, nullptr);
        udim = TypedDataAttr<int>::create(node, "rmanF__mapUDim", "mud", 1, 0, nullptr);
    }
    void fill(Frame& f) const {
        for (std::uint32_t i = 0; i < 6; ++i) counts->set(f, i, faceCounts()[i]);
        for (std::uint32_t i = 0; i < 24; ++i) vertices->set(f, i, faceVertices()[i]);
        const std::vector<Yvec3<float>> p = cubePoints();
        for (std::uint32_t i = 0; i < 8; ++i) points->set(f, i, p[i] + Yvec3<float>(shift, 0, 0));
        // Each face corner has its own UV, so the index list is simply 0 to 23. U runs from 0 to
        // 23/24 and stays below 1.
        for (std::uint32_t i = 0; i < 24; ++i) uvIndices->set(f, i, int(i));
        for (std::uint32_t i = 0; i < 24; ++i) uvs->set(f, i, Yvec2<float>(float(i) / 24.0f, 0.5f));
        udim->set(f, 0, 10);
    }
};

// A scene with a group "rocks" holding the cubes "big" and "small", and a root-level cube "pebble".
void writeBakeFile(const std::string& path) {
    Scene s("debrisScene");
    s.beginDataDescription();
    // A null parent puts a node at the root. The order of creation here, big, small, pebble, is
    // also the order the bake file test expects of the targets.
    Node* rocks = new Node(s, nullptr, "transform", "rocks", 0, nullptr);
    std::vector<CubeNode> cubes{{new Node(s, rocks, "mesh", "big", 0, nullptr), 0.0f},
                                {new Node(s, rocks, "mesh", "small", 0, nullptr), 2.0f},
                                {new Node(s, nullptr, "mesh", "pebble", 0, nullptr), 4.0f}};
    mavotest::writeBakeMeshes(s, cubes, path);
}

// A debris-node prim of a fur node whose payload is a placeholder debris file, with `field` set.
struct DebrisStage {
    // Declared before the stage, so the directory object is constructed first and destroyed last,
    // after the stage that uses its files.
    mavotest::TempDir dir;
    UsdStageRefPtr stage;
    UsdPrim debris;
    DebrisStage(const char* field, const std::string& value) {
        mavotest::writeFile(dir.file("default.mavoDebris"), "# placeholder\n");
        stage = UsdStage::CreateNew(dir.file("shot.usda"));
        jentra::MavoUsdDebrisNode node = jentra::MavoUsdDebrisNode::Define(stage, SdfPath("/Fur/Debris"));
        debris = node.GetPrim();
        // A null `field` leaves the prim without a source argument. The checks are EXPECT because
        // a fatal gtest assertion cannot be used in a constructor.
        if (field) { EXPECT_TRUE(debris.SetMetadata(TfToken(field), SdfAssetPath(value))); }
        EXPECT_TRUE(debris.GetPayloads().AddPayload(dir.file("default.mavoDebris")));
    }
    // Returns the composed targets in their authored order. The result is empty both when the
    // relationship is missing and when it has no targets, so a test that must tell these apart has
    // to ask the relationship itself.
    SdfPathVector targets() const {
        SdfPathVector t;
        const UsdRelationship rel = debris.GetRelationship(TfToken("prototypes"));
        if (rel) rel.GetTargets(&t);
        return t;
    }
};

TEST(MavoDebrisFileFormatTest, ExtensionsAndStringsAndNoArguments) {
    registerFormats();
    const SdfFileFormatConstPtr format = SdfFileFormat::FindById(TfToken("mavoDebris"));
    ASSERT_TRUE(format);
    EXPECT_TRUE(format->CanRead("/tmp/default.mavoDebris"));
    // The extension must match exactly, including case, and must be the last one: a longer suffix,
    // a further extension or a bare name without a dot is refused.
    for (const char* path : {"a.MAVODEBRIS", "a.mavoDebrisX", "a.mavoDebris.usda", "mavoDebris"})
        EXPECT_FALSE(format->CanRead(path)) << path;
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous("x.usda");
    // Gives the layer a prim first, so that the check on /Keep shows a refused read leaves
    // existing content alone.
    layer->ImportFromString("#usda 1.0\ndef \"Keep\"\n{\n}\n");
    EXPECT_FALSE(format->ReadFromString(get_pointer(layer), "#usda 1.0\n")) << "no text is read";
    EXPECT_TRUE(layer->HasSpec(SdfPath("/Keep")));
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("bare.mavoDebris"), "# nothing\n");
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(SdfLayer::FindOrOpen(dir.file("bare.mavoDebris"))) << "no argument names a source";
}

TEST(MavoDebrisFileFormatTest, ABakeFileComposesItsPrototypesUnderTheDebrisNode) {
    registerFormats();
    mavotest::TempDir bakeDir;
    const std::string bake = bakeDir.file("rocks.bake");
    writeBakeFile(bake);
    std::vector<YMavoDebrisSubdKit*> loaded;
    std::vector<YMavoBakeFileIO::SceneNode> nodes;
    // Loads the same file without USD, as the reference for the composed meshes. The test owns the
    // returned kits and deletes them after the last comparison.
    ASSERT_TRUE(YMavoBakeFileIO::LoadPrototypesFromFile(loaded, &nodes, bake.c_str()));
    ASSERT_EQ(loaded.size(), 3u);

    DebrisStage s("mavoDebrisBakeFilePath", bake);
    // Both arguments: the bake file wins and the folder is never looked at.
    s.debris.SetMetadata(TfToken("mavoDebrisOBJsFolderPath"), SdfAssetPath(bakeDir.file("no such folder")));
    const SdfPathVector targets = s.targets();
    // The group stays in the path, as in rocks/big, while the root-level cube sits directly under
    // the debris prim. Vectors are compared, so order counts as well as content.
    EXPECT_EQ(targets, (SdfPathVector{SdfPath("/Fur/Debris/rocks/big"), SdfPath("/Fur/Debris/rocks/small"),
                                      SdfPath("/Fur/Debris/pebble")}));
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const UsdGeomMesh mesh(s.stage->GetPrimAtPath(targets[i]));
        ASSERT_TRUE(mesh) << targets[i];
        VtArray<GfVec3f> points;
        VtArray<int> counts, indices;
        TfToken scheme;
        mesh.GetPointsAttr().Get(&points);
        mesh.GetFaceVertexCountsAttr().Get(&counts);
        mesh.GetFaceVertexIndicesAttr().Get(&indices);
        mesh.GetSubdivisionSchemeAttr().Get(&scheme);
        EXPECT_EQ(scheme, TfToken("catmullClark"));
        // As the bake player reads them.
        const YMavoDebrisSubdKit* kit = nullptr;
        // Kits are matched by name rather than position, which works because the three leaf names
        // differ.
        for (const YMavoDebrisSubdKit* k : loaded)
            if (k->sourceName == targets[i].GetName()) kit = k;
        ASSERT_TRUE(kit) << targets[i];
        // Fatal on a mismatch, because the loop below indexes the kit's hull vertices by the
        // mesh's point count.
        ASSERT_EQ(points.size(), kit->surface.numHullVertices());
        for (std::size_t v = 0; v < points.size(); ++v)
            EXPECT_EQ(points[v], GfVec3f(kit->surface.vh0()[v].x, kit->surface.vh0()[v].y, kit->surface.vh0()[v].z));
        EXPECT_EQ(counts, (VtArray<int>{4, 4, 4, 4, 4, 4}));
        EXPECT_EQ(std::vector<int>(indices.begin(), indices.end()), CubeNode::faceVertices());
    }
    for (YMavoDebrisSubdKit* k : loaded) delete k;
    // The composed prototypes read back as meshes whose indices and counts fit their points.
    std::vector<std::string> reported;
    for (const SdfPath& t : targets) reported.push_back(t.GetString());
    EXPECT_TRUE(mavotest::readsBackConsistently(mavotest::readBackUsdStage(s.stage), reported));

    // The fur node's debris query finds the composed prototypes.
    jentra::MavoUsdFurNode fur = jentra::MavoUsdFurNode::Define(s.stage, SdfPath("/Fur"));
    // The targets are authored on the stage itself, then the fur node is pointed at the debris
    // prim, which gives the query a path from fur to debris to prototypes.
    jentra::MavoUsdDebrisNode(s.debris).CreatePrototypesRel().SetTargets(targets);
    fur.CreateDebrisNodesRel().SetTargets({SdfPath("/Fur/Debris")});
    const MavoDebrisQuery query(fur);
    ASSERT_EQ(query.getNumPrototypes(), 3u);
    EXPECT_EQ(query.getAllPrototypesPrims()[2].GetPath(), SdfPath("/Fur/Debris/pebble"));
}

TEST(MavoDebrisFileFormatTest, APrototypeUnderHundredsOfNestedGroupsIsInTheLayer) {
    registerFormats();
    for (const int depth : {300, mavotest::kDeepestBakeGroups}) {
        SCOPED_TRACE(depth);
        mavotest::TempDir bakeDir;
        const std::string bake = bakeDir.file("deep.bake");
        const std::string deep = mavotest::writeDeepBakeFile<CubeNode>(bake, depth, "/Fur/Debris");
        // Must exist before the stage is built, since the payload is composed while DebrisStage is
        // constructed.
        usdsim::DiagnosticCapture capture;
        DebrisStage s("mavoDebrisBakeFilePath", bake);
        EXPECT_EQ(s.targets(), (SdfPathVector{SdfPath(deep), SdfPath("/Fur/Debris/top")}));
        // gtest evaluates the streamed message only on failure, so front() is not called on an
        // empty list.
        EXPECT_TRUE(capture.Warnings().empty()) << capture.Warnings().front();
        const UsdGeomMesh mesh(s.stage->GetPrimAtPath(SdfPath(deep)));
        ASSERT_TRUE(mesh);
        VtArray<GfVec3f> points;
        mesh.GetPointsAttr().Get(&points);
        VtArray<GfVec3f> expected;
        // The deep cube is expected 6 units along x, so its first point is (5.5, -0.5, 0.5). These
        // values are exact in binary, which allows comparison without a tolerance.
        for (const Yvec3<float>& p : CubeNode::cubePoints())
            expected.push_back(GfVec3f(p.x + 6.0f, p.y, p.z));
        EXPECT_EQ(points, expected);
    }
}

TEST(MavoDebrisFileFormatTest, AnObjFolderGivesValidUniqueNamesAndFilledMeshes) {
    registerFormats();
    mavotest::TempDir objs;
    const std::string quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";
    // "1 rock" starts with a digit and holds a space, so it is no valid prim name, and the two
    // files share that stem. Both have to be renamed and still end up different. The expected
    // count of three needs a file system that distinguishes case.
    mavotest::writeFile(objs.file("1 rock.obj"), quad);
    mavotest::writeFile(objs.file("1 rock.OBJ"), quad);
    mavotest::writeFile(objs.file("leaf.obj"), "v 0 0 0\nv 2 0 0\nv 0 2 0\nf 1 2 3\n");
    // A bake file that does not load falls through to the folder, and so does an empty bake path,
    // which names no file (what the Maya export writes beside the folder of a node without one).
    for (const std::string& bake : {objs.file("missing.bake"), std::string()}) {
        SCOPED_TRACE("bake path \"" + bake + "\"");
        DebrisStage s("mavoDebrisBakeFilePath", bake);
        // The folder is set after the payload was first composed, so finding three targets also
        // requires that a change to this field reloads the layer.
        s.debris.SetMetadata(TfToken("mavoDebrisOBJsFolderPath"), SdfAssetPath(objs.path()));
        const SdfPathVector targets = s.targets();
        ASSERT_EQ(targets.size(), 3u);
        std::set<SdfPath> unique(targets.begin(), targets.end());
        EXPECT_EQ(unique.size(), 3u);
        for (const SdfPath& p : targets) {
            EXPECT_TRUE(SdfPath::IsValidIdentifier(p.GetName())) << p;
            const UsdGeomMesh mesh(s.stage->GetPrimAtPath(p));
            ASSERT_TRUE(mesh) << p;
            VtArray<GfVec3f> points;
            mesh.GetPointsAttr().Get(&points);
            EXPECT_FALSE(points.empty()) << p << " is filled from its file";
        }
        // A stem that is already a valid identifier keeps its name.
        EXPECT_TRUE(s.stage->GetPrimAtPath(SdfPath("/Fur/Debris/leaf")));
    }
    // An empty bake path with no folder to read still gives an empty layer.
    DebrisStage none("mavoDebrisBakeFilePath", "");
    // Authored but empty targets show that the layer did open. A payload that failed to open would
    // also leave targets() empty.
    EXPECT_TRUE(none.debris.GetRelationship(TfToken("prototypes")).HasAuthoredTargets());
    EXPECT_TRUE(none.targets().empty());
}

TEST(MavoDebrisFileFormatTest, ThePlaceholderIsCreatedOnceAndNeverThroughALink) {
    mavotest::TempDir root;
    const std::string path = root.file("default.mavoDebris");
    ASSERT_TRUE(MavoSdfDebrisFileFormat::CreatePlaceholder(path));
    EXPECT_EQ(mavotest::readFile(path),
              "# This is a dummy debris file which does not contain any data.\n"
              "# It is just used as a placeholder for USD payloads.\n");
    // 63 bytes for the first line and 53 for the second, newlines included.
    EXPECT_EQ(mavotest::readFile(path).size(), 116u);
    mavotest::writeFile(path, "mine");
    EXPECT_FALSE(MavoSdfDebrisFileFormat::CreatePlaceholder(path));
    EXPECT_EQ(mavotest::readFile(path), "mine") << "an existing file is never truncated";
    const std::string linked = root.file("linked.mavoDebris"), target = root.file("victim");
    // The link dangles: its target does not exist. A check that follows links would find nothing
    // there, and a plain create would then write the target through the link.
    ASSERT_EQ(::symlink(target.c_str(), linked.c_str()), 0);
    EXPECT_FALSE(MavoSdfDebrisFileFormat::CreatePlaceholder(linked));
    struct stat st;
    // stat() follows the link's target path, so a nonzero result means that no file appeared
    // there.
    EXPECT_NE(::stat(target.c_str(), &st), 0) << "the link's target is not created";
    EXPECT_STREQ(MavoSdfDebrisFileFormat::PlaceholderPath(), "/tmp/default.mavoDebris");
}

}  // namespace
