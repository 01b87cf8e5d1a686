// Mesh attributes: the conventional children bound into typed slots, on the scene that was
// described and on the scene read back from the written file, with the values they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <iostream>
#include <sstream>
#include <string>

#include "Ybake/Scene.h"
#include "Ybake/ScenePlayer.h"
#include "Ybake/StreamFile.h"
#include "Ybake/YbakeDiag.h"
#include "mavotest/TempDir.h"

using namespace Ybake;

namespace {

/// A mesh of every conventional child, one whose index set lacks its coordinates and whose "P"
/// is double precision, and a vertex-buffer mesh; the static frame holds values from a seed.
void describe(Scene& s) {
    s.beginDataDescription();
    Node* full = new Node(s, nullptr, "mesh", "full", 0, nullptr);
    MeshAttr* m = MeshAttr::create(full, "outMesh", "o", 0, nullptr);
    m->createFaceVertexCountsAttr(2, 0, nullptr);
    m->createVerticesAttr(7, 0, nullptr);
    TypedDataAttr<Yvec3<float>>* p = m->createCVsAttr(5, 0, nullptr);
    // Asking for points again with count 99 must leave the first attribute in place. The child
    // count stays at 3: face counts, vertices and points.
    EXPECT_EQ(m->createCVsAttr(99, 0, nullptr), p) << "a bound slot is returned, nothing new is made";
    EXPECT_EQ(m->getChildCount(), 3u);
    // Made with a plain create call instead of a mesh helper, so the mesh has to recognise it by
    // name, in this case by the short name N.
    TypedDataAttr<Yvec3<float>>::create(m, "normals", "N", 5, 0, nullptr);
    // The attribute starts with the value a and gets b added, so it names both sets made below.
    StringAttr::create(m, "uvSetName", "uvSetName", "a", AttrFlags::MultiString, nullptr)->values().push_back("b");
    // A set is a pair: first holds the indices, named uvSet_ plus the set name, and second the
    // coordinates, named uv_ plus the same name.
    const MeshAttr::UVSet a = m->createUVSetAttr("a", 6, 7, 0, 0, nullptr, nullptr);
    EXPECT_EQ(a.first->getLongName(), "uvSet_a");
    EXPECT_EQ(a.second->getLongName(), "uv_a");
    // The 3 is the number of coordinates, and the Animated flag lands on the coordinates;
    // checkMeshes confirms both through second.
    m->createUVSetAttr("b", 3, 7, AttrFlags::Animated, 0, nullptr, nullptr);
    TypedDataAttr<Yvec3<double>>::create(m, "dP", "dP", 5, 0, nullptr);
    TypedDataAttr<Yvec3<float>>::create(m, "velocity", "velocity", 5, AttrFlags::Animated, nullptr);
    EdgeCreaseAttr* ec = EdgeCreaseAttr::create(m, "edgeCrease", "ec", 0, nullptr);
    TypedDataAttr<float>::create(ec, "edgeCreaseData", "edgeCreaseData", 1, 0, nullptr);
    TypedDataAttr<int>::create(ec, "edgeCreaseStartVertex", "edgeCreaseStartVertex", 1, 0, nullptr);
    VertexCreaseAttr* vc = VertexCreaseAttr::create(m, "vertexCrease", "vc", 0, nullptr);
    TypedDataAttr<int>::create(vc, "vertexCreaseId", "vertexCreaseId", 1, 0, nullptr);

    Node* odd = new Node(s, nullptr, "mesh", "odd", 0, nullptr);
    MeshAttr* o = MeshAttr::create(odd, "outMesh", "o", 0, nullptr);
    // Right name, wrong element type: the points slot takes Yvec3<float>, so it has to stay empty.
    TypedDataAttr<Yvec3<double>>::create(o, "P", "P", 2, 0, nullptr);
    // No uv_lonely is created, which keeps this set out of uvSets and causes the message that the
    // read-back test looks for.
    TypedDataAttr<int>::create(o, "uvSet_lonely", "uvSet_lonely", 3, 0, nullptr);

    Node* vbo = new Node(s, nullptr, "mesh", "vboMesh", 0, nullptr);
    MeshAttr* v = MeshAttr::create(vbo, "outMesh", "o", 0, nullptr);
    // Points and normals sit one level down, inside the packed attribute, while the indices and
    // texture coordinates are direct children of the mesh. Binding has to find them at both
    // levels.
    PackedAttr* pk = PackedAttr::create(v, "vbo", "vbo", 0, nullptr);
    TypedDataAttr<Yvec3<float>>::create(pk, "vbo_P", "vbo_P", 4, 0, nullptr);
    TypedDataAttr<Yvec3<float>>::create(pk, "vbo_N", "vbo_N", 4, 0, nullptr);
    TypedDataAttr<int>::create(v, "vbo_ibo_tri", "vbo_ibo_tri", 6, 0, nullptr);
    TypedDataAttr<Yvec2<float>>::create(v, "vbo_uv", "vbo_uv", 4, 0, nullptr);
    // A decoy: it carries the name that fills the face-count slot on the first mesh, but here the
    // slot must stay null.
    TypedDataAttr<int>::create(v, "nvertices", "nvertices", 2, 0, nullptr);
    s.endDataDescription();
}

// Fills the object byte by byte, so one function serves int, float and double types. Seed 100
// starts with byte 117, since 100 * 37 + 1 = 3701 and 3701 mod 256 = 117, followed by 128 and 139.
// Read as a float, such a pattern can be an arbitrary value, even NaN.
template <typename T>
T valueFor(std::uint32_t seed) {
    T v{};
    auto* f = reinterpret_cast<unsigned char*>(&v);
    for (std::size_t i = 0; i < sizeof(T); ++i) f[i] = static_cast<unsigned char>(seed * 37 + i * 11 + 1);
    return v;
}

/// Every element of a static data attribute gets (or is compared with) a value made from its id.
template <typename T>
void fillOrCheck(const TypedDataAttr<T>* a, Frame& f, bool fill) {
    // A failed ASSERT leaves only this function; the caller carries on with its next check.
    ASSERT_NE(a, nullptr);
    for (std::uint32_t i = 0; i < a->getCount(); ++i) {
        // The seed joins attribute id and element index, so swapped attributes or shifted elements
        // show up. Seeds do not overlap while counts stay below 100. The comparison also needs an
        // attribute to have the same id after reading back.
        const T want = valueFor<T>(a->getID() * 100 + i);
        if (fill) {
            a->set(f, i, want);
        } else {
            // Compared as bytes, because a NaN is not equal to itself under ==.
            const T got = a->get(f, i);
            EXPECT_EQ(std::memcmp(&got, &want, sizeof(T)), 0) << a->getPathName(false) << "[" << i << "]";
        }
    }
}

/// The slots a mesh of `describe` must bind, and the values of its static children.
void checkMeshes(const Scene& s, Frame& staticFrame, bool fill) {
    // The binding checks run in both passes; fill only decides whether values are written or
    // compared. The pass with fill set has to come first, and its frame has to be the one that
    // goes into the file.
    const auto* m = dynamic_cast<const MeshAttr*>(s.findNodeByName("|full")->findAttributeByName("outMesh"));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->getType(), Attr::Mesh);
    EXPECT_EQ(m->vboAttr, nullptr);
    ASSERT_NE(m->faceVertexCountsAttr, nullptr);
    EXPECT_EQ(m->faceVertexCountsAttr->getLongName(), "nvertices");
    ASSERT_NE(m->verticesAttr, nullptr);
    EXPECT_EQ(m->verticesAttr->getCount(), 7u);
    ASSERT_NE(m->cvsAttr, nullptr);
    EXPECT_EQ(m->cvsAttr->getLongName(), "P");
    ASSERT_NE(m->normalsAttr, nullptr);
    EXPECT_EQ(m->normalsAttr->getLongName(), "normals") << "found by its short name N";
    ASSERT_NE(m->uvSetNameAttr, nullptr);
    EXPECT_EQ(m->uvSetNameAttr->values(), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(m->uvSets.size(), 2u);
    EXPECT_EQ(m->uvSets[0].first->getLongName(), "uvSet_a");
    EXPECT_EQ(m->uvSets[0].second->getLongName(), "uv_a");
    EXPECT_EQ(m->uvSets[1].first->getLongName(), "uvSet_b");
    EXPECT_EQ(m->uvSets[1].second->getCount(), 3u);
    EXPECT_TRUE(m->uvSets[1].second->getFlags() & AttrFlags::Animated);
    ASSERT_NE(m->dPAttr, nullptr);
    ASSERT_NE(m->velocityAttr, nullptr);
    ASSERT_NE(m->edgeCreaseAttr, nullptr);
    EXPECT_NE(m->edgeCreaseAttr->child("edgeCreaseData"), nullptr);
    ASSERT_NE(m->vertexCreaseAttr, nullptr);
    EXPECT_NE(m->vertexCreaseAttr->child("vertexCreaseId"), nullptr);
    // Values are handled for static children only. Velocity and the coordinates of set b are
    // animated and do not belong in this frame.
    fillOrCheck(m->faceVertexCountsAttr, staticFrame, fill);
    fillOrCheck(m->verticesAttr, staticFrame, fill);
    fillOrCheck(m->cvsAttr, staticFrame, fill);
    fillOrCheck(m->normalsAttr, staticFrame, fill);
    fillOrCheck(m->uvSets[0].first, staticFrame, fill);
    fillOrCheck(m->uvSets[0].second, staticFrame, fill);
    fillOrCheck(m->dPAttr, staticFrame, fill);

    const auto* o = dynamic_cast<const MeshAttr*>(s.findNodeByName("|odd")->findAttributeByName("outMesh"));
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->cvsAttr, nullptr) << "double-precision P is not the points";
    EXPECT_TRUE(o->uvSets.empty());

    const auto* v = dynamic_cast<const MeshAttr*>(s.findNodeByName("|vboMesh")->findAttributeByName("outMesh"));
    ASSERT_NE(v, nullptr);
    ASSERT_NE(v->vboAttr, nullptr);
    ASSERT_NE(v->cvsAttr, nullptr);
    // The slot has to point at the child inside the packed attribute, not at a direct child of the
    // mesh.
    EXPECT_EQ(v->cvsAttr->getParentAttr(), v->vboAttr);
    EXPECT_EQ(v->cvsAttr->getLongName(), "vbo_P");
    ASSERT_NE(v->normalsAttr, nullptr);
    EXPECT_EQ(v->normalsAttr->getLongName(), "vbo_N");
    ASSERT_NE(v->verticesAttr, nullptr);
    EXPECT_EQ(v->verticesAttr->getLongName(), "vbo_ibo_tri");
    EXPECT_EQ(v->faceVertexCountsAttr, nullptr) << "every face of a vertex buffer is a triangle";
    ASSERT_EQ(v->uvSets.size(), 1u);
    // No index set goes with vbo_uv, so first is null while second is bound. Code that walks
    // uvSets has to expect this.
    EXPECT_EQ(v->uvSets[0].first, nullptr);
    ASSERT_NE(v->uvSets[0].second, nullptr);
    EXPECT_EQ(v->uvSets[0].second->getLongName(), "vbo_uv");
    fillOrCheck(v->cvsAttr, staticFrame, fill);
    fillOrCheck(v->normalsAttr, staticFrame, fill);
    fillOrCheck(v->verticesAttr, staticFrame, fill);
    fillOrCheck(v->uvSets[0].second, staticFrame, fill);
}

}  // namespace

TEST(BakeMeshAttr, SlotsBindOnDescriptionAndAfterReadingBack) {
    mavotest::TempDir dir;
    const std::string path = dir.file("meshes.bake");
    std::ostringstream err;
    // Redirected before describe runs, because the unmatched set is reported while the scene is
    // being described.
    SetErrStream(err);
    {
        // This scope destroys the scene before the file is read, so the second pass works on the
        // player's objects alone.
        Scene s("meshes");
        describe(s);
        Take::createStaticTake(s);
        Frame st;
        st.beginWrite(&s, AccessStatic);
        checkMeshes(s, st, true);
        st.endWrite();
        StreamFile sf;
        // The static frame has been filled and closed by now, so the values handed over here are
        // the ones the second pass expects.
        ASSERT_TRUE(sf.writeBegin(path, &s, &st));
        ASSERT_TRUE(sf.writeEnd());
    }
    // Saved and then cleared, so that err afterwards holds only messages from reading back and
    // each stage has to report on its own.
    const std::string described = err.str();
    err.str("");
    {
        SceneFilePlayer player(path);
        ASSERT_NE(player.getScene(), nullptr);
        checkMeshes(*player.getScene(), *player.getStaticFrame(), false);
    }
    // err is a local stream and must not remain the error stream once this function has returned.
    SetErrStream(std::cerr);
    // The set without coordinates is reported on describing and again on reading back.
    for (const std::string& text : {described, err.str()})
        EXPECT_NE(text.find("3RR0R "), std::string::npos) << text;
    for (const std::string& text : {described, err.str()})
        EXPECT_NE(text.find("Couldn't Find \"uv_lonely\" Attr To Match \"uvSet_lonely\" On odd"), std::string::npos)
            << text;
}

TEST(BakeMeshAttr, DuplicateBindsOnItsOwnFinalise) {
    Scene s("copy");
    describe(s);
    // The node is added after describe has ended the description, so the copy is still unbound
    // when its points slot is checked. The test then calls p_finalize itself.
    Node* target = new Node(s, nullptr, "mesh", "copy", 0, nullptr);
    const auto* m = dynamic_cast<const MeshAttr*>(s.findNodeByName("|full")->findAttributeByName("outMesh"));
    ASSERT_NE(m, nullptr);
    auto* copy = dynamic_cast<MeshAttr*>(m->duplicate(target));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getChildCount(), m->getChildCount());
    EXPECT_EQ(copy->cvsAttr, nullptr) << "bound only when finalised";
    copy->p_finalize(s);
    ASSERT_NE(copy->cvsAttr, nullptr);
    // The copy has to bind its own children; a slot still pointing at the source's points would
    // tie the two meshes together.
    EXPECT_NE(copy->cvsAttr, m->cvsAttr);
    EXPECT_EQ(copy->cvsAttr->getParentAttr(), copy);
    EXPECT_EQ(copy->uvSets.size(), 2u);
    // A second run must not append to the list, or the two sets would become four.
    copy->p_finalize(s);
    EXPECT_EQ(copy->uvSets.size(), 2u) << "finalising again lists each set once";
    std::ostringstream err;
    SetErrStream(err);
    // Without a parent node, create returns null and reports the attribute's name on the error
    // stream.
    EXPECT_EQ(MeshAttr::create(nullptr, "lost", "l", 0, nullptr), nullptr);
    SetErrStream(std::cerr);
    EXPECT_NE(err.str().find("Can't Create Mesh Attribute lost"), std::string::npos) << err.str();
}
