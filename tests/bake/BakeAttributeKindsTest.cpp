// Arrays, packed compounds and geometry compounds: slots and names, interleaved records, child
// lookup, and how each layout stores or refuses them.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "BakeScene.h"
#include "Ybake/StreamFile.h"
#include "Ybake/YbakeDiag.h"
#include "mavotest/TempDir.h"

using namespace Ybake;

TEST(BakeArrayAttr, SlotsNamesAndFullArrays) {
    Scene s;
    Node* n = new Node(s, nullptr, "t", "n", 0, nullptr);
    std::set<std::uint32_t> slots = {5, 2, 9};
    ArrayAttr* a = ArrayAttr::create(n, "a", "sa", slots, 0, nullptr);
    Attr* e0 = TypedDataAttr<int>::create(a, "x", "x", 1, 0, nullptr);
    std::set<std::uint32_t> inner = {0, 1};
    ArrayAttr* e1 = ArrayAttr::create(a, "y", "y", inner, 0, nullptr);
    Attr* e2 = StringAttr::create(a, "z", "z", "v", 0, nullptr);
    EXPECT_EQ(e0->getLongName(), "a[2]");
    EXPECT_EQ(e1->getShortName(), "sa[5]");
    EXPECT_EQ(e2->getElementIndex(), 9u);
    EXPECT_TRUE(e2->getFlags() & AttrFlags::ArrayElement);
    EXPECT_FALSE(e2->getFlags() & AttrFlags::CompoundChild);
    EXPECT_EQ(TypedDataAttr<int>::create(a, "w", "w", 1, 0, nullptr), nullptr) << "a full array takes no more";
    EXPECT_EQ(TypedDataAttr<int>::create(e1, "", "", 1, 0, nullptr)->getLongName(), "a[5][0]");
    EXPECT_EQ(e1->numNullElements(), 1u);
    std::set<std::uint32_t> out = {77};
    a->copyIndices(out);
    EXPECT_EQ(out, slots);
    std::ostringstream err;
    SetErrStream(err);
    EXPECT_EQ(ArrayAttr::create(nullptr, "q", "q", slots, 0, nullptr), nullptr);
    EXPECT_EQ(StringAttr::create(nullptr, "r", "r", "", 0, nullptr), nullptr);
    SetErrStream(std::cerr);
    StringAttr* byCount = StringAttr::create(n, "sc", "sc", 7u, 0, nullptr);
    ASSERT_NE(byCount, nullptr);
    EXPECT_EQ(byCount->values(), std::vector<std::string>{""}) << "the count form starts with one empty text";
    // Whole plain lines, one per failed creation.
    EXPECT_EQ(err.str(),
              "Can't Create Array Attribute q, Nothing Specified As Parent\n"
              "Can't Create String Attribute r, Parent Attr Is Null\n");
    std::set<std::uint32_t> none;
    ArrayAttr* empty = ArrayAttr::create(n, "e", "e", none, 0, nullptr);
    EXPECT_FALSE(empty->hasNullElements());
    EXPECT_EQ(CompoundAttr::create(empty, "c", "c", 0, nullptr), nullptr);
}

TEST(BakePackedAttr, InterleavedRecordsAndMalformedPacks) {
    Scene s;
    s.beginDataDescription();
    Node* n = new Node(s, nullptr, "t", "n", 0, nullptr);
    TypedDataAttr<double>::create(n, "plain", "pl", 2, 0, nullptr);
    PackedAttr* p = PackedAttr::create(n, "p", "p", 0, nullptr);
    auto* pos = TypedDataAttr<Yvec3<float>>::create(p, "pos", "ps", 3, AttrFlags::PackedChild, nullptr);
    auto* id = TypedDataAttr<int>::create(p, "id", "id", 3, 0, nullptr);
    EXPECT_TRUE(id->getFlags() & AttrFlags::PackedChild) << "set from the parent, whatever was passed";
    s.endDataDescription();
    EXPECT_EQ(p->getStride(), 16u);
    EXPECT_EQ(pos->getFrameOffset(), 16u) << "after the plain data of the block";
    EXPECT_EQ(id->getFrameOffset(), 28u);
    EXPECT_EQ(s.getStaticDataSize(), 16u + 3u * 16u);
    EXPECT_EQ(PackedAttr::getPackedParent(id), p);
    Frame f;
    f.beginWrite(&s, AccessStatic);
    for (int i = 0; i < 3; ++i) {
        pos->set(f, i, Yvec3<float>(float(i), 0, 0));
        id->set(f, i, 10 + i);
    }
    int stored;
    std::memcpy(&stored, f.getData() + 28 + 16 * 2, 4);
    EXPECT_EQ(stored, 12) << "element 2 of the second child lies two records on";
    EXPECT_EQ(pos->get(f, 1).x, 1.0f);

    const struct {
        std::uint32_t countB, flagsB;
        const char* message;
    } bad[] = {{6, 0, "Packed attr 'q' child 'b' size mismatch - found 6, expected 5"},
               {5, AttrFlags::Animated, "Packed attr 'q' child 'b' flag mismatch - found 0x1, expected 0x0"}};
    for (const auto& b : bad) {
        Scene t;
        t.beginDataDescription();
        Node* m = new Node(t, nullptr, "t", "m", 0, nullptr);
        PackedAttr* q = PackedAttr::create(m, "q", "q", 0, nullptr);
        TypedDataAttr<float>::create(q, "a", "a", 5, 0, nullptr);
        TypedDataAttr<float>::create(q, "b", "b", b.countB, b.flagsB, nullptr);
        try {
            t.endDataDescription();
            ADD_FAILURE() << b.message;
        } catch (const InternalException& e) {
            EXPECT_STREQ(e.what(), b.message);
        }
    }
    EXPECT_THROW(PackedAttr::getPackedParent(static_cast<const DataAttr*>(
                     n->findAttributeByLongName("plain"))), InternalException);
}

TEST(BakeGeometryAttrs, ChildrenFoundByNameAndStoredPerLayout) {
    mavotest::TempDir dir;
    for (std::uint32_t v : {kFormat_1_3, kFormat_1_5}) {
        bakescene::Built b = bakescene::build(2, v);
        StreamFile sf;
        ASSERT_TRUE(sf.writeBegin(dir.file("g.bake"), b.scene.get(), &b.staticFrame));
        ASSERT_TRUE(sf.writeEnd());
        Scene in;
        StreamFile rd;
        ASSERT_TRUE(rd.readBegin(dir.file("g.bake"), &in, nullptr));
        Node* shape = in.findNodeByName("|root|shape");
        auto* curve = dynamic_cast<NurbsCurveAttr*>(shape->findAttributeByLongName("curve"));
        ASSERT_NE(curve, nullptr);
        EXPECT_NE(curve->child("knots"), nullptr);
        EXPECT_EQ(curve->child("form"), nullptr) << "a missing child stays null";
        auto* surf = dynamic_cast<NurbsSurfaceAttr*>(shape->findAttributeByLongName("surface"));
        ASSERT_NE(surf, nullptr);
        EXPECT_NE(surf->child("degree"), nullptr) << "degree of a surface is a pair of ints";
        Attr* bc = shape->findAttributeByLongName("local_basisCurves");
        ASSERT_NE(bc, nullptr);
        if (v >= kFormat_1_5) {
            auto* curves = dynamic_cast<BasisCurvesAttr*>(bc);
            ASSERT_NE(curves, nullptr) << "1_5 recognises basis curves by name";
            EXPECT_NE(curves->cvs(), nullptr);
            EXPECT_EQ(curves->basis()->getCount(), 1u);
        } else {
            EXPECT_EQ(dynamic_cast<BasisCurvesAttr*>(bc), nullptr) << "older layouts read a plain compound";
            EXPECT_EQ(bc->getType(), Attr::Compound);
        }
        rd.readEnd();
    }
    // A layout refuses the kinds it does not store (the root's packed attribute comes first).
    bakescene::Built b = bakescene::build(2, kFormat_1_5);
    b.scene->formatVersion = kFormat_1_3;
    StreamFile sf;
    try {
        sf.writeBegin(dir.file("old.bake"), b.scene.get(), &b.staticFrame);
        FAIL() << "1_3 stored a crease";
    } catch (const StreamFileDataException& e) {
        EXPECT_NE(std::string(e.what()).find("Unable to write Attr Descriptor of unknown type 9"), std::string::npos)
            << e.what();
    }
}
