// Braid debris layers: the prototype meshes of a bake file composed through a braid debris prim's
// payload, nested groups as nested overs, the default octahedron, and failures that fall back.
#include <Ybake/Scene.h>
#include <Ybake/StreamFile.h>
#include <gtest/gtest.h>
#include <mavotest/BakeMeshFile.h>
#include <mavotest/FileBytes.h>
#include <mavotest/ReadBackCheck.h>
#include <mavotest/ReadBackUsd.h>
#include <mavotest/TempDir.h>
#include <pxr/base/plug/registry.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <schema/BraidDebris.h>
#include <usd/DebrisFileFormat.h>
#include <usdsim/DiagnosticCapture.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "BraidQueryTestSupport.h"

using namespace Ybake;
using mavotest::getI64;
using mavotest::getU32;
using mavotest::putI64;
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// The library's description declares the file formats with its schemas.
void registerFormats() { registerGroomSchemas(); }

// One triangle per mesh node, moved along x by `shift`, written as the bake mesh attribute.
struct TriangleNode {
    Node* node;
    float shift;
    TypedDataAttr<int>* counts = nullptr;
    TypedDataAttr<int>* vertices = nullptr;
    TypedDataAttr<Yvec3<float>>* points = nullptr;
    void describe() {
        MeshAttr* m = MeshAttr::create(node, "outMesh", "o", 0, nullptr);
        counts = TypedDataAttr<int>::create(m, "nvertices", "nvertices", 1, 0, nullptr);
        vertices = TypedDataAttr<int>::create(m, "vertices", "vertices", 3, 0, nullptr);
        points = TypedDataAttr<Yvec3<float>>::create(m, "P", "P", 3, 0, nullptr);
    }
    void fill(Frame& f) const {
        counts->set(f, 0, 3);
        for (int i = 0; i < 3; ++i) vertices->set(f, std::uint32_t(i), 2 - i);
        points->set(f, 0, Yvec3<float>(shift, 0, 0));
        points->set(f, 1, Yvec3<float>(shift + 1, 0, 0));
        points->set(f, 2, Yvec3<float>(shift, 1, 0));
    }
};

// rocks { big, inner { tiny } }, then pebble at the top level.
void writeBakeFile(const std::string& path) {
    Scene s("debrisScene");
    s.beginDataDescription();
    Node* rocks = new Node(s, nullptr, "transform", "rocks", 0, nullptr);
    Node* big = new Node(s, rocks, "mesh", "big", 0, nullptr);
    Node* inner = new Node(s, rocks, "transform", "inner", 0, nullptr);
    std::vector<TriangleNode> meshes{{big, 0.0f},
                                     {new Node(s, inner, "mesh", "tiny", 0, nullptr), 2.0f},
                                     {new Node(s, nullptr, "mesh", "pebble", 0, nullptr), 4.0f}};
    mavotest::writeBakeMeshes(s, meshes, path);
}

// rocks { a { big }, b { tiny } }: the ids of the five nodes as the file stores them.
struct TwoGroups {
    std::int32_t rocks, a, b, big, tiny;
};
TwoGroups writeTwoGroupsFile(const std::string& path) {
    Scene s("debrisScene");
    s.beginDataDescription();
    Node* rocks = new Node(s, nullptr, "transform", "rocks", 0, nullptr);
    Node* a = new Node(s, rocks, "transform", "a", 0, nullptr);
    Node* b = new Node(s, rocks, "transform", "b", 0, nullptr);
    std::vector<TriangleNode> meshes{{new Node(s, a, "mesh", "big", 0, nullptr), 0.0f},
                                     {new Node(s, b, "mesh", "tiny", 0, nullptr), 2.0f}};
    mavotest::writeBakeMeshes(s, meshes, path);
    return {rocks->getID(), a->getID(), b->getID(), meshes[0].node->getID(), meshes[1].node->getID()};
}

// Where the descriptor of node `id` starts: its id, then five words (type, name, flags, attribute
// and child counts) and the offsets of its attribute and child tables, each naming the position
// right after what comes before it. 0 when there is none.
std::size_t nodeDescriptorAt(const std::string& file, std::int32_t id) {
    for (std::size_t p = 24; p + 40 <= file.size(); ++p)
        if (getU32(file, p) == std::uint32_t(id) && getI64(file, p + 24) == std::int64_t(p + 40) &&
            getI64(file, p + 32) == std::int64_t(p + 40 + 8 * std::size_t(getU32(file, p + 16))))
            return p;
    return 0;
}

// Where the offset of child k of the node whose descriptor starts at `node` is stored.
std::size_t childSlotAt(const std::string& file, std::size_t node, std::uint32_t k) {
    return std::size_t(getI64(file, node + 32)) + 8 * k;
}

// A braid debris prim whose payload is a placeholder, with "prototypesFilePath" set when given.
struct DebrisStage {
    mavotest::TempDir dir;
    UsdStageRefPtr stage;
    UsdPrim debris;
    /// `prepare` fills the placeholder's folder before anything is composed.
    explicit DebrisStage(const std::string* source,
                         const std::function<void(const mavotest::TempDir&)>& prepare = nullptr) {
        registerFormats();
        if (prepare) prepare(dir);
        mavotest::writeFile(dir.file("default.braidDebris"), "# whatever a placeholder holds\n");
        stage = UsdStage::CreateNew(dir.file("shot.usda"));
        debris = jentra::trelix::usd::BraidDebris::Define(stage, SdfPath("/Braids/Debris")).GetPrim();
        if (source) {
            EXPECT_TRUE(debris.SetMetadata(TfToken("prototypesFilePath"), SdfAssetPath(*source)));
        }
        EXPECT_TRUE(debris.GetPayloads().AddPayload(dir.file("default.braidDebris")));
    }
    SdfPathVector targets() const {
        SdfPathVector t;
        const UsdRelationship rel = jentra::trelix::usd::BraidDebris(debris).GetPrototypesRel();
        if (rel) rel.GetTargets(&t);
        return t;
    }
    VtArray<GfVec3f> points(const char* path) const {
        VtArray<GfVec3f> p;
        UsdGeomMesh(stage->GetPrimAtPath(SdfPath(path))).GetPointsAttr().Get(&p);
        return p;
    }
};

TEST(BraidDebrisFileFormatTest, TheFormatIsFoundAndOnlyReads) {
    registerFormats();
    const SdfFileFormatConstPtr format = SdfFileFormat::FindById(TfToken("braidDebris"));
    ASSERT_TRUE(format);
    EXPECT_EQ(format, SdfFileFormat::FindByExtension("braidDebris"));
    EXPECT_TRUE(format->CanRead("a/b.c.braidDebris"));
    for (const char* path : {"a/b.braidDebris.bak", "a/b.BRAIDDEBRIS", "a/b", "a.dir/b"})
        EXPECT_FALSE(format->CanRead(path)) << path;
    SdfLayerRefPtr layer = SdfLayer::CreateAnonymous("x.usda");
    EXPECT_FALSE(format->ReadFromString(get_pointer(layer), "#usda 1.0\n"));
    std::string text;
    EXPECT_FALSE(format->WriteToString(*layer, &text, ""));
    EXPECT_FALSE(format->WriteToFile(*layer, "/nonexistent/x.braidDebris", "", {}));
}

TEST(BraidDebrisFileFormatTest, WithoutArgumentsTheLayerHoldsTheDefaultOctahedron) {
    DebrisStage s(nullptr);
    ASSERT_EQ(s.targets(), SdfPathVector{SdfPath("/Braids/Debris/default")});
    const UsdGeomMesh mesh(s.stage->GetPrimAtPath(SdfPath("/Braids/Debris/default")));
    ASSERT_TRUE(mesh);
    VtArray<int> counts, indices;
    mesh.GetFaceVertexCountsAttr().Get(&counts);
    mesh.GetFaceVertexIndicesAttr().Get(&indices);
    EXPECT_EQ(counts, VtArray<int>(8, 3));
    EXPECT_EQ(indices, (VtArray<int>{0, 4, 2, 4, 1, 2, 1, 5, 2, 5, 0, 2, 4, 0, 3, 1, 4, 3, 5, 1, 3, 0, 5, 3}));
    EXPECT_EQ(s.points("/Braids/Debris/default"),
              (VtArray<GfVec3f>{GfVec3f(-0.1f, 0, 0), GfVec3f(0.1f, 0, 0), GfVec3f(0, -0.1f, 0), GfVec3f(0, 0.1f, 0),
                                GfVec3f(0, 0, -0.1f), GfVec3f(0, 0, 0.1f)}));
    TfToken scheme;
    mesh.GetSubdivisionSchemeAttr().Get(&scheme);
    EXPECT_EQ(scheme, UsdGeomTokens->catmullClark);
    EXPECT_TRUE(mesh.GetResetXformStack());
}

TEST(BraidDebrisFileFormatTest, ABakeFileComposesNestedGroupsAndListsItsMeshesDepthFirst) {
    mavotest::TempDir bakeDir;
    const std::string bake = bakeDir.file("rocks.bake");
    writeBakeFile(bake);
    DebrisStage s(&bake);
    EXPECT_EQ(s.targets(), (SdfPathVector{SdfPath("/Braids/Debris/rocks/big"), SdfPath("/Braids/Debris/rocks/inner/tiny"),
                                          SdfPath("/Braids/Debris/pebble")}));
    // The composed meshes read back with indices and counts that fit their points.
    EXPECT_TRUE(mavotest::readsBackConsistently(
        mavotest::readBackUsdStage(s.stage),
        {"/Braids/Debris/rocks/big", "/Braids/Debris/rocks/inner/tiny", "/Braids/Debris/pebble"}));
    ASSERT_TRUE(s.stage->GetPrimAtPath(SdfPath("/Braids/Debris/rocks/inner")));
    // In the layer itself the groups are typeless and the meshes defined meshes. (Defining a mesh
    // below an over makes its undefined ancestors defs, as USD's DefinePrim does.)
    SdfLayerRefPtr layer =
        SdfLayer::FindOrOpen(s.dir.file("default.braidDebris"), {{"prototypesFilePath", bake}});
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->GetDefaultPrim(), TfToken("prototypes"));
    const TfToken specifier("specifier");
    for (const char* over : {"/prototypes", "/prototypes/rocks", "/prototypes/rocks/inner"}) {
        ASSERT_TRUE(layer->HasSpec(SdfPath(over))) << over;
        EXPECT_TRUE(layer->GetFieldAs<TfToken>(SdfPath(over), TfToken("typeName")).IsEmpty()) << over;
    }
    const SdfPath tiny("/prototypes/rocks/inner/tiny");
    EXPECT_EQ(layer->GetFieldAs<SdfSpecifier>(tiny, specifier, SdfSpecifierOver), SdfSpecifierDef);
    EXPECT_EQ(layer->GetFieldAs<TfToken>(tiny, TfToken("typeName")), TfToken("Mesh"));
    EXPECT_EQ(s.points("/Braids/Debris/rocks/inner/tiny"),
              (VtArray<GfVec3f>{GfVec3f(2, 0, 0), GfVec3f(3, 0, 0), GfVec3f(2, 1, 0)}));
    VtArray<int> indices;
    UsdGeomMesh(s.stage->GetPrimAtPath(SdfPath("/Braids/Debris/pebble"))).GetFaceVertexIndicesAttr().Get(&indices);
    EXPECT_EQ(indices, (VtArray<int>{2, 1, 0}));
}

// However deep the bake reader lets a file nest its groups, every mesh it read is in the layer,
// in its place and in the prototypes' order.
TEST(BraidDebrisFileFormatTest, AMeshUnderHundredsOfNestedGroupsIsInTheLayer) {
    for (const int depth : {300, mavotest::kDeepestBakeGroups}) {
        SCOPED_TRACE(depth);
        mavotest::TempDir bakeDir;
        const std::string bake = bakeDir.file("deep.bake");
        const std::string deep = mavotest::writeDeepBakeFile<TriangleNode>(bake, depth, "/Braids/Debris");
        usdsim::DiagnosticCapture capture;
        DebrisStage s(&bake);
        EXPECT_TRUE(capture.Warnings().empty()) << capture.Warnings().front();
        EXPECT_EQ(s.targets(), (SdfPathVector{SdfPath(deep), SdfPath("/Braids/Debris/top")}));
        ASSERT_TRUE(UsdGeomMesh(s.stage->GetPrimAtPath(SdfPath(deep))));
        EXPECT_EQ(s.points(deep.c_str()),
                  (VtArray<GfVec3f>{GfVec3f(6, 0, 0), GfVec3f(7, 0, 0), GfVec3f(6, 1, 0)}));
    }
    // One level more and the reader refuses the whole file, which is said: nothing goes missing
    // without a word.
    mavotest::TempDir bakeDir;
    const std::string bake = bakeDir.file("deeper.bake");
    mavotest::writeDeepBakeFile<TriangleNode>(bake, mavotest::kDeepestBakeGroups + 1, "/Braids/Debris");
    usdsim::DiagnosticCapture capture;
    DebrisStage s(&bake);
    EXPECT_EQ(s.targets(), SdfPathVector{SdfPath("/Braids/Debris/default")});
    bool named = false;
    for (const std::string& w : capture.Warnings()) named = named || w.find(bake) != std::string::npos;
    EXPECT_TRUE(named) << "a warning names the file";
}

// A bake file lays its scene out as a tree, each node's descriptor once, after its parent's. A file
// whose node tables say otherwise (a group listing one child twice, a child under two groups, a
// group under its own child) would make a prototype hierarchy that doubles at every level, or
// never ends: it is refused, and the default prototype stands in with a warning naming the file.
TEST(BraidDebrisFileFormatTest, ABakeFileWhoseNodesAreNoTreeIsRefused) {
    mavotest::TempDir bakeDir;
    const std::string good = bakeDir.file("good.bake");
    const TwoGroups ids = writeTwoGroupsFile(good);
    const std::string full = mavotest::readFile(good);
    const std::size_t rocks = nodeDescriptorAt(full, ids.rocks), a = nodeDescriptorAt(full, ids.a),
                      b = nodeDescriptorAt(full, ids.b), big = nodeDescriptorAt(full, ids.big);
    ASSERT_NE(rocks, 0u);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    ASSERT_EQ(getI64(full, childSlotAt(full, rocks, 0)), std::int64_t(a));
    ASSERT_EQ(getI64(full, childSlotAt(full, rocks, 1)), std::int64_t(b));
    ASSERT_EQ(getI64(full, childSlotAt(full, a, 0)), std::int64_t(big));
    {
        DebrisStage s(&good);
        EXPECT_EQ(s.targets(),
                  (SdfPathVector{SdfPath("/Braids/Debris/rocks/a/big"), SdfPath("/Braids/Debris/rocks/b/tiny")}));
    }
    const struct {
        const char* what;
        std::size_t slot;
        std::size_t target;
    } cases[] = {
        {"a group listing one child twice", childSlotAt(full, rocks, 1), a},
        {"a child under two groups", childSlotAt(full, b, 0), big},
        {"a group under its own child", childSlotAt(full, b, 0), rocks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = full;
        putI64(bad, c.slot, std::int64_t(c.target));
        const std::string path = bakeDir.file("bad.bake");
        mavotest::writeFile(path, bad);
        usdsim::DiagnosticCapture capture;
        DebrisStage s(&path);
        EXPECT_EQ(s.targets(), SdfPathVector{SdfPath("/Braids/Debris/default")});
        EXPECT_FALSE(s.stage->GetPrimAtPath(SdfPath("/Braids/Debris/rocks")));
        bool named = false;
        for (const std::string& w : capture.Warnings()) named = named || w.find(path) != std::string::npos;
        EXPECT_TRUE(named) << "a warning names the file";
    }
}

TEST(BraidDebrisFileFormatTest, AMissingBakeFileGivesTheDefaultPrototypeAndSaysWhich) {
    mavotest::TempDir bakeDir;
    const std::string missing = bakeDir.file("gone.bake");
    usdsim::DiagnosticCapture capture;
    DebrisStage s(&missing);
    EXPECT_EQ(s.targets(), SdfPathVector{SdfPath("/Braids/Debris/default")});
    bool named = false;
    for (const std::string& w : capture.Warnings()) named = named || w.find(missing) != std::string::npos;
    EXPECT_TRUE(named) << "a warning names the file";
    // An empty field names nothing: the default, without a warning.
    usdsim::DiagnosticCapture quiet;
    const std::string empty;
    DebrisStage e(&empty);
    EXPECT_EQ(e.targets(), SdfPathVector{SdfPath("/Braids/Debris/default")});
    EXPECT_TRUE(quiet.Warnings().empty());
}

TEST(BraidDebrisFileFormatTest, ARelativePrototypesPathIsAnchoredAtTheLayerNotTheWorkingFolder) {
    // The working folder holds a decoy of the same name that is no bake file: reading it would
    // give the default prototype.
    mavotest::TempDir cwd;
    mavotest::writeFile(cwd.file("rocks.bake"), "not a bake file");
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    ASSERT_EQ(chdir(cwd.path().c_str()), 0);
    for (const std::string source : {"rocks.bake", "./rocks.bake", "assets/../rocks.bake"}) {
        SCOPED_TRACE(source);
        DebrisStage s(&source, [](const mavotest::TempDir& d) { writeBakeFile(d.file("rocks.bake")); });
        EXPECT_EQ(s.targets(), (SdfPathVector{SdfPath("/Braids/Debris/rocks/big"),
                                              SdfPath("/Braids/Debris/rocks/inner/tiny"), SdfPath("/Braids/Debris/pebble")}));
    }
    // Missing beside the layer: the warning names the anchored path, not the bare name.
    const std::string gone = "gone.bake";
    usdsim::DiagnosticCapture capture;
    DebrisStage g(&gone);
    EXPECT_EQ(g.targets(), SdfPathVector{SdfPath("/Braids/Debris/default")});
    bool named = false;
    for (const std::string& w : capture.Warnings()) named = named || w.find(g.dir.file("gone.bake")) != std::string::npos;
    EXPECT_TRUE(named);
    ASSERT_EQ(chdir(before), 0);
}

TEST(BraidDebrisFileFormatTest, ThePlaceholderIsMadeOnceAtItsPathAndNeverThroughALinkPlantedThere) {
    EXPECT_STREQ(TrelixDebrisFileFormat::PlaceholderPath(), "/tmp/default.braidDebris");
    const std::string text =
        "# This is a dummy debris file which does not contain any data.\n"
        "# It is just used as a placeholder for USD payloads.\n";
    {
        mavotest::TempDir root;
        const std::string path = root.path() + TrelixDebrisFileFormat::PlaceholderPath();
        EXPECT_FALSE(TrelixDebrisFileFormat::CreatePlaceholder(root.path())) << "no folder for it yet";
        ASSERT_EQ(::mkdir(root.file("tmp").c_str(), 0700), 0);
        ASSERT_TRUE(TrelixDebrisFileFormat::CreatePlaceholder(root.path()));
        EXPECT_EQ(mavotest::readFile(path), text);
        mavotest::writeFile(path, "exported stages name me");
        EXPECT_FALSE(TrelixDebrisFileFormat::CreatePlaceholder(root.path()));
        EXPECT_EQ(mavotest::readFile(path), "exported stages name me") << "an existing file is never truncated";
    }
    // A link planted at the placeholder's path, to a file that is not there and to one that is:
    // neither is followed, neither target is made or written.
    mavotest::TempDir root;
    ASSERT_EQ(::mkdir(root.file("tmp").c_str(), 0700), 0);
    const std::string path = root.path() + TrelixDebrisFileFormat::PlaceholderPath();
    const std::string absent = root.file("absent"), present = root.file("present");
    ASSERT_EQ(::symlink(absent.c_str(), path.c_str()), 0);
    EXPECT_FALSE(TrelixDebrisFileFormat::CreatePlaceholder(root.path()));
    struct stat st;
    EXPECT_NE(::stat(absent.c_str(), &st), 0) << "the link's target is not created";
    ASSERT_EQ(::unlink(path.c_str()), 0);
    mavotest::writeFile(present, "precious");
    ASSERT_EQ(::symlink(present.c_str(), path.c_str()), 0);
    EXPECT_FALSE(TrelixDebrisFileFormat::CreatePlaceholder(root.path()));
    EXPECT_EQ(mavotest::readFile(present), "precious");
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
}

}  // namespace
