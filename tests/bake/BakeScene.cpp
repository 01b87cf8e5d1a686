/*
 * Builds one scene with a wide range of attribute kinds, plus frame data to go with it, for tests
 * that write it and read it back. The scene is described first, the description is closed, and
 * only then are takes added and the static frame filled. The animated frames are made later, one
 * by one, from that finished scene and a seed, so a test can make the same frame again as its
 * expected value. A separate helper grows a node tree by looking up parents by name.
 */
#include "BakeScene.h"

#include <cstring>
#include <set>

namespace bakescene {

using namespace Ybake;

Built build(std::uint32_t frames, std::uint32_t version) {
    Built b;
    // The scene lives on the heap, so the address given to nodes, takes and frames stays the same
    // when b is returned.
    b.scene = std::make_unique<Scene>("everything");
    Scene& s = *b.scene;
    s.formatVersion = version;
    s.setApplication("bake tests");
    s.getUserTags().setTag("artist", "nobody");
    s.subFrameStart = -0.25;
    s.subFrameEnd = 0.25;
    s.subFrameCount = 3;
    s.beginDataDescription();
    Node* root = new Node(s, nullptr, "transform", "root", 7, nullptr);
    Node* shape = new Node(s, root, "mesh", "shape", 0, nullptr);
    new Node(s, root, "ymsCoordSys", "axes", 0, nullptr);
    // Every element type, once static and once animated.
    for (std::uint32_t t = 0; t < DataAttr::Unknown; ++t) {
        const std::string n = DataAttr::dataTypeName(DataAttr::DataType(t));
        // The counts vary with the type, 2 to 4 static and 1 to 4 animated, so that neighbouring
        // attributes differ in size.
        DataAttr::createOfType(DataAttr::DataType(t), root, "s" + n, "s" + n.substr(0, 2), 2 + t % 3, 0, nullptr);
        DataAttr::createOfType(DataAttr::DataType(t), shape, "a" + n, "a" + n.substr(0, 2), 1 + t % 4,
                               AttrFlags::Animated, nullptr);
    }
    CompoundAttr* c = CompoundAttr::create(root, "settings", "st", 0, nullptr);
    TypedDataAttr<float>::create(c, "width", "w", 1, AttrFlags::Animated, nullptr);
    StringAttr::create(c, "label", "lb", "hello", 0, nullptr);
    StringAttr* multi = StringAttr::create(root, "tags", "tg", "one", AttrFlags::MultiString, nullptr);
    multi->values().push_back("two");
    multi->values().push_back("");
    MeshAttr* mesh = MeshAttr::create(shape, "geometry", "g", 0, nullptr);
    // The count is 0 here because fillAnimated() sets it for each frame. The round-trip test
    // relies on this attribute being the first in variableAttrs().
    TypedDataAttr<Yvec3<float>>::create(mesh, "points", "p", 0, AttrFlags::Animated | AttrFlags::VariableSize,
                                        nullptr);
    TypedDataAttr<int>::create(mesh, "faceCounts", "fc", 4, 0, nullptr);
    // Children are created in the order a reader meets them: each compound's right after it.
    if (version >= 0x03040000u) {
        EdgeCreaseAttr* ec = EdgeCreaseAttr::create(mesh, "edgeCrease", "ec", 0, nullptr);
        TypedDataAttr<float>::create(ec, "edgeCreaseData", "edgeCreaseData", 3, 0, nullptr);
        TypedDataAttr<int>::create(ec, "edgeCreaseStartVertex", "edgeCreaseStartVertex", 3, 0, nullptr);
        VertexCreaseAttr* vc = VertexCreaseAttr::create(mesh, "vertexCrease", "vc", 0, nullptr);
        TypedDataAttr<int>::create(vc, "vertexCreaseId", "vertexCreaseId", 2, 0, nullptr);
    }
    // A sparse array of compounds and strings.
    std::set<std::uint32_t> slots = {5, 2, 9};
    // The set is walked as 2, 5, 9 whatever order it is written in. Its three slots match the
    // three children created below.
    ArrayAttr* arr = ArrayAttr::create(root, "items", "it", slots, 0, nullptr);
    CompoundAttr* el = CompoundAttr::create(arr, "ignored", "ig", 0, nullptr);
    TypedDataAttr<double>::create(el, "weight", "wt", 2, AttrFlags::Animated, nullptr);
    StringAttr::create(arr, "", "", "second", 0, nullptr);
    TypedDataAttr<Yquat<float>>::create(arr, "", "", 1, AttrFlags::Animated, nullptr);
    NurbsCurveAttr* curve = NurbsCurveAttr::create(shape, "curve", "cv", 0, nullptr);
    TypedDataAttr<int>::create(curve, "degree", "degree", 1, 0, nullptr);
    TypedDataAttr<float>::create(curve, "knots", "knots", 7, 0, nullptr);
    TypedDataAttr<Yvec3<float>>::create(curve, "P", "P", 5, AttrFlags::Animated, nullptr);
    NurbsSurfaceAttr* surf = NurbsSurfaceAttr::create(shape, "surface", "sf", 0, nullptr);
    TypedDataAttr<Yvec2<int>>::create(surf, "degree", "degree", 1, 0, nullptr);
    BasisCurvesAttr* bc = BasisCurvesAttr::create(shape, 0, nullptr);
    bc->createCVsAttr(6, AttrFlags::Animated, nullptr);
    bc->createCurveVertexCountsAttr(2);
    bc->createBasisAttr();
    // Packed records are described only from this version on, as creases are from 0x03040000, so
    // the content of the scene depends on the layout under test.
    if (version >= 0x03050000u) {
        // Interleaved records: an animated point and normal per element, and a static pair.
        PackedAttr* pk = PackedAttr::create(shape, "packed", "pk", 0, nullptr);
        // Both children of a record have the same count, here 4, as a record takes one element
        // from each.
        TypedDataAttr<Yvec3<float>>::create(pk, "pos", "ps", 4, AttrFlags::Animated, nullptr);
        TypedDataAttr<Yvec2<double>>::create(pk, "uv", "uv", 4, AttrFlags::Animated, nullptr);
        PackedAttr* ps = PackedAttr::create(root, "staticPacked", "sp", 0, nullptr);
        TypedDataAttr<int>::create(ps, "a", "a", 3, 0, nullptr);
        TypedDataAttr<float>::create(ps, "b", "b", 3, 0, nullptr);
    }
    s.endDataDescription();

    Take::createStaticTake(s);
    // Times 1 to frames in steps of one give exactly that many stored frames. The cast to double
    // matters, since an integer first argument of MayaTime counts ticks.
    b.take = Take::createAnimTake(s, 3, MayaTime(1.0, MayaTime::FPS24), MayaTime(double(frames), MayaTime::FPS24),
                                  MayaTime(1.0, MayaTime::FPS24));
    b.staticFrame.beginWrite(&s, AccessStatic);
    // Steps of 31 modulo 256 pass through all byte values before repeating (5, 36, 67 and so on),
    // so data shifted by a few bytes does not compare equal.
    for (std::uint32_t i = 0; i < b.staticFrame.getFrameSize(); ++i)
        b.staticFrame.getData()[i] = static_cast<unsigned char>(i * 31 + 5);
    return b;
}

// The bytes depend on the scene and the seed alone. Each one is a value that rises by one every 8
// bytes, xored with the top three bits of a wrapping product: for seed 1 and i = 8 that is 4 ^ 7 =
// 3.
void fillAnimated(const Scene& scene, Frame& frame, std::uint32_t seed) {
    frame.beginWrite(&scene, AccessAnimated);
    // Consecutive seeds cycle through 3, 4, 5 and 6 elements.
    const std::uint32_t n = 3 + seed % 4;
    for (const auto& v : scene.variableAttrs()) frame.setVariableAttr(v.get(), n, frame.getFixedSize());
    frame.endWrite();
    // Mostly smooth values with a little noise: compressible, not trivially.
    for (std::uint32_t i = 0; i < frame.getFrameSize(); ++i)
        frame.getData()[i] = static_cast<unsigned char>((i / 8 + seed * 3) ^ ((i * 2654435761u) >> 29));
}

std::vector<unsigned char> bytes(const Frame& frame) {
    return std::vector<unsigned char>(frame.getData(), frame.getData() + frame.getFrameSize());
}

Ybake::Node* addNamedNode(Ybake::Scene& scene, NamedNodes& made, const std::string& parent, const std::string& name,
                          bool mesh) {
    Ybake::Node* p = nullptr;
    // The loop runs to the end, so of several entries with the same name the last one wins.
    // Without a match p stays null and the node is created at the top level.
    for (auto& m : made)
        if (m.first == parent) p = m.second;
    Ybake::Node* n = new Ybake::Node(scene, p, mesh ? "mesh" : "transform", name, 0, nullptr);
    made.emplace_back(name, n);
    return n;
}

}  // namespace bakescene
