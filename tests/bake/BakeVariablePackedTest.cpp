// Variable-size packed attributes: records whose count changes from frame to frame, placed by the
// frame, written in the 1_5 layout with every codec and read back; what the description refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Ybake/Scene.h"
#include "Ybake/StreamFile.h"
#include "Ybake/YbakeException.h"
#include "mavotest/TempDir.h"

using namespace Ybake;

namespace {

constexpr std::uint32_t kVariable = AttrFlags::Animated | AttrFlags::VariableSize;
constexpr std::uint32_t kFrames = 4;

struct Built {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>("packs");
    PackedAttr* pack = nullptr;
    TypedDataAttr<Yvec3<float>>* pos = nullptr;
    TypedDataAttr<int>* id = nullptr;
    TypedDataAttr<float>* plain = nullptr;  // a variable-size attribute outside the pack
    Take* take = nullptr;
    Frame staticFrame;
};

// A node with a fixed animated value, a variable-size pack of a point and an id, and a plain
// variable-size attribute.
void build(Built& b) {
    Scene& s = *b.scene;
    s.formatVersion = kFormat_1_5;
    s.beginDataDescription();
    Node* n = new Node(s, nullptr, "points", "cloud", 0, nullptr);
    TypedDataAttr<double>::create(n, "time", "t", 1, AttrFlags::Animated, nullptr);
    b.pack = PackedAttr::create(n, "particles", "pt", kVariable, nullptr);
    b.pos = TypedDataAttr<Yvec3<float>>::create(b.pack, "pos", "p", 0, kVariable, nullptr);
    b.id = TypedDataAttr<int>::create(b.pack, "id", "i", 0, kVariable, nullptr);
    b.plain = TypedDataAttr<float>::create(n, "radius", "r", 0, kVariable, nullptr);
    s.endDataDescription();
    Take::createStaticTake(s);
    b.take = Take::createAnimTake(s, 1, MayaTime(1.0, MayaTime::FPS24),
                                  MayaTime(double(kFrames), MayaTime::FPS24), MayaTime(1.0, MayaTime::FPS24));
    b.staticFrame.beginWrite(&s, AccessStatic);
}

std::uint32_t recordsOf(std::uint32_t frame) {
    return 2 + 3 * frame;  // 2, 5, 8, 11: the records change count every frame
}

// Frame k: the pack with recordsOf(k) records after the fixed data, then the plain attribute.
void fill(const Built& b, Frame& f, std::uint32_t k) {
    f.beginWrite(b.scene.get(), AccessAnimated);
    ASSERT_TRUE(f.allocateVariableSizeAttr(b.pack, recordsOf(k)));
    ASSERT_TRUE(f.setVariableAttr(b.plain, k + 1, f.getFrameSize()));
    f.endWrite();
    for (std::uint32_t i = 0; i < recordsOf(k); ++i) {
        b.pos->set(f, i, Yvec3<float>(float(i), float(k), -0.5f * float(i * k)));
        b.id->set(f, i, int(100 * k + i));
    }
    for (std::uint32_t i = 0; i <= k; ++i) b.plain->set(f, i, 0.25f * float(i + k));
}

}  // namespace

TEST(BakeVariablePacked, FramePlacesRecordsAndMembers) {
    Built b;
    build(b);
    EXPECT_EQ(b.pack->getSize(), 0u) << "the record count belongs to each frame";
    EXPECT_EQ(b.pack->getStride(), 16u);
    ASSERT_EQ(b.scene->variablePackedAttrs().size(), 1u);
    EXPECT_EQ(b.scene->getVariablePackedAttrByID(b.pack->getID()), b.pack);
    Frame f;
    fill(b, f, 2);
    const std::uint32_t fixed = f.getFixedSize();
    EXPECT_EQ(fixed, 8u) << "only the fixed animated value";
    EXPECT_EQ(f.getVariableAttrSize(b.pack), 8u);
    EXPECT_EQ(f.getVariableAttrOffset(b.pack), fixed);
    EXPECT_EQ(b.pos->getOffset(f), fixed);
    EXPECT_EQ(b.id->getOffset(f), fixed + 12) << "the id sits after the point in each record";
    EXPECT_EQ(b.id->getSize(f), 8u);
    EXPECT_EQ(b.id->getStride(), 16u);
    EXPECT_EQ(b.plain->getOffset(f), fixed + 8 * 16) << "placed after the records";
    EXPECT_EQ(f.getFrameSize(), fixed + 8 * 16 + 3 * 4);
    EXPECT_EQ(b.id->get(f, 7), 207);
}

TEST(BakeVariablePacked, RoundTripInEveryCodec) {
    mavotest::TempDir dir;
    for (std::uint32_t codec : {FrameCodecFactoryManager::NoneID, FrameCodecFactoryManager::ZlibID,
                                FrameCodecFactoryManager::BloscID}) {
        const std::string path = dir.file("packs" + std::to_string(codec) + ".bake");
        {
            Built b;
            build(b);
            StreamFile sf;
            ASSERT_TRUE(sf.writeBegin(path, b.scene.get(), &b.staticFrame));
            sf.setFrameCodecID(codec, FrameCodec::Encode);
            for (std::uint32_t k = 0; k < kFrames; ++k) {
                Frame f;
                fill(b, f, k);
                ASSERT_TRUE(sf.writeFrame(&f, k, b.take)) << codec << " " << k;
            }
            ASSERT_TRUE(sf.writeEnd());
        }
        Scene in;
        Frame staticIn;
        StreamFile rd;
        ASSERT_TRUE(rd.readBegin(path, &in, &staticIn)) << codec;
        Node* n = in.findNodeByName("|cloud");
        ASSERT_NE(n, nullptr);
        auto* pack = dynamic_cast<PackedAttr*>(n->findAttributeByLongName("particles"));
        ASSERT_NE(pack, nullptr);
        ASSERT_EQ(in.variablePackedAttrs().size(), 1u);
        auto* pos = dynamic_cast<TypedDataAttr<Yvec3<float>>*>(pack->getAttribute(0));
        auto* id = dynamic_cast<TypedDataAttr<int>*>(pack->getAttribute(1));
        auto* plain = dynamic_cast<TypedDataAttr<float>*>(n->findAttributeByLongName("radius"));
        ASSERT_TRUE(pos && id && plain);
        const Take* take = in.getTakes().find(1);
        ASSERT_NE(take, nullptr);
        for (std::uint32_t k = 0; k < kFrames; ++k) {
            Frame f;
            ASSERT_TRUE(rd.readFrame(&f, k, take)) << codec << " " << k;
            ASSERT_EQ(f.getVariableAttrSize(pack), recordsOf(k)) << codec << " " << k;
            ASSERT_EQ(pos->getSize(f), recordsOf(k));
            ASSERT_EQ(id->getSize(f), recordsOf(k));
            ASSERT_EQ(plain->getSize(f), k + 1);
            for (std::uint32_t i = 0; i < recordsOf(k); ++i) {
                const Yvec3<float> p = pos->get(f, i);
                EXPECT_EQ(p.x, float(i));
                EXPECT_EQ(p.y, float(k));
                EXPECT_EQ(p.z, -0.5f * float(i * k));
                EXPECT_EQ(id->get(f, i), int(100 * k + i));
            }
            for (std::uint32_t i = 0; i <= k; ++i) EXPECT_EQ(plain->get(f, i), 0.25f * float(i + k));
        }
        rd.readEnd();
    }
}

TEST(BakeVariablePacked, DescriptionAndFrameRefusals) {
    // A fixed member in a variable-size pack would read the fixed block at its in-record offset.
    Scene s;
    s.beginDataDescription();
    Node* n = new Node(s, nullptr, "points", "n", 0, nullptr);
    PackedAttr* pack = PackedAttr::create(n, "bad", "b", kVariable, nullptr);
    TypedDataAttr<int>::create(pack, "fixed", "f", 3, AttrFlags::Animated, nullptr);
    try {
        s.endDataDescription();
        FAIL() << "a fixed member was accepted";
    } catch (const InternalException& e) {
        EXPECT_NE(std::string(e.what()).find("Packed attr 'bad' child 'fixed' flag mismatch"),
                  std::string::npos)
            << e.what();
    }
    // A fixed-size pack is not placed per frame.
    Built b;
    build(b);
    Frame f;
    f.beginWrite(b.scene.get(), AccessAnimated);
    PackedAttr* fixedPack =
        PackedAttr::create(b.scene->findNodeByName("|cloud"), "fixedPack", "fp", 0, nullptr);
    EXPECT_FALSE(f.setVariableAttr(fixedPack, 2, f.getFrameSize()));
    EXPECT_EQ(f.getVariableAttrSize(fixedPack), 0u);
    // No records at all is a placement too: the members read empty.
    EXPECT_TRUE(f.allocateVariableSizeAttr(b.pack, 0));
    EXPECT_EQ(f.getVariableAttrSize(b.pos), 0u);
}
